// The whole report of one recording: summary, tau0 and the deviation table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "stats/FrequencyStats.h"
#include "stats/Report.h"

namespace {

std::vector<std::int64_t> EveryMs(std::size_t n, std::int64_t stepMs) {
    std::vector<std::int64_t> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = 43200000 + static_cast<std::int64_t>(i) * stepMs;
    return t;
}

// A 10 MHz counter with sub-millihertz scatter. The scatter is drawn on the
// grid of a double near 1e7 (2^-29 Hz), so 1e7 + noise is exact and both
// series below hold the same information: any difference is our rounding.
TEST(FrequencyStats, TenMegahertzOffsetChangesNothingButTheMean) {
    constexpr double kGrid = 0x1p-29;
    std::mt19937_64 gen(7);
    std::normal_distribution<double> noise(0.0, 2e-4);
    std::vector<double> alone(100000), counter(alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        alone[i] = std::round(noise(gen) / kGrid) * kGrid;
        counter[i] = 10000000.0 + alone[i];
        ASSERT_EQ(counter[i] - 10000000.0, alone[i]);
    }
    const auto times = EveryMs(alone.size(), 100);
    const auto a = stats::ComputeFrequencyStats(alone, times);
    const auto c = stats::ComputeFrequencyStats(counter, times);

    EXPECT_NEAR(c.summary.mean - 10000000.0, a.summary.mean, 2 * kGrid);
    EXPECT_NEAR(c.summary.stddev, a.summary.stddev, a.summary.stddev * 1e-9);
    EXPECT_EQ(c.summary.peakToPeak, a.summary.peakToPeak);
    ASSERT_EQ(c.rows.size(), a.rows.size());
    ASSERT_EQ(a.rows.size(), 16u);
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        EXPECT_NEAR(c.rows[i].dev, a.rows[i].dev, a.rows[i].dev * 1e-9) << "tau " << a.rows[i].tauS;
        EXPECT_NEAR(c.rows[i].fractional, c.rows[i].dev / 1e7, 1e-20);
    }
    // White noise at 2e-4 Hz: the first row is the noise itself.
    EXPECT_NEAR(c.rows[0].dev, 2e-4, 2e-4 * 0.02);
}

TEST(FrequencyStats, TwoReadingsHaveASummaryAndTau0ButNoDeviation) {
    const std::vector<double> readings = {10.0, 12.0};
    const auto s = stats::ComputeFrequencyStats(readings, EveryMs(2, 250));
    EXPECT_EQ(s.summary.count, 2u);
    EXPECT_EQ(s.summary.mean, 11.0);
    EXPECT_DOUBLE_EQ(s.summary.stddev, std::sqrt(2.0));
    ASSERT_TRUE(s.tau0S);
    EXPECT_EQ(*s.tau0S, 0.25);
    EXPECT_TRUE(s.rows.empty());
}

// Without a positive interval there is no tau to put the deviation at.
TEST(FrequencyStats, NoTau0NoDeviation) {
    const std::vector<double> readings = {1.0, 2.0, 4.0, 8.0};
    const std::vector<std::int64_t> sameStamp(4, 1000);
    const auto s = stats::ComputeFrequencyStats(readings, sameStamp);
    EXPECT_FALSE(s.tau0S);
    EXPECT_TRUE(s.rows.empty());
    EXPECT_EQ(s.summary.count, 4u);
}

// Without a deviation, the note says what the arrival times did.
TEST(FrequencyStats, TheNoteWithoutADeviationSaysWhatTheTimesDid) {
    const struct {
        std::vector<std::int64_t> arrivals;
        const char* note;
    } cases[] = {
        {{1000, 1000}, "no overlapping Allan deviation can be computed from 2 readings (it needs at least three)"},
        {{1000, 1000, 1000, 1000}, "no overlapping Allan deviation can be computed: no two readings arrived at different times, so there is no tau0"},
        {{4000, 3000, 2000, 1000},
         "no overlapping Allan deviation can be computed: every arrival time runs backwards (each of the 3 steps between readings "
         "goes back in time), so there is no tau0"},
        {{4000, 4000, 2000, 1000},
         "no overlapping Allan deviation can be computed: no arrival time is later than the one before it (2 steps back in time, "
         "1 step to the same time), so there is no tau0"},
        {{1000, 2000, 3000}, ""},
    };
    for (const auto& c : cases) {
        const std::vector<double> readings(c.arrivals.size(), 10000012.5);
        EXPECT_EQ(NoDeviationReason(stats::ComputeFrequencyStats(readings, c.arrivals)), c.note);
    }
}

TEST(FrequencyStats, TausAreOctavesOfTheMedianInterval) {
    const std::vector<double> readings = {892, 809, 823, 798, 671, 644, 883, 903, 677};
    // 2 s apart but for one late reading: tau0 stays 2 s.
    std::vector<std::int64_t> times = EveryMs(readings.size(), 2000);
    times[5] += 700;
    const auto s = stats::ComputeFrequencyStats(readings, times);
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.rows[0].tauS, 2.0);
    EXPECT_EQ(s.rows[1].tauS, 4.0);
    EXPECT_EQ(s.rows[2].tauS, 8.0);
    EXPECT_NEAR(s.rows[0].dev, 91.22945, 5e-6);
}

TEST(FrequencyStats, TimesMustMatchReadings) {
    const std::vector<double> readings = {1.0, 2.0, 3.0};
    EXPECT_THROW(stats::ComputeFrequencyStats(readings, EveryMs(2, 100)), std::invalid_argument);
}

}  // namespace
