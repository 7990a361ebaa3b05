// The All instruments view fed live: readings appended to an instrument's
// run, a lost port marked, a run cleared and renamed; the view asks for a
// repaint at its tick only (never per reading), stops ticking when nothing
// comes, and keeps every run whole in view until the user pans or zooms.
// The blocks of extremes that draw a column answer as a scan of its
// readings would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "chart/RunExtremes.h"
#include "chart/StripView.h"

namespace {

// The view's window: counts what it is asked.
class CountingWindow final : public plat::IControlWindow {
public:
    plat::HWND GetSafeHwnd() const override { return 0; }
    plat::RECT GetWindowRect() const override { return {100, 50, 100 + 700, 50 + 400}; }
    plat::RECT GetClientRect() const override { return {0, 0, 700, 400}; }
    void ModifyStyleOwnerDraw() override {}
    void SetRoundRectRgn(int, int, int, int, int, int, bool) override {}
    bool SetTimer(plat::UINT id, plat::UINT ms) override {
        ++timersStarted;
        timerMs = ms;
        running = id == CStripView::kRepaintTimer;
        return true;
    }
    void KillTimer(plat::UINT) override { running = false; }
    void Invalidate(bool) override { ++repaints; }
    void InvalidateRect(const plat::RECT&) override { ++repaints; }
    void SetCursor(plat::CursorShape) override {}
    bool HasFocus() const override { return false; }

    int timersStarted = 0, repaints = 0;
    plat::UINT timerMs = 0;
    bool running = false;
};

class StripLive : public ::testing::Test {
protected:
    void SetUp() override {
        view.AttachWindow(&window);
        view.SetSize(700, 400);
        counter = view.AddLiveRun("counter");
        thermo = view.AddLiveRun("thermo", "degC");
    }
    // The window's timer fires once.
    void Tick() {
        if (window.running) view.OnTimer(CStripView::kRepaintTimer);
    }
    CountingWindow window;
    CStripView view;
    std::size_t counter = 0, thermo = 0;
};

TEST_F(StripLive, ReadingsGapsClearAndRenameReachTheirOwnRun) {
    view.Append(counter, 10.0, 1000);
    view.Append(thermo, 23.5, 1005);
    view.Append(counter, 11.0, 2000);
    view.MarkGap(counter);
    view.MarkGap(counter);  // one absence, however often it is said
    view.Append(counter, 12.0, 9000);
    view.Append(counter, 13.0, 10000);
    // The clock was set back: the reading stays after the one before.
    view.Append(counter, 14.0, 9500);
    const StripRun& c = view.Runs()[counter];
    EXPECT_EQ(c.values, (std::vector<double>{10, 11, 12, 13, 14}));
    EXPECT_EQ(c.arrivalMs, (std::vector<std::int64_t>{1000, 2000, 9000, 10000, 10000}));
    EXPECT_EQ(c.gaps, std::vector<std::int64_t>{2});
    EXPECT_EQ(view.Runs()[thermo].values, std::vector<double>{23.5});
    EXPECT_TRUE(view.Runs()[thermo].gaps.empty());

    // A gap marked before the first reading has nothing to break from.
    view.ClearRun(counter);
    EXPECT_TRUE(view.Runs()[counter].values.empty());
    EXPECT_TRUE(view.Runs()[counter].gaps.empty());
    view.MarkGap(counter);
    view.Append(counter, 1.0, 20000);
    EXPECT_TRUE(view.Runs()[counter].gaps.empty());
    EXPECT_EQ(view.Runs()[thermo].values.size(), 1u);  // the other run keeps its readings

    view.RenameRun(thermo, "bath", "K");
    EXPECT_EQ(view.Runs()[thermo].name, "bath");
    EXPECT_EQ(view.Runs()[thermo].unit, "K");
    // A run that is not there is left alone.
    view.Append(7, 1.0, 1);
    view.MarkGap(7);
    view.ClearRun(7);
    view.RenameRun(7, "x");
    EXPECT_EQ(view.Runs().size(), 2u);
}

TEST_F(StripLive, RepaintsAtItsTickNotPerReadingAndRestsWhenNothingComes) {
    Tick();
    Tick();  // what AddRun asked for is shown, then the ticks rest
    ASSERT_FALSE(window.running);
    const int started = window.timersStarted, repaints = window.repaints;
    for (int k = 0; k < 1000; ++k) view.Append(counter, k, 1000 + k);
    // A thousand readings start the tick once and repaint nothing yet.
    EXPECT_EQ(window.timersStarted, started + 1);
    EXPECT_EQ(window.timerMs, CStripView::kRepaintMs);
    EXPECT_EQ(window.repaints, repaints);
    Tick();
    EXPECT_EQ(window.repaints, repaints + 1);
    // A tick with nothing new stops the ticks; the next reading starts them again.
    Tick();
    EXPECT_FALSE(window.running);
    EXPECT_EQ(window.repaints, repaints + 1);
    view.Append(thermo, 1.0, 5000);
    EXPECT_TRUE(window.running);

    // Hidden, the view neither ticks nor repaints; shown again, it repaints at once.
    Tick();
    Tick();
    view.SetShown(false);
    const int hiddenStarted = window.timersStarted, hiddenRepaints = window.repaints;
    for (int k = 0; k < 100; ++k) view.Append(counter, k, 3000 + k);
    EXPECT_EQ(window.timersStarted, hiddenStarted);
    EXPECT_EQ(window.repaints, hiddenRepaints);
    view.SetShown(true);
    EXPECT_EQ(window.repaints, hiddenRepaints + 1);
}

TEST_F(StripLive, FollowsNewReadingsUntilPannedOrZoomed) {
    for (int k = 0; k <= 60; ++k) view.Append(counter, k, 10'000 + 1000 * k);
    Tick();
    ASSERT_TRUE(view.IsFollowing());
    EXPECT_EQ(view.StartMs(), 10'000);
    const double minute = view.MsPerPixel();
    // A minute more: the view takes it in, from the same start.
    for (int k = 61; k <= 120; ++k) view.Append(counter, k, 10'000 + 1000 * k);
    Tick();
    EXPECT_EQ(view.StartMs(), 10'000);
    EXPECT_NEAR(view.MsPerPixel(), 2 * minute, minute / 100);
    // Every run: one that started earlier widens the view to its start.
    view.Append(thermo, 20.0, 4'000);
    Tick();
    EXPECT_EQ(view.StartMs(), 4'000);

    // A drag takes the view over: new readings no longer move it.
    view.OnMouseMoveEvent(plat::MK_LBUTTON, 300, 100);
    view.OnMouseMoveEvent(plat::MK_LBUTTON, 340, 100);
    view.OnMouseMoveEvent(0, 340, 100);
    EXPECT_FALSE(view.IsFollowing());
    const std::int64_t start = view.StartMs();
    const double scale = view.MsPerPixel();
    for (int k = 121; k <= 300; ++k) view.Append(counter, k, 10'000 + 1000 * k);
    Tick();
    EXPECT_EQ(view.StartMs(), start);
    EXPECT_EQ(view.MsPerPixel(), scale);
    view.Follow();
    EXPECT_TRUE(view.IsFollowing());
    EXPECT_EQ(view.StartMs(), 4'000);

    // So does Shift+wheel; the wheel's place is in screen pixels once the
    // window is attached (the window's left edge is at 100): the time under
    // the pointer stays there.
    const int x = 100 + view.PlotLeft() + 200;
    const double under = static_cast<double>(view.StartMs()) + 200 * view.MsPerPixel();
    view.OnMouseWheelEvent(plat::MK_SHIFT, 120, x, 300);
    EXPECT_FALSE(view.IsFollowing());
    EXPECT_NEAR(static_cast<double>(view.StartMs()) + 200 * view.MsPerPixel(), under, 1.0);
}

TEST_F(StripLive, AFullRunLetsItsOldestQuarterGoAndKeepsItsGapsInPlace) {
    view.SetLiveCapacity(4 * CRunExtremes::kBigBlock);
    const std::size_t cap = 4 * CRunExtremes::kBigBlock, quarter = CRunExtremes::kBigBlock;
    const std::size_t early = 100, late = cap - 10;  // a gap before each of these readings
    for (std::size_t k = 0; k < cap + 5; ++k) {
        if (k == early || k == late) view.MarkGap(counter);
        view.Append(counter, static_cast<double>(k), static_cast<std::int64_t>(k));
    }
    const StripRun& r = view.Runs()[counter];
    ASSERT_EQ(r.values.size(), cap + 5 - quarter);
    EXPECT_EQ(r.values.front(), static_cast<double>(quarter));
    EXPECT_EQ(r.values.back(), static_cast<double>(cap + 4));
    EXPECT_EQ(r.arrivalMs.front(), static_cast<std::int64_t>(quarter));
    // The early gap went with its readings; the late one is where its reading is now.
    EXPECT_EQ(r.gaps, std::vector<std::int64_t>{static_cast<std::int64_t>(late - quarter)});
    EXPECT_EQ(r.values[std::size_t(r.gaps[0])], static_cast<double>(late));
}

// Every range of a run, against a scan of its readings: ragged ends, ranges
// within a block, across small and big blocks, on a run that grows by
// single readings and by bursts, and after its oldest readings went.
TEST(RunExtremes, AnyRangeAsAScanGivesIt) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-1e3, 1e3);
    std::vector<double> values;
    CRunExtremes ext;
    auto grow = [&](std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) values.push_back(value(random));
        ext.Extend(values);
    };
    auto check = [&](std::size_t first, std::size_t last) {
        const auto [lo, hi] = std::minmax_element(values.begin() + long(first), values.begin() + long(last));
        const auto got = ext.Range(values, first, last);
        ASSERT_EQ(got.first, *lo) << first << ".." << last;
        ASSERT_EQ(got.second, *hi) << first << ".." << last;
    };
    for (int k = 0; k < 300; ++k) grow(1);
    grow(3 * CRunExtremes::kBigBlock + 17);
    for (int k = 0; k < 500; ++k) grow(1);
    const std::size_t n = values.size();
    const std::size_t edges[] = {0, 1, 63, 64, 65, 4095, 4096, 4097, 8191, 8192, 12'288, n - 1};
    for (std::size_t a : edges)
        for (std::size_t b : edges)
            if (a < b) check(a, b);
    std::uniform_int_distribution<std::size_t> at(0, n - 1);
    for (int k = 0; k < 2000; ++k) {
        std::size_t a = at(random), b = at(random);
        if (a > b) std::swap(a, b);
        check(a, b + 1);
    }
    // A spike anywhere is found, and the lowest dip too.
    values[5000] = 1e9;
    values[9000] = -1e9;
    ext.Clear();
    ext.Extend(values);
    check(10, n);
    check(4999, 5001);
    check(5001, n);

    // The oldest big block goes: the ranges are of what is left.
    values.erase(values.begin(), values.begin() + CRunExtremes::kBigBlock);
    ext.DropFront(CRunExtremes::kBigBlock);
    grow(100);
    for (int k = 0; k < 500; ++k) {
        std::size_t a = at(random) % values.size(), b = at(random) % values.size();
        if (a > b) std::swap(a, b);
        check(a, b + 1);
    }
}

}  // namespace
