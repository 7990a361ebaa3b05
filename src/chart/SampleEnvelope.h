// Lowest and highest sample of every whole block of the store, at several
// block sizes (8, 64, 512, 4096 and 32768 samples), so the extremes of any
// range cost a few dozen steps whatever its length: the ragged ends from the
// samples or the smaller blocks, the middle from the largest blocks that fit.
//
// The extremes of a range come out bit for bit as one fold over its samples
// in order would give them: lo = hi = the first sample, then
// hi = std::max(hi, x) and lo = std::min(lo, x), which keeps the first of
// equal values (0.0 and -0.0 compare equal). A block keeps the first of its
// lowest (highest) samples, and the parts of a range are joined in the
// order they lie with the same strict comparison, so the first one still
// wins. A NaN would break that: a range that ends past the first NaN stored
// is folded sample by sample (readings are finite; this only keeps the
// answer right if one ever gets in).
//
// Memory: 71,425 blocks of 16 bytes for a store of 500,000 samples, about
// 1.1 MB beside the store's 8 MB, allocated once with the store.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>

class CSampleEnvelope {
public:
    struct Extremes {
        double lo;
        double hi;
    };

    static constexpr int kShift = 3;   // each level's blocks hold 2^kShift entries of the level below
    static constexpr int kLevels = 5;  // blocks of 8, 64, 512, 4096 and 32768 samples

    // Allocates the blocks for `capacity` samples at once; HasStorage() tells
    // whether that worked.
    explicit CSampleEnvelope(std::int64_t capacity);

    bool HasStorage() const { return m_pBlocks != nullptr; }

    // `samples` has grown from `from` samples; every block that is now whole is built.
    void Extend(std::span<const double> samples, std::int64_t from);
    // No samples: no block is whole, no NaN seen.
    void Clear() { m_nFirstNaN = kNoNaN; }

    // Lowest and highest of samples[first, last), 0 <= first < last <= samples.size().
    Extremes Of(std::span<const double> samples, std::int64_t first, std::int64_t last) const;

private:
    static constexpr std::int64_t kNoNaN = INT64_MAX;

    // Level k (1..kLevels) holds blocks of 2^(k*kShift) samples.
    static constexpr std::int64_t BlockSize(int level) { return std::int64_t{1} << (level * kShift); }
    // A level's blocks, two doubles each: the lowest negated, the highest.
    const double* Blocks(int level) const { return m_pBlocks.get() + 2 * m_nLevelStart[level]; }
    double* Blocks(int level) { return m_pBlocks.get() + 2 * m_nLevelStart[level]; }

    std::unique_ptr<double[]> m_pBlocks;
    std::array<std::int64_t, kLevels + 1> m_nLevelStart{};  // first block of each level; [0] unused
    std::int64_t m_nFirstNaN = kNoNaN;                      // index of the first NaN stored
};
