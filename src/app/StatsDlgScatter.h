// The statistics window's scatter: one instrument's readings (Y) against
// another's (X), paired by time, on linear axes with round numbers, and the
// least-squares line through them. However many pairs there are, each pixel
// of the frame is drawn once (a day of pairs paints as fast as a minute).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "stats/Correlation.h"

class CScatterPlot : public plat::IOwnerDrawSink {
public:
    static constexpr plat::COLORREF kPointColor = 0x00C00000;  // 0x00BBGGRR
    static constexpr plat::COLORREF kLineColor = 0x000000D0;

    void Attach(plat::IControlWindow* wnd) { m_pWnd = wnd; }
    // The pairs (x[i], y[i]), the line (none: not drawn) and the axes' titles.
    void SetPoints(std::vector<double> x, std::vector<double> y, std::optional<stats::LineFit> fit,
                   std::string xTitle, std::string yTitle);
    std::size_t Points() const { return m_x.size(); }

    // Round numbers for a linear axis from `low` to `high`: at most `most`
    // of 1, 2 or 5 times a power of ten apart, inside the span.
    static std::vector<double> Ticks(double low, double high, int most);

    // Where the last drawing put things: the frame (control pixels), the
    // values at its edges, and the line's ends where it was drawn.
    struct Drawn {
        plat::RECT frame{};
        double xLow = 0, xHigh = 1, yLow = 0, yHigh = 1;
        std::optional<plat::POINT> lineFrom, lineTo;
    };
    const Drawn& LastDrawn() const { return m_drawn; }

    void DrawItem(plat::CDC& dc) override;
    void OnMouseMoveEvent(plat::UINT, int, int) override {}
    void OnMouseWheelEvent(plat::UINT, int, int, int) override {}
    void OnKeyDownEvent(plat::UINT) override {}
    void OnTimer(plat::UINT) override {}

private:
    plat::IControlWindow* m_pWnd = nullptr;
    std::vector<double> m_x, m_y;
    std::optional<stats::LineFit> m_fit;
    std::string m_xTitle, m_yTitle;
    Drawn m_drawn;
};
