// The kept chart: after readings arrive one by one, the chart drawn from
// the strips its timer asked for shows exactly the pixels a whole paint of
// a fresh chart shows, in every display mode, with Auto X, with X-Scroll,
// with a fixed and an automatic Y range; and a new reading asks for a
// narrow strip of the control, not the whole of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlotCtrlTestAccess.h"
#include "chart/PlotCtrl.h"
#include "platform/Gdi.h"
#include "platform/OwnerDraw.h"

namespace {

constexpr int kW = 480;
constexpr int kH = 331;

// A control window that keeps the areas the chart asks to have painted.
class RecordingWindow final : public plat::IControlWindow {
public:
    plat::HWND GetSafeHwnd() const override { return 0; }
    plat::RECT GetWindowRect() const override { return {0, 0, kW, kH}; }
    plat::RECT GetClientRect() const override { return {0, 0, kW, kH}; }
    void ModifyStyleOwnerDraw() override {}
    void SetRoundRectRgn(int, int, int, int, int, int, bool) override {}
    bool SetTimer(plat::UINT, plat::UINT) override { return true; }
    void KillTimer(plat::UINT) override {}
    void Invalidate(bool) override { areas.push_back({0, 0, kW, kH}); }
    void InvalidateRect(const plat::RECT& rc) override { areas.push_back(rc); }
    void SetCursor(plat::CursorShape) override {}
    bool HasFocus() const override { return false; }

    std::vector<plat::RECT> areas;
};

struct ChartCase {
    const char* name;
    CPlotCtrl::DisplayMode mode;
    bool fixedY;   // a fixed Y range; else Auto Y
    bool xScroll;  // X-Scroll at 3 samples a column; else Auto X
};

std::string Name(const ::testing::TestParamInfo<ChartCase>& info) { return info.param.name; }

void Configure(CPlotCtrl& c, const ChartCase& s) {
    c.Configure({.xGridSpacing = 50, .yGridRows = 10, .columnStep = 1, .traceColour = 0x000000FF, .mode = s.mode});
    if (s.fixedY) {
        c.SetAutoY(false);
        State(c).m_dYLow = -2.0;
        State(c).m_dYHigh = 2.0;
    }
    if (s.xScroll) {
        c.SetAutoX(false);
        State(c).m_dSamplesPerCol = 3.0;
        c.SetXScroll(true);
    }
}

// A wave with noise and a rare spike: columns whose extremes and means move.
double Reading(int i) {
    const std::uint32_t r = static_cast<std::uint32_t>(i) * 2654435761u;
    return std::sin(i * 0.05) + ((r >> 20) & 0xFF) / 512.0 + (i % 97 == 0 ? 0.9 : 0.0);
}

// The first pixel where two images differ, or none.
std::string FirstDifference(const plat::CImageDC& a, const plat::CImageDC& b) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a.GetPixel(x, y)) +
                       " vs " + std::to_string(b.GetPixel(x, y));
    return "";
}

class PlotLayer : public ::testing::TestWithParam<ChartCase> {};

TEST_P(PlotLayer, StripsAfterEachReadingMatchAWholePaint) {
    const ChartCase& s = GetParam();
    RecordingWindow window;
    CPlotCtrl live;
    live.AttachWindow(&window);
    Configure(live, s);
    // The screen: painted whole once, then only where the timer asks.
    auto screen = plat::CreateImageDC(kW, kH);
    live.DrawItem(*screen);

    int narrow = 0, ticks = 0;
    // Past one sample a column too, so Auto X and X-Scroll move the view.
    constexpr int kReadings = 1300;
    for (int i = 0; i < kReadings; ++i) {
        live.AppendSample(Reading(i));
        window.areas.clear();
        live.OnTimer(1);
        ++ticks;
        bool wholeArea = false;
        for (const plat::RECT& rc : window.areas) {
            ASSERT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= kW && rc.bottom <= kH);
            wholeArea = wholeArea || rc.Width() == kW;
        }
        if (!wholeArea) ++narrow;
        // Each asked-for area painted as the widget would: a clip box each.
        for (const plat::RECT& rc : window.areas) {
            screen->SetClipBox(rc);
            live.DrawItem(*screen);
        }
        screen->SetClipBox({0, 0, kW, kH});

        // Now and then (and at the end), against a fresh chart's whole paint.
        if (i % 97 != 5 && i != kReadings - 1) continue;
        CPlotCtrl fresh;
        fresh.AttachWindow(&window);
        Configure(fresh, s);
        for (int k = 0; k <= i; ++k) fresh.AppendSample(Reading(k));
        if (!s.fixedY) {
            // The Y range the live chart reached (Auto Y only widens it over time).
            fresh.SetAutoY(false);
            State(fresh).m_dYLow = State(live).m_dYLow;
            State(fresh).m_dYHigh = State(live).m_dYHigh;
            State(fresh).m_nYGridSpacing = State(live).m_nYGridSpacing;
        }
        auto whole = plat::CreateImageDC(kW, kH);
        fresh.DrawItem(*whole);
        ASSERT_EQ(fresh.ColumnCount(), live.ColumnCount()) << "reading " << i;
        ASSERT_EQ(FirstDifference(*screen, *whole), "") << "reading " << i;
        live.AttachWindow(&window);
    }
    // With a fixed Y range most readings repaint a strip, not the control.
    if (s.fixedY) {
        EXPECT_GT(narrow, ticks * 3 / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PlotLayer,
                         ::testing::Values(ChartCase{"EquidistantFixedY", CPlotCtrl::DisplayMode::Equidistant, true, false},
                                           ChartCase{"AverageFixedY", CPlotCtrl::DisplayMode::Average, true, false},
                                           ChartCase{"PeakToPeakFixedY", CPlotCtrl::DisplayMode::PeakToPeak, true, false},
                                           ChartCase{"EquidistantXScroll", CPlotCtrl::DisplayMode::Equidistant, true, true},
                                           ChartCase{"AverageXScroll", CPlotCtrl::DisplayMode::Average, true, true},
                                           ChartCase{"PeakToPeakXScroll", CPlotCtrl::DisplayMode::PeakToPeak, true, true},
                                           ChartCase{"PeakToPeakAutoY", CPlotCtrl::DisplayMode::PeakToPeak, false, false},
                                           ChartCase{"AverageAutoYXScroll", CPlotCtrl::DisplayMode::Average, false, true}),
                         Name);

// A reading that moves nothing on screen asks for no paint; a change of the
// look (here the Y range) draws the chart again and asks for the areas whose
// pixels changed: the trace's old and new rows, not the background, and
// those areas painted give the new chart.
TEST(PlotLayerAreas, NothingMovedNothingPaintedAndANewYRangePaintsWhatMoved) {
    RecordingWindow window;
    CPlotCtrl c;
    c.AttachWindow(&window);
    Configure(c, {"", CPlotCtrl::DisplayMode::PeakToPeak, true, false});
    for (int i = 0; i < 5000; ++i) c.AppendSample(0.5);
    // A view of 20 samples a column from the first (Auto X would squeeze
    // the samples, and the grid lines with them, at every reading).
    c.SetAutoX(false);
    State(c).m_nViewStart = 0;
    State(c).m_dSamplesPerCol = 20.0;
    auto screen = plat::CreateImageDC(kW, kH);
    c.DrawItem(*screen);
    // One more of the same value moves no pixel.
    c.AppendSample(0.5);
    window.areas.clear();
    c.OnTimer(1);
    EXPECT_TRUE(window.areas.empty());
    EXPECT_FALSE(c.NeedsRepaint());

    State(c).m_dYHigh = 3.0;
    window.areas.clear();
    c.OnTimer(1);
    ASSERT_FALSE(window.areas.empty());
    long asked = 0;
    for (const plat::RECT& rc : window.areas) {
        ASSERT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= kW && rc.bottom <= kH);
        asked += long{rc.Width()} * rc.Height();
        screen->SetClipBox(rc);
        c.DrawItem(*screen);
    }
    // The flat trace moved from one row to another: a band of rows each.
    EXPECT_LT(asked, long{kW} * kH / 8);

    CPlotCtrl fresh;
    RecordingWindow freshWindow;
    fresh.AttachWindow(&freshWindow);
    Configure(fresh, {"", CPlotCtrl::DisplayMode::PeakToPeak, true, false});
    for (int i = 0; i < 5001; ++i) fresh.AppendSample(0.5);
    fresh.SetAutoX(false);
    State(fresh).m_nViewStart = 0;
    State(fresh).m_dSamplesPerCol = 20.0;
    State(fresh).m_dYHigh = 3.0;
    auto whole = plat::CreateImageDC(kW, kH);
    fresh.DrawItem(*whole);
    screen->SetClipBox({0, 0, kW, kH});
    EXPECT_EQ(FirstDifference(*screen, *whole), "");
}

}  // namespace
