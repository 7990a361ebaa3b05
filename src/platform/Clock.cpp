#include "platform/Clock.h"

#include <sys/time.h>
#include <time.h>

#include <mutex>

namespace plat {
namespace {
std::mutex g_lock;
std::function<SYSTEMTIME()> g_clock;
}  // namespace

SYSTEMTIME GetLocalTime() {
    {
        std::lock_guard guard(g_lock);
        if (g_clock) return g_clock();
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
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
}

}  // namespace plat
