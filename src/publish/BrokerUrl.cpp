#include "publish/BrokerUrl.h"

#include <charconv>

bool IsTopicText(std::string_view text, bool allowSlash) {
    if (text.empty()) return false;
    char prev = '/';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '+' || c == '#') return false;
        if (c == '/' && (!allowSlash || prev == '/')) return false;
        prev = c;
    }
    return prev != '/';
}

std::optional<BrokerUrl> ParseBrokerUrl(std::string_view url, std::string& error) {
    BrokerUrl r;
    constexpr std::string_view kPlain = "mqtt://", kTls = "mqtts://";
    std::string_view rest;
    if (url.substr(0, kPlain.size()) == kPlain) {
        rest = url.substr(kPlain.size());
    } else if (url.substr(0, kTls.size()) == kTls) {
        r.tls = true;
        r.port = 8883;
        rest = url.substr(kTls.size());
    } else {
        error = "the broker URL '" + std::string(url) + "' does not start with mqtt:// or mqtts://";
        return std::nullopt;
    }
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    std::string_view prefix = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (authority.find('@') != std::string_view::npos) {
        error = "the broker URL must not hold a user name or password; give them in a file with --mqtt-auth";
        return std::nullopt;
    }
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            error = "the broker URL's IPv6 address lacks its ']'";
            return std::nullopt;
        }
        r.host = std::string(authority.substr(1, close - 1));
        const auto after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                error = "unexpected text after the broker's address";
                return std::nullopt;
            }
            portText = after.substr(1);
        }
    } else {
        const auto colon = authority.find(':');
        r.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (r.host.empty()) {
        error = "the broker URL names no host";
        return std::nullopt;
    }
    for (const char c : r.host) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f) {
            error = "the broker's host name holds a blank or a control character";
            return std::nullopt;
        }
    }
    if (!portText.empty() || authority.back() == ':') {
        int port = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (ec != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535) {
            error = "the broker's port '" + std::string(portText) + "' is not a number from 1 to 65535";
            return std::nullopt;
        }
        r.port = port;
    }
    while (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
    if (!prefix.empty() && !IsTopicText(prefix, true)) {
        error = "the topic prefix '" + std::string(prefix) +
                "' may not hold '+', '#', control characters or empty levels";
        return std::nullopt;
    }
    r.prefix = std::string(prefix);
    return r;
}

std::string FormatBrokerUrl(const BrokerUrl& url) {
    std::string s = url.tls ? "mqtts://" : "mqtt://";
    s += url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    if (url.port != (url.tls ? 8883 : 1883)) s += ":" + std::to_string(url.port);
    s += "/" + url.prefix;
    return s;
}
