#include "chart/YOffsetLabels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace {

constexpr std::size_t kNumChars = 400;  // room for any double in fixed notation
constexpr int kMaxDigits = 16;          // a double holds no more significant digits
constexpr int kMaxDecimals = 60;        // a step far below any instrument's resolution

// The decimal exponent of `x` as "%.0e" writes it: 9.99e-5 reads as 1e-04.
int DecimalExponent(double x) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 0);
    if (res.ec != std::errc{}) return 0;
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    int exp = 0;
    if (e == std::string_view::npos) return 0;
    std::string_view digits = text.substr(e + 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), exp);
    return exp;
}

std::string Fixed(double x, int decimals) {
    char buf[kNumChars];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    return res.ec == std::errc{} ? std::string(buf, res.ptr) : std::string();
}

// "+1.0000000E+07": a sign always, a capital E, as instruments write it.
std::string Common(double x, int decimals) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, decimals);
    if (res.ec != std::errc{}) return {};
    std::string text(buf, res.ptr);
    std::replace(text.begin(), text.end(), 'e', 'E');
    return x < 0 ? text : "+" + text;
}

}  // namespace

std::optional<YOffsetLabels> MakeYOffsetLabels(double bottom, double step, int count) {
    if (count < 2 || !(step > 0) || !std::isfinite(bottom) || !std::isfinite(step)) return std::nullopt;
    const double top = bottom + (count - 1) * step;
    if (!std::isfinite(top)) return std::nullopt;
    // The smallest power of ten that spans the ticks: the common value keeps
    // the digits above it, the labels the digits below.
    const int spanExp = DecimalExponent(top - bottom);
    const int unitExp = std::pow(10.0, spanExp) >= top - bottom ? spanExp : spanExp + 1;
    const double unit = std::pow(10.0, unitExp);
    const double common = std::round((bottom + top) * 0.5 / unit) * unit;
    if (common == 0.0 || !std::isfinite(common)) return std::nullopt;

    YOffsetLabels out;
    out.common = Common(common, std::clamp(DecimalExponent(common) - unitExp, 0, kMaxDigits));
    const int decimals = std::clamp(-DecimalExponent(step), 0, kMaxDecimals);
    for (int i = 0; i < count; ++i) {
        double offset = bottom + i * step - common;
        // A tick on the common value reads 0, not -0.
        if (std::fabs(offset) < step * 0.5) offset = 0.0;
        out.labels.push_back(Fixed(offset, decimals) + " -");
    }
    return out;
}

bool YLabelsRepeat(const std::vector<std::string>& labels) {
    return std::adjacent_find(labels.begin(), labels.end()) != labels.end();
}
