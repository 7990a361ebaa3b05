// Command line of the headless recorder: PORT [BAUD] with options before
// or after them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serial/PortId.h"

struct RecArgs {
    bool fromStdin = false;      // PORT "-"
    PortId port;                 // COMn with its device, or a device path alone
    std::uint32_t baud = 9600;
    bool help = false;
    // Publishing to an MQTT broker (--mqtt and its companions).
    std::string mqttUrl;     // empty: no publishing
    std::string mqttName;    // empty: the port's name
    std::string mqttAuth;    // a "user:password" file
    std::string mqttCaFile;
    std::string mqttFormat = "json";
    bool version = false;
};

// Parses argv without the program name; nothing with `error` set when wrong.
std::optional<RecArgs> ParseRecArgs(const std::vector<std::string>& args, std::string& error);

extern const char* const kRecUsage;
