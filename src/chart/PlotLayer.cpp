// The kept surfaces of the chart and the strips a new frame redraws.
#include "chart/PlotLayer.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace {

void DrawGrid(plat::CDC& dc, const PlotFrame::Look& look) {
    const plat::LogPen previous = dc.SelectPen(look.gridPen);
    const int w = look.plotWidth;
    const int h = look.plotHeight;
    for (const int x : look.xGridLines) {
        dc.MoveTo(x, 0);
        dc.LineTo(x, h);
    }
    // Rows are counted up from the bottom row, so they meet the Y ticks.
    if (look.yGridSpacing > 0) {
        const int ny = h / look.yGridSpacing;
        for (int j = 0; j <= ny; ++j) {
            const int y = h - 1 - j * look.yGridSpacing;
            if (y < 0) break;
            dc.MoveTo(0, y);
            dc.LineTo(w, y);
        }
    }
    dc.SelectPen(previous);
}

// A dot's side. A dot stays whole inside the plot: at an edge (the first
// column, the top or bottom row) it is moved in, off its centre.
constexpr int kDotSide = 5;

int DotStart(int centre, int extent) {
    return std::max(0, std::min(centre - kDotSide / 2, extent - kDotSide));
}

// The points of the columns from `firstColumn` on, as one polyline between
// two breaks; a piece of one point (a sample alone between two absences) is
// a pixel, since a polyline of one point draws nothing.
void DrawPieces(plat::CDC& dc, const PlotFrame::Look& look, std::span<const plat::POINT> points, int firstColumn) {
    const int per = std::max(1, look.pointsPerColumn);
    std::size_t from = 0;
    auto pixel = [&](const plat::POINT& p) { dc.FillSolidRect({p.x, p.y, p.x + 1, p.y + 1}, look.tracePen.color); };
    // A piece that ends at a break shows its last point too (a polyline leaves its end point out).
    auto draw = [&](std::size_t to, bool atBreak) {
        if (to <= from) return;
        if (to - from > 1) dc.Polyline(points.subspan(from, to - from));
        if (to - from == 1 || atBreak) pixel(points[to - 1]);
    };
    auto it = std::upper_bound(look.breaks.begin(), look.breaks.end(), firstColumn);
    for (; it != look.breaks.end(); ++it) {
        const auto at = static_cast<std::size_t>(*it - firstColumn) * per;
        if (at >= points.size()) break;
        draw(at, true);
        from = at;
    }
    draw(points.size(), false);
}

void DrawTrace(plat::CDC& dc, const PlotFrame::Look& look, std::span<const plat::POINT> points, int firstColumn = 0) {
    const plat::LogPen previous = dc.SelectPen(look.tracePen);
    if (look.breaks.empty())
        dc.Polyline(points);
    else
        DrawPieces(dc, look, points, firstColumn);
    dc.SelectPen(previous);
    if (!look.dots) return;
    for (const plat::POINT& p : points) {
        const int x = DotStart(p.x, look.plotWidth), y = DotStart(p.y, look.plotHeight);
        dc.FillSolidRect({x, y, x + kDotSide, y + kDotSide}, look.tracePen.color);
    }
}

void DrawFullMark(plat::CDC& dc, const PlotFrame::Look& look) {
    if (look.fullMark) dc.FillSolidRect(*look.fullMark, look.fullMarkColour);
}

bool Contains(const plat::RECT& outer, const plat::RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

void Copy(plat::CDC& to, plat::CDC& from, const plat::RECT& r) {
    if (r.Width() > 0 && r.Height() > 0) to.BitBlt(r.left, r.top, r.Width(), r.Height(), from, r.left, r.top);
}

// Columns this far apart are redrawn as one strip: two strips would draw
// the segments between them twice.
constexpr int kJoinGap = 4;

// The looks differ in their vertical grid lines at most: the lines stand at
// sample numbers and move with the view, the rest of the look stays.
bool SameLookButTheLines(const PlotFrame::Look& a, const PlotFrame::Look& b) {
    PlotFrame::Look lines = a;
    lines.xGridLines = b.xGridLines;
    return lines == b;
}

// The x of each vertical line in one of the two (ascending) lists and not in the other.
std::vector<int> MovedLines(const std::vector<int>& a, const std::vector<int>& b) {
    std::vector<int> moved;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(moved));
    return moved;
}

}  // namespace

std::vector<std::pair<int, int>> CPlotLayer::ChangedRuns(const PlotFrame& next) const {
    const int per = std::max(1, next.look.pointsPerColumn);
    const int before = static_cast<int>(m_drawn.trace.size()) / per;
    const int now = static_cast<int>(next.trace.size()) / per;
    std::vector<std::pair<int, int>> runs;
    for (int i = 0, n = std::max(before, now); i < n; ++i) {
        bool same = i < before && i < now;
        for (int k = 0; same && k < per; ++k) same = m_drawn.trace[i * per + k] == next.trace[i * per + k];
        if (same) continue;
        if (!runs.empty() && i - runs.back().second <= kJoinGap)
            runs.back().second = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

plat::RECT CPlotLayer::StripOf(const PlotFrame& next, std::pair<int, int> run) const {
    // A column's points meet the segments to its neighbours, so the strip
    // runs from the column before the run to the one after it, in either frame.
    const int per = std::max(1, next.look.pointsPerColumn);
    auto x = [per](const std::vector<plat::POINT>& t, int i, int fallback) {
        const int n = static_cast<int>(t.size()) / per;
        return i >= 0 && i < n ? t[i * per].x : fallback;
    };
    const plat::RECT& a = next.look.area;
    int left = a.right, right = a.left;
    for (const auto* t : {&m_drawn.trace, &next.trace}) {
        for (int i : {run.first - 1, run.first, run.second, run.second + 1}) {
            const int xi = x(*t, i, -1);
            if (xi == -1 && (i < 0 || i >= static_cast<int>(t->size()) / per)) continue;
            left = std::min(left, xi);
            right = std::max(right, xi + 1);
        }
    }
    const int pad = std::max(1, next.look.tracePen.width);
    return {std::max(a.left, left - pad), a.top, std::min(a.right, right + pad), a.bottom};
}

std::optional<std::vector<plat::RECT>> CPlotLayer::Changes(const PlotFrame& next) const {
    // Wide pens join their segments, so a strip cannot be drawn on its own;
    // nor can dots, which reach past their columns (and are few).
    if (!m_bValid || !SameLookButTheLines(next.look, m_drawn.look) || next.look.tracePen.width > 1 || next.look.dots)
        return std::nullopt;
    std::vector<plat::RECT> areas;
    for (const auto& run : ChangedRuns(next)) areas.push_back(StripOf(next, run));
    // A grid line that moved: its old and its new pixel column, one strip
    // with those of the trace nearby (a line moves by a pixel or so).
    const std::vector<int> moved = MovedLines(m_drawn.look.xGridLines, next.look.xGridLines);
    if (moved.empty()) return areas;
    const plat::RECT& a = next.look.area;
    for (const int x : moved)
        if (x >= a.left && x < a.right) areas.push_back({x, a.top, x + 1, a.bottom});
    std::sort(areas.begin(), areas.end(), [](const plat::RECT& l, const plat::RECT& r) { return l.left < r.left; });
    std::vector<plat::RECT> joined;
    for (const plat::RECT& r : areas) {
        if (!joined.empty() && r.left <= joined.back().right + kJoinGap)
            joined.back().right = std::max(joined.back().right, r.right);
        else
            joined.push_back(r);
    }
    return joined;
}

void CPlotLayer::DrawAll(plat::CDC& dc, const PlotFrame& next) {
    const plat::RECT& a = next.look.area;
    if (!m_pGrid || !m_pChart || !Contains(m_drawn.look.area, a) || !(m_drawn.look.area == a)) {
        m_pGrid = dc.CreateCompatible(a.Width(), a.Height());
        m_pChart = dc.CreateCompatible(a.Width(), a.Height());
        m_pNext.reset();
        if (!m_pGrid || !m_pChart) {
            m_pGrid.reset();
            m_pChart.reset();
            return;
        }
        // A point drawn at (x, y) lands where the control would have put it.
        m_pGrid->SetWindowOrg(a.left, a.top);
        m_pChart->SetWindowOrg(a.left, a.top);
    }
    DrawWhole(*m_pChart, next);
}

void CPlotLayer::DrawWhole(plat::CDC& chart, const PlotFrame& next) {
    const plat::RECT& a = next.look.area;
    m_pGrid->FillSolidRect(a, next.look.background);
    DrawGrid(*m_pGrid, next.look);
    Copy(chart, *m_pGrid, a);
    DrawTrace(chart, next.look, next.trace);
    DrawFullMark(chart, next.look);
}

std::optional<std::vector<plat::RECT>> CPlotLayer::DrawAhead(const PlotFrame& next) {
    const plat::RECT& a = next.look.area;
    if (!m_bValid || !m_pGrid || !m_pChart || !(m_drawn.look.area == a) || a.Width() <= 0 || a.Height() <= 0)
        return std::nullopt;
    if (!m_pNext) {
        m_pNext = m_pChart->CreateCompatible(a.Width(), a.Height());
        if (!m_pNext) return std::nullopt;
        m_pNext->SetWindowOrg(a.left, a.top);
    }
    DrawWhole(*m_pNext, next);
    std::optional<std::vector<plat::RECT>> changed = m_pNext->Differences(*m_pChart, a);
    // What is drawn is the new frame either way; a surface that cannot tell
    // its differences has all of it shown again.
    std::swap(m_pChart, m_pNext);
    m_drawn = next;
    if (!changed) changed = std::vector<plat::RECT>{a};
    return changed;
}

void CPlotLayer::Paint(plat::CDC& dc, const PlotFrame& next) {
    const plat::RECT clip = dc.GetClipBox();
    if (clip.Width() <= 0 || clip.Height() <= 0) return;
    const std::optional<std::vector<plat::RECT>> changes = Changes(next);
    if (!changes || !m_pChart) {
        DrawAll(dc, next);
    } else {
        // Moved lines: the grid surface is drawn again (background and dotted
        // lines, cheap), and the strips take their columns from it.
        if (next.look.xGridLines != m_drawn.look.xGridLines) {
            m_pGrid->FillSolidRect(next.look.area, next.look.background);
            DrawGrid(*m_pGrid, next.look);
        }
        const int per = std::max(1, next.look.pointsPerColumn);
        const int count = static_cast<int>(next.trace.size()) / per;
        auto x = [&](int i) { return next.trace[i * per].x; };
        for (const plat::RECT& strip : *changes) {
            Copy(*m_pChart, *m_pGrid, strip);
            // Every segment that may reach into the strip, drawn whole: from
            // the last column left of it to the first one right of it (whose
            // point ends the line and is not drawn). Those parts outside the
            // strip are drawn over themselves, which changes no pixel.
            int from = 0;
            while (from + 1 < count && x(from + 1) < strip.left) ++from;
            int to = from;
            while (to < count && x(to) < strip.right) ++to;
            const std::size_t first = static_cast<std::size_t>(from) * per;
            const std::size_t end = to < count ? static_cast<std::size_t>(to) * per + 1 : next.trace.size();
            if (end > first)
                DrawTrace(*m_pChart, next.look, std::span<const plat::POINT>(next.trace).subspan(first, end - first), from);
        }
        if (!changes->empty()) DrawFullMark(*m_pChart, next.look);
    }
    m_drawn = next;
    m_bValid = m_pChart != nullptr;
    if (m_pChart) Copy(dc, *m_pChart, clip);
}
