// Readings as CSV for spreadsheets: a header line, then one
// `local ISO 8601 time,value` line per reading.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "records/LocalTime.h"

struct CivilDate {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    bool operator==(const CivilDate&) const = default;
};

// The date in a record file's name of the form YYMMDD_HHMMSS.TXT or
// YYMMDD_HHMMSS_N.TXT (any folder, any case of the extension), a named
// instrument's NAME_ in front of either, or nothing for any other name.
std::optional<CivilDate> DateFromRecordFileName(std::string_view path);
// The same name's date with its time of day (HHMMSS, in ms).
struct RecordFileStart {
    CivilDate date;
    std::int64_t msOfDay = 0;
};
std::optional<RecordFileStart> StartFromRecordFileName(std::string_view path);

// Milliseconds since midnight of day0 for a time of day on `day`: a day
// after day0 counts forward past midnight.
std::int64_t MsSinceDayStart(CivilDate day0, CivilDate day, std::int64_t msOfDay);

// "2012-01-18T15:30:45.007": ms counted from midnight of day0.
std::string IsoLocalTime(CivilDate day0, std::int64_t ms);

// Writes the header `time,value` and one line per reading, every
// significant digit kept, each time as the local clock read it: the arrival
// times moved by the steps of `localSteps` (a recording's or a record
// file's UTC offset changes). False with the reason when the file cannot be
// written.
bool WriteReadingsCsv(const std::string& path, CivilDate day0, std::span<const double> values,
                      std::span<const std::int64_t> arrivalMs, std::span<const LocalTimeStep> localSteps,
                      std::string* reason);
