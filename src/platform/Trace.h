// A diagnostic trace for users with a misbehaving adapter: with QUILLON_DEBUG
// set (to anything but "0" or nothing), the serial link, the device watcher
// and the recording say what they do on standard error, one line each.
#pragma once
#include <string_view>

namespace plat {

bool TraceOn();
// "quillon[area] text"; does nothing when the trace is off.
void Trace(std::string_view area, std::string_view text);

}  // namespace plat
