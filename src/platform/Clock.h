// Local time with milliseconds through one function that tests can set.
#pragma once
#include <functional>

namespace plat {

struct SYSTEMTIME {
    int wYear = 0, wMonth = 0, wDay = 0;
    int wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};

SYSTEMTIME GetLocalTime();
// Replaces the clock (an empty function restores the real one).
void SetClockForTesting(std::function<SYSTEMTIME()> clock);

}  // namespace plat
