// Overlapping Allan deviation against published values, the white frequency
// noise law and hand-worked small series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "stats/AllanDeviation.h"

namespace {

// NBS14 9-point frequency data (NIST SP 1065, W. Riley).
const std::vector<double> kNbs14 = {892, 809, 823, 798, 671, 644, 883, 903, 677};
constexpr double kNbs14Mean = 7100.0 / 9.0;

struct PublishedRow {
    double tauS;
    double adev;  // published to 7 significant digits
    std::size_t terms;
};

struct PublishedCase {
    const char* name;
    double tau0S;
    std::vector<PublishedRow> rows;  // the first rows of the table
};

class Nbs14 : public testing::TestWithParam<PublishedCase> {};

TEST_P(Nbs14, MatchesPublishedOverlappingAdev) {
    const auto& c = GetParam();
    const auto rows = stats::OverlappingAdev(kNbs14, c.tau0S);
    // m = 1, 2, 4: m = 8 would leave no term at all.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].terms, 2u);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_DOUBLE_EQ(rows[i].tauS, c.rows[i].tauS);
        EXPECT_NEAR(rows[i].adev, c.rows[i].adev, 5e-6);
        EXPECT_EQ(rows[i].terms, c.rows[i].terms);
        EXPECT_NEAR(rows[i].fractionalAdev, c.rows[i].adev / kNbs14Mean, 1e-8);
    }
}

// The deviation is in the readings' unit whatever tau0 is; tau0 only names the taus.
INSTANTIATE_TEST_SUITE_P(Tables, Nbs14,
                         testing::Values(PublishedCase{"Tau0OneSecond", 1.0, {{1.0, 91.22945, 8}, {2.0, 85.95287, 6}}},
                                         PublishedCase{"Tau0QuarterSecond", 0.25, {{0.25, 91.22945, 8}, {0.5, 85.95287, 6}}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SmallCase {
    const char* name;
    std::vector<double> readings;
    std::vector<double> adev;          // expected, worked by hand
    std::vector<std::size_t> terms;
};

class SmallSeries : public testing::TestWithParam<SmallCase> {};

TEST_P(SmallSeries, RowsTermsAndValues) {
    const auto& c = GetParam();
    const auto rows = stats::OverlappingAdev(c.readings, 1.0);
    ASSERT_EQ(rows.size(), c.terms.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].terms, c.terms[i]) << "row " << i;
        if (i < c.adev.size()) {
            EXPECT_DOUBLE_EQ(rows[i].adev, c.adev[i]) << "row " << i;
        }
    }
}

// For m = 1 the second phase differences are the first differences of the
// readings: 1, 2, 4 gives 1 and 2, so sigma^2 = (1 + 4) / (2 * 2).
INSTANTIATE_TEST_SUITE_P(
    Cases, SmallSeries,
    testing::Values(SmallCase{"None", {}, {}, {}}, SmallCase{"One", {3.0}, {}, {}},
                    SmallCase{"Two", {3.0, 4.0}, {}, {}},
                    SmallCase{"Three", {1.0, 2.0, 4.0}, {std::sqrt(1.25)}, {2}},
                    SmallCase{"Four", {1.0, 2.0, 4.0, 8.0}, {std::sqrt(21.0 / 6.0)}, {3}},
                    // Mean 0, so X = 0, -2, -2, 0, 4, 0. m = 1: differences 2, 2, 2, -8,
                    // sigma^2 = 76 / (2 * 4). m = 2: X[4] - 2X[2] + X[0] = 8 and
                    // X[5] - 2X[3] + X[1] = -2, sigma^2 = 68 / (2 * 4 * 2).
                    SmallCase{"Five", {-2.0, 0.0, 2.0, 4.0, -4.0}, {std::sqrt(9.5), std::sqrt(4.25)}, {4, 2}},
                    SmallCase{"Eight", std::vector<double>(8, 1.0), {0.0, 0.0}, {7, 5}},
                    SmallCase{"Nine", std::vector<double>(9, 1.0), {0.0, 0.0, 0.0}, {8, 6, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlappingAdev, ZeroMeanHasNoFractionalDeviation) {
    const auto rows = stats::OverlappingAdev(std::vector<double>{-1.0, 1.0, -1.0, 1.0}, 1.0);
    ASSERT_EQ(rows.size(), 1u);
    // Differences 2, -2, 2: sigma^2 = 12 / (2 * 3).
    EXPECT_DOUBLE_EQ(rows[0].adev, std::sqrt(2.0));
    EXPECT_TRUE(std::isnan(rows[0].fractionalAdev));
}

// White frequency noise: sigma_y(tau) = sigma / sqrt(m), a slope of -1/2 on
// log-log axes, and the deviation at tau0 is the noise's own deviation.
TEST(OverlappingAdev, WhiteFrequencyNoiseFallsAsInverseSquareRootOfTau) {
    constexpr double kSigma = 0.5;
    std::mt19937_64 gen(20240611);
    std::normal_distribution<double> noise(0.0, kSigma);
    std::vector<double> readings(100000);
    for (double& r : readings) r = 1000.0 + noise(gen);

    const auto rows = stats::OverlappingAdev(readings, 0.1);
    ASSERT_GE(rows.size(), 12u);
    EXPECT_NEAR(rows[0].adev, kSigma, kSigma * 0.02);

    // Least-squares slope over m = 1 .. 1024, where each point still rests on
    // about a hundred independent samples or more.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    constexpr int kPoints = 11;
    for (int i = 0; i < kPoints; ++i) {
        const double lx = std::log(rows[i].tauS), ly = std::log(rows[i].adev);
        sx += lx, sy += ly, sxx += lx * lx, sxy += lx * ly;
    }
    const double slope = (kPoints * sxy - sx * sy) / (kPoints * sxx - sx * sx);
    EXPECT_NEAR(slope, -0.5, 0.05);
    for (int i = 0; i < kPoints; ++i)
        EXPECT_NEAR(rows[i].adev * std::sqrt(rows[i].tauS / 0.1), kSigma, kSigma * 0.25) << "tau " << rows[i].tauS;
}

}  // namespace
