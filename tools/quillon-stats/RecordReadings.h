// The readings of a record file with their arrival times, through the
// records library's loader (the only place this tool touches the file).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RecordReadings {
    std::vector<double> values;
    std::vector<std::int64_t> arrivalMs;  // forward past midnight
    std::uint64_t skipped = 0;            // lines the loader took no reading from
    std::vector<std::size_t> portLostBefore;  // readings a "port lost" marker line stands before
};

// False with `error` (the reason, without the path) when the file cannot be read.
bool LoadRecordReadings(const std::string& path, RecordReadings& out, std::string& error);
