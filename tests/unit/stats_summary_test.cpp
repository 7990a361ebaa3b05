// Summary of a series: count, mean, sample standard deviation, range, ppm.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "stats/Summary.h"

namespace {

constexpr double kNaN = stats::kUndefined;

struct SummaryCase {
    const char* name;
    std::vector<double> readings;
    stats::Summary want;
};

// Equal, or both NaN (not defined), or within 1e-12 relative.
void ExpectSame(double got, double want, const char* field) {
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << field << " = " << got << ", should not be defined";
        return;
    }
    EXPECT_NEAR(got, want, std::fabs(want) * 1e-12) << field;
}

class SummaryOf : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryOf, EveryField) {
    const auto& c = GetParam();
    const stats::Summary s = stats::Summarize(c.readings);
    EXPECT_EQ(s.count, c.want.count);
    ExpectSame(s.mean, c.want.mean, "mean");
    ExpectSame(s.stddev, c.want.stddev, "stddev");
    ExpectSame(s.min, c.want.min, "min");
    ExpectSame(s.max, c.want.max, "max");
    ExpectSame(s.peakToPeak, c.want.peakToPeak, "peakToPeak");
    ExpectSame(s.stddevPpm, c.want.stddevPpm, "stddevPpm");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryOf,
    testing::Values(
        SummaryCase{"Empty", {}, {0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}},
        // n - 1 in the denominator: one reading has no spread at all.
        SummaryCase{"One", {5.0}, {1, 5.0, kNaN, 5.0, 5.0, 0.0, kNaN}},
        SummaryCase{"Four", {3.0, 1.0, 4.0, 2.0},
                    {4, 2.5, std::sqrt(5.0 / 3.0), 1.0, 4.0, 3.0, std::sqrt(5.0 / 3.0) / 2.5 * 1e6}},
        // Relative to |mean|: a negative mean gives a positive ppm.
        SummaryCase{"NegativeMean", {-2.0, -4.0}, {2, -3.0, std::sqrt(2.0), -4.0, -2.0, 2.0, std::sqrt(2.0) / 3.0 * 1e6}},
        // Not defined relative to a zero mean.
        SummaryCase{"ZeroMean", {-1.0, 1.0}, {2, 0.0, std::sqrt(2.0), -1.0, 1.0, 2.0, kNaN}},
        SummaryCase{"Nbs14",
                    {892, 809, 823, 798, 671, 644, 883, 903, 677},
                    {9, 7100.0 / 9.0, 100.97703259212518, 644, 903, 259, 100.97703259212518 / (7100.0 / 9.0) * 1e6}}),
    [](const auto& info) { return std::string(info.param.name); });

// A mean taken from a plain sum of 10 MHz readings is off in the micro-hertz.
TEST(Mean, KeepsTheDigitsBelowALargeCommonOffset) {
    std::vector<double> readings;
    for (int i = 0; i < 200000; ++i) readings.push_back(10000000.0 + ((i % 2) ? 0x1p-20 : -0x1p-20) + 0x1p-24);
    EXPECT_EQ(stats::Mean(readings) - 10000000.0, 0x1p-24);
}

}  // namespace
