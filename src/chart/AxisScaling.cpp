// The Y axis layout: a step of 1, 2, 5 or 10 times a power of ten taken from
// the first digits of the range, an even number of intervals centred on the
// middle of the range, whole pixels per interval, and the tick label texts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "chart/PlotCtrl.h"

namespace {

// Numbers are turned into text with to_chars: the same digits printf gives in
// the C locale, whatever locale the toolkit has switched the process to.
constexpr std::size_t kNumChars = 400;  // room for any double in fixed notation

struct Scientific {
    double mantissa = 0.0;
    int exponent = 0;
};

// `value` written in scientific notation with `decimals` digits after the
// point, read back as the mantissa and exponent of that text. The digits of
// the text matter: a range of 9.996 reads as 1.00 E+01.
bool ReadScientific(double value, int decimals, Scientific& out) {
    char text[kNumChars];
    const auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, decimals);
    if (res.ec != std::errc{}) return false;
    const std::string_view sv(text, static_cast<std::size_t>(res.ptr - text));
    const std::size_t e = sv.find('e');
    if (e == std::string_view::npos) return false;
    if (std::from_chars(sv.data(), sv.data() + e, out.mantissa).ec != std::errc{}) return false;
    std::string_view exp = sv.substr(e + 1);
    if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
    return std::from_chars(exp.data(), exp.data() + exp.size(), out.exponent).ec == std::errc{};
}

// Fixed notation with `decimals` digits after the point, into `buf`;
// returns the length (0 if it does not fit).
std::size_t WriteFixed(char* buf, std::size_t size, double value, int decimals) {
    const auto res = std::to_chars(buf, buf + size, value, std::chars_format::fixed, decimals);
    return res.ec == std::errc{} ? static_cast<std::size_t>(res.ptr - buf) : 0;
}

// Copies `text` and the tick mark into a label slot, cutting the text so the
// slot's terminating zero always fits.
void StoreLabel(char (&slot)[CPlotCtrl::kYLabelChars], std::string_view text) {
    static constexpr std::string_view kTick = " -";
    std::size_t n = 0;
    for (std::string_view part : {text, kTick}) {
        const std::size_t take = std::min(part.size(), sizeof slot - 1 - n);
        std::memcpy(slot + n, part.data(), take);
        n += take;
    }
    slot[n] = '\0';
}

// One tick label by the first rule that applies: scientific when the top of
// the axis is very large or very small, whole numbers for ranges of 10 or
// more, otherwise as many decimals as the range needs.
void FormatTick(char (&slot)[CPlotCtrl::kYLabelChars], double v, int rangeExp, int topExp) {
    char buf[kNumChars];
    if (topExp > 12) {
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 2);
        StoreLabel(slot, std::string_view(buf, res.ec == std::errc{} ? static_cast<std::size_t>(res.ptr - buf) : 0));
        return;
    }
    if (rangeExp > 0) {
        const double whole = v > 0 ? std::ceil(v) : std::floor(v);
        StoreLabel(slot, std::string_view(buf, WriteFixed(buf, sizeof buf, whole, 0)));
        return;
    }
    // The nudge away from zero keeps a tick that lies a hair below a round
    // value from losing its last digit to the cut; it is also why an exact
    // zero is shown with a minus sign.
    const double nudge = std::pow(10.0, rangeExp - 2);
    const double shown = v > 0 ? v + nudge : v - nudge;
    const std::size_t len = WriteFixed(buf, sizeof buf, shown, 20);
    std::string_view text(buf, len);
    const std::size_t point = text.find('.');
    if (point != std::string_view::npos) {
        const std::size_t keep = static_cast<std::size_t>(1 - rangeExp);  // rangeExp <= 0 here
        text = text.substr(0, std::min(text.size(), point + 1 + keep));
    }
    StoreLabel(slot, text);
}

// A double that truncates to a signed 64-bit integer without leaving its range.
bool FitsInt64(double x) { return x >= -0x1p63 && x < 0x1p63; }

// How the range given to the layout is treated: as the user chose it, or as
// values that must all lie inside the axis.
enum class Fit { AsChosen, HoldAll };

void LayOutY(PlotViewState& c, double lo, double hi, Fit fit);

}  // namespace

bool CPlotCtrl::ResetYGridWhenEmpty() {
    if (m_pStore->Count() > 0) return false;
    m_nYGridSpacing = std::max(1, m_nPlotHeight / 2);
    return true;
}

void CPlotCtrl::AutoScaleY() {
    if (!m_bAutoY) return;
    if (ResetYGridWhenEmpty()) return;
    // Until a paint has filled a column there are no shown values to fit.
    if (m_dShownMin == kNoMin || m_dShownMax == kNoMax) return;
    double lo = m_dShownMin, hi = m_dShownMax;
    // A first reading, or readings that are all the same, span no range:
    // the axis is centred on the value, a hundredth of it either way (one
    // unit at zero), so the point stands among labels.
    if (lo == hi) {
        const double part = std::fabs(lo) / 100.0;
        const double half = part > 0.0 ? part : 1.0;
        lo -= half;
        hi += half;
    }
    LayOutY(*this, lo, hi, Fit::HoldAll);
}

void CPlotCtrl::ScaleY(double bottom, double top) {
    if (m_bAutoY) return;
    if (ResetYGridWhenEmpty()) return;
    LayOutY(*this, bottom, top, Fit::AsChosen);
}

namespace {

// The value at the top pixel row: the whole-pixel spacing of `intervals` over
// the plot's height, so that the value-to-pixel scaling matches the grid.
double TopEdge(int height, double bottom, double step, std::int64_t intervals) {
    const int spacing = height / static_cast<int>(intervals);
    return bottom + height * step / spacing;
}

// The snapped centre can leave the highest or lowest value outside the
// axis; one interval more on that side (and more while needed) brings it
// in. When they cannot be held within the label slots at one pixel per
// interval (a plot a few pixels high), the layout stays as it was.
void ExtendToHold(int height, double lo, double hi, double step, double& bottom, std::int64_t& intervals) {
    // A value within a billionth of a step of an edge lies on the edge's row.
    const double slack = step * 1e-9;
    double b = bottom;
    for (std::int64_t n = intervals; n + 1 <= CPlotCtrl::kYLabelSlots && height / n >= 1; ++n) {
        if (lo < b - slack) {
            b -= step;
        } else if (!(hi > TopEdge(height, b, step, n) + slack)) {
            bottom = b;
            intervals = n;
            return;
        }
        // else the top edge moves up by the interval added
    }
}

void LayOutY(PlotViewState& c, double lo, double hi, Fit fit) {
    // Everything is worked out first and written only when the whole layout
    // is sound: a range that is not finite, a centre too far out for a 64-bit
    // tick index, or a plot too low for one pixel per interval keeps the
    // previous layout.
    const double range = hi - lo;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(range)) return;
    const double mid = (lo + hi) * 0.5;

    Scientific r;
    if (!ReadScientific(range, 2, r)) return;
    const int exp = r.exponent;
    const auto d = static_cast<std::int64_t>(std::fabs(r.mantissa * 10) + 0.5);  // 0..100
    const double p = std::pow(10.0, exp - 1);

    double step;
    std::int64_t n;
    if (d <= 12) {
        step = p;
        n = d;
    } else if (d <= 24) {
        step = 2 * p;
        n = (d + 1) / 2;
    } else if (d <= 60) {
        step = 5 * p;
        n = (d + 4) / 5;
    } else {
        step = 10 * p;
        n = (d + 9) / 10;
    }
    const std::int64_t half = (n + 1) / 2;
    const std::int64_t evenIntervals = 2 * half;  // even: centred on the snapped middle
    if (evenIntervals == 0) return;  // a zero range: keep what is shown
    static_assert(12 + 1 <= CPlotCtrl::kYLabelSlots, "at most 12 intervals");
    if (evenIntervals + 1 > CPlotCtrl::kYLabelSlots) return;

    // The centre snaps to a multiple of P; the small push away from zero
    // keeps a centre that lies on a multiple from truncating to the one below.
    const double shiftC = std::pow(10.0, exp - 4);
    const double q = ((mid > 0) ? mid + shiftC : mid - shiftC) / p;
    if (!std::isfinite(q) || !FitsInt64(q)) return;
    const auto k = static_cast<std::int64_t>(q);
    double bottom = static_cast<double>(k) * p - static_cast<double>(half) * step;
    std::int64_t intervals = evenIntervals;
    if (fit == Fit::HoldAll) ExtendToHold(c.m_nPlotHeight, std::min(lo, hi), std::max(lo, hi), step, bottom, intervals);

    const int spacing = c.m_nPlotHeight / static_cast<int>(intervals);
    if (spacing < 1) return;
    const double yHigh = TopEdge(c.m_nPlotHeight, bottom, step, intervals);
    const double topTick = bottom + static_cast<double>(intervals) * step;
    if (!std::isfinite(bottom) || !std::isfinite(yHigh) || !std::isfinite(topTick)) return;

    Scientific top;
    if (!ReadScientific(yHigh, 1, top)) return;
    const int topExp = std::abs(top.exponent);

    c.m_nYGridSpacing = spacing;
    c.m_dYStep = step;
    c.m_dYBottomTick = bottom;
    c.m_dYLow = bottom;
    c.m_nYLabelCount = static_cast<int>(intervals) + 1;
    c.m_dYHigh = yHigh;
    c.m_dYTopTick = topTick;
    for (int i = 0; i <= intervals; ++i) {
        const double v = bottom + i * step;
        FormatTick(c.m_szYLabel[i], v, exp, topExp);
        c.m_nYTickOffset[i] = i * spacing;
    }
}

}  // namespace
