// One paint of the chart: settle the view, reduce the samples to display
// columns, fit the Y axis, then background, dotted grid and trace into an
// off-screen surface that reaches the screen in one copy.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <limits>
#include <span>

#include "chart/OffscreenDC.h"
#include "chart/PlotCtrl.h"

namespace {

// Two points per column in Peak to Peak, for the widest plot.
constexpr std::size_t kMaxTracePoints = 2 * CPlotCtrl::kMaxColCapacity + 2;

void DrawGrid(plat::CDC& dc, const PlotViewState& c) {
    const plat::LogPen pen = c.m_penGrid.IsCreated()
                                  ? c.m_penGrid.Pen()
                                  : plat::LogPen{plat::PenStyle::Dot, c.m_nGridPenWidth, c.m_crGrid};
    const plat::LogPen previous = dc.SelectPen(pen);
    const int w = c.m_nPlotWidth;
    const int h = c.m_nPlotHeight;
    // A spacing of 0 or less has no lines to draw (and must not be divided by).
    if (c.m_nXGridSpacing > 0) {
        const int nx = w / c.m_nXGridSpacing;
        for (int j = 0; j <= nx; ++j) {
            dc.MoveTo(j * c.m_nXGridSpacing, 0);
            dc.LineTo(j * c.m_nXGridSpacing, h);
        }
    }
    // Rows are counted up from the bottom row, so they meet the Y ticks.
    if (c.m_nYGridSpacing > 0) {
        const int ny = h / c.m_nYGridSpacing;
        for (int j = 0; j <= ny; ++j) {
            const int y = h - 1 - j * c.m_nYGridSpacing;
            if (y < 0) break;
            dc.MoveTo(0, y);
            dc.LineTo(w, y);
        }
    }
    dc.SelectPen(previous);
}

// Value to pixel row. Values at or beyond the Y range lie on the bottom or
// the top row. The offset above the bottom is limited while it is still a
// double: a range wider than the doubles (or a NaN reading) gives a product
// that no integer can hold, and it must never be converted as it is.
class RowMap {
public:
    explicit RowMap(const PlotViewState& c)
        : m_low(c.m_dYLow),
          m_high(c.m_dYHigh),
          m_scale(c.m_nPlotHeight * (1.0 / (c.m_dYHigh - c.m_dYLow))),
          m_bottom(c.m_rcPlot.bottom),
          m_maxOffset(std::max(0.0, static_cast<double>(c.m_rcPlot.bottom) - c.m_rcPlot.top - 1)) {}

    int operator()(double v) const {
        if (v <= m_low) return m_bottom - 1;
        if (v >= m_high) return 0;
        double d = (v - m_low) * m_scale;
        if (!(d >= 0.0)) d = 0.0;  // NaN included
        if (d > m_maxOffset) d = m_maxOffset;
        return m_bottom - 1 - static_cast<int>(d);
    }

private:
    double m_low, m_high, m_scale;
    int m_bottom;
    double m_maxOffset;
};

// x of column i; the step is whatever the dialog set, so the product is
// kept within the int range rather than wrapped.
int ColumnX(const PlotViewState& c, int i) {
    const std::int64_t x = std::int64_t{c.m_rcPlot.left} + std::int64_t{i} * c.m_nColStep;
    return static_cast<int>(std::clamp<std::int64_t>(x, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

// The trace as one polyline: a point per column, or in Peak to Peak the
// column's lowest then highest sample, so each column is a vertical stroke.
void DrawTrace(plat::CDC& dc, PlotViewState& c) {
    if (c.m_nColCount > c.m_nColCapacity) c.m_nColCount = c.m_nColCapacity;
    const int count = std::clamp(c.m_nColCount, 0, CPlotCtrl::kMaxColCapacity);

    const RowMap row(c);
    std::array<plat::POINT, kMaxTracePoints> points;
    std::size_t n = 0;
    switch (c.m_nDisplayMode) {
        case 0:
        case 1: {
            const double* values = c.m_nDisplayMode == 0 ? c.m_pColValue.get() : c.m_pColAvg.get();
            for (int i = 0; i < count; ++i) points[n++] = {ColumnX(c, i), row(values[i])};
            break;
        }
        case 2:
            for (int i = 0; i < count; ++i) {
                const int x = ColumnX(c, i);
                points[n++] = {x, row(c.m_pColMin[i])};
                points[n++] = {x, row(c.m_pColMax[i])};
            }
            break;
        default: return;  // no such mode: nothing to draw
    }

    const plat::LogPen previous = dc.SelectPen({plat::PenStyle::Solid, c.m_nTracePenWidth, c.m_crTrace});
    dc.Polyline(std::span<const plat::POINT>(points.data(), n));
    dc.SelectPen(previous);
}

}  // namespace

void CPlotCtrl::DrawItem(plat::CDC& dc) {
    assert(m_store.OnOwnerThread());
    COffscreenDC surface(dc);
    const plat::RECT area = surface.GetClipBox();

    UpdateViewWindow();
    ReduceToColumns();
    if (m_bAutoY) AutoScaleY();

    surface.FillSolidRect(area, m_crBackground);
    DrawGrid(surface, *this);
    if (HasStorage()) DrawTrace(surface, *this);
    // A full store takes no more samples: a band down the right edge says
    // that the chart has stopped while the record file goes on.
    if (m_store.IsFull()) {
        const int left = std::max(0, m_rcPlot.right - kFullMarkWidth);
        surface.FillSolidRect({left, m_rcPlot.top, m_rcPlot.right, m_rcPlot.bottom}, kFullMarkColour);
    }
    Painted();
    // The surface copies the clip box to `dc` as it goes out of scope.
}
