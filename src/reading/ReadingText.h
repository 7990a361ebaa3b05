// The text rules of a reading, shared by the serial line, the record files
// and the tools: a received line into a reading, a reading into its text, and
// number text into a double.
//
// Numbers are read and written in the "C" locale whatever locale the desktop
// has set: the desktop toolkit switches the process to the user's locale,
// where strtod would take a comma for the decimal point and read "12.5" as 12.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The longest line a reading is made of; the rest of a longer line is ignored.
inline constexpr std::size_t kReadingLineChars = 1023;

// The reading of one line, or nothing when the line has no digit, or its
// number is not finite or is an instrument's overload / no-data marker
// (9.9e37 and beyond).
std::optional<double> ParseReading(std::string_view line);
// The reading in fixed notation with at least six decimals and as many more
// as it takes to read back as the same double, for readouts and record lines.
std::string FormatReading(double value);
// The same text appended to `out`: no string of its own is made, for the
// record lines and printouts of many readings in a row.
void AppendReading(std::string& out, double value);

// Reads the longest number at the front of `text` (after white space):
// optional sign, then decimal digits with an optional point and exponent,
// a hexadecimal number ("0x..."), "inf"/"infinity" or "nan". Anything else
// gives 0.0. A number too large for a double gives an infinity, one too
// small gives zero, as atof does.
double AtofText(std::string_view text);

// Instruments send +9.9E+37 for an overload and 9.91E+37 for "no data";
// nothing real is measured that far out, so values there are not readings.
inline constexpr double kReadingLimit = 9.9e37;

// True for a value the chart and the record file may take as a reading:
// finite and below the instruments' overload markers.
bool IsUsableReading(double value);
