// One paint of the chart: settle the view, reduce the samples to display
// columns, fit the Y axis, then background and dotted grid into an
// off-screen surface that reaches the screen in one copy.
#include "chart/OffscreenDC.h"
#include "chart/PlotCtrl.h"

namespace {

void DrawGrid(plat::CDC& dc, const CPlotCtrl& c) {
    const plat::PenSpec pen = c.m_penGrid.IsCreated()
                                  ? c.m_penGrid.Spec()
                                  : plat::PenSpec{plat::PenStyle::Dot, c.m_nGridPenWidth, c.m_crGrid};
    const plat::PenSpec previous = dc.SelectPen(pen);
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

}  // namespace

void CPlotCtrl::DrawItem(plat::CDC& dc) {
    COffscreenDC surface(dc);
    const plat::RECT area = surface.GetClipBox();

    UpdateViewWindow();
    ReduceToColumns();
    if (m_bAutoY) AutoScaleY();

    surface.FillSolidRect(area, m_crBackground);
    DrawGrid(surface, *this);
}
