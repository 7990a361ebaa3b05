// The trend chart: sample store, display columns, view window and Y layout.
// This header holds the chart's data and its display-free logic; the window
// side (set-up, painting, mouse) is added by the files that need the
// platform's drawing and window services.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/Gdi.h"
#include "platform/OwnerDraw.h"
#include "platform/Types.h"

class CPlotCtrl : public plat::IOwnerDrawSink {
public:
    static constexpr std::int64_t kStoreSize = 500000;   // samples in the store
    static constexpr int kColArraySize = 3000;            // entries per display-column array
    static constexpr int kMaxColCapacity = 2048;          // display columns at most
    static constexpr int kYLabelSlots = 20;
    static constexpr int kYLabelChars = 100;
    static constexpr int kYTickSlots = 21;
    static constexpr double kNoMin = 1e200;               // "no value yet" for a minimum
    static constexpr double kNoMax = -1e200;              // "no value yet" for a maximum
    // Largest X zoom kept: beyond it a column already spans the whole store,
    // and the zoom stays a number that index arithmetic can take.
    static constexpr double kMaxSamplesPerCol = 500000.0;

    CPlotCtrl();
    ~CPlotCtrl() override;
    CPlotCtrl(const CPlotCtrl&) = delete;
    CPlotCtrl& operator=(const CPlotCtrl&) = delete;

    // True when all five arrays were allocated. When not, the chart refuses
    // readings and draws nothing rather than touch a missing array.
    bool HasStorage() const { return m_pSamples && m_pColValue && m_pColMax && m_pColMin && m_pColAvg; }

    // Sample store.
    void AppendSample(double value);
    void ClearSamples();

    // Y axis layout: fitted to the shown extents, or to a chosen range.
    void AutoScaleY();
    void ScaleY(double bottom, double top);

    // Reduction for display, run at the start of every paint.
    void UpdateViewWindow();
    void ReduceToColumns();

    // Navigation. Each returns the pointer shape the window should show
    // (None: leave it as it is); the window side forwards its events here.
    plat::CursorShape OnMouseMove(plat::UINT nFlags, int x, int y);
    void OnMouseWheel(plat::UINT nFlags, int zDelta, int x, int y);
    plat::CursorShape OnKeyDown(plat::UINT nChar);

    // Window side. The dialog binds the control's native window here (it stays
    // null in tests of the logic alone, and every window call is then skipped).
    plat::IControlWindow* m_pWnd = nullptr;
    // Measures the control, sizes the display columns, makes the grid pen, the
    // rounded region and the repaint timer; safe to repeat.
    void PreSubclassWindow();
    // One paint: reduce, fit Y, background, grid, trace, one copy to `dc`.
    void DrawItem(plat::CDC& dc) override;
    // Any timer of the control's window repaints the whole control.
    void OnTimer(plat::UINT nIDEvent) override;
    // The window's mouse, wheel and key events, forwarded to the navigation
    // operations above; a returned pointer shape is set on the window.
    void OnMouseMoveEvent(plat::UINT nFlags, int x, int y) override;
    void OnMouseWheelEvent(plat::UINT nFlags, int zDelta, int x, int y) override;
    void OnKeyDownEvent(plat::UINT nChar) override;

    // Members, in the order the chart has always kept them.
    int m_nXGridSpacing = 10;
    int m_nYGridSpacing = 10;
    int m_nGridPenWidth = 1;
    plat::COLORREF m_crBackground = 0x00FFFFFF;
    plat::COLORREF m_crGrid = 0x00404040;
    plat::RECT m_rcPlot{};
    int m_nPlotWidth = 0;
    int m_nPlotHeight = 0;
    std::unique_ptr<double[]> m_pColValue;
    double m_dShownMin = kNoMin;
    double m_dShownMax = kNoMax;
    int m_nColCount = 0;
    int m_nColCapacity = 0;
    int m_nColStep = 2;
    std::unique_ptr<double[]> m_pColMax;
    std::unique_ptr<double[]> m_pColMin;
    std::unique_ptr<double[]> m_pColAvg;
    double m_dYLow = kNoMin;
    double m_dYHigh = kNoMax;
    bool m_bAutoY = true;
    std::unique_ptr<double[]> m_pSamples;
    std::int64_t m_nSampleCount = 0;
    std::int64_t m_nViewStart = 0;
    double m_dMaximum = 0.0;
    double m_dMinimum = 0.0;
    double m_dSamplesPerCol = 1.0;
    bool m_bAutoX = true;
    bool m_bXScroll = false;
    int m_nDisplayMode = 0;
    double m_dYStep = -1e200;
    double m_dYTopTick = 0.0;
    double m_dYBottomTick = 0.0;
    std::mutex m_csData;  // guards the store and the display columns
    plat::COLORREF m_crTrace = 0x0000FF00;
    int m_nTracePenWidth = 1;
    int m_nYLabelCount = 0;
    char m_szYLabel[kYLabelSlots][kYLabelChars] = {};
    int m_nYTickOffset[kYTickSlots] = {};
    plat::CPen m_penGrid;  // dotted grid pen, made by the window set-up

    // Drag state of the navigation: last pointer position while the left
    // button is down, whether a drag is anchored, and the vertical pixels not
    // yet turned into whole grid intervals.
    plat::POINT m_ptLastDrag{};
    bool m_bDragging = false;
    int m_nDragAccumY = 0;
};
