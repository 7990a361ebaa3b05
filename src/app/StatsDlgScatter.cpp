/*
 * Paints pairs of values as a scatter with round ticks, a dotted grid, titles and an optional
 * fitted line. SetPoints stores the data and asks for a repaint; DrawItem works the picture out
 * afresh from the members. The order there matters: the value ranges give the vertical ticks, the
 * widest vertical label fixes the frame's left edge, and the frame gives the two mappings from
 * values to pixels that ticks, points and line share. Where things landed is left in m_drawn for
 * LastDrawn.
 */
#include "app/StatsDlgScatter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "stats/Report.h"

namespace {

constexpr plat::COLORREF kWhite = 0x00FFFFFF;
constexpr plat::COLORREF kGrid = 0x00C8C8C8;
constexpr plat::COLORREF kFrame = 0x00404040;
constexpr plat::COLORREF kText = 0x00000000;
constexpr int kPad = 6;
constexpr int kTick = 5;
constexpr int kMostTicks = 8;

struct Span {
    double low, high;
};

// The values' range with a twentieth to spare on each side (a single value:
// a little around it), so no point sits on the frame.
Span RangeOf(const std::vector<double>& v) {
    double lo = INFINITY, hi = -INFINITY;
    for (double x : v)
        if (std::isfinite(x)) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    // Without a finite value lo stays at plus and hi at minus infinity, so the test fails and the
    // axis runs from 0 to 1.
    if (!(lo <= hi)) return {0.0, 1.0};
    // Values from 10 to 30 spare 1 and give 9 to 31; a lone 10000000 spares 10; a lone 0 spares 1,
    // as a share of zero would leave no range.
    const double spare = hi > lo ? (hi - lo) / 20.0 : (lo != 0.0 ? std::fabs(lo) * 1e-6 : 1.0);
    return {lo - spare, hi + spare};
}

// As many digits as tell ticks `step` apart near `v`.
std::string TickText(double v, double step) {
    // The logarithm of zero is minus infinity, which must not reach the conversion to int below.
    if (std::fabs(v) < step * 1e-9) return "0";
    // For 10000002 with ticks 2 apart this is 7 - 0 + 1 = 8 digits; for 0.15 with ticks 0.05 apart
    // it is -1 + 2 + 1 = 2.
    const int digits = int(std::floor(std::log10(std::fabs(v))) - std::floor(std::log10(step))) + 1;
    return FormatSignificant(v, std::clamp(digits, 1, 15));
}

}  // namespace

void CScatterPlot::SetPoints(std::vector<double> x, std::vector<double> y, std::optional<stats::LineFit> fit,
                             std::string xTitle, std::string yTitle) {
    m_x = std::move(x);
    m_y = std::move(y);
    // DrawItem indexes both vectors by the length of m_x, so a shorter y is filled up with zeros
    // and a longer one is cut.
    m_y.resize(m_x.size());
    m_fit = fit;
    m_xTitle = std::move(xTitle);
    m_yTitle = std::move(yTitle);
    if (m_pWnd) m_pWnd->Invalidate(false);
}

std::vector<double> CScatterPlot::Ticks(double low, double high, int most) {
    std::vector<double> out;
    if (!(high > low) || !std::isfinite(high - low) || most < 1) return out;
    const double rough = (high - low) / most;
    const double decade = std::pow(10.0, std::floor(std::log10(rough)));
    // Used when even 5 times the decade is too fine: 0 to 7 with most 8 gives rough 0.875 and
    // decade 0.1, 0.5 falls short, and the step becomes 1.
    double step = decade * 10.0;
    for (double f : {1.0, 2.0, 5.0})
        if (decade * f >= rough) {
            step = decade * f;
            break;
        }
    // Each tick is a whole multiple of the step, not a running sum, so rounding errors do not add
    // up. The size test also ends the loop where k is so large that adding 1 leaves it unchanged.
    for (double k = std::ceil(low / step); k * step <= high && out.size() <= std::size_t(most); k += 1.0)
        out.push_back(k * step);
    return out;
}

void CScatterPlot::DrawItem(plat::CDC& dc) {
    const plat::RECT box = m_pWnd ? m_pWnd->GetClientRect() : dc.GetClipBox();
    dc.FillSolidRect(box, kWhite);
    // Cleared before the early return below, so a control too small to draw in does not report the
    // frame of an earlier drawing.
    m_drawn = Drawn{};
    const Span xs = RangeOf(m_x), ys = RangeOf(m_y);
    const plat::POINT em = dc.GetTextExtent("0");
    const int lineH = em.y > 0 ? em.y : 12;
    // As many numbers up the side as the height holds a line apart.
    const int yMost = std::clamp((box.Height() - 3 * lineH) / (2 * lineH), 2, kMostTicks);
    std::vector<double> yTicks = Ticks(ys.low, ys.high, yMost);
    // Two numbers at least, so the scale can be read.
    for (int more = yMost + 1; yTicks.size() < 2 && more <= 2 * kMostTicks; ++more) yTicks = Ticks(ys.low, ys.high, more);
    const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : ys.high - ys.low;
    int labelW = 0;
    for (double t : yTicks) labelW = std::max(labelW, int(dc.GetTextExtent(TickText(t, yStep)).x));

    const int left = box.left + lineH + labelW + 2 * kPad;
    const int right = box.right - kPad - lineH;
    const int top = box.top + lineH / 2 + kPad;
    const int bottom = box.bottom - 2 * lineH - kPad;
    // Leaves before a pen is selected, so there is none to put back.
    if (right - left < 20 || bottom - top < 20) return;
    m_drawn = {{left, top, right, bottom}, xs.low, xs.high, ys.low, ys.high, std::nullopt, std::nullopt};
    const double w = right - left, h = bottom - top;
    // As many numbers along the bottom as stand apart there.
    std::vector<double> xTicks;
    double xStep = xs.high - xs.low;
    // The step decides how many digits a label has, so the widest label is measured again for each
    // try. Two ticks or fewer are taken even if they do not fit.
    for (int most = kMostTicks; most >= 1; --most) {
        xTicks = Ticks(xs.low, xs.high, most);
        xStep = xTicks.size() > 1 ? xTicks[1] - xTicks[0] : xs.high - xs.low;
        int widest = 0;
        for (double t : xTicks) widest = std::max(widest, int(dc.GetTextExtent(TickText(t, xStep)).x));
        if (xTicks.size() <= 2 || double(xTicks.size()) * (widest + 2 * kPad) <= w) break;
    }
    // Maps xs.low to the left edge and xs.high to the right; Y counts up from the bottom because
    // pixel rows grow downwards. RangeOf widens a single value to keep the divisor from being
    // zero.
    const auto X = [&](double v) { return left + int(std::lround((v - xs.low) / (xs.high - xs.low) * w)); };
    const auto Y = [&](double v) { return bottom - int(std::lround((v - ys.low) / (ys.high - ys.low) * h)); };

    dc.TextOut((left + right) / 2, box.bottom - 2, m_xTitle, plat::TA_CENTER | plat::TA_BOTTOM, kText);
    dc.TextOut(box.left + 2, (top + bottom) / 2, m_yTitle, plat::TA_CENTER | plat::TA_TOP, kText, true);
    const plat::LogPen old = dc.SelectPen({plat::PenStyle::Dot, 1, kGrid});
    for (double t : xTicks) {
        const int x = X(t);
        dc.SelectPen({plat::PenStyle::Dot, 1, kGrid});
        dc.MoveTo(x, top);
        dc.LineTo(x, bottom);
        dc.SelectPen({plat::PenStyle::Solid, 1, kFrame});
        dc.MoveTo(x, bottom);
        dc.LineTo(x, bottom - kTick);
        dc.TextOut(x, bottom + 3, TickText(t, xStep), plat::TA_CENTER | plat::TA_TOP, kText);
    }
    for (double t : yTicks) {
        const int y = Y(t);
        dc.SelectPen({plat::PenStyle::Dot, 1, kGrid});
        dc.MoveTo(left, y);
        dc.LineTo(right, y);
        dc.SelectPen({plat::PenStyle::Solid, 1, kFrame});
        dc.MoveTo(left, y);
        dc.LineTo(left + kTick, y);
        dc.TextOut(left - 4, y, TickText(t, yStep), plat::TA_RIGHT | plat::TA_VCENTER, kText);
    }
    dc.SelectPen({plat::PenStyle::Solid, 1, kFrame});
    const plat::POINT frame[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    dc.Polyline(frame);

    // Each pixel once: a day of pairs lands on far fewer pixels than it has points.
    const int cols = right - left + 1, rows = bottom - top + 1;
    // One flag per pixel, row by row. The + 1 above counts both edges, so a point on the right or
    // bottom edge still has a cell.
    std::vector<bool> hit(std::size_t(cols) * std::size_t(rows), false);
    for (std::size_t i = 0; i < m_x.size(); ++i) {
        if (!std::isfinite(m_x[i]) || !std::isfinite(m_y[i])) continue;
        const int x = X(m_x[i]) - left, y = Y(m_y[i]) - top;
        if (x < 0 || y < 0 || x >= cols || y >= rows) continue;
        hit[std::size_t(y) * std::size_t(cols) + std::size_t(x)] = true;
    }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            if (hit[std::size_t(y) * std::size_t(cols) + std::size_t(x)])
                dc.FillSolidRect({left + x - 1, top + y - 1, left + x + 2, top + y + 2}, kPointColor);

    // The line across the frame, cut where it leaves through the top or the bottom.
    if (m_fit && std::isfinite(m_fit->slope) && std::isfinite(m_fit->intercept)) {
        const auto at = [&](double x) { return m_fit->intercept + m_fit->slope * x; };
        double x0 = xs.low, x1 = xs.high;
        if (m_fit->slope != 0.0) {
            double a = (ys.low - m_fit->intercept) / m_fit->slope, b = (ys.high - m_fit->intercept) / m_fit->slope;
            if (a > b) std::swap(a, b);
            x0 = std::max(x0, a);
            x1 = std::min(x1, b);
        }
        // A flat line skips the cut above, so its height is tested here; the small slack allows
        // for rounding at a cut end. A sloped line that misses the frame fails x0 < x1.
        if (x0 < x1 && at(x0) >= ys.low - 1e-12 * std::fabs(ys.low) && at(x0) <= ys.high + 1e-12 * std::fabs(ys.high)) {
            const plat::POINT p0{X(x0), std::clamp(Y(at(x0)), top, bottom)}, p1{X(x1), std::clamp(Y(at(x1)), top, bottom)};
            dc.SelectPen({plat::PenStyle::Solid, 2, kLineColor});
            dc.MoveTo(p0.x, p0.y);
            dc.LineTo(p1.x, p1.y);
            m_drawn.lineFrom = p0;
            m_drawn.lineTo = p1;
        }
    }
    dc.SelectPen(old);
}
