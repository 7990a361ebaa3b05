// Exact sums: the rounding of the running sum against known answers, and
// the block sums and the running sums of the store against an exact sum of
// every sample of the range, with readings of like and of wildly different
// magnitude (blocks whose sum two doubles cannot hold, running sums that
// must start again), a value that is not finite, blocks built one sample at
// a time or in batches, and a clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "chart/BlockSums.h"
#include "chart/ExactSum.h"
#include "chart/PrefixSums.h"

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
    // The range's sum from the blocks, and checked to be the same bit for
    // bit from the running sums' marks.
    double Of(std::int64_t a, std::int64_t b) const {
        CExactSum s;
        m_sums.AddRange(s, m_samples, a, b);
        const double blocks = s.Rounded();
        EXPECT_EQ(Bits(ByMarks(a, b)), Bits(blocks)) << "marks " << a << ".." << b;
        return blocks;
    }
    double ByMarks(std::int64_t a, std::int64_t b) const {
        CExactSum scratch;
        return m_sums.RangeSum(m_samples, m_sums.MarkAt(m_samples, a), m_sums.MarkAt(m_samples, b), scratch);
    }
    // Whether the running sums alone answer the range.
    bool Fast(std::int64_t a, std::int64_t b) const {
        double sum;
        return CPrefixSums::Between(m_sums.MarkAt(m_samples, a), m_sums.MarkAt(m_samples, b), sum);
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

// Ranges that start and end on and beside the running sums' edges (every
// 8th sample) and the blocks', of one sample, of the whole store, over
// stores whose running sums stay exact pairs and stores where they must
// start again. Where the running sums are exact pairs they alone answer.
TEST(BlockSums, RangesFromTheRunningSumsAreTheExactSum) {
    constexpr std::int64_t kN = 70'001;  // two top blocks and a ragged end
    const double inf = std::numeric_limits<double>::infinity();
    auto counter = [](double base, double step) {
        std::mt19937_64 rng(8);
        std::uniform_int_distribution<int> noise(-500'000, 500'000);
        std::vector<double> v(kN);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = base + step * static_cast<double>(i) + noise(rng) * 1e-6;
        return v;
    };
    struct Row {
        const char* name;
        std::vector<double> values;
        bool allFast;  // every range answered by the running sums alone
    };
    std::vector<double> spikes = counter(1e7, 0.01);
    spikes[1003] = 1e-300;  // its block's running sum would need ~1000 bits
    spikes[40000] = 3e37;
    spikes[40001] = -3e37;
    std::vector<double> nonFinite = counter(1e7, 0.0);
    nonFinite[5000] = inf;
    std::vector<double> subnormal(kN);
    for (std::size_t i = 0; i < subnormal.size(); ++i) subnormal[i] = std::ldexp(static_cast<double>(i % 97) - 40, -1070);
    Row rows[] = {
        {"10 MHz with micro-Hz digits and a drift", counter(1e7, 0.01), true},
        {"negative readings", counter(-2.5e6, -0.003), true},
        {"readings crossing zero", counter(-350.0, 0.01), true},
        {"subnormal readings", subnormal, true},
        {"a tiny and two huge readings among them", spikes, false},
        {"an infinity", nonFinite, false},
        {"wild magnitudes everywhere", Wild(kN, 9), false},
    };
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges = {
        {0, 0},         {0, 1},         {0, 8},         {8, 16},        {7, 9},         {3, 5},
        {16, 17},       {12, 20},       {4, 12},        {5, 13},        {0, kN},        {1, kN - 1},
        {kN - 1, kN},   {kN - 9, kN},   {kN - 7, kN},   {32767, 32769}, {32768, 65536}, {996, 1010},
        {1000, 1008},   {1010, 70000},  {0, 1000},      {1008, 39992},  {39990, 40010}, {40008, 70000},
        {4990, 5010},   {5008, 65536},  {0, 4996},      {0, 5000},      {4999, 5001},   {5001, 5002},
    };
    std::mt19937_64 rng(10);
    for (int t = 0; t < 40; ++t) {
        const auto x = static_cast<std::int64_t>(rng() % (kN + 1)), y = static_cast<std::int64_t>(rng() % (kN + 1));
        ranges.emplace_back(std::min(x, y), std::max(x, y));
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const std::size_t batch : {std::size_t{1}, std::size_t{kN}}) {
            Sums s(kN);
            s.Append(r.values, batch);
            for (const auto& [a, b] : ranges) {
                const std::vector<double> range(r.values.begin() + a, r.values.begin() + b);
                const double want = Exact(range);
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(s.ByMarks(a, b))) << a << ".." << b;
                } else {
                    ASSERT_EQ(Bits(s.ByMarks(a, b)), Bits(want)) << a << ".." << b;
                }
                EXPECT_TRUE(!r.allFast || s.Fast(a, b)) << a << ".." << b;
            }
        }
    }
}

// Where the running sums must start again, only the ranges across the
// restart leave them: the rest of the store is still answered by them.
TEST(BlockSums, ARestartOfTheRunningSumsIsLocal) {
    std::vector<double> v = Counter(50'000, 11);
    v[20'003] = 1e-300;
    v[30'000] = std::numeric_limits<double>::infinity();
    Sums s(50'000);
    s.Append(v, 1);
    EXPECT_TRUE(s.Fast(0, 20'000));
    EXPECT_TRUE(s.Fast(20'008, 29'998));
    EXPECT_TRUE(s.Fast(30'008, 50'000));
    EXPECT_FALSE(s.Fast(19'000, 21'000));
    EXPECT_FALSE(s.Fast(29'000, 31'000));
    EXPECT_EQ(Bits(s.ByMarks(20'008, 29'998)), Bits(s.Want(20'008, 29'998)));
    EXPECT_EQ(Bits(s.ByMarks(19'000, 21'000)), Bits(s.Want(19'000, 21'000)));
    EXPECT_EQ(s.ByMarks(29'000, 31'000), std::numeric_limits<double>::infinity());
}

// Running sums that find no memory stop: what was built still answers,
// what lies past it is refused (the blocks answer it), until a clear.
TEST(PrefixSums, WithoutMemoryTheyStopUntilAClear) {
    // Room for 65536 running sums, exactly one commit step: a store one
    // sample longer than its capacity asks for more than there is.
    constexpr std::int64_t kCap = 65536 * 8;
    const std::vector<double> v = Counter(kCap + 800, 12);
    const std::span<const double> all(v);
    CPrefixSums p(kCap);
    ASSERT_TRUE(p.Extend(all.first(kCap)));
    EXPECT_FALSE(p.Extend(all));
    double sum = 0.0;
    EXPECT_TRUE(CPrefixSums::Between(p.At(all, 3), p.At(all, kCap), sum));
    EXPECT_EQ(Bits(sum), Bits(Exact(all.subspan(3, kCap - 3))));
    EXPECT_TRUE(p.At(all, kCap + 7).exact);  // the newest end: at most 7 samples past the last running sum
    EXPECT_FALSE(p.At(all, kCap + 8).exact);
    EXPECT_FALSE(p.At(all, kCap + 500).exact);
    EXPECT_FALSE(p.Extend(all.first(kCap)));  // stopped, even where there is room
    p.Clear();
    EXPECT_EQ(p.MemoryBytes(), 0u);
    ASSERT_TRUE(p.Extend(all.first(40)));
    EXPECT_TRUE(CPrefixSums::Between(p.At(all, 0), p.At(all, 40), sum));
    EXPECT_EQ(Bits(sum), Bits(Exact(all.first(40))));
}

}  // namespace
