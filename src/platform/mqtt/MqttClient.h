// An MQTT client on libmosquitto's own network thread. It connects, keeps
// reconnecting with back-off while the broker is away, and tells its owner
// what happens through callbacks that run on that network thread.
#pragma once
#include <functional>
#include <memory>
#include <string>

struct mosquitto;

namespace plat {

class CMqttClient {
public:
    struct Options {
        std::string host;
        int port = 1883;
        bool tls = false;
        std::string caFile;  // TLS: the CA that signed the broker's certificate; empty: the system's CAs
        std::string user;    // empty: no login
        std::string password;
        std::string willTopic;  // published by the broker when we vanish
        std::string willPayload;
        int keepaliveSeconds = 30;
    };
    struct Events {
        // rc 0: connected; otherwise the broker refused us and `why` says why.
        std::function<void(int rc, const std::string& why)> connected;
        std::function<void(const std::string& why)> disconnected;
        // A QoS 1 message with this id has been acknowledged by the broker.
        std::function<void(int mid)> published;
    };

    CMqttClient();
    ~CMqttClient();
    CMqttClient(const CMqttClient&) = delete;
    CMqttClient& operator=(const CMqttClient&) = delete;

    // Starts the network thread and the first connection attempt; a broker
    // that is not there yet is tried again later. False with the reason when
    // the client itself cannot be set up (a bad CA file, no memory).
    bool Start(const Options& options, Events events, std::string& error);
    // Hands a message to the client; it goes out when the connection allows.
    // Never waits on the network. 0 on success, else the library's error.
    int Publish(const std::string& topic, const std::string& payload, bool retain, int* mid);
    // Ends the connection cleanly (the will is not sent) and the thread.
    void Stop();

    static std::string ErrorText(int rc);

private:
    struct Deleter {
        void operator()(mosquitto* m) const;
    };
    std::unique_ptr<mosquitto, Deleter> m_mosq;
    Events m_events;
    bool m_started = false;
};

}  // namespace plat
