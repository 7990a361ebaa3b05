// Command line of the headless recorder: PORT [BAUD].
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RecArgs {
    bool fromStdin = false;      // PORT "-"
    unsigned portNumber = 0;     // n of COMn, 0 for a device path
    std::string deviceName;      // as the serial class takes it: "\\.\COMn" or a path
    std::uint32_t baud = 9600;
    bool help = false;
};

// Parses argv without the program name; nothing with `error` set when wrong.
std::optional<RecArgs> ParseRecArgs(const std::vector<std::string>& args, std::string& error);

extern const char* const kRecUsage;
