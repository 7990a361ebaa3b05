// The deviation family against the values published in NIST SP 1065 for its
// 1000-point test series and for NBS14, against a plain implementation
// straight from the definitions (block averages, no running sums) on
// generated noise with gaps, and the choice of taus.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "stats/Deviation.h"
#include "stats/FrequencyStats.h"

namespace {

using stats::DevKind;

// The 1000-point test series: n[0] = 1234567890, n[i+1] = 16807 n[i] mod
// 2147483647, values n / 2147483647 (the first is the seed itself).
std::vector<double> TestSuite1000() {
    std::vector<double> y;
    std::uint64_t n = 1234567890;
    for (int i = 0; i < 1000; ++i) {
        if (i > 0) n = (16807 * n) % 2147483647;
        y.push_back(static_cast<double>(n) / 2147483647.0);
    }
    return y;
}

std::vector<std::int64_t> EverySecond(std::size_t n) {
    std::vector<std::int64_t> t(n);
    for (std::size_t i = 0; i < n; ++i) t[i] = 36000000 + static_cast<std::int64_t>(i) * 1000;
    return t;
}

// The deviations in the data's own unit (the series is a fractional frequency itself).
std::vector<stats::DevRow> Rows(const std::vector<double>& y, DevKind kind, std::vector<double> taus) {
    stats::StatsOptions o;
    o.kind = kind;
    o.taus.spacing = stats::TauSpacing::List;
    o.taus.listS = std::move(taus);
    return stats::ComputeFrequencyStats(y, EverySecond(y.size()), o).rows;
}

struct Published {
    DevKind kind;
    double tau;
    double value;  // 7 significant digits
};

class TestSuite : public testing::TestWithParam<Published> {};

TEST_P(TestSuite, MatchesThePublishedValue) {
    static const std::vector<double> y = TestSuite1000();
    const Published& p = GetParam();
    const auto rows = Rows(y, p.kind, {p.tau});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tauS, p.tau);
    EXPECT_NEAR(rows[0].dev, p.value, p.value * 6e-7);
}

INSTANTIATE_TEST_SUITE_P(
    Sp1065, TestSuite,
    testing::Values(Published{DevKind::Adev, 1, 2.922319e-01}, Published{DevKind::Adev, 10, 9.965736e-02},
                    Published{DevKind::Adev, 100, 3.897804e-02}, Published{DevKind::Oadev, 1, 2.922319e-01},
                    Published{DevKind::Oadev, 10, 9.159953e-02}, Published{DevKind::Oadev, 100, 3.241343e-02},
                    Published{DevKind::Mdev, 1, 2.922319e-01}, Published{DevKind::Mdev, 10, 6.172376e-02},
                    Published{DevKind::Mdev, 100, 2.170921e-02}, Published{DevKind::Tdev, 1, 1.687202e-01},
                    Published{DevKind::Tdev, 10, 3.563623e-01}, Published{DevKind::Tdev, 100, 1.253382e+00},
                    Published{DevKind::Hdev, 1, 2.943883e-01}, Published{DevKind::Hdev, 10, 1.052754e-01},
                    Published{DevKind::Hdev, 100, 3.910861e-02}, Published{DevKind::Ohdev, 1, 2.943883e-01},
                    Published{DevKind::Ohdev, 10, 9.581083e-02}, Published{DevKind::Ohdev, 100, 3.237638e-02}),
    [](const auto& info) {
        return std::string(stats::KindName(info.param.kind)) + "_tau" + std::to_string(int(info.param.tau));
    });

TEST(TestSuite, MeanOfTheSeriesIsThePublishedOne) {
    const auto s = stats::ComputeFrequencyStats(TestSuite1000(), EverySecond(1000));
    EXPECT_NEAR(s.summary.mean, 4.897745e-01, 5e-8);
}

// NBS14, 9 points: tau = 1 and 2 as published.
TEST(Nbs14, EveryKindAtTauOneAndTwo) {
    const std::vector<double> y = {892, 809, 823, 798, 671, 644, 883, 903, 677};
    const struct {
        DevKind kind;
        double tau1, tau2;
    } table[] = {{DevKind::Adev, 91.22945, 115.8082},  {DevKind::Oadev, 91.22945, 85.95287},
                 {DevKind::Mdev, 91.22945, 74.78849},  {DevKind::Tdev, 52.67135, 86.35831},
                 {DevKind::Hdev, 70.80607, 116.7980},  {DevKind::Ohdev, 70.80607, 85.61487}};
    for (const auto& c : table) {
        SCOPED_TRACE(std::string(stats::KindName(c.kind)));
        const auto rows = Rows(y, c.kind, {1, 2});
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NEAR(rows[0].dev, c.tau1, 5e-5);
        EXPECT_NEAR(rows[1].dev, c.tau2, 5e-4);
    }
}

// Straight from the definitions: averages of m slots (none empty), their
// differences, the sums. An empty slot is NaN.
std::optional<double> Avg(const std::vector<double>& y, std::size_t at, std::size_t m) {
    double s = 0.0;
    for (std::size_t k = at; k < at + m; ++k) {
        if (std::isnan(y[k])) return std::nullopt;
        s += y[k];
    }
    return s / static_cast<double>(m);
}

std::optional<std::pair<double, std::size_t>> Plain(const std::vector<double>& y, DevKind kind, std::size_t m) {
    const std::size_t n = y.size();
    double sum = 0.0;
    std::size_t terms = 0;
    const bool hadamard = stats::IsHadamard(kind);
    const std::size_t stride = (kind == DevKind::Adev || kind == DevKind::Hdev) ? m : 1;
    if (kind == DevKind::Mdev || kind == DevKind::Tdev) {
        // Mod sigma^2: the mean over j of (1/m sum over the m averages from j of
        // the difference of two consecutive averages)^2 / 2.
        for (std::size_t j = 0; j + 3 * m - 1 <= n; ++j) {
            double inner = 0.0;
            bool clear = true;
            for (std::size_t i = j; i < j + m; ++i) {
                const auto a = Avg(y, i, m), b = Avg(y, i + m, m);
                if (!a || !b) clear = false;
                else inner += *b - *a;
            }
            if (!clear) continue;
            inner /= static_cast<double>(m);
            sum += inner * inner;
            ++terms;
        }
        if (terms < 2) return std::nullopt;
        return std::pair{sum / (2.0 * terms), terms};
    }
    const std::size_t span = hadamard ? 3 * m : 2 * m;
    for (std::size_t i = 0; i + span <= n; i += stride) {
        const auto a = Avg(y, i, m), b = Avg(y, i + m, m);
        const auto c = hadamard ? Avg(y, i + 2 * m, m) : std::optional<double>(0.0);
        if (!a || !b || !c) continue;
        const double d = hadamard ? *c - 2.0 * *b + *a : *b - *a;
        sum += d * d;
        ++terms;
    }
    if (terms < 2) return std::nullopt;
    return std::pair{sum / ((hadamard ? 6.0 : 2.0) * terms), terms};
}

TEST(PlainDefinitions, EveryKindAgreesOnNoiseWithGaps) {
    std::mt19937_64 gen(11);
    std::normal_distribution<double> white(0.0, 1e-3);
    std::vector<double> y(3000);
    double walk = 0.0;
    for (double& v : y) {
        walk += white(gen) * 0.05;
        v = white(gen) + walk;
    }
    // Gaps of one slot, of 40 slots and of 3 slots.
    y[500] = NAN;
    for (std::size_t k = 1200; k < 1240; ++k) y[k] = NAN;
    for (std::size_t k = 2900; k < 2903; ++k) y[k] = NAN;
    const stats::CGridSeries series(y);
    for (DevKind kind : stats::kAllKinds) {
        for (std::size_t m : {1, 2, 3, 7, 16, 50, 128, 400}) {
            SCOPED_TRACE(std::string(stats::KindName(kind)) + " m=" + std::to_string(m));
            const auto want = Plain(y, kind, m);
            const auto got = series.Variance(kind, m);
            ASSERT_EQ(want.has_value(), got.has_value());
            if (!want) continue;
            EXPECT_EQ(got->second, want->second);
            EXPECT_NEAR(got->first, want->first, want->first * 1e-9);
        }
    }
}

TEST(PlainDefinitions, AGapKeepsEveryTermThatWouldTouchItOut) {
    std::vector<double> y(64, 0.0);
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = (i % 3) * 1e-6;
    const stats::CGridSeries whole(y);
    y[30] = NAN;
    const stats::CGridSeries gapped(y);
    // Overlapping Allan at m = 4: 8 slots a term, so the 8 terms whose window holds slot 30 go.
    EXPECT_EQ(whole.Terms(DevKind::Oadev, 4), 57u);
    EXPECT_EQ(gapped.Terms(DevKind::Oadev, 4), 49u);
    // Modified: 3m - 1 = 11 slots a term.
    EXPECT_EQ(whole.Terms(DevKind::Mdev, 4) - gapped.Terms(DevKind::Mdev, 4), 11u);
    // Overlapping Hadamard: 12 slots a term.
    EXPECT_EQ(whole.Terms(DevKind::Ohdev, 4) - gapped.Terms(DevKind::Ohdev, 4), 12u);
}

TEST(Taus, OctaveDecadeAllAndList) {
    using stats::TauSpacing;
    EXPECT_EQ(stats::ChooseMs({TauSpacing::Octave, {}}, 40, 1.0), (std::vector<std::size_t>{1, 2, 4, 8, 16}));
    EXPECT_EQ(stats::ChooseMs({TauSpacing::Decade, {}}, 1200, 1.0),
              (std::vector<std::size_t>{1, 2, 5, 10, 20, 50, 100, 200, 500}));
    const auto all = stats::ChooseMs({TauSpacing::All, {}}, 1000000, 1.0);
    for (std::size_t m = 1; m <= 100; ++m) ASSERT_EQ(all[m - 1], m);
    for (std::size_t i = 100; i < all.size(); ++i) {
        EXPECT_GT(all[i], all[i - 1]);
        EXPECT_LE(static_cast<double>(all[i]), std::ceil(static_cast<double>(all[i - 1]) * 1.01));
    }
    EXPECT_LE(all.back(), 500000u);
    EXPECT_GT(all.back(), 495000u);
    EXPECT_LT(all.size(), 1200u) << "every m of a million readings would take half a million passes";
    // Seconds to multiples of tau0 = 0.5 s, rounded; repeats and taus beyond the series dropped.
    EXPECT_EQ(stats::ChooseMs({TauSpacing::List, {10, 1, 1.1, 0.2, 1000}}, 100, 0.5),
              (std::vector<std::size_t>{2, 20}));
}

}  // namespace
