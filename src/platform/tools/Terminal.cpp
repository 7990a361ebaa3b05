#include "platform/tools/Terminal.h"

#include <unistd.h>

namespace plat {

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace plat
