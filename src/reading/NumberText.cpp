#include "reading/ReadingText.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// from_chars leaves the value alone when the number is out of range, so tell
// "too large" from "too small" by the number's order of magnitude: the
// position of its first significant digit plus its exponent.
bool IsTooLarge(std::string_view num, bool hex) {
    auto isDigit = hex ? IsHexDigit : IsDigit;
    std::size_t i = 0;
    long intDigits = 0;
    long zerosAfterPoint = 0;
    bool significant = false;
    for (; i < num.size() && isDigit(num[i]); ++i) {
        if (significant || num[i] != '0') {
            significant = true;
            ++intDigits;
        }
    }
    if (i < num.size() && num[i] == '.') {
        ++i;
        if (!significant)
            for (; i < num.size() && num[i] == '0'; ++i) ++zerosAfterPoint;
        while (i < num.size() && isDigit(num[i])) ++i;
    }
    long exponent = 0;
    if (i < num.size() && Lower(num[i]) == (hex ? 'p' : 'e')) {
        ++i;
        bool negative = false;
        if (i < num.size() && (num[i] == '+' || num[i] == '-')) negative = num[i++] == '-';
        for (; i < num.size() && IsDigit(num[i]); ++i)
            if (exponent < 1000000) exponent = exponent * 10 + (num[i] - '0');
        if (negative) exponent = -exponent;
    }
    long magnitude = intDigits > 0 ? intDigits - 1 : -(zerosAfterPoint + 1);
    if (hex) magnitude *= 4;
    return magnitude + exponent >= 0;
}

}  // namespace

double AtofText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size()) return 0.0;

    // After the sign only a digit, a point or a letter of "0x", "inf" or "nan"
    // may follow: a second sign ("+-5") is no number, as for atof.
    const char first = Lower(text[i]);
    if (!IsDigit(first) && first != '.' && first != 'i' && first != 'n') return 0.0;

    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    bool hex = false;
    if (first == '0' && end - begin >= 2 && Lower(begin[1]) == 'x' &&
        (end - begin >= 3 && (IsHexDigit(begin[2]) || (begin[2] == '.' && end - begin >= 4 && IsHexDigit(begin[3]))))) {
        hex = true;
        begin += 2;
    }

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = IsTooLarge(std::string_view(begin, static_cast<std::size_t>(ptr - begin)), hex) ? HUGE_VAL : 0.0;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

bool IsUsableReading(double value) {
    return std::isfinite(value) && std::fabs(value) < kReadingLimit;
}
