// Record files as the runs of the All instruments view: each instrument's
// readings with their arrival times on the earliest file's day, and where
// each run was absent (its port-lost markers, and intervals much longer
// than its own).
#pragma once
#include <string>
#include <vector>

#include "chart/StripView.h"

struct StripRunsLoad {
    RunDay day0{};
    std::vector<StripRun> runs;
    std::vector<std::string> errors;  // one line a file that could not be read: "PATH: reason"
};

// One instrument: its name and its record files in the order they began
// (a recording that went on in a new file has several).
struct StripSource {
    std::string name;
    std::vector<std::string> files;
};

// A run per source that has at least one readable file.
StripRunsLoad LoadStripRuns(const std::vector<StripSource>& sources);
// A run per readable file, named after the file.
StripRunsLoad LoadStripRuns(const std::vector<std::string>& paths);
