// An MQTT client with a network thread of its own that drives libmosquitto.
// It connects, keeps reconnecting with back-off while the broker is away,
// and tells its owner what happens through callbacks on that thread.
//
// The thread is ours rather than mosquitto_loop_start's so that it can tick:
// while the owner hands messages over at each tick, the acknowledgements are
// read at the ticks too, and a batch of readings costs one wake instead of
// a wake for each message and each acknowledgement.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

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
        std::chrono::milliseconds tickEvery{50};
        int maxInflight = 100;  // QoS 1 messages sent and not acknowledged
    };
    struct Events {
        // rc 0: connected; otherwise the broker refused us and `why` says why.
        std::function<void(int rc, const std::string& why)> connected;
        std::function<void(const std::string& why)> disconnected;
        // A QoS 1 message with this id has been acknowledged by the broker.
        std::function<void(int mid)> published;
        // After Wake, and again each tickEvery while it returns true: the
        // owner hands its messages over here.
        std::function<bool()> tick;
    };

    CMqttClient();
    ~CMqttClient();
    CMqttClient(const CMqttClient&) = delete;
    CMqttClient& operator=(const CMqttClient&) = delete;

    // Starts the network thread and the first connection attempt; a broker
    // that is not there yet is tried again later. False with the reason when
    // the client itself cannot be set up (a bad CA file, no memory).
    bool Start(const Options& options, Events events, std::string& error);
    // Publish's answer when there is no connection: the client keeps the
    // message all the same and sends it after the next one.
    static const int kNotConnected;
    // Hands a message to the client; it goes out when the connection allows.
    // Never waits on the network. 0 on success, else the library's error.
    // Only the network thread writes it: after the event or tick that handed
    // it over, so from elsewhere a Wake is due.
    int Publish(const std::string& topic, const std::string& payload, bool retain, int* mid);
    // Has `tick` called soon on the network thread. Any thread; never waits.
    void Wake();
    // Ends the connection cleanly (the will is not sent) and the thread.
    void Stop();

    static std::string ErrorText(int rc);

private:
    struct Deleter {
        void operator()(mosquitto* m) const;
    };
    void Run();

    std::unique_ptr<mosquitto, Deleter> m_mosq;
    Events m_events;
    std::chrono::milliseconds m_tickEvery{50};
    int m_wakeFd = -1;
    // The network thread's: failed connection attempts in a row; connected.
    int m_retries = 0;
    bool m_online = false;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

}  // namespace plat
