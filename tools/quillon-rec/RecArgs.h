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
    bool reconnect = false;      // wait for the instrument after an unplug
    bool rotateDaily = false;    // a new record file at each local midnight
    std::uint64_t rotateBytes = 0;  // a new record file before one passes this size (0: never)
    bool version = false;
};

// Parses argv without the program name; nothing with `error` set when wrong.
std::optional<RecArgs> ParseRecArgs(const std::vector<std::string>& args, std::string& error);

extern const char* const kRecUsage;
