// The number of a record line, read faster than std::from_chars for the
// plain decimals a recorder writes, and to the same double.
#pragma once
#include <cstdint>
#include <string_view>

namespace record_value {

// Up to 19 digits fit an unsigned 64-bit integer whatever they are; with
// one before the point, 18 decimals at most.
inline constexpr int kMaxDigits = 19;
// Every power of ten up to 1e22 is a double exactly; these are all it takes.
inline constexpr double kPow10[kMaxDigits] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                              1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
inline constexpr std::uint64_t kMaxExactInteger = std::uint64_t{1} << 53;

}  // namespace record_value

// "-ddd.ddd" (at least one digit each side of an optional point) as the
// whole of `text`, when its digits as one integer and its power of ten are
// both doubles exactly: one division then rounds once, to the nearest
// double, as std::from_chars rounds. True with that double; false for any
// other text, which from_chars decides. Inline: it runs once a line.
inline bool ReadPlainDecimal(std::string_view text, double& value) {
    using namespace record_value;
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    std::uint64_t digits = 0;
    const char* const wholeStart = p;
    unsigned d;
    while (p < end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10) {
        digits = digits * 10 + d;  // past 19 digits it wraps, and is not used
        ++p;
    }
    const auto whole = p - wholeStart;
    if (whole == 0) return false;  // ".5" and "-" are for from_chars
    std::ptrdiff_t decimals = 0;
    if (p < end && *p == '.') {
        const char* const fracStart = ++p;
        while (p < end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10) {
            digits = digits * 10 + d;
            ++p;
        }
        decimals = p - fracStart;
        if (decimals == 0) return false;  // and "5."
    }
    if (p != end || whole + decimals > kMaxDigits || digits > kMaxExactInteger) return false;
    const double magnitude = static_cast<double>(digits) / kPow10[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}
