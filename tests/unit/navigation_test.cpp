// Dragging, wheel zoom and key pointer shapes, on the chart's view members.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "chart/PlotCtrl.h"

namespace {

using plat::CursorShape;
using plat::MK_LBUTTON;
using plat::MK_SHIFT;

// A 300-pixel chart with `samples` readings, Y laid out as 2.4 .. 10.4 in
// steps of 1 (37 pixels per interval), every automatic mode on.
std::unique_ptr<CPlotCtrl> MakePlot(int samples = 1000) {
    auto c = std::make_unique<CPlotCtrl>();
    c->m_nPlotHeight = 300;
    c->m_nColCapacity = 480;
    for (int i = 0; i < samples; ++i) c->AppendSample(i);
    c->m_bAutoY = false;
    c->ScaleY(2.4, 10.4);
    c->m_bAutoY = true;
    c->m_nColCount = 478;
    return c;
}

// Presses at (x, y): the anchoring move of a drag.
void Anchor(CPlotCtrl& c, int x, int y) { c.OnMouseMove(MK_LBUTTON, x, y); }

TEST(Navigation, FirstMoveOnlyAnchorsTheDrag) {
    auto c = MakePlot();
    c->m_nViewStart = 500;
    EXPECT_EQ(c->OnMouseMove(MK_LBUTTON, 100, 100), CursorShape::Hand);
    EXPECT_FALSE(c->m_bAutoY);
    EXPECT_TRUE(c->m_bAutoX);  // only a panning move switches these off
    EXPECT_EQ(c->m_nViewStart, 500);
    EXPECT_TRUE(c->m_bDragging);
    EXPECT_EQ(c->m_ptLastDrag, (plat::POINT{100, 100}));
}

TEST(Navigation, HorizontalPanMovesTheViewStart) {
    struct Row {
        int dx;
        double zoom;
        std::int64_t start;
        std::int64_t want;
    } rows[] = {
        {10, 2.0, 500, 480},        // right: older samples come in from the left
        {-10, 2.0, 500, 519},       // trunc(-20 + 0.5) = -19
        {-1, 1.0, 500, 500},        // trunc(-0.5) = 0
        {1, 1.0, 500, 499},
        {3, 2.5, 500, 492},         // trunc(8) = 8
        {100, 10.0, 500, 0},        // stops at the oldest sample
        {-100, 10.0, 500, 1000},    // stops at an empty plot after the newest
    };
    for (const Row& r : rows) {
        auto c = MakePlot();
        c->m_nViewStart = r.start;
        c->m_dSamplesPerCol = r.zoom;
        c->m_bXScroll = true;
        Anchor(*c, 200, 100);
        EXPECT_EQ(c->OnMouseMove(MK_LBUTTON, 200 + r.dx, 100), CursorShape::Hand);
        EXPECT_EQ(c->m_nViewStart, r.want) << r.dx << " at " << r.zoom;
        EXPECT_FALSE(c->m_bAutoX);
        EXPECT_FALSE(c->m_bXScroll);
    }
}

TEST(Navigation, VerticalPanMovesInWholeIntervals) {
    // Each row is one move after the anchor; the spacing is 37 pixels.
    struct Step {
        int dy;
        double bottom;
        int accum;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
    } rows[] = {
        {"small moves add up", {{10, 2.4, 10}, {10, 2.4, 20}, {10, 2.4, 30}, {10, 3.4, 3}}},
        {"exactly one interval waits", {{37, 2.4, 37}, {1, 3.4, 1}}},
        {"two intervals at once", {{80, 4.4, 6}}},
        {"dragging up lowers the values", {{-40, 1.4, -3}}},
        {"back and forth cancel", {{30, 2.4, 30}, {-30, 2.4, 0}}},
    };
    for (const Row& r : rows) {
        auto c = MakePlot();
        Anchor(*c, 50, 100);
        int y = 100;
        for (const Step& s : r.steps) {
            y += s.dy;
            c->OnMouseMove(MK_LBUTTON, 50, y);
            EXPECT_DOUBLE_EQ(c->m_dYBottomTick, s.bottom) << r.name;
            EXPECT_EQ(c->m_nDragAccumY, s.accum) << r.name;
            EXPECT_DOUBLE_EQ(c->m_dYTopTick - c->m_dYBottomTick, 8.0) << r.name;
        }
        EXPECT_FALSE(c->m_bAutoY);
    }
}

TEST(Navigation, VerticalPanWithFewSamplesOnlyResetsTheSpacing) {
    auto c = MakePlot(2);
    c->m_nYGridSpacing = 37;
    Anchor(*c, 0, 0);
    c->OnMouseMove(MK_LBUTTON, 0, 40);
    EXPECT_EQ(c->m_nYGridSpacing, 150);
    EXPECT_FALSE(c->m_bAutoY);
    EXPECT_EQ(c->m_nDragAccumY, 40 - 1 * 150);  // k taken before, spacing after the call
}

TEST(Navigation, ReleasingTheButtonEndsTheDrag) {
    auto c = MakePlot();
    Anchor(*c, 0, 0);
    c->OnMouseMove(MK_LBUTTON, 0, 20);
    EXPECT_EQ(c->OnMouseMove(0, 0, 20), CursorShape::Cross);
    EXPECT_FALSE(c->m_bDragging);
    EXPECT_EQ(c->m_nDragAccumY, 0);
    // The next press anchors afresh: its first move moves nothing.
    c->m_nViewStart = 500;
    c->m_dSamplesPerCol = 1.0;
    c->OnMouseMove(MK_LBUTTON, 300, 300);
    EXPECT_EQ(c->m_nViewStart, 500);
    EXPECT_DOUBLE_EQ(c->m_dYBottomTick, 2.4);
}

TEST(Navigation, ExtremePointerMovesStayDefined) {
    auto c = MakePlot();
    c->m_dSamplesPerCol = CPlotCtrl::kMaxSamplesPerCol;
    Anchor(*c, INT_MIN, INT_MIN);
    c->OnMouseMove(MK_LBUTTON, INT_MAX, INT_MAX);
    EXPECT_EQ(c->m_nViewStart, 0);
    c->OnMouseMove(MK_LBUTTON, INT_MIN, INT_MIN);
    EXPECT_EQ(c->m_nViewStart, 1000);
    c->m_nViewStart = std::numeric_limits<std::int64_t>::min();
    c->OnMouseMove(MK_LBUTTON, INT_MAX, INT_MIN);
    EXPECT_EQ(c->m_nViewStart, 0);
    c->m_nYGridSpacing = 0;  // no layout to pan: nothing divides by it
    c->OnMouseMove(MK_LBUTTON, 0, 0);
    EXPECT_TRUE(std::isfinite(c->m_dYBottomTick));
}

TEST(Navigation, ShiftWheelZoomsTheSampleAxis) {
    struct Row {
        double zoom;
        int delta;
        double want;
    } rows[] = {
        {2.0, 120, 2.0 * 0.9090909090909091},
        {1.0, 120, 1.0},    // floor at one sample per column
        {1.05, 120, 1.0},
        {2.0, -120, 2.0 * 1.1},
        {2.0, 60, 2.0},     // other deltas: no zoom change
        {2.0, 240, 2.0},
        {CPlotCtrl::kMaxSamplesPerCol, -120, CPlotCtrl::kMaxSamplesPerCol},
    };
    for (const Row& r : rows) {
        auto c = MakePlot();
        c->m_dSamplesPerCol = r.zoom;
        c->m_bXScroll = true;
        c->OnMouseWheel(MK_SHIFT, r.delta, 0, 0);
        EXPECT_EQ(c->m_dSamplesPerCol, r.want) << r.zoom << " " << r.delta;
        EXPECT_FALSE(c->m_bAutoX) << "Auto X goes off in every case";
        EXPECT_TRUE(c->m_bXScroll);
        EXPECT_TRUE(c->m_bAutoY);
    }
}

TEST(Navigation, ShiftWheelWithXScrollKeepsTheNewestSampleAtTheRightEdge) {
    auto c = MakePlot();
    c->m_nColCapacity = 102;
    c->m_bAutoX = false;
    c->m_bXScroll = true;
    c->m_dSamplesPerCol = 2.0;
    c->UpdateViewWindow();
    EXPECT_EQ(c->m_nViewStart, 800);
    c->OnMouseWheel(MK_SHIFT, -120, 0, 0);
    c->UpdateViewWindow();
    EXPECT_EQ(c->m_nViewStart, 1000 - 220);
}

TEST(Navigation, WheelZoomsTheValueAxisAroundItsCentre) {
    // 2.4 .. 10.4 in steps of 1; one notch in gives 3.4 .. 9.4 in steps of
    // 0.5, one notch out from there gives 2.4 .. 10.4 again.
    auto c = MakePlot();
    c->OnMouseWheel(0, 120, 0, 0);
    EXPECT_FALSE(c->m_bAutoY);
    EXPECT_DOUBLE_EQ(c->m_dYBottomTick, 3.4);
    EXPECT_DOUBLE_EQ(c->m_dYTopTick, 9.4);
    EXPECT_DOUBLE_EQ(c->m_dYStep, 0.5);
    c->OnMouseWheel(0, -120, 0, 0);
    EXPECT_DOUBLE_EQ(c->m_dYBottomTick, 2.4);
    EXPECT_DOUBLE_EQ(c->m_dYTopTick, 10.4);
    EXPECT_DOUBLE_EQ(c->m_dYStep, 1.0);
    // Another delta lays out the current edges again: 2.4 .. 10.51 reads as
    // a range of 8.11, ten intervals of 1.
    c->OnMouseWheel(0, 60, 0, 0);
    EXPECT_DOUBLE_EQ(c->m_dYBottomTick, 1.4);
    EXPECT_DOUBLE_EQ(c->m_dYTopTick, 11.4);
}

TEST(Navigation, WheelWithTwoColumnsOrLessDoesNothing) {
    for (int cols : {0, 1, 2}) {
        auto c = MakePlot();
        c->m_nColCount = cols;
        const double low = c->m_dYLow;
        c->OnMouseWheel(0, 120, 0, 0);
        EXPECT_TRUE(c->m_bAutoY) << cols;
        EXPECT_EQ(c->m_dYLow, low) << cols;
    }
}

TEST(Navigation, WheelWithoutASoundRangeChangesNoLayout) {
    struct Row {
        const char* name;
        int height, spacing;
        double low, high;
    } rows[] = {
        {"no spacing", 300, 0, 2.4, 10.5},
        {"one interval fills the plot", 300, 300, 2.4, 10.5},  // q - 1 = 0
        {"no range yet", 300, 30, CPlotCtrl::kNoMin, CPlotCtrl::kNoMax},
        {"range beyond the doubles", 300, 30, -1.7e308, 1.7e308},
    };
    for (const Row& r : rows) {
        auto c = MakePlot();
        c->m_nPlotHeight = r.height;
        c->m_nYGridSpacing = r.spacing;
        c->m_dYLow = r.low;
        c->m_dYHigh = r.high;
        const double step = c->m_dYStep;
        for (int delta : {120, -120, 7}) c->OnMouseWheel(0, delta, 0, 0);
        EXPECT_EQ(c->m_dYStep, step) << r.name;
        EXPECT_EQ(c->m_dYLow, r.low) << r.name;
    }
}

TEST(Navigation, KeysChangeThePointer) {
    EXPECT_EQ(MakePlot(0)->OnKeyDown(plat::VK_SHIFT), CursorShape::SizeWE);
    EXPECT_EQ(MakePlot(0)->OnKeyDown(plat::VK_CONTROL), CursorShape::SizeNS);
    EXPECT_EQ(MakePlot(0)->OnKeyDown('A'), CursorShape::None);
}

}  // namespace
