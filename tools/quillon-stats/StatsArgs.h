// Command line of the statistics tool: [options] FILE, [options]
// --export-stable32 OUT FILE, [options] --hat A B C, or --against FILE2 FILE.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "stats/FrequencyStats.h"

struct StatsArgs {
    std::string path;
    std::vector<std::string> hat;  // --hat: the three files
    std::string exportPath;        // --export-stable32: the file to write
    std::string against;           // --against: the file whose readings are x (FILE's are y)
    std::string unit, againstUnit;  // --unit, --against-unit: FILE's and FILE2's units
    bool dataGiven = false;        // --data was given (else a Stable32 header's type counts)
    bool tableOnly = false;  // the CSV table alone
    bool help = false;
    bool version = false;
    stats::StatsOptions options;
};

// Parses argv without the program name; nothing with `error` set when wrong.
std::optional<StatsArgs> ParseStatsArgs(const std::vector<std::string>& args, std::string& error);

extern const char* const kStatsUsage;
