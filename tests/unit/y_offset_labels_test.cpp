// Y labels as offsets from a common value: the common text, the offsets, and
// that the common value plus each offset gives the tick back.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "chart/YOffsetLabels.h"

namespace {

struct Case {
    const char* name;
    double bottom, step;
    int count;
    const char* common;
    std::vector<std::string> labels;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OffsetLabels : public ::testing::TestWithParam<Case> {};

TEST_P(OffsetLabels, CommonValueOnceAndShortOffsets) {
    const Case& c = GetParam();
    const std::optional<YOffsetLabels> out = MakeYOffsetLabels(c.bottom, c.step, c.count);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->common, c.common);
    EXPECT_EQ(out->labels, c.labels);
    // Read back, common value plus offset is the tick to within half a step.
    const double common = std::stod(out->common);
    for (int i = 0; i < c.count; ++i) {
        const double offset = std::stod(out->labels[static_cast<std::size_t>(i)]);
        EXPECT_NEAR(common + offset, c.bottom + i * c.step, c.step * 0.5) << i;
    }
    EXPECT_FALSE(YLabelsRepeat(out->labels));
}

INSTANTIATE_TEST_SUITE_P(
    Axes, OffsetLabels,
    ::testing::Values(
        // A 10 MHz reference varying by +-0.3 mHz.
        Case{"TenMegahertz", 9999999.9996, 0.0001, 9, "+1.0000000000E+07",
             {"-0.0004 -", "-0.0003 -", "-0.0002 -", "-0.0001 -", "0.0000 -", "0.0001 -", "0.0002 -", "0.0003 -",
              "0.0004 -"}},
        Case{"TenMegahertzHalfSteps", 9999999.99975, 0.00005, 13, "+1.0000000000E+07",
             {"-0.00025 -", "-0.00020 -", "-0.00015 -", "-0.00010 -", "-0.00005 -", "0.00000 -", "0.00005 -",
              "0.00010 -", "0.00015 -", "0.00020 -", "0.00025 -", "0.00030 -", "0.00035 -"}},
        Case{"NineDigitsAndMicros", 123456789.000045, 0.000001, 9, "+1.2345678900005E+08",
             {"-0.000005 -", "-0.000004 -", "-0.000003 -", "-0.000002 -", "-0.000001 -", "0.000000 -", "0.000001 -",
              "0.000002 -", "0.000003 -"}},
        Case{"NegativeValues", -10000000.0004, 0.0001, 7, "-1.0000000000E+07",
             {"-0.0004 -", "-0.0003 -", "-0.0002 -", "-0.0001 -", "0.0000 -", "0.0001 -", "0.0002 -"}},
        // The scientific labels of a huge value round the step away; offsets do not.
        Case{"HugeWithSmallSteps", 1e14 - 5, 1, 11, "+1.0000000000000E+14",
             {"-5 -", "-4 -", "-3 -", "-2 -", "-1 -", "0 -", "1 -", "2 -", "3 -", "4 -", "5 -"}},
        Case{"NanoScale", 1.0000000000e-9, 1e-18, 7, "+1.00000000E-09",
             {"0.000000000000000000 -", "0.000000000000000001 -", "0.000000000000000002 -",
              "0.000000000000000003 -", "0.000000000000000004 -", "0.000000000000000005 -",
              "0.000000000000000006 -"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OffsetLabels, NoCommonValueAroundZeroOrForUnsoundTicks) {
    EXPECT_FALSE(MakeYOffsetLabels(-5, 1, 11));       // the middle rounds to 0
    EXPECT_FALSE(MakeYOffsetLabels(1, 0, 11));        // no step
    EXPECT_FALSE(MakeYOffsetLabels(1, 1, 1));         // one tick
    EXPECT_FALSE(MakeYOffsetLabels(NAN, 1, 11));
    EXPECT_FALSE(MakeYOffsetLabels(1e308, 1e307, 13));  // the top tick overflows
}

TEST(OffsetLabels, RepeatedNeighboursAreFound) {
    EXPECT_TRUE(YLabelsRepeat({"1.00e+14 -", "1.00e+14 -", "1.00e+14 -"}));
    EXPECT_FALSE(YLabelsRepeat({"1 -", "2 -", "1 -"}));
    EXPECT_FALSE(YLabelsRepeat({}));
}

}  // namespace
