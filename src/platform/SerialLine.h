// Line settings through the kernel's termios2 interface, which also takes
// rates that have no B constant (14400 and the other classic PC rates).
// Kept apart because <asm/termbits.h> cannot share a file with <termios.h>.
#pragma once
#include <cstdint>

namespace plat::detail {

// Sets baud, data bits, parity and stop bits on an open tty; every other
// setting stays. Returns 0, or the errno of the failure (EINVAL for a rate or
// form the line cannot have).
int ApplyLine(int fd, std::uint32_t baud, std::uint32_t byteSize, std::uint32_t parity, std::uint32_t stopBits);

}  // namespace plat::detail
