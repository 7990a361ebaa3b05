#include <array>
#include <cstdio>

#include "records/RecordFormat.h"
#include "reading/ReadingText.h"

std::string MakeRecordFileName(const plat::SYSTEMTIME& now) {
    // Room for six ints of any size; snprintf never writes past it.
    std::array<char, 96> name{};
    const int n = std::snprintf(name.data(), name.size(), "%4.4d%2.2d%2.2d_%2.2d%2.2d%2.2d.TXT", now.wYear,
                                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    if (n <= 2) return {};
    // The name keeps the last two digits of the year.
    return std::string(name.data() + 2);
}

std::string FormatRecordLine(const plat::SYSTEMTIME& arrival, double reading) {
    std::array<char, 64> time{};
    std::snprintf(time.data(), time.size(), "%2.2d:%2.2d:%2.2d %3.3d ", arrival.wHour, arrival.wMinute,
                  arrival.wSecond, arrival.wMilliseconds);
    // The value's text has no bound of its own (up to 317 characters), so it
    // is not printed into a fixed buffer.
    std::string line(time.data());
    line += FormatReading(reading);
    line += "\r\n";
    return line;
}
