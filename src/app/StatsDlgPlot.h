// The statistics window's log-log plot: one or more deviation curves against
// tau with their error bars, numbered decades and minor ticks on both axes,
// axis titles and, with more than one curve, a legend where it covers no
// point and no error bar (a corner, else the first free place along the top
// or bottom, else anywhere free, else above the frame, which gives up the
// room).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "stats/Deviation.h"

class CDevPlot : public plat::IOwnerDrawSink {
public:
    struct Curve {
        std::string name;  // in the legend
        std::vector<stats::DevRow> rows;
        plat::COLORREF color = 0;
        // By row (empty: none): a point drawn as a ring, labelled "var<0": a
        // three-cornered hat's negative variance, drawn at the root of its size.
        std::vector<bool> hollow;
        bool noiseLabels = true;  // each point's noise type beside it
    };

    void Attach(plat::IControlWindow* wnd) { m_pWnd = wnd; }
    // The curves (rows without a positive, finite deviation are left out) and
    // the kind they are of, which names the vertical axis.
    void SetCurves(std::vector<Curve> curves, stats::DevKind kind);
    const std::vector<Curve>& Curves() const { return m_curves; }

    // The whole decades the axes span, error bars included (nothing without a row).
    struct Decades {
        int tauLow, tauHigh, devLow, devHigh;
    };
    std::optional<Decades> AxisDecades() const;
    // "10⁻¹¹": a decade's label.
    static std::string DecadeLabel(int exponent);
    // The vertical axis' title for a kind: "fractional OADEV", "TDEV (s)".
    static std::string AxisTitle(stats::DevKind kind);
    // What stands beside a row's point: its noise type ("α=0").
    static std::string PointLabel(const stats::DevRow& row);
    // What stands beside a hollow point.
    static constexpr const char* kNegativeLabel = "var<0";
    // Every how many decades a label is written so that `count` labels of
    // `labelPx` fit into `spanPx` (1, 2, 5, 10, ...).
    static int LabelStep(int decades, int labelPx, int spanPx);

    // Where the last drawing put things, in the control's pixels: the frame,
    // each curve's points and error bars (as drawn, caps included), the
    // noise labels shown, and the legend (none for one curve).
    struct Drawn {
        plat::RECT frame;
        std::vector<std::vector<plat::POINT>> points;  // by curve, by row
        std::vector<std::vector<plat::RECT>> bars;     // by curve; empty where a row has none
        std::vector<plat::RECT> labels;
        std::optional<plat::RECT> legend;
    };
    const Drawn& LastDrawn() const { return m_drawn; }

    void DrawItem(plat::CDC& dc) override;
    void OnMouseMoveEvent(plat::UINT, int, int) override {}
    void OnMouseWheelEvent(plat::UINT, int, int, int) override {}
    void OnKeyDownEvent(plat::UINT) override {}
    void OnTimer(plat::UINT) override {}

private:
    plat::IControlWindow* m_pWnd = nullptr;
    std::vector<Curve> m_curves;
    Drawn m_drawn;
    stats::DevKind m_kind = stats::DevKind::Oadev;
};
