// The one way tests build a local time: hour first, the date last (most tests
// need only the time of day).
#pragma once
#include "platform/Clock.h"

inline plat::SYSTEMTIME Time(int h, int mi, int s, int ms = 0, int y = 2012, int mo = 1, int d = 18) {
    plat::SYSTEMTIME t;
    t.wYear = static_cast<decltype(t.wYear)>(y);
    t.wMonth = static_cast<decltype(t.wMonth)>(mo);
    t.wDay = static_cast<decltype(t.wDay)>(d);
    t.wHour = static_cast<decltype(t.wHour)>(h);
    t.wMinute = static_cast<decltype(t.wMinute)>(mi);
    t.wSecond = static_cast<decltype(t.wSecond)>(s);
    t.wMilliseconds = static_cast<decltype(t.wMilliseconds)>(ms);
    return t;
}
