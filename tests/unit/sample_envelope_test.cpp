// The block extremes of the store: every range's lowest and highest sample,
// bit for bit as the fold over its samples in order gives them, whatever
// blocks the range starts, ends or spans, with ties of 0.0 and -0.0, a NaN,
// and blocks built one sample at a time or in uneven batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "chart/SampleEnvelope.h"

namespace {

using Extremes = CSampleEnvelope::Extremes;

// The fold the paint used to run over every column's samples.
Extremes LinearFold(std::span<const double> s, std::int64_t first, std::int64_t last) {
    double lo = s[first], hi = lo;
    for (std::int64_t i = first + 1; i < last; ++i) {
        hi = std::max(hi, s[i]);
        lo = std::min(lo, s[i]);
    }
    return {lo, hi};
}

// Equal bits, so 0.0 and -0.0 (and NaNs) are told apart.
::testing::AssertionResult SameBits(const Extremes& got, const Extremes& want, std::int64_t first,
                                    std::int64_t last) {
    if (std::bit_cast<std::uint64_t>(got.lo) == std::bit_cast<std::uint64_t>(want.lo) &&
        std::bit_cast<std::uint64_t>(got.hi) == std::bit_cast<std::uint64_t>(want.hi))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "[" << first << ", " << last << "): got " << got.lo << ".." << got.hi
                                         << ", want " << want.lo << ".." << want.hi;
}

// Mostly signed zeros with a rare +-1: many ranges whose extremes are zeros
// of both signs, so the first of equal values decides the bits.
std::vector<double> ZerosAndOnes(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<double> v(n);
    for (double& x : v) {
        const std::uint64_t r = rng();
        x = (r % 997 == 0) ? ((r >> 20) & 1 ? 1.0 : -1.0) : ((r >> 10) & 1 ? 0.0 : -0.0);
    }
    return v;
}

std::vector<double> Noise(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    std::vector<double> v(n);
    for (double& x : v) x = d(rng);
    return v;
}

class Envelope {
public:
    explicit Envelope(std::int64_t capacity) : m_env(capacity) {}
    // Appends `values` in batches of the given sizes (the last one repeated;
    // none: all in one).
    void Append(const std::vector<double>& values, const std::vector<std::size_t>& batches = {}) {
        std::size_t b = 0;
        while (m_samples.size() < values.size()) {
            const std::size_t from = m_samples.size();
            const std::size_t size = batches.empty() ? values.size() : batches[std::min(b++, batches.size() - 1)];
            const std::size_t take = std::min(size, values.size() - from);
            m_samples.insert(m_samples.end(), values.begin() + from, values.begin() + from + take);
            m_env.Extend(m_samples, static_cast<std::int64_t>(from));
        }
    }
    void Clear() {
        m_samples.clear();
        m_env.Clear();
    }
    Extremes Of(std::int64_t first, std::int64_t last) const { return m_env.Of(m_samples, first, last); }
    Extremes Want(std::int64_t first, std::int64_t last) const { return LinearFold(m_samples, first, last); }
    std::int64_t Size() const { return static_cast<std::int64_t>(m_samples.size()); }

private:
    std::vector<double> m_samples;
    CSampleEnvelope m_env;
};

TEST(SampleEnvelope, AllocatesItsBlocks) { EXPECT_TRUE(CSampleEnvelope(500000).HasStorage()); }

// Every range of a store a little longer than the third level's block, with
// the blocks built one sample at a time as the readings arrive.
TEST(SampleEnvelope, EveryRangeOfASmallStoreMatchesTheFold) {
    for (const bool zeros : {true, false}) {
        SCOPED_TRACE(zeros ? "signed zeros" : "noise");
        const std::vector<double> v = zeros ? ZerosAndOnes(530, 1) : Noise(530, 2);
        Envelope e(600);
        e.Append(v, {1});
        for (std::int64_t first = 0; first < e.Size(); ++first)
            for (std::int64_t last = first + 1; last <= e.Size(); ++last)
                ASSERT_TRUE(SameBits(e.Of(first, last), e.Want(first, last), first, last));
    }
}

// Random ranges of a full store, from a few samples to all of them, with the
// ends put on and beside block edges of every level.
TEST(SampleEnvelope, RangesOfAFullStoreMatchTheFold) {
    constexpr std::int64_t kN = 500000;
    struct Row {
        const char* name;
        std::vector<double> values;
        std::vector<std::size_t> batches;
    } rows[] = {
        {"signed zeros, one batch", ZerosAndOnes(kN, 3), {kN}},
        {"noise, uneven batches", Noise(kN, 4), {1, 7, 4095, 33000, 12345}},
    };
    std::mt19937_64 rng(5);
    // A place on or beside a block edge of a random level, within [0, n].
    auto snap = [&](std::int64_t at, std::int64_t n) {
        const std::int64_t size = std::int64_t{1} << (3 * (rng() % 6));  // 1 .. 32768
        return std::clamp<std::int64_t>(at / size * size + static_cast<std::int64_t>(rng() % 3) - 1, 0, n);
    };
    // Short, middling and any lengths alike.
    auto range = [&](std::int64_t n) {
        const std::int64_t a = snap(static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n)), n);
        const std::uint64_t longest[] = {300, 40000, static_cast<std::uint64_t>(n)};
        const std::int64_t b = snap(a + 1 + static_cast<std::int64_t>(rng() % longest[rng() % 3]), n);
        return std::pair{std::min(a, b), std::max(a, b)};
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Envelope e(kN);
        e.Append(r.values, r.batches);
        ASSERT_TRUE(SameBits(e.Of(0, kN), e.Want(0, kN), 0, kN));
        for (int t = 0; t < 1500; ++t) {
            const auto [a, b] = range(kN);
            if (a == b) continue;
            ASSERT_TRUE(SameBits(e.Of(a, b), e.Want(a, b), a, b));
        }
    }
}

// A NaN stops the blocks from standing for their samples: every range that
// reaches it, or starts at it, comes out as the fold gives it; a cleared
// store forgets it.
TEST(SampleEnvelope, ARangeWithANaNMatchesTheFold) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v = Noise(40000, 6);
    for (const std::size_t at : {std::size_t{5000}, std::size_t{4096}, std::size_t{20000}}) {
        SCOPED_TRACE(at);
        std::vector<double> w = v;
        w[at] = nan;
        Envelope e(40000);
        e.Append(w, {3000});
        const auto n = static_cast<std::int64_t>(at);
        for (const auto& [a, b] : {std::pair<std::int64_t, std::int64_t>{0, 40000}, {n, 40000}, {n, n + 5000},
                                   {n - 4000, n + 1}, {n + 1, 40000}, {0, n}})
            ASSERT_TRUE(SameBits(e.Of(a, b), e.Want(a, b), a, b));
        e.Clear();
        e.Append(v, {40000});
        ASSERT_TRUE(SameBits(e.Of(0, 40000), e.Want(0, 40000), 0, 40000));
    }
}

// After a clear the blocks of the earlier samples must not answer for the new ones.
TEST(SampleEnvelope, AClearedStoreAnswersForItsNewSamples) {
    Envelope e(100000);
    e.Append(std::vector<double>(100000, 1e300));
    e.Clear();
    const std::vector<double> v = Noise(70001, 7);
    e.Append(v, {1, 4096, 5});
    for (const auto& [a, b] : {std::pair<std::int64_t, std::int64_t>{0, 70001}, {1, 70000}, {32768, 65536},
                               {513, 33000}})
        ASSERT_TRUE(SameBits(e.Of(a, b), e.Want(a, b), a, b));
}

}  // namespace
