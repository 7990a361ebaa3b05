// "All instruments": one strip per instrument, stacked, each with its own
// Y axis labels and unit, all on one shared time axis at the bottom. The
// readings are placed by their arrival time (instruments of different
// rates line up); each pixel column of a strip shows the lowest and highest
// reading that arrived in it, joined to the next column unless the run was
// absent between them. A drag pans and Shift+wheel zooms the time of every
// strip together. Draws through a CDC, so it needs no display to be tested.
//
// Live instruments append their readings to their runs; the view repaints
// at its own tick (kRepaintMs) when something came, never per reading, and
// while the user has not panned or zoomed it keeps every run whole in view.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "chart/RunExtremes.h"
#include "chart/TimeAxis.h"
#include "platform/Gdi.h"
#include "platform/OwnerDraw.h"

struct StripRun {
    std::string name;  // the instrument (its file's name)
    std::string unit;  // "" when the file names none
    std::vector<double> values;
    std::vector<std::int64_t> arrivalMs;  // since midnight of the view's first day
    std::vector<std::int64_t> gaps;       // indexes that came after an absence, ascending
};

class CStripView : public plat::IOwnerDrawSink {
public:
    static constexpr int kLabelColumn = 90;  // pixels left of every strip for its Y labels
    static constexpr int kTimeRow = 20;      // pixels under the strips for the time labels
    static constexpr int kGridSpacing = 60;
    static constexpr plat::COLORREF kTraceColours[] = {0x000000FF, 0x00008000, 0x00FF0000, 0x00008080,
                                                       0x00800080, 0x00808000, 0x00404040, 0x000080FF};

    static constexpr plat::UINT kRepaintTimer = 1;
    static constexpr plat::UINT kRepaintMs = 100;
    // A live run keeps at most this many readings (the newest); past it, the
    // oldest quarter leaves the view (the record file keeps them all).
    static constexpr std::size_t kLiveCapacity = std::size_t{1} << 22;

    void SetDay(RunDay day) { m_day = day; }
    RunDay Day() const { return m_day; }
    // A run joins the view (its index is returned); the view then shows every run whole.
    std::size_t AddRun(StripRun run);
    std::span<const StripRun> Runs() const { return m_runs; }
    // No runs at all.
    void Clear();

    // An empty run for a live instrument.
    std::size_t AddLiveRun(std::string name, std::string unit = {});
    // Live runs, by index. A reading that comes with a time before the last
    // one's (the clock was set back) is placed at the last one's time, so a
    // run stays in time order.
    void Append(std::size_t run, double value, std::int64_t arrivalMs);
    // The next reading of the run comes after an absence (its port was lost).
    void MarkGap(std::size_t run);
    void ClearRun(std::size_t run);
    void RenameRun(std::size_t run, std::string name, std::string unit = {});
    // The run goes; the later ones move up an index.
    void RemoveRun(std::size_t run);
    // The most readings a live run keeps (tests make it small); a multiple of 4 * CRunExtremes::kBigBlock.
    void SetLiveCapacity(std::size_t readings);

    // The size the view draws at (the window's client area).
    void SetSize(int width, int height);
    // The whole time of every run over the plot's width.
    void FitAll();
    // Shows every run whole from now on, as readings come (a pan or zoom stops it).
    void Follow();
    bool IsFollowing() const { return m_bFollow; }
    // Its window: the view asks it for repaints and its tick. While hidden,
    // readings wait for the view to be shown.
    void AttachWindow(plat::IControlWindow* wnd) { m_pWnd = wnd; }
    void SetShown(bool shown);

    int PlotLeft() const { return kLabelColumn; }
    int PlotWidth() const { return std::max(0, m_nWidth - kLabelColumn - 1); }
    // Strip i's rows: [top, bottom).
    int StripTop(int i) const;
    int StripBottom(int i) const;
    std::int64_t StartMs() const { return m_nStartMs; }
    double MsPerPixel() const { return m_dMsPerPixel; }
    TimeAxis Axis() const { return LayOutTimeAxisByTime(m_nStartMs, m_dMsPerPixel, PlotWidth(), kGridSpacing); }

    // Pans the time of every strip: a drag of `dx` pixels to the right shows earlier times.
    void Pan(int dx);
    // Zooms about plot x (steps of the wheel: > 0 in, < 0 out).
    void Zoom(double steps, int x);

    void DrawItem(plat::CDC& dc) override;
    void OnMouseMoveEvent(plat::UINT nFlags, int x, int y) override;
    // x and y: client pixels, or screen pixels once a window is attached (as the platform gives them).
    void OnMouseWheelEvent(plat::UINT nFlags, int zDelta, int x, int y) override;
    void OnKeyDownEvent(plat::UINT) override {}
    void OnTimer(plat::UINT id) override;
    // Set by the window: a repaint is wanted (without a window attached).
    void SetInvalidate(std::function<void()> f) { m_invalidate = std::move(f); }

private:
    void DrawStrip(plat::CDC& dc, std::size_t i, const TimeAxis& axis) const;
    void Repaint();
    // Something new to show: the tick is started if it is not running.
    void Changed();
    void DropOldest(std::size_t run);

    std::vector<StripRun> m_runs;
    std::vector<CRunExtremes> m_extremes;  // one per run
    std::vector<bool> m_gapNext;           // per run: the next reading comes after an absence
    std::size_t m_nLiveCapacity = kLiveCapacity;
    plat::IControlWindow* m_pWnd = nullptr;
    bool m_bFollow = true;
    bool m_bShown = true;
    bool m_bChanged = false;
    bool m_bTicking = false;
    RunDay m_day{};
    int m_nWidth = 0, m_nHeight = 0;
    std::int64_t m_nStartMs = 0;
    double m_dMsPerPixel = 1000.0;
    bool m_bDragging = false;
    int m_nLastX = 0;
    std::function<void()> m_invalidate;
};
