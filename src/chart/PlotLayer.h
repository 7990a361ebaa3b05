// The drawn chart kept between paints: background and grid in one surface,
// the same with the trace (and the full-store band) in another. A new
// reading usually moves the trace in a few columns only; those columns'
// strips are put back from the grid surface and their trace drawn again,
// and only their area reaches the screen. The whole chart is drawn again
// only when its look changes (size, grid, Y range, colours, mode, band).
//
// What comes out is the same pixels a whole paint gives: the trace is one
// polyline of thin segments, each drawn the same way wherever it is drawn,
// so a strip redrawn with every segment that reaches into it matches.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/Gdi.h"

// What one paint shows.
struct PlotFrame {
    // What every pixel may depend on: a change of any of it draws the whole chart.
    struct Look {
        plat::RECT area{};  // the surface: the control, and any clip box beyond it
        std::vector<int> xGridLines;  // the x of each vertical grid line
        int yGridSpacing = 0, plotWidth = 0, plotHeight = 0;
        plat::LogPen gridPen{}, tracePen{};
        plat::COLORREF background = 0;
        int pointsPerColumn = 1;
        int columnStep = 1;
        // A trace of one or two columns is too short to see as a line (one
        // point alone draws nothing): each of its points is also a dot.
        bool dots = false;
        double yLow = 0.0, yHigh = 0.0;
        // Columns where the trace starts again after an absence: the line
        // from the column before is not drawn.
        std::vector<int> breaks;
        std::optional<plat::RECT> fullMark;  // the band of a full store
        plat::COLORREF fullMarkColour = 0;
        bool operator==(const Look&) const = default;
    } look;
    std::vector<plat::POINT> trace;  // pointsPerColumn points a column, left to right
};

class CPlotLayer {
public:
    // The areas of the control that differ between what is drawn and
    // `next`: empty when nothing does, none when the whole chart must be
    // drawn again.
    std::optional<std::vector<plat::RECT>> Changes(const PlotFrame& next) const;
    // Brings the surfaces to `next` (all of it, or the changed strips) and
    // copies `dc`'s clip box from them.
    void Paint(plat::CDC& dc, const PlotFrame& next);
    // A frame whose look changed, drawn whole before its paint: the areas
    // where it differs from what is drawn (a new Y range moves the trace and
    // the grid lines, not the background), which the paint then copies as
    // they are; none when the kept surfaces cannot take it (none yet, or
    // another area), and the paint draws the whole chart itself.
    std::optional<std::vector<plat::RECT>> DrawAhead(const PlotFrame& next);
    // Forgets what is drawn: the next paint draws everything.
    void Invalidate() { m_bValid = false; }

private:
    // Runs of changed columns, [first, last] each, between what is drawn and `next`.
    std::vector<std::pair<int, int>> ChangedRuns(const PlotFrame& next) const;
    plat::RECT StripOf(const PlotFrame& next, std::pair<int, int> run) const;
    void DrawAll(plat::CDC& dc, const PlotFrame& next);
    // Background and grid into m_pGrid, and the whole chart into `chart`.
    void DrawWhole(plat::CDC& chart, const PlotFrame& next);

    std::unique_ptr<plat::CDC> m_pGrid;   // background and grid
    std::unique_ptr<plat::CDC> m_pChart;  // background, grid, trace and band: what the screen shows
    std::unique_ptr<plat::CDC> m_pNext;   // a chart drawn ahead, before it takes m_pChart's place
    PlotFrame m_drawn;
    bool m_bValid = false;
};
