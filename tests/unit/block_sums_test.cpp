// Exact sums: the rounding of the running sum against known answers, and
// the block sums of the store against an exact sum of every sample of the
// range, with readings of like and of wildly different magnitude (blocks
// whose sum two doubles cannot hold), a value that is not finite, blocks
// built one sample at a time or in batches, and a clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "chart/BlockSums.h"
#include "chart/ExactSum.h"

namespace {

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

double Exact(std::span<const double> values) {
    CExactSum s;
    for (double x : values) s.Add(x);
    return s.Rounded();
}

TEST(ExactSum, RoundsTheTrueSumOnce) {
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::ldexp(1.0, -60);  // far below half an ulp of 1.0
    struct Row {
        const char* name;
        std::vector<double> values;
        double want;
    } rows[] = {
        {"nothing", {}, 0.0},
        {"signed zeros sum to +0", {-0.0, -0.0}, 0.0},
        {"a tenth ten times", std::vector<double>(10, 0.1), 1.0},  // a plain sum gives 0.9999999999999999
        {"large terms cancel, the small one stays", {1e100, 1.0, -1e100}, 1.0},
        {"cancel to zero", {1e300, 1e300, -1e300, -1e300}, 0.0},
        // 1 + 2^-53 is half-way between 1 and its successor: ties go to even (1).
        {"a tie rounds to even", {1.0, std::ldexp(1.0, -53)}, 1.0},
        // A little past half-way: rounded up, which a double-double would miss.
        {"past the tie by a tiny part", {1.0, std::ldexp(1.0, -53), tiny}, std::nextafter(1.0, 2.0)},
        {"just short of the tie", {1.0, std::ldexp(1.0, -53), -tiny}, 1.0},
        // 2^-52 is half an ulp of 3; the 1e-300 beyond it rounds up.
        {"order does not matter", {tiny, -tiny, 3.0, std::ldexp(1.0, -52), 1e-300}, std::nextafter(3.0, 4.0)},
        {"an infinity decides", {1.0, inf, -5.0}, inf},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Bits(Exact(r.values)), Bits(r.want)) << Exact(r.values);
        std::vector<double> back(r.values.rbegin(), r.values.rend());
        EXPECT_EQ(Bits(Exact(back)), Bits(r.want));
    }
    EXPECT_TRUE(std::isnan(Exact(std::vector<double>{inf, -inf})));
}

// Like readings around a frequency, and readings whose magnitudes span the
// doubles (many blocks then need more than two doubles for their sum).
std::vector<double> Counter(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(-0.5, 0.5);
    std::vector<double> v(n);
    for (double& x : v) x = 10'000'000.0 + d(rng);
    return v;
}

std::vector<double> Wild(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> mant(-1.0, 1.0);
    std::uniform_int_distribution<int> exp(-300, 37);
    std::vector<double> v(n);
    for (double& x : v) x = std::ldexp(mant(rng), exp(rng));
    return v;
}

class Sums {
public:
    explicit Sums(std::int64_t capacity) : m_sums(capacity) {}
    void Append(const std::vector<double>& values, std::size_t batch) {
        for (std::size_t from = m_samples.size(); from < values.size(); from = m_samples.size()) {
            const std::size_t take = std::min(batch, values.size() - from);
            m_samples.insert(m_samples.end(), values.begin() + from, values.begin() + from + take);
            ASSERT_TRUE(m_sums.Extend(m_samples, static_cast<std::int64_t>(from)));
        }
    }
    void Clear() {
        m_samples.clear();
        m_sums.Clear();
    }
    double Of(std::int64_t a, std::int64_t b) const {
        CExactSum s;
        m_sums.AddRange(s, m_samples, a, b);
        return s.Rounded();
    }
    double Want(std::int64_t a, std::int64_t b) const {
        return Exact(std::span<const double>(m_samples).subspan(a, b - a));
    }
    std::int64_t Size() const { return static_cast<std::int64_t>(m_samples.size()); }

private:
    std::vector<double> m_samples;
    CBlockSums m_sums;
};

TEST(BlockSums, EveryRangeOfASmallStoreIsExact) {
    for (const bool wild : {false, true}) {
        SCOPED_TRACE(wild ? "wild magnitudes" : "counter readings");
        const std::vector<double> v = wild ? Wild(300, 1) : Counter(300, 2);
        Sums s(400);
        s.Append(v, 1);
        for (std::int64_t a = 0; a < s.Size(); a += 5)
            for (std::int64_t b = a; b <= s.Size(); ++b) ASSERT_EQ(Bits(s.Of(a, b)), Bits(s.Want(a, b))) << a << ".." << b;
    }
}

TEST(BlockSums, RangesOfALargeStoreOnAndBesideBlockEdgesAreExact) {
    constexpr std::int64_t kN = 100'000;
    std::mt19937_64 rng(3);
    auto snap = [&](std::int64_t at) {
        const std::int64_t size = std::int64_t{1} << (3 * (rng() % 6));
        return std::clamp<std::int64_t>(at / size * size + static_cast<std::int64_t>(rng() % 3) - 1, 0, kN);
    };
    for (const bool wild : {false, true}) {
        SCOPED_TRACE(wild ? "wild magnitudes" : "counter readings");
        Sums s(kN);
        s.Append(wild ? Wild(kN, 4) : Counter(kN, 5), 4093);
        ASSERT_EQ(Bits(s.Of(0, kN)), Bits(s.Want(0, kN)));
        for (int t = 0; t < 150; ++t) {
            const std::int64_t a = snap(static_cast<std::int64_t>(rng() % kN)), b = snap(static_cast<std::int64_t>(rng() % kN));
            ASSERT_EQ(Bits(s.Of(std::min(a, b), std::max(a, b))), Bits(s.Want(std::min(a, b), std::max(a, b))))
                << a << ".." << b;
        }
    }
}

// A value that is not finite makes every range that reaches it a plain sum;
// a clear forgets it and the old blocks.
TEST(BlockSums, ANonFiniteValueAndAClear) {
    std::vector<double> v = Counter(40000, 6);
    v[5000] = std::numeric_limits<double>::infinity();
    Sums s(70000);
    s.Append(v, 40000);
    EXPECT_EQ(s.Of(0, 40000), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Bits(s.Of(0, 5000)), Bits(s.Want(0, 5000)));
    s.Clear();
    const std::vector<double> w = Counter(65537, 7);
    s.Append(w, 1000);
    for (const auto& [a, b] : {std::pair<std::int64_t, std::int64_t>{0, 65537}, {5000, 40000}, {32768, 65536}})
        EXPECT_EQ(Bits(s.Of(a, b)), Bits(s.Want(a, b))) << a << ".." << b;
}

}  // namespace
