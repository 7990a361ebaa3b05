// From stored samples to display columns: view window rules and the three display modes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "PlotCtrlTestAccess.h"
#include "chart/PlotCtrl.h"

namespace {

constexpr double kUntouched = -777.0;  // what a column array holds before the paint

enum Mode { kEquidistant = 0, kAverage = 1, kPeakToPeak = 2 };

// A chart with the given samples, a fixed view (Auto X and X-Scroll off) and
// every column array filled with a marker so untouched entries show.
std::unique_ptr<CPlotCtrl> MakePlot(const std::vector<double>& samples, int capacity, double zoom,
                                    std::int64_t start = 0, int mode = kEquidistant) {
    auto c = std::make_unique<CPlotCtrl>();
    PlotViewState& v = State(*c);
    v.m_nPlotHeight = 300;
    v.m_nColCapacity = capacity;
    v.m_dSamplesPerCol = zoom;
    v.m_nViewStart = start;
    v.m_nDisplayMode = mode;
    v.m_bAutoX = false;
    v.m_bXScroll = false;
    c->AppendSamples(samples, {});
    for (int i = 0; i < CPlotCtrl::kColArraySize; ++i) {
        v.m_pColValue[i] = v.m_pColAvg[i] = v.m_pColMin[i] = v.m_pColMax[i] = kUntouched;
    }
    return c;
}

void Paint(CPlotCtrl& c) {
    c.UpdateViewWindow();
    c.ReduceToColumns();
}

std::vector<double> Column(const std::unique_ptr<double[]>& arr, int count) {
    return std::vector<double>(arr.get(), arr.get() + count);
}

std::vector<double> Ramp(int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

// N = 10, S = 0, Z = 2.5, capacity 6: first(0..4) = 0, 3, 5, 8, 10. The
// newest sample (a spike) falls outside every Average and Peak to Peak range.
const std::vector<double> kTen = {3, 9, 1, 4, 6, 2, 8, 7, 5, 100};

struct ModeCase {
    const char* name;
    int mode;
    std::vector<double> value, avg, min, max;  // expected filled columns; empty: untouched
    double shownMin, shownMax;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class WorkedExample : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WorkedExample, FillsColumnsAndShownExtents) {
    const ModeCase& mc = GetParam();
    auto c = MakePlot(kTen, 6, 2.5, 0, mc.mode);
    Paint(*c);
    ASSERT_EQ(c->ColumnCount(), 4);
    const std::vector<double> untouched(4, kUntouched);
    auto expect = [&](const std::vector<double>& want) { return want.empty() ? untouched : want; };
    EXPECT_EQ(Column(State(*c).m_pColValue, 4), expect(mc.value));
    EXPECT_EQ(Column(State(*c).m_pColAvg, 4), expect(mc.avg));
    EXPECT_EQ(Column(State(*c).m_pColMin, 4), expect(mc.min));
    EXPECT_EQ(Column(State(*c).m_pColMax, 4), expect(mc.max));
    EXPECT_EQ(c->ShownMin(), mc.shownMin);
    EXPECT_EQ(c->ShownMax(), mc.shownMax);
    EXPECT_EQ(c->SamplesPerColumn(), 2.5);
}

INSTANTIATE_TEST_SUITE_P(
    TenSamples, WorkedExample,
    ::testing::Values(ModeCase{"Equidistant", kEquidistant, {3, 4, 2, 5}, {}, {}, {}, 2, 5},
                      ModeCase{"Average", kAverage, {}, {13.0 / 3, 5, 17.0 / 3, 5}, {}, {}, 13.0 / 3, 17.0 / 3},
                      ModeCase{"PeakToPeak", kPeakToPeak, {}, {}, {1, 4, 2, 5}, {9, 6, 8, 5}, 1, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reduction, EmptyStoreFillsNothingAndKeepsShownExtents) {
    for (int mode : {kEquidistant, kAverage, kPeakToPeak}) {
        for (double zoom : {1.0, 3.0}) {
            auto c = MakePlot({}, 480, zoom, 0, mode);
            State(*c).m_nColCount = 7;
            State(*c).m_dShownMin = -4;
            State(*c).m_dShownMax = 4;
            Paint(*c);
            EXPECT_EQ(c->ColumnCount(), 0) << mode << " " << zoom;
            EXPECT_EQ(c->ShownMin(), -4);
            EXPECT_EQ(c->ShownMax(), 4);
            EXPECT_EQ(State(*c).m_pColValue[0], kUntouched);
        }
    }
}

TEST(Reduction, ViewStartIsClampedIntoTheStore) {
    struct Row {
        std::int64_t start;
        bool autoX;
        std::int64_t wantStart;
        int wantCols;
        double wantZoom;
    } rows[] = {
        {15, false, 10, 0, 1.0},                             // beyond N: empty plot
        {10, true, 10, 0, 1.0},                              // Auto X: zoom 0 floors to 1.0
        {std::numeric_limits<std::int64_t>::max(), false, 10, 0, 1.0},
        {-5, false, 0, 10, 1.0},                             // negative: from the oldest
        {std::numeric_limits<std::int64_t>::min(), true, 0, 10, 1.0},
        {4, false, 4, 6, 1.0},
    };
    for (const Row& r : rows) {
        auto c = MakePlot(Ramp(10), 480, 1.0, r.start);
        State(*c).m_bAutoX = r.autoX;
        Paint(*c);
        EXPECT_EQ(c->ViewStart(), r.wantStart) << r.start;
        EXPECT_EQ(c->ColumnCount(), r.wantCols) << r.start;
        EXPECT_EQ(c->SamplesPerColumn(), r.wantZoom) << r.start;
        if (r.wantCols > 0) {
            EXPECT_EQ(State(*c).m_pColValue[0], static_cast<double>(r.wantStart));
        }
    }
}

TEST(Reduction, CapacityOfTwoOrLessFillsNothing) {
    for (int capacity : {2, 1, 0, -3}) {
        for (int mode : {kEquidistant, kAverage, kPeakToPeak}) {
            for (double zoom : {1.0, 2.0}) {
                auto c = MakePlot(Ramp(50), capacity, zoom, 0, mode);
                Paint(*c);
                EXPECT_EQ(c->ColumnCount(), 0) << capacity << " " << mode << " " << zoom;
                EXPECT_EQ(State(*c).m_pColValue[0], kUntouched);
            }
        }
        // X-Scroll on such a plot shows nothing: the start stays at the newest end.
        auto c = MakePlot(Ramp(50), capacity, 1.0);
        State(*c).m_bXScroll = true;
        Paint(*c);
        EXPECT_EQ(c->ViewStart(), 50) << capacity;
    }
}

TEST(Reduction, OneSamplePerColumnBelowTheThreshold) {
    // 1.0000005 counts as one sample per column in every mode and is stored
    // back as exactly 1.0; 1.000001 takes the mode's own path.
    for (int mode : {kEquidistant, kAverage, kPeakToPeak}) {
        auto c = MakePlot(kTen, 480, 1.0000005, 0, mode);
        Paint(*c);
        EXPECT_EQ(c->SamplesPerColumn(), 1.0);
        ASSERT_EQ(c->ColumnCount(), 10);
        const PlotViewState& v = State(*c);
        for (const auto* arr : {&v.m_pColValue, &v.m_pColAvg, &v.m_pColMin, &v.m_pColMax}) {
            EXPECT_EQ(Column(*arr, 10), kTen) << mode;
        }
        EXPECT_EQ(c->ShownMin(), 1);
        EXPECT_EQ(c->ShownMax(), 100);
    }
    auto c = MakePlot(kTen, 480, 1.000001, 0, kEquidistant);
    Paint(*c);
    EXPECT_EQ(c->SamplesPerColumn(), 1.000001);
    EXPECT_EQ(c->ColumnCount(), 10);
    EXPECT_EQ(State(*c).m_pColAvg[0], kUntouched);  // the one-sample path would fill it
    auto avg = MakePlot(kTen, 480, 1.000001, 0, kAverage);
    Paint(*avg);
    EXPECT_EQ(avg->ColumnCount(), 9);  // the newest sample is left out
    EXPECT_EQ(State(*avg).m_pColValue[0], kUntouched);
}

TEST(Reduction, SingleSampleZoomedIn) {
    struct Row {
        int mode;
        int cols;
    } rows[] = {{kEquidistant, 1}, {kAverage, 0}, {kPeakToPeak, 0}};
    for (const Row& r : rows) {
        auto c = MakePlot({42}, 480, 3.0, 0, r.mode);
        Paint(*c);
        EXPECT_EQ(c->ColumnCount(), r.cols) << r.mode;
    }
}

TEST(Reduction, AutoXDoesNotStretchFewSamples) {
    auto c = MakePlot(Ramp(100), 480, 7.0, 0, kPeakToPeak);
    State(*c).m_bAutoX = true;
    Paint(*c);
    EXPECT_EQ(c->SamplesPerColumn(), 1.0);
    ASSERT_EQ(c->ColumnCount(), 100);
    EXPECT_EQ(Column(State(*c).m_pColMax, 100), Ramp(100));
    EXPECT_EQ(State(*c).m_pColMax[100], kUntouched);
}

TEST(Reduction, AutoXSpreadsTheViewOverTheWidth) {
    auto c = MakePlot(Ramp(1000), 101, 1.0, 200, kEquidistant);
    State(*c).m_bAutoX = true;
    State(*c).m_bXScroll = true;  // Auto X takes precedence
    Paint(*c);
    EXPECT_EQ(c->ViewStart(), 200);
    EXPECT_EQ(c->SamplesPerColumn(), 8.0);  // 800 samples over 100 intervals
    ASSERT_EQ(c->ColumnCount(), 99);
    EXPECT_EQ(State(*c).m_pColValue[0], 200);
    EXPECT_EQ(State(*c).m_pColValue[98], 200 + 98 * 8);
}

TEST(Reduction, AutoXWithCapacityOneDoesNotDivideByZero) {
    auto c = MakePlot(Ramp(100), 1, 5.0);
    State(*c).m_bAutoX = true;
    Paint(*c);
    EXPECT_EQ(c->SamplesPerColumn(), 1.0);
    EXPECT_EQ(c->ColumnCount(), 0);
}

TEST(Reduction, XScrollKeepsTheNewestSampleAtTheRightEdge) {
    struct Row {
        int samples;
        double zoom;
        std::int64_t wantStart;
    } rows[] = {
        {50, 1.0, 0},      // fewer than fit: from the oldest
        {1000, 2.0, 800},  // 1000 - floor(100 * 2 + 0.5)
        {1000, 2.2, 780},  // 1000 - floor(220.5)
        {1000, 1.0, 900},
    };
    for (const Row& r : rows) {
        auto c = MakePlot(Ramp(r.samples), 102, r.zoom, 3);
        State(*c).m_bXScroll = true;
        Paint(*c);
        EXPECT_EQ(c->ViewStart(), r.wantStart) << r.samples << " " << r.zoom;
    }
    auto c = MakePlot(Ramp(1000), 102, 1.0, 0);
    State(*c).m_bXScroll = true;
    Paint(*c);
    EXPECT_EQ(State(*c).m_pColValue[c->ColumnCount() - 1], 999);
}

TEST(Reduction, AverageShowsColumnMeansBelowTheLargestReading) {
    // 0, 10, 0, 10 ... in pairs: every mean is 5, the "Maximum:" readout too.
    std::vector<double> v;
    for (int i = 0; i < 41; ++i) v.push_back(i % 2 ? 10 : 0);
    auto c = MakePlot(v, 22, 2.0, 0, kAverage);
    Paint(*c);
    ASSERT_EQ(c->ColumnCount(), 20);
    EXPECT_EQ(c->ShownMax(), 5);
    EXPECT_EQ(c->ShownMin(), 5);
}

TEST(Reduction, FullStoreStaysInsideStoreAndColumns) {
    // 20,000,000 samples on the widest plot; the spike at the newest sample
    // is never in an Average or Peak to Peak range, and no index leaves the
    // arrays. One chart serves every mode.
    std::vector<double> v(CPlotStore::kStoreSize);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::sin(static_cast<double>(i % 6283) * 0.001);
    v.back() = 1e6;
    auto c = MakePlot(v, CPlotCtrl::kMaxColCapacity, 1.0, 0, kEquidistant);
    v = {};
    ASSERT_TRUE(c->Store().IsFull());
    for (int mode : {kEquidistant, kAverage, kPeakToPeak}) {
        State(*c).m_nDisplayMode = mode;
        State(*c).m_nColCapacity = CPlotCtrl::kMaxColCapacity;
        State(*c).m_bAutoX = true;
        Paint(*c);
        EXPECT_EQ(c->ColumnCount(), CPlotCtrl::kMaxColCapacity - 2) << mode;
        EXPECT_LT(c->ShownMax(), 1.0001) << mode;
        EXPECT_GT(c->ShownMin(), -1.0001) << mode;
    }
    // A capacity beyond the arrays is held to their size.
    State(*c).m_nDisplayMode = kPeakToPeak;
    State(*c).m_nColCapacity = 100000;
    Paint(*c);
    EXPECT_EQ(c->ColumnCount(), CPlotCtrl::kColArraySize);
}

TEST(Reduction, ZoomOutOfRangeIsBroughtBack) {
    struct Row {
        double zoom;
        double want;
    } rows[] = {
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {0.25, 1.0},
        {-3, 1.0},
        {std::numeric_limits<double>::infinity(), CPlotCtrl::kMaxSamplesPerCol},
        {1e300, CPlotCtrl::kMaxSamplesPerCol},
    };
    for (const Row& r : rows) {
        for (int mode : {kEquidistant, kAverage, kPeakToPeak}) {
            auto c = MakePlot(kTen, 480, r.zoom, 0, mode);
            Paint(*c);
            EXPECT_EQ(c->SamplesPerColumn(), r.want) << r.zoom;
            EXPECT_LE(c->ColumnCount(), 10);
        }
    }
}

TEST(Reduction, MissingStorageFillsNothing) {
    auto c = MakePlot(kTen, 480, 1.0);
    PlotCtrlTestAccess::DropSamples(*c);
    State(*c).m_nColCount = 5;
    Paint(*c);
    EXPECT_EQ(c->ColumnCount(), 0);
}

}  // namespace

namespace {

// Pressing Auto X after any pan or zoom shows every stored sample again, and
// a reset view (Connect, File > Open) starts from the whole store.
TEST(Reduction, AutoXAndAResetViewShowTheWholeStore) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "ResetView" : "SetAutoX");
        auto c = MakePlot(Ramp(1000), 101, 3.0, 900, kEquidistant);
        State(*c).m_bAutoX = false;
        Paint(*c);
        ASSERT_EQ(c->ViewStart(), 900);
        State(*c).m_bXScroll = reset;
        if (reset)
            c->ResetView();
        else
            c->SetAutoX(true);
        Paint(*c);
        EXPECT_EQ(c->ViewStart(), 0);
        EXPECT_EQ(c->SamplesPerColumn(), 10.0);  // 1000 samples over 100 intervals
        EXPECT_FALSE(c->IsXScroll() && reset);
        EXPECT_EQ(State(*c).m_pColValue[0], 0);
    }
}

}  // namespace
