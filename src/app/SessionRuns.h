// A session file read for the All instruments view: the instruments it
// lists and their record files as runs on one time axis. A file that is no
// session (unreadable, not INI, no instrument with a file) is refused whole,
// with the reason; a record file it lists that cannot be read is left out
// and named, the others are shown.
#pragma once
#include <optional>
#include <string>

#include "app/StripRuns.h"

struct SessionRunsLoad {
    std::optional<std::string> refused;  // why the session file cannot be shown
    StripRunsLoad runs;
};

// Whether File > Open takes `path` for a session file (by its name: *.INI).
bool IsSessionFileName(const std::string& path);
SessionRunsLoad LoadSessionRuns(const std::string& path);
