#include "chart/StripView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <tuple>

#include "chart/SaturatingMath.h"

namespace {

constexpr plat::COLORREF kBackground = 0x00FFFFFF;
constexpr plat::COLORREF kText = 0x00000000;
constexpr plat::COLORREF kGrid = 0x00A0A0A0;
constexpr plat::COLORREF kFrame = 0x00404040;
constexpr int kStripGap = 6;     // pixels between two strips
constexpr int kYLabels = 4;      // labels a strip at most
constexpr double kWheelZoom = 1.25;

// The first index whose time is `t` or later.
std::size_t FirstAtOrAfter(const std::vector<std::int64_t>& a, std::int64_t t) {
    return static_cast<std::size_t>(std::lower_bound(a.begin(), a.end(), t) - a.begin());
}

std::string Number(double v, double step) {
    // As many decimals as the step needs.
    int decimals = 0;
    for (double s = step; decimals < 9 && std::fabs(s - std::round(s)) > 1e-9 * std::max(1.0, std::fabs(s)); s *= 10)
        ++decimals;
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

double RoundStep(double least) {
    if (!(least > 0) || !std::isfinite(least)) return 1.0;
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= least) return m * decade;
    return 10 * decade;
}

}  // namespace

std::size_t CStripView::AddRun(StripRun run) {
    m_runs.push_back(std::move(run));
    m_extremes.emplace_back().Extend(m_runs.back().values);
    m_gapNext.push_back(false);
    FitAll();
    Changed();
    return m_runs.size() - 1;
}

std::size_t CStripView::AddLiveRun(std::string name, std::string unit) {
    StripRun run;
    run.name = std::move(name);
    run.unit = std::move(unit);
    return AddRun(std::move(run));
}

void CStripView::Clear() {
    m_runs.clear();
    m_extremes.clear();
    m_gapNext.clear();
    m_bFollow = true;
    Changed();
}

void CStripView::Append(std::size_t i, double value, std::int64_t arrivalMs) {
    if (i >= m_runs.size()) return;
    StripRun& r = m_runs[i];
    if (r.values.size() >= m_nLiveCapacity) DropOldest(i);
    if (!r.arrivalMs.empty()) arrivalMs = std::max(arrivalMs, r.arrivalMs.back());
    if (m_gapNext[i] && !r.values.empty()) r.gaps.push_back(static_cast<std::int64_t>(r.values.size()));
    m_gapNext[i] = false;
    r.values.push_back(value);
    r.arrivalMs.push_back(arrivalMs);
    m_extremes[i].Extend(r.values);
    Changed();
}

void CStripView::DropOldest(std::size_t i) {
    StripRun& r = m_runs[i];
    const std::size_t n = std::min(r.values.size(), m_nLiveCapacity / 4);
    r.values.erase(r.values.begin(), r.values.begin() + static_cast<std::ptrdiff_t>(n));
    r.arrivalMs.erase(r.arrivalMs.begin(), r.arrivalMs.begin() + static_cast<std::ptrdiff_t>(n));
    // A gap at the new first reading has nothing before it to break from.
    const auto kept = std::upper_bound(r.gaps.begin(), r.gaps.end(), static_cast<std::int64_t>(n));
    r.gaps.erase(r.gaps.begin(), kept);
    for (std::int64_t& g : r.gaps) g -= static_cast<std::int64_t>(n);
    m_extremes[i].DropFront(n);
}

void CStripView::MarkGap(std::size_t i) {
    if (i < m_gapNext.size()) m_gapNext[i] = true;
}

void CStripView::ClearRun(std::size_t i) {
    if (i >= m_runs.size()) return;
    StripRun& r = m_runs[i];
    r.values.clear();
    r.arrivalMs.clear();
    r.gaps.clear();
    m_extremes[i].Clear();
    m_gapNext[i] = false;
    Changed();
}

void CStripView::RenameRun(std::size_t i, std::string name, std::string unit) {
    if (i >= m_runs.size()) return;
    m_runs[i].name = std::move(name);
    m_runs[i].unit = std::move(unit);
    Changed();
}

void CStripView::RemoveRun(std::size_t i) {
    if (i >= m_runs.size()) return;
    const auto at = static_cast<std::ptrdiff_t>(i);
    m_runs.erase(m_runs.begin() + at);
    m_extremes.erase(m_extremes.begin() + at);
    m_gapNext.erase(m_gapNext.begin() + at);
    Changed();
}

void CStripView::SetLiveCapacity(std::size_t readings) {
    const std::size_t quarter = std::max<std::size_t>(1, readings / 4 / CRunExtremes::kBigBlock);
    m_nLiveCapacity = 4 * quarter * CRunExtremes::kBigBlock;
}

void CStripView::Changed() {
    m_bChanged = true;
    if (!m_pWnd || !m_bShown || m_bTicking) return;
    m_bTicking = m_pWnd->SetTimer(kRepaintTimer, kRepaintMs);
}

void CStripView::OnTimer(plat::UINT id) {
    if (id != kRepaintTimer) return;
    // A tick that finds nothing new stops the ticks until something comes.
    if (!m_bChanged || !m_bShown) {
        if (m_pWnd) m_pWnd->KillTimer(kRepaintTimer);
        m_bTicking = false;
        return;
    }
    m_bChanged = false;
    if (m_bFollow) FitAll();
    Repaint();
}

void CStripView::SetShown(bool shown) {
    m_bShown = shown;
    if (!shown) return;
    // What came while hidden is shown at once.
    if (m_bFollow) FitAll();
    m_bChanged = false;
    Repaint();
}

void CStripView::Repaint() {
    if (m_pWnd)
        m_pWnd->Invalidate(false);
    else if (m_invalidate)
        m_invalidate();
}

void CStripView::SetSize(int width, int height) {
    const bool first = m_nWidth == 0;
    m_nWidth = std::max(0, width);
    m_nHeight = std::max(0, height);
    if (first || m_bFollow) FitAll();
}

void CStripView::Follow() {
    m_bFollow = true;
    FitAll();
    Repaint();
}

void CStripView::FitAll() {
    std::int64_t lo = std::numeric_limits<std::int64_t>::max(), hi = std::numeric_limits<std::int64_t>::min();
    for (const StripRun& r : m_runs) {
        if (r.arrivalMs.empty()) continue;
        lo = std::min(lo, r.arrivalMs.front());
        hi = std::max(hi, r.arrivalMs.back());
    }
    if (lo > hi) return;
    m_nStartMs = lo;
    m_dMsPerPixel = std::max(1.0, static_cast<double>(hi - lo) / std::max(1, PlotWidth() - 1));
}

int CStripView::StripTop(int i) const {
    const int n = std::max<int>(1, static_cast<int>(m_runs.size()));
    const int area = std::max(0, m_nHeight - kTimeRow);
    return i * area / n + (i == 0 ? 2 : kStripGap / 2);
}

int CStripView::StripBottom(int i) const {
    const int n = std::max<int>(1, static_cast<int>(m_runs.size()));
    const int area = std::max(0, m_nHeight - kTimeRow);
    return (i + 1) * area / n - kStripGap / 2;
}

void CStripView::Pan(int dx) {
    m_bFollow = false;
    m_nStartMs = sat::Sub(m_nStartMs, sat::TruncToInt64(std::round(dx * m_dMsPerPixel)));
}

void CStripView::Zoom(double steps, int x) {
    m_bFollow = false;
    const double at = static_cast<double>(m_nStartMs) + x * m_dMsPerPixel;
    const double next = std::clamp(m_dMsPerPixel / std::pow(kWheelZoom, steps), 1.0, 1e10);
    m_dMsPerPixel = next;
    m_nStartMs = sat::TruncToInt64(std::round(at - x * next));
}

void CStripView::OnMouseMoveEvent(plat::UINT nFlags, int x, int) {
    if (!(nFlags & plat::MK_LBUTTON)) {
        m_bDragging = false;
        return;
    }
    if (m_bDragging && x != m_nLastX) {
        Pan(x - m_nLastX);
        Repaint();
    }
    m_bDragging = true;
    m_nLastX = x;
}

void CStripView::OnMouseWheelEvent(plat::UINT nFlags, int zDelta, int x, int) {
    if (!(nFlags & plat::MK_SHIFT)) return;
    // The platform gives a wheel turn's place in screen pixels.
    if (m_pWnd) x -= m_pWnd->GetWindowRect().left;
    Zoom(zDelta / 120.0, x - PlotLeft());
    Repaint();
}

void CStripView::DrawItem(plat::CDC& dc) {
    dc.FillSolidRect({0, 0, m_nWidth, m_nHeight}, kBackground);
    const TimeAxis axis = Axis();
    for (std::size_t i = 0; i < m_runs.size(); ++i) DrawStrip(dc, i, axis);
    // The shared time labels under the last strip.
    const std::vector<std::string> texts = TimeLabelTexts(m_day, axis);
    // A label that would stand partly outside the view is left out.
    std::vector<int> xs, widths;
    std::vector<std::size_t> line;
    auto dated = std::make_unique<bool[]>(texts.size() + 1);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const int x = PlotLeft() + axis.lines[k].x, width = dc.GetTextExtent(texts[k]).x;
        if (x - width / 2 < 0 || x + (width + 1) / 2 > m_nWidth) continue;
        dated[xs.size()] = texts[k].size() > 8;
        xs.push_back(x);
        widths.push_back(width);
        line.push_back(k);
    }
    const int y = m_nHeight - kTimeRow + 3;
    for (int k : PickSpacedLabels(xs, widths, std::span<const bool>(dated.get(), xs.size()), 8, 64))
        dc.TextOut(xs[std::size_t(k)], y, texts[line[std::size_t(k)]], plat::TA_CENTER | plat::TA_TOP, kText);
}

void CStripView::DrawStrip(plat::CDC& dc, std::size_t i, const TimeAxis& axis) const {
    const StripRun& r = m_runs[i];
    const int top = StripTop(int(i)), bottom = StripBottom(int(i)), left = PlotLeft(), w = PlotWidth();
    const int h = bottom - top;
    if (h <= 2 || w <= 1) return;
    // The readings in view, and their range for the strip's own Y axis.
    const std::int64_t t0 = m_nStartMs;
    const std::int64_t t1 = sat::Add(t0, sat::TruncToInt64(std::ceil(w * m_dMsPerPixel)));
    const std::size_t a = FirstAtOrAfter(r.arrivalMs, t0), b = FirstAtOrAfter(r.arrivalMs, t1);
    double lo = 0, hi = 0;
    if (a < b) std::tie(lo, hi) = m_extremes[i].Range(r.values, a, b);
    if (!(hi > lo)) {
        const double d = lo == 0 ? 1.0 : std::fabs(lo) / 100;
        lo -= d;
        hi += d;
    }
    // As many value lines as the strip holds labels apart (two lines of text each).
    const int textHeight = dc.GetTextExtent("0").y;
    const int labels = textHeight > 0 ? std::clamp(h / (2 * textHeight), 1, kYLabels) : kYLabels;
    const double step = RoundStep((hi - lo) / labels);
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
    auto row = [&](double v) { return bottom - 1 - static_cast<int>(std::lround((v - lo) / (hi - lo) * (h - 1))); };

    // Frame, grid (the shared time lines and the strip's value lines) and labels.
    const plat::LogPen old = dc.SelectPen({plat::PenStyle::Dot, 1, kGrid});
    for (const TimeLine& line : axis.lines) {
        dc.MoveTo(left + line.x, top);
        dc.LineTo(left + line.x, bottom);
    }
    for (double v = lo; v <= hi + step / 2; v += step) {
        const int y = row(v);
        dc.MoveTo(left, y);
        dc.LineTo(left + w, y);
        // The labels at the strip's edges stay inside it, clear of the next strip's.
        const int at = std::clamp(y, top + textHeight / 2, std::max(top + textHeight / 2, bottom - 1 - textHeight / 2));
        dc.TextOut(left - 4, at, Number(v, step), plat::TA_RIGHT | plat::TA_VCENTER, kText);
    }
    dc.SelectPen({plat::PenStyle::Solid, 1, kFrame});
    const plat::POINT frame[] = {{left, top}, {left + w, top}, {left + w, bottom}, {left, bottom}, {left, top}};
    dc.Polyline(frame);
    const std::string title = r.unit.empty() ? r.name : r.name + "  [" + r.unit + "]";
    dc.TextOut(left + 4, top + 2, title, plat::TA_LEFT | plat::TA_TOP, kText);

    // The trace: per pixel column the lowest and highest reading in it,
    // joined to the column before unless an absence lies between them.
    const plat::COLORREF colour = kTraceColours[i % std::size(kTraceColours)];
    dc.SelectPen({plat::PenStyle::Solid, 1, colour});
    std::vector<plat::POINT> piece;
    auto flush = [&] {
        if (piece.size() == 1) dc.FillSolidRect({piece[0].x, piece[0].y, piece[0].x + 1, piece[0].y + 1}, colour);
        if (piece.size() > 1) {
            dc.Polyline(piece);
            const plat::POINT& e = piece.back();
            dc.FillSolidRect({e.x, e.y, e.x + 1, e.y + 1}, colour);
        }
        piece.clear();
    };
    // A column's readings end where the next column's begin: found by
    // halving, and their extremes come from the run's blocks, so a paint
    // costs about the same per column however many readings a column holds.
    auto column = [&](std::int64_t t) { return static_cast<int>((t - t0) / m_dMsPerPixel); };
    auto gapAt = std::lower_bound(r.gaps.begin(), r.gaps.end(), static_cast<std::int64_t>(a) + 1);
    for (std::size_t k = a; k < b;) {
        const int col = column(r.arrivalMs[k]);
        const auto end = std::partition_point(r.arrivalMs.begin() + static_cast<std::ptrdiff_t>(k),
                                              r.arrivalMs.begin() + static_cast<std::ptrdiff_t>(b),
                                              [&](std::int64_t t) { return column(t) == col; });
        const std::size_t e = static_cast<std::size_t>(end - r.arrivalMs.begin());
        const auto [cmin, cmax] = m_extremes[i].Range(r.values, k, e);
        const bool gapBefore = gapAt != r.gaps.end() && *gapAt == static_cast<std::int64_t>(k);
        while (gapAt != r.gaps.end() && *gapAt < static_cast<std::int64_t>(e)) ++gapAt;
        if (gapBefore) flush();
        piece.push_back({left + col, row(r.values[k])});
        if (cmax != cmin) {
            piece.push_back({left + col, row(cmin)});
            piece.push_back({left + col, row(cmax)});
        }
        piece.push_back({left + col, row(r.values[e - 1])});
        k = e;
    }
    flush();
    dc.SelectPen(old);
}
