// One paint of the chart: settle the view, reduce the samples to display
// columns, fit the Y axis, make the frame (the look and the trace's points)
// and let the kept chart draw what changed; the screen gets one copy.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "chart/PlotCtrl.h"
#include "chart/SaturatingMath.h"

namespace {

// Two points per column in Peak to Peak, for the widest plot.
constexpr std::size_t kMaxTracePoints = 2 * CPlotCtrl::kMaxColCapacity + 2;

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
void BuildTrace(PlotViewState& c, std::vector<plat::POINT>& points) {
    points.clear();
    if (c.m_nColCount > c.m_nColCapacity) c.m_nColCount = c.m_nColCapacity;
    const int count = std::clamp(c.m_nColCount, 0, CPlotCtrl::kMaxColCapacity);

    const RowMap row(c);
    points.reserve(kMaxTracePoints);
    switch (c.m_nDisplayMode) {
        case 0:
        case 1: {
            const double* values = c.m_nDisplayMode == 0 ? c.m_pColValue.get() : c.m_pColAvg.get();
            for (int i = 0; i < count; ++i) points.push_back({ColumnX(c, i), row(values[i])});
            break;
        }
        case 2:
            for (int i = 0; i < count; ++i) {
                const int x = ColumnX(c, i);
                points.push_back({x, row(c.m_pColMin[i])});
                points.push_back({x, row(c.m_pColMax[i])});
            }
            break;
        default: break;  // no such mode: nothing to draw
    }
}

}  // namespace

void CPlotCtrl::PrepareFrame() {
    UpdateViewWindow();
    ReduceToColumns();
    if (m_bAutoY) AutoScaleY();

    PlotFrame::Look& look = m_frame.look;
    look.area = m_rcPlot;
    // The vertical lines stand at the samples the X labels name.
    look.xGridLines.clear();
    if (m_bTimeAxis) {
        for (const TimeLine& line : XTimeAxis().lines) look.xGridLines.push_back(line.x);
    } else {
        const SampleAxis xAxis = XAxis();
        for (std::int64_t i = 0, s = xAxis.first; i < xAxis.count; ++i, s = sat::Add(s, xAxis.step))
            look.xGridLines.push_back(SampleX(XView(), s));
    }
    look.breaks = HasStorage() ? TraceBreaks() : std::vector<int>{};
    look.yGridSpacing = m_nYGridSpacing;
    look.plotWidth = m_nPlotWidth;
    look.plotHeight = m_nPlotHeight;
    look.gridPen = m_penGrid.IsCreated() ? m_penGrid.Pen() : plat::LogPen{plat::PenStyle::Dot, m_nGridPenWidth, m_crGrid};
    look.tracePen = {plat::PenStyle::Solid, m_nTracePenWidth, m_crTrace};
    look.background = m_crBackground;
    look.pointsPerColumn = m_nDisplayMode == 2 ? 2 : 1;
    look.columnStep = m_nColStep;
    look.yLow = m_dYLow;
    look.yHigh = m_dYHigh;
    // A full store takes no more samples: a band down the right edge says
    // that the chart has stopped while the record file goes on.
    look.fullMark.reset();
    if (m_pStore->IsFull())
        look.fullMark = plat::RECT{std::max(0, m_rcPlot.right - kFullMarkWidth), m_rcPlot.top, m_rcPlot.right,
                                   m_rcPlot.bottom};
    look.fullMarkColour = kFullMarkColour;
    if (HasStorage())
        BuildTrace(*this, m_frame.trace);
    else
        m_frame.trace.clear();
    look.dots = m_frame.trace.size() <= 2 * static_cast<std::size_t>(look.pointsPerColumn);
    m_preparedStamp = PaintStampNow();
}

void CPlotCtrl::DrawItem(plat::CDC& dc) {
    assert(m_pStore->OnOwnerThread());
    // A frame made by the timer tick that asked for this paint is drawn as
    // it is; any other paint (an expose, a grab) makes its own.
    if (!m_bFramePrepared || !(m_preparedStamp == PaintStampNow())) PrepareFrame();
    m_bFramePrepared = false;
    // The surface reaches past the control where the clip box does.
    const plat::RECT clip = dc.GetClipBox();
    const plat::RECT control = m_frame.look.area;
    m_frame.look.area = {std::min(control.left, clip.left), std::min(control.top, clip.top),
                         std::max(control.right, clip.right), std::max(control.bottom, clip.bottom)};
    m_layer.Paint(dc, m_frame);
    m_frame.look.area = control;
    Painted();
}
