// The trend chart: the sample store and the view of it (display columns,
// view window, Y layout, navigation, paint). This header holds the chart's
// data and its display-free logic; the window side (set-up, painting, mouse)
// is added by the files that need the platform's drawing and window services.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "chart/PlotLayer.h"
#include "chart/PlotStore.h"
#include "chart/SampleAxis.h"
#include "chart/TickShare.h"
#include "chart/TimeAxis.h"
#include "platform/Gdi.h"
#include "platform/OwnerDraw.h"
#include "platform/Types.h"

// The view's state. CPlotCtrl keeps it private; its verbs are the way in.
struct PlotViewState {
    static constexpr int kColArraySize = 3000;            // entries per display-column array
    static constexpr int kMaxColCapacity = 2048;          // display columns at most
    static constexpr int kYLabelSlots = 20;
    static constexpr int kYLabelChars = 100;
    static constexpr int kYTickSlots = 21;
    static constexpr double kNoMin = 1e200;               // "no value yet" for a minimum
    static constexpr double kNoMax = -1e200;              // "no value yet" for a maximum
    // The band at the right edge of a chart whose store is full.
    static constexpr int kFullMarkWidth = 4;
    static constexpr plat::COLORREF kFullMarkColour = 0x000080FF;  // orange
    // Largest X zoom kept: beyond it a column already spans the whole store,
    // and the zoom stays a number that index arithmetic can take.
    static constexpr double kMaxSamplesPerCol = static_cast<double>(CPlotStore::kStoreSize);

    // The control's native window; null while unbound (and in tests of the
    // logic alone), and every window call is then skipped.
    plat::IControlWindow* m_pWnd = nullptr;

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
    std::int64_t m_nViewStart = 0;
    double m_dSamplesPerCol = 1.0;
    bool m_bAutoX = true;
    bool m_bXScroll = false;
    int m_nDisplayMode = 0;  // a CPlotCtrl::DisplayMode
    double m_dYStep = -1e200;  // no Y layout yet
    double m_dYTopTick = 0.0;
    double m_dYBottomTick = 0.0;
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

// Threading: every caller is the UI thread that made the chart (the serial
// worker only posts messages to the dialog), so nothing is locked. The
// store's mutating verbs and DrawItem assert it.
class CPlotCtrl : public plat::IOwnerDrawSink, private PlotViewState {
public:
    using PlotViewState::kColArraySize;
    using PlotViewState::kMaxColCapacity;
    using PlotViewState::kMaxSamplesPerCol;
    using PlotViewState::kNoMax;
    using PlotViewState::kNoMin;
    using PlotViewState::kYLabelChars;
    using PlotViewState::kYLabelSlots;
    using PlotViewState::kYTickSlots;

    enum class DisplayMode : int { Equidistant = 0, Average = 1, PeakToPeak = 2 };

    // The start-up look of the chart, chosen by the dialog.
    struct Settings {
        int xGridSpacing = 50;  // pixels between vertical grid lines
        int yGridRows = 10;     // grid rows over the plot's height until Y is laid out
        int columnStep = 1;     // pixels per display column
        plat::COLORREF traceColour = 0x000000FF;
        DisplayMode mode = DisplayMode::PeakToPeak;
    };

    // A scroll-bar thumb, in the units of the bar.
    struct ScrollThumb {
        std::int64_t page;
        std::int64_t pos;
    };

    CPlotCtrl();
    ~CPlotCtrl() override;
    CPlotCtrl(const CPlotCtrl&) = delete;
    CPlotCtrl& operator=(const CPlotCtrl&) = delete;

    // True when the store and the four column arrays were allocated. When
    // not, the chart refuses readings and draws nothing rather than touch a
    // missing array.
    bool HasStorage() const;

    // Sample store. Clearing also forgets the shown extents and the Y range.
    const CPlotStore& Store() const { return *m_pStore; }
    void AppendSample(double value, std::int64_t arrivalMs = 0) {
        m_pStore->AppendSample(value, arrivalMs);
        Wake();
    }
    std::size_t AppendSamples(std::span<const double> values, std::span<const std::int64_t> arrivalMs) {
        Wake();
        return m_pStore->AppendSamples(values, arrivalMs);
    }
    // `forReload`: a file is loaded in place of what the store holds, which
    // keeps its memory for it until GiveBackUnusedMemory (see CPlotStore).
    void ClearSamples(bool forReload = false);
    void GiveBackUnusedMemory() { m_pStore->GiveBackUnusedMemory(); }
    // The next sample comes after an absence (a loaded file's "port lost").
    void MarkGapBeforeNext() { m_pStore->MarkGapBeforeNext(); }
    // A new recording: an empty store, the view from its first sample, no columns.
    void ResetForRecording();
    // The chart shows `store` from now on (an instrument's readings kept
    // while another was shown) and gives back the one it showed; the view
    // starts again as for a newly opened file.
    std::unique_ptr<CPlotStore> SwapStore(std::unique_ptr<CPlotStore> store);

    // Start-up: grid, column step (and so the column capacity), trace colour
    // and display mode; Auto Y and Auto X on, X-Scroll off, no Y range or
    // shown extents yet. Runs after the window set-up has measured the plot.
    void Configure(const Settings& settings);

    // View modes. Turning X-Scroll on puts the newest sample at the right edge at once.
    void SetDisplayMode(DisplayMode mode) {
        m_nDisplayMode = static_cast<int>(mode);
        Wake();
    }
    void SetAutoY(bool on) {
        m_bAutoY = on;
        Wake();
    }
    // Auto X on brings every stored sample into view, from the first.
    void SetAutoX(bool on);
    // The automatic view a new recording or a newly opened file starts from:
    // Auto X from the first sample, no X-Scroll, Auto Y.
    void ResetView();
    void SetXScroll(bool on);
    bool IsAutoY() const { return m_bAutoY; }
    bool IsAutoX() const { return m_bAutoX; }
    bool IsXScroll() const { return m_bXScroll; }

    // What the plot shows: smallest and largest value of the filled columns
    // (kNoMin / kNoMax until a paint has filled one since the last clear),
    // the first sample in view, the zoom, and the filled columns.
    double ShownMin() const { return m_dShownMin; }
    double ShownMax() const { return m_dShownMax; }
    std::int64_t ViewStart() const { return m_nViewStart; }
    double SamplesPerColumn() const { return m_dSamplesPerCol; }
    int ColumnCount() const { return m_nColCount; }
    int PlotWidth() const { return m_nPlotWidth; }
    int PlotHeight() const { return m_nPlotHeight; }

    // Y axis layout: fitted to the shown extents, or to a chosen range.
    void AutoScaleY();
    void ScaleY(double bottom, double top);
    // An empty store has no Y axis to lay out: the grid falls back to two
    // rows (of at least one pixel) and true is returned; otherwise nothing
    // changes. Every Y layout asks here first. One reading is laid out as
    // well as many: the automatic axis centres a single value (or values
    // that are all the same) in a range of a hundredth of it either way.
    bool ResetYGridWhenEmpty();

    // The tick labels of the last Y layout, bottom to top: their number, the
    // text of label i (with its tick mark " -"), and the plot row it stands
    // on (0 is the top row).
    int YLabelCount() const;
    std::string_view YLabelText(int i) const;
    int YTickRow(int i) const;
    // The value of the lowest tick and the value between two ticks.
    double YBottomTick() const { return m_dYBottomTick; }
    double YStep() const { return m_dYStep; }

    // X labels, one under each vertical grid line. The lines stand at round
    // sample numbers (multiples of 1, 2 or 5 times a power of ten), the
    // nearest such that keeps them the grid spacing apart (0 or less: no
    // lines), and move with the samples. How many the plot holds, the x of
    // line i from the plot's left edge, the index of the sample under it,
    // and the pixels between two lines.
    int XGridSpacing() const { return m_nXGridSpacing; }
    int XGridLineCount() const;
    int XGridLineX(int i) const;
    std::int64_t XLabelIndex(int i) const;
    double XGridPitch() const;
    // The lines that carry a label, the labels `minPixels` apart at least and
    // `maxLabels` at most (see PickLabelledLines).
    LabelledLines XLabelledLines(double minPixels, int maxLabels) const;

    // The time axis: the vertical lines at round times of day instead of
    // round sample numbers (the samples stay where their index puts them),
    // and the trace broken where the run was absent (the store's gaps).
    // Off by default.
    void SetTimeAxis(bool on) {
        m_bTimeAxis = on;
        Wake();
    }
    bool IsTimeAxis() const { return m_bTimeAxis; }
    // The lines of the time axis for the view as it stands.
    TimeAxis XTimeAxis() const;

    // The scroll bar, on a bar of `range` units that stands for the whole
    // store. The thumb: the share shown (at least 3 units) and where it
    // stands; none while Auto X shows everything from the first sample. The
    // moves: back toward the oldest or ahead toward the newest by `units`, or
    // to `pos`; each keeps the view start in the store.
    std::optional<ScrollThumb> ScrollThumbFor(double range) const;
    void ScrollBack(double units, double range);
    void ScrollAhead(double units, double range);
    void ScrollTo(double pos, double range);

    // Reduction for display, run at the start of every paint.
    void UpdateViewWindow();
    void ReduceToColumns();

    // Navigation. Each returns the pointer shape the window should show
    // (None: leave it as it is); the window side forwards its events here.
    plat::CursorShape OnMouseMove(plat::UINT nFlags, int x, int y);
    void OnMouseWheel(plat::UINT nFlags, int zDelta, int x, int y);
    plat::CursorShape OnKeyDown(plat::UINT nChar);

    // Window side. Binding the control's native window runs the set-up; the
    // dialog lets go of it once the window is destroyed.
    void AttachWindow(plat::IControlWindow* wnd);
    void DetachWindow() { m_pWnd = nullptr; }
    bool HasWindow() const { return m_pWnd != nullptr; }
    // Measures the control, sizes the display columns, makes the grid pen, the
    // rounded region and the repaint timer; safe to repeat.
    void PreSubclassWindow();
    // One paint: reduce, fit Y, then bring the kept chart up to date (the
    // whole of it when its look changed, else the columns that changed) and
    // copy `dc`'s clip box from it.
    void DrawItem(plat::CDC& dc) override;
    // The next paint draws the whole chart, not just what changed.
    void RedrawWhole() { m_layer.Invalidate(); }
    // A tick of any timer of the control's window repaints the areas of the
    // control that differ when what a paint shows has changed since the
    // last paint (all of it when the look changed). After a few
    // ticks with no change the repaint timer rests; Wake() starts it again,
    // and every change the chart makes itself (new samples, a clear, a view
    // mode, navigation) wakes it.
    void OnTimer(plat::UINT nIDEvent) override;
    void Wake();
    // A wake of the window's thread for something else (a reading's
    // notification): the repaint tick runs in it when the chart changed and
    // the tick is nearly due, and the timer is put off, so a reading and the
    // repaint cost one wake.
    void ShareWake();
    bool NeedsRepaint() const { return !(PaintStampNow() == m_lastPaint); }
    // Called after every paint (the dialog refreshes what follows the paint).
    void SetPaintListener(std::function<void()> listener) { m_onPainted = std::move(listener); }
    // The window's mouse, wheel and key events, forwarded to the navigation
    // operations above; a returned pointer shape is set on the window.
    void OnMouseMoveEvent(plat::UINT nFlags, int x, int y) override;
    void OnMouseWheelEvent(plat::UINT nFlags, int zDelta, int x, int y) override;
    void OnKeyDownEvent(plat::UINT nChar) override;

private:
    friend struct PlotCtrlTestAccess;

    // The column capacity of the plot's width at the column step, with the
    // display columns cut to it.
    void FitColumnsToWidth();
    // The sample axis of the view as it stands (AxisLabels.cpp).
    SampleAxis XAxis() const;
    SampleView XView() const;
    // The repaint timer's work, from its own tick or a shared wake.
    void RepaintTick();

    // What a paint shows, apart from the samples themselves: the store's
    // count and clears, the view, the Y range and the plot's size and look.
    struct PaintStamp {
        std::int64_t count = -1;
        std::uint64_t clears = 0;
        std::int64_t viewStart = 0;
        double samplesPerCol = 0, yLow = 0, yHigh = 0;
        int mode = 0, width = 0, height = 0, capacity = 0, xGrid = 0, yGrid = 0;
        bool autoX = false, autoY = false, xScroll = false, timeAxis = false;
        std::size_t gaps = 0;
        bool operator==(const PaintStamp&) const = default;
    };
    PaintStamp PaintStampNow() const;
    void Painted();
    // Settles the view, reduces, fits Y and makes the frame the next paint
    // draws (PlotPaint.cpp).
    void PrepareFrame();

    // The columns in view that start again after a gap.
    std::vector<int> TraceBreaks() const;

    std::unique_ptr<CPlotStore> m_pStore = std::make_unique<CPlotStore>();
    bool m_bTimeAxis = false;
    CPlotLayer m_layer;               // the chart as last drawn
    PlotFrame m_frame;                // the frame the next paint draws
    bool m_bFramePrepared = false;    // made by a timer tick for the paint it asked for
    PaintStamp m_preparedStamp;
    PaintStamp m_lastPaint;
    std::uint64_t m_nClears = 0;
    int m_nQuietTicks = 0;
    bool m_bRepaintResting = false;
    static constexpr unsigned kRepaintMs = 200;  // the repaint timer's period
    CTickShare m_repaintShare{kRepaintMs};
    std::function<void()> m_onPainted;
};
