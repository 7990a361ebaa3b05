// The exact sum of every whole block of the store, at the block sizes of
// the extremes (8, 64, 512, 4096 and 32768 samples), so the sum of any
// range costs a few dozen additions whatever its length: the ragged ends
// from samples and smaller blocks, the middle from the largest blocks that
// fit. Sums are exact (see ExactSum.h), so a column's mean is the true mean
// of its samples rounded once, whichever blocks make up the range.
//
// A block keeps its exact sum as two doubles whose sum it is; the rare
// block whose sum needs more (readings of wildly different magnitude) is
// marked and answered from the blocks or samples below it. A range that
// ends past the first value that is not finite (or past blocks that found
// no memory) is summed sample by sample.
//
// Memory: two doubles a block, about 2.3 bytes per sample, taken as the
// blocks fill.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "chart/ExactSum.h"
#include "chart/GrowingArray.h"

class CBlockSums {
public:
    static constexpr int kShift = 3;   // each level's blocks hold 8 entries of the level below
    static constexpr int kLevels = 5;  // blocks of 8 .. 32768 samples

    explicit CBlockSums(std::int64_t capacity);

    bool HasStorage() const;
    // Bytes of memory the blocks hold.
    std::size_t MemoryBytes() const {
        std::size_t bytes = 0;
        for (const auto& level : m_levels) bytes += level.MemoryBytes();
        return bytes;
    }
    // Room for the blocks of the first `samples` samples; false when the
    // system has no more memory to give.
    bool MakeRoom(std::int64_t samples);
    // `samples` has grown from `from` samples; every block that is now whole
    // is built. Without memory for them, false: ranges from `from` on are
    // then summed from the samples.
    bool Extend(std::span<const double> samples, std::int64_t from);
    // No samples: every block's memory goes back.
    void Clear();

    // samples[first, last) added into `sum` exactly, 0 <= first <= last <= samples.size().
    void AddRange(CExactSum& sum, std::span<const double> samples, std::int64_t first, std::int64_t last) const;

private:
    static constexpr std::int64_t kNoSpecial = INT64_MAX;
    static constexpr std::int64_t BlockSize(int level) { return std::int64_t{1} << (level * kShift); }

    // Block j of `level` (0: sample j) added into `sum`.
    void AddBlock(CExactSum& sum, const double* samples, int level, std::int64_t j) const;

    std::array<CGrowingArray<double>, kLevels + 1> m_levels;  // [0] unused; two doubles a block
    std::int64_t m_nPlainFrom = kNoSpecial;                  // first sample not finite or without blocks
    CExactSum m_build;                                       // reused while building blocks
};
