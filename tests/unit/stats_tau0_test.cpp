// tau0: the median of the positive intervals between arrival times.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stats/SampleInterval.h"

namespace {

struct Tau0Case {
    const char* name;
    std::vector<std::int64_t> arrivalMs;
    std::optional<double> tau0S;
};

class Tau0Of : public testing::TestWithParam<Tau0Case> {};

TEST_P(Tau0Of, MedianOfPositiveIntervals) {
    const auto got = stats::Tau0Seconds(GetParam().arrivalMs);
    ASSERT_EQ(got.has_value(), GetParam().tau0S.has_value());
    if (got) {
        EXPECT_DOUBLE_EQ(*got, *GetParam().tau0S);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tau0Of,
    testing::Values(Tau0Case{"Steady", {0, 250, 500, 750}, 0.25},
                    // Two readings in one millisecond stamp: the zero interval is no interval.
                    Tau0Case{"RepeatedStamps", {1000, 1000, 1100, 1100, 1200, 1300}, 0.1},
                    // A pause in the recording and a late reading leave the median alone.
                    Tau0Case{"GapAndJitter", {0, 100, 200, 5000, 5100, 5230, 5300}, 0.1},
                    // Even count: the mean of the two middle intervals.
                    Tau0Case{"EvenCount", {0, 100, 300}, 0.15},
                    Tau0Case{"EvenCountUnsorted", {0, 400, 500, 800, 1000}, 0.25},
                    // Past midnight the times keep counting forward.
                    Tau0Case{"PastMidnight", {86399000, 86399500, 86400000, 86400500}, 0.5},
                    // A step back is no positive interval either, nor is its size one.
                    Tau0Case{"StepBack", {0, 3000, 500, 1500}, 2.0},
                    Tau0Case{"Empty", {}, std::nullopt}, Tau0Case{"One", {42}, std::nullopt},
                    Tau0Case{"AllEqual", {7, 7, 7}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
