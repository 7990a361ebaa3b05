// Moving and zooming the chart by hand: a left-button drag pans both axes,
// the wheel zooms the values, Shift with the wheel zooms the samples. Each
// gesture switches off the automatic mode that would undo it at the next paint.
// Also the scroll bar's thumb and moves, and X-Scroll's jump to the newest sample.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "chart/PlotCtrl.h"
#include "chart/SaturatingMath.h"

namespace {

using sat::TruncToInt64;

constexpr int kWheelNotch = 120;
constexpr double kZoomInFactor = 0.9090909090909091;  // the double nearest 1 / 1.1
constexpr double kZoomOutFactor = 1.1;

}  // namespace

plat::CursorShape CPlotCtrl::OnMouseMove(plat::UINT nFlags, int x, int y) {
    if (!(nFlags & plat::MK_LBUTTON)) {
        m_bDragging = false;
        m_nDragAccumY = 0;
        return plat::CursorShape::Cross;
    }
    m_bAutoY = false;
    if (!m_bDragging) {
        // The first move only anchors the drag; nothing moves yet.
        m_ptLastDrag = {x, y};
        m_bDragging = true;
        return plat::CursorShape::Hand;
    }
    const std::int64_t dx = std::int64_t{x} - m_ptLastDrag.x;
    const std::int64_t dy = std::int64_t{y} - m_ptLastDrag.y;
    m_nDragAccumY = sat::ToInt(std::int64_t{m_nDragAccumY} + dy);
    m_ptLastDrag = {x, y};

    // Dragging to the right brings older samples in from the left.
    const std::int64_t count = m_pStore->Count();
    const std::int64_t shift = TruncToInt64(static_cast<double>(dx) * m_dSamplesPerCol + 0.5);
    std::int64_t start;
    if (__builtin_sub_overflow(m_nViewStart, shift, &start)) start = shift > 0 ? 0 : count;
    if (start < 0) start = 0;
    if (start > count) start = count;
    m_nViewStart = start;
    m_bAutoX = false;
    m_bXScroll = false;

    // The values move in whole grid intervals only; what is left of a move
    // waits in the accumulator for the next one. Dragging down raises the
    // values shown, so the trace follows the pointer.
    if (m_nYGridSpacing > 0) {
        const std::int64_t accum = m_nDragAccumY;
        if ((accum < 0 ? -accum : accum) > m_nYGridSpacing) {
            const std::int64_t k = accum / m_nYGridSpacing;
            const double by = static_cast<double>(k) * m_dYStep;
            ScaleY(m_dYBottomTick + by, m_dYTopTick + by);
            m_nDragAccumY = sat::ToInt(accum - k * m_nYGridSpacing);
        }
    }
    return plat::CursorShape::Hand;
}

void CPlotCtrl::OnMouseWheel(plat::UINT nFlags, int zDelta, int /*x*/, int /*y*/) {
    if (nFlags & plat::MK_SHIFT) {
        // Samples per column; the next paint keeps the left edge, or the
        // newest sample at the right edge while X-Scroll is on.
        if (zDelta == kWheelNotch) {
            m_dSamplesPerCol *= kZoomInFactor;
            if (!(m_dSamplesPerCol >= 1.0)) m_dSamplesPerCol = 1.0;
        } else if (zDelta == -kWheelNotch) {
            m_dSamplesPerCol *= kZoomOutFactor;
            if (m_dSamplesPerCol > kMaxSamplesPerCol) m_dSamplesPerCol = kMaxSamplesPerCol;
        }
        m_bAutoX = false;
        return;
    }

    // The value axis, around its centre, by one grid interval at each end.
    if (m_nColCount <= 2) return;
    if (m_nYGridSpacing <= 0) return;
    const int q = m_nPlotHeight / m_nYGridSpacing;
    m_bAutoY = false;
    if (q - 1 == 0) return;
    // No Y range has been laid out yet (or it was cleared): nothing to zoom.
    if (m_dYLow == kNoMin || m_dYHigh == kNoMax) return;
    const double g = (m_dYHigh - m_dYLow) / (q - 1);
    if (!std::isfinite(g)) return;
    if (zDelta == kWheelNotch) {
        ScaleY(m_dYLow + g, m_dYHigh - g);
    } else if (zDelta == -kWheelNotch) {
        ScaleY(m_dYLow - g, m_dYHigh + g);
    } else {
        ScaleY(m_dYLow, m_dYHigh);
    }
}

plat::CursorShape CPlotCtrl::OnKeyDown(plat::UINT nChar) {
    if (nChar == plat::VK_SHIFT) return plat::CursorShape::SizeWE;
    if (nChar == plat::VK_CONTROL) return plat::CursorShape::SizeNS;
    return plat::CursorShape::None;
}

void CPlotCtrl::SetAutoX(bool on) {
    m_bAutoX = on;
    if (on) m_nViewStart = 0;
    Wake();
}

void CPlotCtrl::ResetView() {
    SetAutoX(true);
    m_bXScroll = false;
    m_bAutoY = true;
    m_dSamplesPerCol = 1.0;
    m_nColCount = 0;
}

void CPlotCtrl::SetXScroll(bool on) {
    m_bXScroll = on;
    Wake();
    if (!on) return;
    // The newest sample at the right edge.
    const std::int64_t span = TruncToInt64((m_nColCapacity - 2.0) * m_dSamplesPerCol);
    m_nViewStart = std::max<std::int64_t>(sat::Sub(m_pStore->Count(), span), 0);
}

std::optional<CPlotCtrl::ScrollThumb> CPlotCtrl::ScrollThumbFor(double range) const {
    // Auto X from the first sample shows the whole store: nothing to scroll.
    if (m_bAutoX && m_nViewStart == 0) return std::nullopt;

    // The share of the store the plot shows; an empty store counts as shown whole.
    const std::int64_t count = m_pStore->Count();
    double page = range;
    if (count > 0) page = (m_nColCount + 2.0) * m_dSamplesPerCol / static_cast<double>(count) * range;
    if (!(page <= range)) page = range;  // NaN included
    if (page < 3.0) page = 3.0;
    const std::int64_t pageUnits = TruncToInt64(page + 0.5);

    std::int64_t pos;
    if (m_nColCount < m_nColCapacity - 2 || m_bAutoX || m_bXScroll) {
        // The plot ends at the newest sample: the thumb stands at the right end.
        pos = static_cast<std::int64_t>(range) - pageUnits + 1;
    } else {
        double p = static_cast<double>(m_nViewStart) / static_cast<double>(count) * range;
        if (p > range) p = range;
        if (!(p >= 0.0)) p = 0.0;
        pos = TruncToInt64(p);
    }
    return ScrollThumb{pageUnits, pos};
}

// One unit of the bar is the store's count over the bar's range, in whole samples.
void CPlotCtrl::ScrollBack(double units, double range) {
    const double count = static_cast<double>(m_pStore->Count());
    m_nViewStart = std::max<std::int64_t>(sat::Sub(m_nViewStart, TruncToInt64(units / range * count)), 0);
}

void CPlotCtrl::ScrollAhead(double units, double range) {
    const std::int64_t count = m_pStore->Count();
    const std::int64_t by = TruncToInt64(units / range * static_cast<double>(count));
    m_nViewStart = std::max<std::int64_t>(std::min(sat::Add(m_nViewStart, by), count), 0);
}

void CPlotCtrl::ScrollTo(double pos, double range) {
    const std::int64_t count = m_pStore->Count();
    m_nViewStart = std::max<std::int64_t>(std::min(TruncToInt64(pos / range * static_cast<double>(count)), count), 0);
}
