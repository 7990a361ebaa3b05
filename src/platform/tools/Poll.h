// Waiting on descriptors: a tool's main loop sleeps in one poll(2) until a
// signal, a worker's wake-up (WakeEvent of TtyWait.h) or input arrives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace plat {

constexpr int kStdinFd = 0;

// Waits until one of the descriptors is readable or has hung up. Returns its
// position in the list, or -1 when timeoutMs passed (timeoutMs < 0: no bound).
// Entries of -1 are skipped.
int WaitReadable(std::initializer_list<int> fds, int timeoutMs);

// Reads at most max bytes from fd if some can be read now, never waiting.
// Returns the count, 0 when nothing is waiting, -1 at the end of the input
// (reason left empty) or on an error (reason set).
long ReadIfReady(int fd, std::uint8_t* dst, std::size_t max, std::string* reason);

}  // namespace plat
