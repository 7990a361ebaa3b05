// One line of a record file, without its line end.
#pragma once
#include <cstdint>
#include <string_view>

// A record line is "HH:MM:SS mmm value" with blanks or tabs between the
// fields and after the value: a time of day, its milliseconds and a number
// that is read to its end, finite and below the instruments' overload
// marker. False for any other line.
bool ParseRecordLine(std::string_view line, std::int64_t& msOfDay, double& value);
