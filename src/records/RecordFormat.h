// The record file: its name, header, line layout and loader.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Clock.h"

class CPlotCtrl;

inline constexpr const char* kRecordHeader = ";HH:MM:SS ms Datas Unit\r\n";

// YYMMDD_HHMMSS.TXT from the given local time (the time of Connect).
std::string MakeRecordFileName(const plat::SYSTEMTIME& now);
// "HH:MM:SS mmm <reading>\r\n", the reading in FormatReading's text.
std::string FormatRecordLine(const plat::SYSTEMTIME& arrival, double reading);
// Reads a record file from an open text stream to its end: one sample per
// record line appended to the chart, and recordCount raised by one for each.
void LoadRecordFile(std::FILE* stream, CPlotCtrl& chart, std::uint32_t& recordCount);
