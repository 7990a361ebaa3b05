// One running instance per user: an exclusive lock on a file named after the
// program, held until the process ends (a crashed instance never blocks the
// next start).
#pragma once
#include <string>

namespace plat {

// Takes the lock $XDG_RUNTIME_DIR/<name>.lock (without that folder: the temp
// folder, the user id in the name). Returns false when another process holds
// it; true when this process holds it now, and also when no lock file can be
// made at all (the program then runs normally).
bool ClaimSingleInstance(const std::string& name);

}  // namespace plat
