#include "platform/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace plat {

bool TraceOn() {
    static const bool on = [] {
        const char* v = std::getenv("QUILLON_DEBUG");
        return v && *v && std::string_view(v) != "0";
    }();
    return on;
}

void Trace(std::string_view area, std::string_view text) {
    if (!TraceOn()) return;
    // Whole lines from several threads: one write each, under a lock.
    static std::mutex lock;
    std::string line("quillon[");
    line.append(area).append("] ").append(text).append("\n");
    std::lock_guard g(lock);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace plat
