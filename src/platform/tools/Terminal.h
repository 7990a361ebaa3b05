// Whether a standard stream is a terminal: a tool buffers its output for a
// pipe or a file and writes it at once for a person watching.
#pragma once

namespace plat {

constexpr int kStdoutFd = 1;

bool IsTerminal(int fd);

}  // namespace plat
