#include "platform/mqtt/MqttClient.h"

#include <mosquitto.h>

#include <mutex>

#include "platform/Trace.h"

namespace plat {

namespace {

// libmosquitto wants one init per process before the first client.
void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

CMqttClient::Events& EventsOf(void* obj) { return *static_cast<CMqttClient::Events*>(obj); }

}  // namespace

void CMqttClient::Deleter::operator()(mosquitto* m) const { mosquitto_destroy(m); }

CMqttClient::CMqttClient() = default;

CMqttClient::~CMqttClient() { Stop(); }

std::string CMqttClient::ErrorText(int rc) { return mosquitto_strerror(rc); }

bool CMqttClient::Start(const Options& o, Events events, std::string& error) {
    InitLibraryOnce();
    m_events = std::move(events);
    m_mosq.reset(mosquitto_new(nullptr, true, &m_events));
    if (!m_mosq) {
        error = "cannot make an MQTT client";
        return false;
    }
    mosquitto* m = m_mosq.get();
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_max_inflight_messages_set(m, 100);
    // Away brokers are tried again after 1 s, then up to every 30 s.
    mosquitto_reconnect_delay_set(m, 1, 30, true);
    if (!o.user.empty() && mosquitto_username_pw_set(m, o.user.c_str(), o.password.c_str()) != MOSQ_ERR_SUCCESS) {
        error = "cannot set the MQTT login";
        return false;
    }
    if (!o.willTopic.empty()) {
        const int rc = mosquitto_will_set(m, o.willTopic.c_str(), static_cast<int>(o.willPayload.size()),
                                          o.willPayload.data(), 1, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "cannot set the last will: " + ErrorText(rc);
            return false;
        }
    }
    if (o.tls) {
        // Without a CA file the system's certificate folder is used.
        const int rc = mosquitto_tls_set(m, o.caFile.empty() ? nullptr : o.caFile.c_str(),
                                         o.caFile.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "cannot use the CA file " + (o.caFile.empty() ? std::string("/etc/ssl/certs") : o.caFile) +
                    ": " + ErrorText(rc);
            return false;
        }
    }
    mosquitto_connect_callback_set(m, [](mosquitto*, void* obj, int rc) {
        auto& ev = EventsOf(obj);
        if (ev.connected) ev.connected(rc, rc == 0 ? std::string() : mosquitto_connack_string(rc));
    });
    mosquitto_disconnect_callback_set(m, [](mosquitto*, void* obj, int rc) {
        auto& ev = EventsOf(obj);
        if (ev.disconnected) ev.disconnected(rc == 0 ? "disconnected" : ErrorText(rc));
    });
    mosquitto_publish_callback_set(m, [](mosquitto*, void* obj, int mid) {
        auto& ev = EventsOf(obj);
        if (ev.published) ev.published(mid);
    });
    // A broker that is not there yet is no fault: the network thread keeps
    // trying. Only a setup error stops us here.
    const int rc = mosquitto_connect_async(m, o.host.c_str(), o.port, o.keepaliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO && rc != MOSQ_ERR_EAI) {
        error = "cannot connect to " + o.host + ": " + ErrorText(rc);
        return false;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        Trace("mqtt", "first connection to " + o.host + ":" + std::to_string(o.port) + " failed (" +
                          ErrorText(rc) + "); retrying");
        if (m_events.disconnected) m_events.disconnected(ErrorText(rc));
    }
    const int lrc = mosquitto_loop_start(m);
    if (lrc != MOSQ_ERR_SUCCESS) {
        error = "cannot start the MQTT network thread: " + ErrorText(lrc);
        return false;
    }
    m_started = true;
    return true;
}

int CMqttClient::Publish(const std::string& topic, const std::string& payload, bool retain, int* mid) {
    if (!m_mosq) return MOSQ_ERR_INVAL;
    return mosquitto_publish(m_mosq.get(), mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                             retain);
}

void CMqttClient::Stop() {
    if (!m_mosq) return;
    if (m_started) {
        // Connected: the thread sends DISCONNECT and ends. Not connected: it
        // may sit in a reconnect wait, which is cut short.
        const bool connected = mosquitto_disconnect(m_mosq.get()) == MOSQ_ERR_SUCCESS;
        mosquitto_loop_stop(m_mosq.get(), !connected);
        m_started = false;
    }
    m_mosq.reset();
}

}  // namespace plat
