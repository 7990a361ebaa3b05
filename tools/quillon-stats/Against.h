// quillon-stats --against: two files' readings on the clock they share, and
// the report of the line through their pairs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "RecordReadings.h"
#include "records/CsvExport.h"
#include "stats/Correlation.h"

// The day a record file's first reading is on: its name's date, or the day
// after when that reading's time of day is more than 12 hours before the
// name's (a recording started just before midnight whose first reading came
// after it). Nothing for a Stable32 file or a name without a date.
std::optional<CivilDate> FirstReadingDay(const std::string& path, const RecordReadings& rec);

// "pairs N", "window_s W", "slope S", "slope_uncertainty U", "intercept I",
// "r R", then with units (either given) "y_unit", "x_unit" and "slope_unit
// y/x"; every number exact.
std::string AgainstLines(const stats::PairedReadings& pairs, const stats::LineFit& fit, const std::string& yUnit,
                         const std::string& xUnit);

// A time on the shared clock for messages: the date and time of day when the
// day is known, else the time of day alone (hours past 24 after a midnight).
std::string ClockText(std::optional<CivilDate> day0, std::int64_t ms);
