// Two runs paired by time, and the least-squares line through the pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "stats/Correlation.h"

namespace {

using stats::FitLine;
using stats::PairByTime;

// A run: times in ms, each reading's value its own index plus `base`, so a
// pair names the readings it took.
struct Series {
    std::vector<std::int64_t> t;
    std::vector<double> v;
    Series(std::vector<std::int64_t> times, double base) : t(std::move(times)) {
        for (std::size_t i = 0; i < t.size(); ++i) v.push_back(base + static_cast<double>(i));
    }
    stats::TimedRun timed() const { return {v, t}; }
};

std::vector<std::int64_t> Every(std::int64_t from, std::int64_t step, int count) {
    std::vector<std::int64_t> t;
    for (int i = 0; i < count; ++i) t.push_back(from + step * i);
    return t;
}

struct PairCase {
    const char* name;
    std::vector<std::int64_t> x, y;
    double windowMs;
    bool onX;
    // Each pair as (x's reading, y's reading), by index.
    std::vector<std::pair<int, int>> pairs;
};

class Pairing : public testing::TestWithParam<PairCase> {};

TEST_P(Pairing, TakesTheNearestWithinHalfTheSlowerInterval) {
    const PairCase& c = GetParam();
    const Series x(c.x, 0.0), y(c.y, 1000.0);
    const stats::PairedReadings p = PairByTime(x.timed(), y.timed());
    EXPECT_DOUBLE_EQ(p.windowMs, c.windowMs);
    EXPECT_EQ(p.onX, c.onX);
    std::vector<std::pair<int, int>> got;
    for (std::size_t i = 0; i < p.x.size(); ++i) got.emplace_back(int(p.x[i]), int(p.y[i] - 1000.0));
    EXPECT_EQ(got, c.pairs);
    ASSERT_EQ(p.timesMs.size(), p.x.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(p.timesMs[i], c.onX ? c.x[std::size_t(got[i].first)] : c.y[std::size_t(got[i].second)]);
    EXPECT_EQ(p.unpaired, (c.onX ? c.x.size() : c.y.size()) - got.size());
}

std::vector<std::pair<int, int>> Diagonal(int n, int dy = 0) {
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < n; ++i) p.emplace_back(i, i + dy);
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pairing,
    testing::Values(
        // Equal rates, y 120 ms behind: reading i with reading i.
        PairCase{"EqualRates", Every(0, 1000, 6), Every(120, 1000, 6), 500, true, Diagonal(6)},
        // A counter at 1/s (x) and a thermometer at 0.2/s (y): the pairs
        // stand on the thermometer's times, each with the counter's reading
        // of that second.
        PairCase{"OnePerSecondAgainstOneInFive", Every(0, 1000, 21), Every(2040, 5000, 4), 2500, false,
                 {{2, 0}, {7, 1}, {12, 2}, {17, 3}}},
        // The same the other way round: the slower run is x now.
        PairCase{"OneInFiveAgainstOnePerSecond", Every(2040, 5000, 4), Every(0, 1000, 21), 2500, true,
                 {{0, 2}, {1, 7}, {2, 12}, {3, 17}}},
        // y absent from 3.5 s to 7.5 s: x's readings at 4, 5, 6 and 7 s
        // have no partner within 500 ms; nothing is paired across the gap.
        PairCase{"GapGivesNoPair", Every(0, 1000, 10), {0, 1000, 2000, 3000, 8000, 9000}, 500, true,
                 {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {8, 4}, {9, 5}}},
        // Jittered times around one grid: still reading i with reading i.
        // y's median interval (1040 ms) is the longer one: the pairs stand on y's times.
        PairCase{"Jittered", {0, 1040, 1980, 3110, 3990, 5060, 6000}, {-90, 960, 2070, 2950, 4120, 4980, 6010}, 520,
                 false, Diagonal(7)},
        // The runs do not overlap in time: no pair.
        PairCase{"NoOverlap", Every(0, 1000, 5), Every(60000, 1000, 5), 500, true, {}},
        // Two readings of x (1000, 1600) want y's reading at 1450: the nearer
        // gets it, the other stays without.
        PairCase{"OnePartnerForTwoGoesToTheNearer", {0, 1000, 1600, 3000, 4000, 5000}, {1450, 3000, 4000, 5000, 6000},
                 500, true, {{2, 0}, {3, 1}, {4, 2}, {5, 3}}},
        // Equally near (500 ms either side): the earlier keeps it.
        PairCase{"EquallyNearTheEarlierKeepsIt", {0, 1000, 2000, 3000}, {1500, 4000, 5000, 6000}, 500, true, {{1, 0}}},
        // y's one reading between two of x, as near to both: the earlier.
        PairCase{"EquallyNearOfTheOtherTheEarlier", {0, 1000, 2000, 3000}, {1500}, 500, false, {{1, 0}}},
        // A partner exactly half an interval away counts; one more ms does not.
        PairCase{"EdgeOfTheWindow", Every(0, 1000, 3), {-700, -600, -500, 2501, 2601}, 500, true, {{0, 2}}},
        // Times out of order are taken in order: y's readings listed backwards.
        PairCase{"TimesOutOfOrder", Every(0, 1000, 3), {2010, 1010, 10}, 500, true, {{0, 2}, {1, 1}, {2, 0}}},
        // One reading has no interval: it is the slower run, and the window is
        // half the other's interval.
        PairCase{"OneReading", {3400}, Every(0, 1000, 6), 500, true, {{0, 3}}},
        PairCase{"Empty", {}, Every(0, 1000, 6), 500, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The values of a run beyond its times (or the times beyond its values) are
// left out, whatever the other run holds.
TEST(Pairing, SpansOfDifferentLengthsUseTheShorter) {
    const std::vector<double> xv = {1, 2, 3, 4, 5};
    const std::vector<std::int64_t> xt = {0, 1000, 2000};
    const std::vector<double> yv = {10, 20, 30};
    const std::vector<std::int64_t> yt = {0, 1000, 2000, 3000, 4000};
    const stats::PairedReadings p = PairByTime({xv, xt}, {yv, yt});
    EXPECT_EQ(p.x, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(p.y, (std::vector<double>{10, 20, 30}));
}

// ---- the line --------------------------------------------------------------

// Worked by hand: x 0..4, y 0 1 2 3 5. Mean x 2, mean y 2.2, Sxx 10, Sxy 12,
// Syy 14.8: slope 1.2, intercept -0.2, residuals .2 0 -.2 -.4 .4 (SSE 0.4),
// u(slope) = sqrt(0.4 / 3 / 10), r = 12 / sqrt(148).
TEST(FitLine, SmallExampleByHand) {
    const std::vector<double> x = {0, 1, 2, 3, 4}, y = {0, 1, 2, 3, 5};
    const auto fit = FitLine(x, y);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->n, 5u);
    EXPECT_NEAR(fit->slope, 1.2, 1e-15);
    EXPECT_NEAR(fit->intercept, -0.2, 1e-15);
    EXPECT_NEAR(fit->slopeUncertainty, std::sqrt(0.4 / 3.0 / 10.0), 1e-15);
    EXPECT_NEAR(fit->r, 12.0 / std::sqrt(148.0), 1e-15);
}

// A counter near 10 MHz whose readings change by a millihertz against a
// thermometer near 25 C (and the like at other offsets): values built from
// powers of two lie exactly on a line of slope 2^-10, so the fit must give
// it to the last digits, uncertainty 0 and r 1. Sums of raw squares lose
// every digit of the change.
TEST(FitLine, LargeOffsetsKeepTheirDigits) {
    const struct {
        double x0, y0, dx, dy;
    } cases[] = {
        {25.0, 1e7, 0x1p-10, 0x1p-20},    // 1000 steps: y over 1 mHz at 10 MHz
        {1e7, 25.0, 0x1p-20, 0x1p-30},    // the other way round
        {5e9, -1e9, 0x1p-12, -0x1p-22},   // both far from 0, a falling line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x0);
        std::vector<double> x, y;
        for (int k = 0; k < 1000; ++k) {
            // A thermometer's ramp with a step back and forth now and then.
            const double s = (k % 7 == 3) ? k - 2 : k;
            x.push_back(c.x0 + s * c.dx);
            y.push_back(c.y0 + s * c.dy);
        }
        const auto fit = FitLine(x, y);
        ASSERT_TRUE(fit);
        const double slope = c.dy / c.dx;
        EXPECT_NEAR(fit->slope, slope, std::fabs(slope) * 1e-12);
        EXPECT_NEAR(fit->intercept, c.y0 - slope * c.x0, std::fabs(c.y0) * 1e-13 + std::fabs(slope * c.x0) * 1e-13);
        EXPECT_LT(fit->slopeUncertainty, std::fabs(slope) * 1e-12);
        EXPECT_NEAR(std::fabs(fit->r), 1.0, 1e-12);
    }
}

// Noisy lines of known slope: the fitted slope lies within a few of its
// uncertainties, and over many noisy repeats the slopes scatter by the
// uncertainty the fit states (the standard error of the textbook formula).
TEST(FitLine, NoisySlopesScatterByTheirStatedUncertainty) {
    const struct {
        double slope, intercept, noise;
        int n;
    } lines[] = {{-1.23e-3, 1e7, 2e-4, 50}, {4.5, -3.0, 0.5, 10}, {2e-9, 25.0, 1e-9, 200}};
    std::mt19937_64 rng(20240301);
    for (const auto& l : lines) {
        SCOPED_TRACE(l.slope);
        std::normal_distribution<double> noise(0.0, l.noise);
        constexpr int kRepeats = 2000;
        double sum = 0, sumSq = 0, stated = 0;
        int within = 0;
        for (int rep = 0; rep < kRepeats; ++rep) {
            std::vector<double> x, y;
            for (int i = 0; i < l.n; ++i) {
                const double xi = 25.0 + 0.01 * i;
                x.push_back(xi);
                y.push_back(l.intercept + l.slope * xi + noise(rng));
            }
            const auto fit = FitLine(x, y);
            ASSERT_TRUE(fit);
            const double d = fit->slope - l.slope;
            sum += d;
            sumSq += d * d;
            stated += fit->slopeUncertainty;
            within += std::fabs(d) <= 3.0 * fit->slopeUncertainty;
        }
        const double scatter = std::sqrt(sumSq / kRepeats - (sum / kRepeats) * (sum / kRepeats));
        const double meanStated = stated / kRepeats;
        // The true standard error of the slope: noise / sqrt(Sxx).
        double sxx = 0, mean = 0;
        for (int i = 0; i < l.n; ++i) mean += 25.0 + 0.01 * i;
        mean /= l.n;
        for (int i = 0; i < l.n; ++i) sxx += (25.0 + 0.01 * i - mean) * (25.0 + 0.01 * i - mean);
        const double trueError = l.noise / std::sqrt(sxx);
        EXPECT_NEAR(scatter, trueError, trueError * 0.06);
        // The stated uncertainty is s / sqrt(Sxx), s^2 unbiased: its mean is
        // a little below the true error for few points (c4), close to it.
        EXPECT_NEAR(meanStated, trueError, trueError * (l.n <= 10 ? 0.08 : 0.03));
        // Student's t with n - 2 degrees of freedom: at least 96% within 3 u.
        EXPECT_GE(within, kRepeats * 96 / 100);
        EXPECT_NEAR(sum / kRepeats, 0.0, 4.0 * trueError / std::sqrt(double(kRepeats)));
    }
}

TEST(FitLine, NoneBelowThreePairsOrWhenXDoesNotVary) {
    const struct {
        const char* name;
        std::vector<double> x, y;
    } cases[] = {
        {"none", {}, {}},
        {"two", {1, 2}, {3, 5}},
        {"x constant", {25, 25, 25, 25}, {1, 2, 3, 4}},
        {"three, one not finite", {1, 2, NAN}, {1, 2, 3}},
        {"lengths differ", {1, 2, 3, 4}, {1, 2, 3}},
    };
    for (const auto& c : cases) EXPECT_FALSE(FitLine(c.x, c.y)) << c.name;
}

// A pair with a value that is not finite is left out; the line is that of the others.
TEST(FitLine, PairsNotFiniteAreLeftOut) {
    const std::vector<double> x = {0, 1, INFINITY, 2, 3, 4}, y = {0, 1, 7, 2, 3, NAN};
    const auto fit = FitLine(x, y);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->n, 4u);
    EXPECT_DOUBLE_EQ(fit->slope, 1.0);
    EXPECT_NEAR(fit->intercept, 0.0, 1e-15);
}

// y constant: slope 0 with no uncertainty, and no correlation to speak of.
TEST(FitLine, ConstantYHasNoCorrelationCoefficient) {
    const std::vector<double> x = {1, 2, 3, 4}, y = {5, 5, 5, 5};
    const auto fit = FitLine(x, y);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->slope, 0.0);
    EXPECT_EQ(fit->slopeUncertainty, 0.0);
    EXPECT_EQ(fit->intercept, 5.0);
    EXPECT_TRUE(std::isnan(fit->r));
}

}  // namespace
