// The record file: its name, header and line layout.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Clock.h"

inline constexpr const char* kRecordHeader = ";HH:MM:SS ms Datas Unit\r\n";

// A second record file of the same second is YYMMDD_HHMMSS_2.TXT, and so on
// up to this number.
inline constexpr unsigned kMaxRecordFileNumber = 999;

// YYMMDD_HHMMSS.TXT from the given local time (the time of Connect); for a
// `number` of 2 or more, YYMMDD_HHMMSS_<number>.TXT.
std::string MakeRecordFileName(const plat::SYSTEMTIME& now, unsigned number = 1);
// "HH:MM:SS mmm <reading>\r\n", the reading in FormatReading's text.
std::string FormatRecordLine(const plat::SYSTEMTIME& arrival, double reading);
// The same line appended to `out` (many lines into one write), the reading
// given as FormatReading's text of it.
void AppendRecordLine(std::string& out, const plat::SYSTEMTIME& arrival, std::string_view readingText);
