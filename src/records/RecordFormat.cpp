#include <array>
#include <cstdio>
#include <string>

#include "records/RecordFormat.h"
#include "reading/ReadingText.h"

std::string MakeRecordFileName(const plat::SYSTEMTIME& now, unsigned number) {
    // Room for six ints of any size; snprintf never writes past it.
    std::array<char, 96> name{};
    const int n = std::snprintf(name.data(), name.size(), "%4.4d%2.2d%2.2d_%2.2d%2.2d%2.2d.TXT", now.wYear,
                                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    if (n <= 2) return {};
    // The name keeps the last two digits of the year.
    std::string result(name.data() + 2);
    if (number >= 2) result.insert(result.size() - 4, "_" + std::to_string(number));
    return result;
}

namespace {

// "HH:MM:SS mmm " as printf's "%2.2d:%2.2d:%2.2d %3.3d " writes it. Clock
// fields in their usual ranges are written digit by digit, since this runs
// for every reading; anything else goes through printf for the same text.
void AppendTime(std::string& out, const plat::SYSTEMTIME& t) {
    const auto inRange = [](int v, int below) { return v >= 0 && v < below; };
    if (inRange(t.wHour, 100) && inRange(t.wMinute, 100) && inRange(t.wSecond, 100) && inRange(t.wMilliseconds, 1000)) {
        const auto digit = [](int v) { return static_cast<char>('0' + v); };
        const char text[] = {digit(t.wHour / 10),   digit(t.wHour % 10),         ':',
                             digit(t.wMinute / 10), digit(t.wMinute % 10),       ':',
                             digit(t.wSecond / 10), digit(t.wSecond % 10),       ' ',
                             digit(t.wMilliseconds / 100), digit(t.wMilliseconds / 10 % 10),
                             digit(t.wMilliseconds % 10), ' '};
        out.append(text, sizeof text);
        return;
    }
    std::array<char, 64> time{};
    std::snprintf(time.data(), time.size(), "%2.2d:%2.2d:%2.2d %3.3d ", t.wHour, t.wMinute, t.wSecond,
                  t.wMilliseconds);
    out += time.data();
}

}  // namespace

std::string FormatRecordLine(const plat::SYSTEMTIME& arrival, double reading) {
    // The value's text has no bound of its own (up to 317 characters), so it
    // is not printed into a fixed buffer.
    std::string text;
    AppendReading(text, reading);
    std::string line;
    AppendRecordLine(line, arrival, text);
    return line;
}

void AppendRecordLine(std::string& out, const plat::SYSTEMTIME& arrival, std::string_view readingText) {
    AppendTime(out, arrival);
    out += readingText;
    out += "\r\n";
}
