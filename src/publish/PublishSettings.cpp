#include "publish/PublishSettings.h"

#include "platform/Credentials.h"

std::optional<PublishSettings> CheckPublishInput(const PublishInput& in, const std::string& defaultName,
                                                 std::string& error) {
    const auto url = ParseBrokerUrl(in.url, error);
    if (!url) return std::nullopt;
    PublishSettings s;
    s.url = *url;
    if (!in.caFile.empty() && !url->tls) {
        error = "a CA file is for an mqtts:// broker";
        return std::nullopt;
    }
    s.name = in.name.empty() ? defaultName : in.name;
    if (!IsTopicText(s.name, false)) {
        error = "the name '" + s.name + "' cannot be a topic level (no '/', '+', '#' or control characters)";
        return std::nullopt;
    }
    const auto format = ParsePayloadFormat(in.format);
    if (!format) {
        error = "the format '" + in.format + "' is neither json nor influx";
        return std::nullopt;
    }
    s.format = *format;
    s.authFile = in.authFile;
    s.caFile = in.caFile;
    if (!in.authFile.empty()) {
        plat::Credentials login;
        if (!plat::ReadCredentialsFile(in.authFile, login, error)) return std::nullopt;
    }
    return s;
}
