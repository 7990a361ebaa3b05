// Number text into a double, the way the C library's atof reads it in the
// "C" locale, whatever locale the desktop has set: the desktop toolkit
// switches the process to the user's locale, where strtod would take a comma
// for the decimal point and read "12.5" as 12.
#pragma once
#include <string_view>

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
