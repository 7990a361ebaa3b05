// The chart's window side: set-up when the dialog binds control 1000, the
// 200 ms repaint timer, and the mouse, wheel and key events forwarded to the
// navigation.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "chart/PlotCtrl.h"

namespace {
constexpr int kRegionCorner = 10;      // corner ellipse of the rounded region
constexpr plat::UINT kRepaintTimer = 1;
// Ticks with nothing new before the repaint timer rests: the paint asked for
// by the last change has had time to come.
constexpr int kQuietTicksBeforeRest = 2;
}  // namespace

void CPlotCtrl::AttachWindow(plat::IControlWindow* wnd) {
    m_pWnd = wnd;
    PreSubclassWindow();
}

void CPlotCtrl::PreSubclassWindow() {
    if (m_pWnd) {
        m_pWnd->ModifyStyleOwnerDraw();
        // The control has no border, so its window rectangle in its own client
        // coordinates starts at (0, 0).
        const plat::RECT wr = m_pWnd->GetWindowRect();
        m_rcPlot = plat::RECT{0, 0, wr.Width(), wr.Height()};
        m_nPlotWidth = m_rcPlot.right - m_rcPlot.left;
        m_nPlotHeight = m_rcPlot.bottom - m_rcPlot.top;
    }

    FitColumnsToWidth();

    m_penGrid.DeleteObject();
    m_penGrid.CreatePen(plat::PenStyle::Dot, m_nGridPenWidth, m_crGrid);

    if (m_pWnd) {
        m_pWnd->SetRoundRectRgn(0, 0, m_nPlotWidth, m_nPlotHeight, kRegionCorner, kRegionCorner, true);
        m_pWnd->SetTimer(kRepaintTimer, kRepaintMs);
        m_bRepaintResting = false;
        m_repaintShare.Restarted();
    }
}

void CPlotCtrl::FitColumnsToWidth() {
    // A column step below 1 would divide by zero; such a step draws a column per pixel.
    const int step = std::max(1, m_nColStep);
    const int capacity = std::clamp(m_nPlotWidth / step, 0, kMaxColCapacity);
    const int filled = std::clamp(m_nColCount, 0, kColArraySize);
    if (filled >= capacity) {
        // A narrower plot keeps the newest columns, oldest of them first.
        const int keep = std::max(0, capacity - 1);
        const int from = filled - keep;
        if (HasStorage() && keep > 0 && from > 0) {
            for (double* col : {m_pColValue.get(), m_pColMax.get(), m_pColMin.get(), m_pColAvg.get()})
                std::memmove(col, col + from, static_cast<std::size_t>(keep) * sizeof(double));
        }
        m_nColCount = keep;
    }
    m_nColCapacity = capacity;
}

void CPlotCtrl::OnTimer(plat::UINT nIDEvent) {
    (void)nIDEvent;  // every timer of the control repaints it
    if (!m_pWnd) return;
    if (m_repaintShare.Ticked(CTickShare::Clock::now())) m_pWnd->SetTimer(kRepaintTimer, kRepaintMs);
    RepaintTick();
}

void CPlotCtrl::ShareWake() {
    if (!m_pWnd || !NeedsRepaint()) return;
    const CTickShare::Share share = m_repaintShare.Shared(CTickShare::Clock::now());
    if (share.timerMs) {
        m_pWnd->SetTimer(kRepaintTimer, *share.timerMs);
        m_bRepaintResting = false;
    }
    if (share.run) RepaintTick();
}

void CPlotCtrl::RepaintTick() {
    if (NeedsRepaint()) {
        m_nQuietTicks = 0;
        // The frame is made now, so only the areas that differ from the
        // kept chart are painted again: a new reading usually moves a few
        // columns, and the screen (and the display server) gets only those.
        PrepareFrame();
        m_bFramePrepared = true;
        std::optional<std::vector<plat::RECT>> changes = m_layer.Changes(m_frame);
        // A new look (a new Y range, most often) is drawn now, and the screen
        // gets only the pixels that differ: the background stays.
        if (!changes) changes = m_layer.DrawAhead(m_frame);
        if (!changes) {
            // The paint covers the whole control, so no background erase is needed.
            m_pWnd->Invalidate(false);
        } else if (changes->empty()) {
            // Nothing on screen moves; what follows a paint still does.
            m_bFramePrepared = false;
            Painted();
        } else {
            for (const plat::RECT& rc : *changes) m_pWnd->InvalidateRect(rc);
        }
        return;
    }
    // Nothing to show: the timer rests until the next change wakes it.
    if (++m_nQuietTicks >= kQuietTicksBeforeRest) {
        m_pWnd->KillTimer(kRepaintTimer);
        m_bRepaintResting = true;
    }
}

void CPlotCtrl::Wake() {
    m_nQuietTicks = 0;
    if (!m_bRepaintResting || !m_pWnd) return;
    m_bRepaintResting = false;
    m_pWnd->SetTimer(kRepaintTimer, kRepaintMs);
    m_repaintShare.Restarted();
}

CPlotCtrl::PaintStamp CPlotCtrl::PaintStampNow() const {
    return PaintStamp{m_pStore->Count(), m_nClears,    m_nViewStart,     m_dSamplesPerCol, m_dYLow,
                      m_dYHigh,        m_nDisplayMode, m_nPlotWidth,   m_nPlotHeight,    m_nColCapacity,
                      m_nXGridSpacing, m_nYGridSpacing, m_bAutoX,      m_bAutoY,         m_bXScroll,
                      m_bTimeAxis,     m_pStore->Gaps().size()};
}

void CPlotCtrl::Painted() {
    m_lastPaint = PaintStampNow();
    if (m_onPainted) m_onPainted();
}

void CPlotCtrl::OnMouseMoveEvent(plat::UINT nFlags, int x, int y) {
    const plat::CursorShape shape = OnMouseMove(nFlags, x, y);
    if (m_pWnd && shape != plat::CursorShape::None) m_pWnd->SetCursor(shape);
    Wake();
}

void CPlotCtrl::OnMouseWheelEvent(plat::UINT nFlags, int zDelta, int x, int y) {
    OnMouseWheel(nFlags, zDelta, x, y);
    Wake();
}

void CPlotCtrl::OnKeyDownEvent(plat::UINT nChar) {
    const plat::CursorShape shape = OnKeyDown(nChar);
    if (m_pWnd && shape != plat::CursorShape::None) m_pWnd->SetCursor(shape);
    Wake();
}
