#include "Publishing.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/Credentials.h"
#include "res/Version.h"

namespace {

void Say(const std::string& text) { std::fprintf(stderr, "quillon-rec: %s\n", text.c_str()); }

// The instrument's topic level when --name is not given: COM3, the device's
// file name (ttyUSB0), or stdin.
std::string DefaultName(const RecArgs& a) {
    if (a.fromStdin) return "stdin";
    if (a.port.number) return a.port.Name();
    return std::filesystem::path(a.port.devicePath).filename().string();
}

}  // namespace

bool CRecPublishing::Check(const RecArgs& a, std::string& error) {
    if (a.mqttUrl.empty()) {
        if (!a.mqttName.empty() || !a.mqttAuth.empty() || !a.mqttCaFile.empty()) {
            error = "--name, --mqtt-auth and --mqtt-cafile need --mqtt";
            return false;
        }
        return true;
    }
    const auto url = ParseBrokerUrl(a.mqttUrl, error);
    if (!url) return false;
    if (!a.mqttCaFile.empty() && !url->tls) {
        error = "--mqtt-cafile needs an mqtts:// broker";
        return false;
    }
    m_settings.url = *url;
    m_settings.name = a.mqttName.empty() ? DefaultName(a) : a.mqttName;
    if (!IsTopicText(m_settings.name, false)) {
        error = "the name '" + m_settings.name + "' cannot be a topic level (no '/', '+', '#' or control characters)";
        return false;
    }
    m_settings.authFile = a.mqttAuth;
    m_settings.caFile = a.mqttCaFile;
    m_settings.format = *ParsePayloadFormat(a.mqttFormat);
    if (!a.mqttAuth.empty()) {
        plat::Credentials login;
        if (!plat::ReadCredentialsFile(a.mqttAuth, login, error)) return false;
    }
    return true;
}

bool CRecPublishing::Start(const RecArgs& a, const std::string& recordFile) {
    if (a.mqttUrl.empty()) return true;
    PublishMeta meta;
    meta.port = a.fromStdin ? std::string("stdin") : a.port.Name();
    meta.baud = a.fromStdin ? 0 : a.baud;
    meta.recordFile = std::filesystem::path(recordFile).filename().string();
    meta.startUnixMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    meta.version = res::FileVersion();
    m_publisher = std::make_unique<CPublisher>();
    const std::string where = FormatBrokerUrl(m_settings.url);
    std::string error;
    // Said once per change, from the client's network thread.
    auto onState = [where](PublishState s, const std::string& why) {
        switch (s) {
        case PublishState::Connected: Say("publishing to " + where); break;
        case PublishState::NotConnected:
            Say("the broker " + where + " is not reachable (" + why + "); readings wait and it is tried again");
            break;
        case PublishState::Refused:
            Say("the broker " + where + " refused the connection: " + why + "; recording goes on without it");
            break;
        }
    };
    if (!m_publisher->Start(m_settings, meta, onState, error)) {
        Say("cannot publish to " + where + ": " + error + "; recording goes on without it");
        m_publisher.reset();
        return false;
    }
    return true;
}

void CRecPublishing::Finish() {
    if (!m_publisher) return;
    const auto t = m_publisher->Stop(std::chrono::seconds(3));
    std::string text = std::to_string(t.sent) + " readings published, " + std::to_string(t.dropped) +
                       " dropped (the queue was full)";
    if (t.pending > 0) text += ", " + std::to_string(t.pending) + " not delivered";
    Say(text);
    m_publisher.reset();
}
