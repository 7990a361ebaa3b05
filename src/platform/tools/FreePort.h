// A TCP port on the loopback interface that nobody listens on right now, for
// tests and benchmarks that start a server of their own.
#pragma once

namespace plat {

// 0 when none could be found.
int FreeLoopbackPort();

}  // namespace plat
