// The chart's sample store: appending, the running extremes, a full store, clearing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart/PlotCtrl.h"

namespace {

class PlotStore : public testing::Test {
protected:
    std::unique_ptr<CPlotCtrl> chart = std::make_unique<CPlotCtrl>();
};

TEST_F(PlotStore, ConstructedEmptyWithSentinels) {
    ASSERT_TRUE(chart->HasStorage());
    EXPECT_EQ(chart->m_nSampleCount, 0);
    EXPECT_EQ(chart->m_dShownMin, 1e200);
    EXPECT_EQ(chart->m_dShownMax, -1e200);
    EXPECT_EQ(chart->m_dYLow, 1e200);
    EXPECT_EQ(chart->m_dYHigh, -1e200);
}

TEST_F(PlotStore, FirstReadingSetsBothExtremes) {
    // Whatever the extremes held, the first reading replaces both.
    chart->m_dMaximum = 1e9;
    chart->m_dMinimum = -1e9;
    chart->AppendSample(42.5);
    EXPECT_EQ(chart->m_nSampleCount, 1);
    EXPECT_EQ(chart->m_pSamples[0], 42.5);
    EXPECT_EQ(chart->m_dMaximum, 42.5);
    EXPECT_EQ(chart->m_dMinimum, 42.5);
}

TEST_F(PlotStore, ReadingsKeptInOrderAndExtremesFollow) {
    const double readings[] = {5.0, 7.0, 3.0, 6.0, -1.0, 7.5};
    for (double r : readings) chart->AppendSample(r);
    ASSERT_EQ(chart->m_nSampleCount, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(chart->m_pSamples[i], readings[i]);
    EXPECT_EQ(chart->m_dMaximum, 7.5);
    EXPECT_EQ(chart->m_dMinimum, -1.0);
}

// Each row: readings appended in turn, then the extremes expected.
struct ExtremeCase {
    const char* name;
    std::vector<double> readings;
    double max, min;
};

class Extremes : public testing::TestWithParam<ExtremeCase> {};

TEST_P(Extremes, After) {
    CPlotCtrl chart;
    for (double r : GetParam().readings) chart.AppendSample(r);
    EXPECT_EQ(chart.m_dMaximum, GetParam().max);
    EXPECT_EQ(chart.m_dMinimum, GetParam().min);
}

INSTANTIATE_TEST_SUITE_P(
    Store, Extremes,
    testing::Values(ExtremeCase{"EqualToMaxChangesNothing", {1.0, 4.0, 4.0}, 4.0, 1.0},
                    ExtremeCase{"EqualToMinChangesNothing", {1.0, 4.0, 1.0}, 4.0, 1.0},
                    ExtremeCase{"AllEqual", {2.0, 2.0, 2.0}, 2.0, 2.0},
                    ExtremeCase{"FallingOnly", {3.0, 2.0, 1.0}, 3.0, 1.0},
                    ExtremeCase{"RisingOnly", {-3.0, -2.0, -1.0}, -1.0, -3.0},
                    ExtremeCase{"SignedZeros", {0.0, -0.0}, 0.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotStore, FullStoreKeepsFirst500000AndStillMovesExtremes) {
    for (std::int64_t i = 0; i < CPlotCtrl::kStoreSize; ++i) chart->AppendSample(static_cast<double>(i % 1000));
    ASSERT_EQ(chart->m_nSampleCount, 500000);
    EXPECT_EQ(chart->m_pSamples[499999], 999.0);  // the 500,000th is stored

    chart->AppendSample(5000.0);  // the 500,001st is not
    EXPECT_EQ(chart->m_nSampleCount, 500000);
    EXPECT_EQ(chart->m_pSamples[499999], 999.0);
    EXPECT_EQ(chart->m_dMaximum, 5000.0);

    chart->AppendSample(-5000.0);
    EXPECT_EQ(chart->m_nSampleCount, 500000);
    EXPECT_EQ(chart->m_dMinimum, -5000.0);
    EXPECT_EQ(chart->m_dMaximum, 5000.0);
}

TEST_F(PlotStore, ClearKeepsRunningExtremesAndResetsYExtents) {
    chart->AppendSample(10.0);
    chart->AppendSample(-10.0);
    chart->m_dShownMin = -10.0;
    chart->m_dShownMax = 10.0;
    chart->m_dYLow = -12.0;
    chart->m_dYHigh = 12.0;
    chart->m_nViewStart = 1;

    chart->ClearSamples();
    EXPECT_EQ(chart->m_nSampleCount, 0);
    EXPECT_EQ(chart->m_dShownMin, 1e200);
    EXPECT_EQ(chart->m_dShownMax, -1e200);
    EXPECT_EQ(chart->m_dYLow, 1e200);
    EXPECT_EQ(chart->m_dYHigh, -1e200);
    // Left alone: the running extremes until the next reading, and the view start.
    EXPECT_EQ(chart->m_dMaximum, 10.0);
    EXPECT_EQ(chart->m_dMinimum, -10.0);
    EXPECT_EQ(chart->m_nViewStart, 1);

    // The next reading starts the extremes again and fills from index 0.
    chart->AppendSample(3.0);
    EXPECT_EQ(chart->m_nSampleCount, 1);
    EXPECT_EQ(chart->m_pSamples[0], 3.0);
    EXPECT_EQ(chart->m_dMaximum, 3.0);
    EXPECT_EQ(chart->m_dMinimum, 3.0);
}

TEST_F(PlotStore, ClearOnEmptyStore) {
    chart->ClearSamples();
    EXPECT_EQ(chart->m_nSampleCount, 0);
    EXPECT_EQ(chart->m_dShownMin, 1e200);
    EXPECT_EQ(chart->m_dShownMax, -1e200);
    EXPECT_EQ(chart->m_dYLow, 1e200);
    EXPECT_EQ(chart->m_dYHigh, -1e200);
}

TEST_F(PlotStore, ClearOfFullStoreTakesReadingsAgain) {
    for (std::int64_t i = 0; i < CPlotCtrl::kStoreSize + 10; ++i) chart->AppendSample(1.0);
    chart->ClearSamples();
    chart->AppendSample(2.0);
    EXPECT_EQ(chart->m_nSampleCount, 1);
    EXPECT_EQ(chart->m_pSamples[0], 2.0);
}

}  // namespace
