#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "reading/ReadingText.h"

namespace {

constexpr std::size_t kLineTextChars = kReadingLineChars;
constexpr std::size_t kUnitTextChars = 199;

struct Unit {
    std::string_view text;
    int exponent;  // the unit is 10^exponent hertz
};
// Searched in this order; the whole unit text must match, case included.
constexpr std::array<Unit, 6> kUnits{{
    {"GHz", 9},
    {"MHz", 6},
    {"KHz", 3},
    {"kHz", 3},  // the SI spelling, as most instruments send it
    {"mHz", -3},
    {"uHz", -6},
}};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNumberChar(unsigned char c) { return IsDigit(c) || c == '.' || c == '-' || c == '+'; }

// An E right after the number's digits with an optional sign and a digit
// behind it is the exponent of an instrument's scientific notation
// ("+1.5E+03"), not a unit letter.
bool IsExponentAt(std::string_view line, std::size_t i) {
    if (line[i] != 'E' && line[i] != 'e') return false;
    if (i == 0) return false;
    const auto prev = static_cast<unsigned char>(line[i - 1]);
    const bool afterDigits = IsDigit(prev) || (prev == '.' && i >= 2 && IsDigit(static_cast<unsigned char>(line[i - 2])));
    if (!afterDigits) return false;
    std::size_t j = i + 1;
    if (j < line.size() && (line[j] == '+' || line[j] == '-')) ++j;
    return j < line.size() && IsDigit(static_cast<unsigned char>(line[j]));
}

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// digits ("-d.ddd", as to_chars writes a mantissa) times 10^power, for the
// common case where the digits' integer and the power of ten are both exact
// doubles: one multiplication or division of exact operands rounds once, to
// the same double from_chars makes of the decimal text. Nothing otherwise.
// This runs for every reading with a unit, so it makes no strings.
std::optional<double> ScaleExactly(std::string_view digits, int power) {
    const bool negative = !digits.empty() && digits[0] == '-';
    std::uint64_t mantissa = 0;
    int count = 0;
    for (std::size_t i = negative ? 1 : 0; i < digits.size(); ++i) {
        if (digits[i] == '.') continue;
        if (!IsDigit(static_cast<unsigned char>(digits[i])) || ++count > 15) return std::nullopt;  // 10^15 < 2^53
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    }
    const int scale = power - (count - 1);  // the mantissa's digits are an integer now
    if (count == 0 || scale < -22 || scale > 22) return std::nullopt;
    const double m = static_cast<double>(mantissa);
    const double v = scale >= 0 ? m * kExactPowers[static_cast<std::size_t>(scale)]
                                : m / kExactPowers[static_cast<std::size_t>(-scale)];
    return negative ? -v : v;
}

// The sent decimal, when it is plainly written ("-12.345E+3": a sign, digits
// with a point between digits, an exponent) with 1 to 15 significant
// digits, times 10^exponent, as ScaleByPowerOfTen(AtofText(text), exponent)
// gives it. Those digits are all a double tells apart, so the shortest text
// of AtofText's double is the sent decimal itself; and its digits as an
// integer and the power of ten are exact doubles, so one multiplication or
// division rounds once, as from_chars does. Nothing otherwise. Counters send
// such numbers with every reading, and this makes no text of its own.
std::optional<double> ScaleSentDecimal(std::string_view text, int exponent) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::uint64_t mantissa = 0;
    int significant = 0;
    int decimals = 0;  // digits after the point
    int before = 0;    // digits before it
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point && before > 0) {
            point = true;
            continue;
        }
        if (!IsDigit(static_cast<unsigned char>(c))) break;
        (point ? decimals : before) += 1;
        if (mantissa == 0 && c == '0') continue;  // a leading zero
        if (++significant > 15) return std::nullopt;
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (mantissa == 0 || (point && decimals == 0)) return std::nullopt;
    int sent = 0;
    if (i < text.size() && text[i] == 'E') {
        ++i;
        const bool minus = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        int digits = 0;
        for (; i < text.size() && IsDigit(static_cast<unsigned char>(text[i])); ++i) {
            if (++digits > 4) return std::nullopt;
            sent = sent * 10 + (text[i] - '0');
        }
        if (digits == 0) return std::nullopt;
        if (minus) sent = -sent;
    }
    if (i != text.size()) return std::nullopt;  // more signs or points: AtofText decides
    const int power = sent + exponent - decimals;
    if (power < -22 || power > 22) return std::nullopt;
    const double m = static_cast<double>(mantissa);
    const double v = power >= 0 ? m * kExactPowers[static_cast<std::size_t>(power)]
                                : m / kExactPowers[static_cast<std::size_t>(-power)];
    return negative ? -v : v;
}

// value * 10^exponent, rounded once from the decimal the instrument sent:
// 10.0000123 MHz is 10000012.3 exactly as a double can hold it, where a
// multiplication would round twice and give 10000012.299999999.
double ScaleByPowerOfTen(double value, int exponent) {
    if (value == 0.0 || !std::isfinite(value)) return value;
    std::array<char, 64> text;
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
    if (ec != std::errc()) return value * std::pow(10.0, exponent);
    const std::string_view shortest(text.data(), static_cast<std::size_t>(end - text.data()));
    const std::size_t e = shortest.find('e');
    int power = 0;
    std::from_chars(shortest.data() + e + (shortest[e + 1] == '+' ? 2 : 1), shortest.data() + shortest.size(), power);
    if (const auto exact = ScaleExactly(shortest.substr(0, e), power + exponent)) return *exact;
    const std::string scaled = std::string(shortest.substr(0, e + 1)) + std::to_string(power + exponent);
    double result = 0.0;
    const auto [stop, err] = std::from_chars(scaled.data(), scaled.data() + scaled.size(), result);
    (void)stop;
    // Out of range either way: far beyond any reading, and no reading then.
    if (err == std::errc::result_out_of_range) return power + exponent > 0 ? HUGE_VAL * (value < 0 ? -1 : 1) : 0.0;
    return result;
}

}  // namespace

std::optional<double> ParseReading(std::string_view line) {
    if (const auto nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    if (line.size() > kLineTextChars) line = line.substr(0, kLineTextChars);

    // Only digits, points, signs and the exponent letter reach the number
    // text, so it can never read as hexadecimal, "inf" or "nan".
    std::array<char, kLineTextChars + 1> number;
    std::size_t numberLen = 0;
    std::array<char, kUnitTextChars + 1> unit;
    std::size_t unitLen = 0;

    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (IsNumberChar(c)) {
            number[numberLen++] = static_cast<char>(c);
        } else if (IsExponentAt(line, i)) {
            number[numberLen++] = 'E';
        } else if (IsLetter(c)) {
            if (unitLen < kUnitTextChars) unit[unitLen++] = static_cast<char>(c);
        }
        // Everything else (blanks, commas, bytes of 128 and above) is ignored.
    }

    // A line with no digit at all ("ERR", "OVLD", "----") is an instrument's
    // word, not a measured zero.
    bool anyDigit = false;
    for (std::size_t i = 0; i < numberLen && !anyDigit; ++i) anyDigit = IsDigit(static_cast<unsigned char>(number[i]));
    if (!anyDigit) return std::nullopt;

    const std::string_view numberText(number.data(), numberLen);
    const std::string_view unitText(unit.data(), unitLen);
    const Unit* scale = nullptr;
    for (const Unit& u : kUnits)
        if (unitText == u.text) {
            scale = &u;
            break;
        }
    double value;
    if (!scale) {
        value = AtofText(numberText);
    } else if (const auto direct = ScaleSentDecimal(numberText, scale->exponent)) {
        value = *direct;
    } else {
        value = ScaleByPowerOfTen(AtofText(numberText), scale->exponent);
    }
    if (!IsUsableReading(value)) return std::nullopt;
    return value;
}

std::string FormatReading(double value) {
    std::string out;
    AppendReading(out, value);
    return out;
}

void AppendReading(std::string& out, double value) {
    // The fewest decimals that read back as the same double, and at least
    // six, so a counter's 10000012.3 still reads 10000012.300000 while a
    // multimeter's 4.56789012E-06 keeps every digit. No locale takes part.
    // 309 integer digits and 1074 decimals at most for a double, so this
    // buffer always holds the text; to_chars reports it if not.
    std::array<char, 1500> text;
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size() - 8, value, std::chars_format::fixed);
    if (ec != std::errc()) return;
    const std::string_view digits(text.data(), static_cast<std::size_t>(end - text.data()));
    out += digits;
    const std::size_t point = digits.find('.');
    const std::size_t decimals = point == std::string_view::npos ? 0 : digits.size() - point - 1;
    if (point == std::string_view::npos) out += '.';
    if (decimals < 6) out.append(6 - decimals, '0');
}
