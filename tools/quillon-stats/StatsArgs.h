// Command line of the statistics tool: [--adev] FILE.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct StatsArgs {
    std::string path;
    bool adevOnly = false;  // the CSV table alone
    bool help = false;
    bool version = false;
};

// Parses argv without the program name; nothing with `error` set when wrong.
std::optional<StatsArgs> ParseStatsArgs(const std::vector<std::string>& args, std::string& error);

extern const char* const kStatsUsage;
