#include "records/RecordValue.h"

#include <charconv>
#include <cstdint>

namespace {

// Every power of ten up to 1e22 is a double exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPow10 = 22;
constexpr std::uint64_t kMaxExactInteger = std::uint64_t{1} << 53;
// Up to 19 digits fit an unsigned 64-bit integer whatever they are.
constexpr int kMaxDigits = 19;

// "-ddd.ddd" with at most 19 digits, whose digits as one integer and whose
// power of ten are both doubles exactly: then one division is rounded once,
// to the nearest double, as from_chars rounds. Anything else says false.
bool ReadPlainDecimal(const char* p, const char* end, double& value) {
    const bool negative = p < end && *p == '-';
    p += negative;
    std::uint64_t digits = 0;
    int count = 0, decimals = 0;
    const char* const intStart = p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) {
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    count = static_cast<int>(p - intStart);
    if (count == 0 || count > kMaxDigits) return false;  // from_chars decides ".5" and long texts
    if (p < end && *p == '.') {
        const char* const fracStart = ++p;
        const char* const stop = end - fracStart > kMaxDigits - count ? fracStart + (kMaxDigits - count) : end;
        while (p < stop && static_cast<unsigned char>(*p - '0') < 10) {
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        decimals = static_cast<int>(p - fracStart);
        if (decimals == 0) return false;  // from_chars decides "5."
    }
    if (p != end || decimals > kMaxExactPow10 || digits > kMaxExactInteger) return false;
    const double magnitude = static_cast<double>(digits) / kPow10[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

bool ReadRecordValue(std::string_view text, double& value) {
    const char* const first = text.data();
    const char* const last = first + text.size();
    if (ReadPlainDecimal(first, last, value)) return true;
    const auto [stop, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && stop == last;
}
