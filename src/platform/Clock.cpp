#include "platform/Clock.h"

#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <mutex>

namespace plat {
namespace {
std::mutex g_lock;
std::function<SYSTEMTIME()> g_clock;
// Whether g_clock is set: the real clock, asked for every reading, then
// takes no lock.
std::atomic<bool> g_testing{false};

// The local date and time of one second. Every reading of the same second
// has the same fields but for the milliseconds, so localtime_r (the costly
// part) runs once a second per thread; zone changes fall on whole seconds.
struct SecondCache {
    time_t second = 0;
    bool valid = false;
    tm local{};
};
thread_local SecondCache t_cache;
}  // namespace

SYSTEMTIME GetLocalTime() {
    if (g_testing.load(std::memory_order_acquire)) {
        std::lock_guard guard(g_lock);
        if (g_clock) return g_clock();
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    SecondCache& cache = t_cache;
    if (!cache.valid || cache.second != ts.tv_sec) {
        cache.local = tm{};
        localtime_r(&ts.tv_sec, &cache.local);
        cache.second = ts.tv_sec;
        cache.valid = true;
    }
    const tm& local = cache.local;
    SYSTEMTIME st;
    st.wYear = local.tm_year + 1900;
    st.wMonth = local.tm_mon + 1;
    st.wDay = local.tm_mday;
    st.wHour = local.tm_hour;
    st.wMinute = local.tm_min;
    st.wSecond = local.tm_sec;
    st.wMilliseconds = static_cast<int>(ts.tv_nsec / 1000000);
    return st;
}

void SetClockForTesting(std::function<SYSTEMTIME()> clock) {
    std::lock_guard guard(g_lock);
    g_clock = std::move(clock);
    g_testing.store(static_cast<bool>(g_clock), std::memory_order_release);
}

}  // namespace plat
