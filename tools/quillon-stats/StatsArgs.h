// Command line of the statistics tool: [options] FILE.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "stats/FrequencyStats.h"

struct StatsArgs {
    std::string path;
    bool tableOnly = false;  // the CSV table alone
    bool help = false;
    bool version = false;
    stats::StatsOptions options;
};

// Parses argv without the program name; nothing with `error` set when wrong.
std::optional<StatsArgs> ParseStatsArgs(const std::vector<std::string>& args, std::string& error);

extern const char* const kStatsUsage;
