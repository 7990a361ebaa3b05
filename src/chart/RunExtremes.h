// The lowest and highest reading of any range of a run that grows at its
// end, without reading every reading of the range: each block of 64
// readings keeps its extremes, and each block of 64 such blocks too. A range
// costs at most a block's readings at either end and a few dozen blocks
// between, so a strip's columns over hours of a fast instrument are drawn
// from the blocks, and a reading appended costs a comparison or two.
#pragma once
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

class CRunExtremes {
public:
    static constexpr std::size_t kBlock = 64;
    static constexpr std::size_t kBigBlock = kBlock * kBlock;

    void Clear();
    // `values` grew at its end since the last call (or was built whole):
    // the blocks now whole are made.
    void Extend(std::span<const double> values);
    // The first `n` readings were taken away (n a multiple of kBigBlock).
    void DropFront(std::size_t n);
    // Lowest and highest of values[first, last); first < last <= values.size().
    std::pair<double, double> Range(std::span<const double> values, std::size_t first, std::size_t last) const;

private:
    using Pair = std::pair<double, double>;
    static Pair Join(Pair a, Pair b) { return {b.first < a.first ? b.first : a.first, b.second > a.second ? b.second : a.second}; }
    std::vector<Pair> m_small;  // one per whole block of kBlock readings
    std::vector<Pair> m_big;    // one per whole block of kBigBlock readings
};
