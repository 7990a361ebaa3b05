// Publishing settings as the user gives them (command line or the window's
// dialog), checked into what the publisher takes.
#pragma once
#include <optional>
#include <string>

#include "publish/Publisher.h"

struct PublishInput {
    std::string url;     // mqtt://HOST[:PORT]/PREFIX or mqtts://...
    std::string name;    // empty: `defaultName`
    std::string authFile;
    std::string caFile;
    std::string format = "json";
};

// Nothing, with the reason, for settings that cannot work: a malformed URL,
// a name that is no topic level, a CA file without TLS, an unknown format, a
// credentials file that cannot be read or is readable by others.
std::optional<PublishSettings> CheckPublishInput(const PublishInput& in, const std::string& defaultName,
                                                 std::string& error);
