// Building the block extremes as samples arrive and answering a range from
// them. Blocks are built only once whole, so a growing store never revisits one.
#include "chart/SampleEnvelope.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using Extremes = CSampleEnvelope::Extremes;
using Series = CSampleEnvelope::Series;

constexpr std::int64_t kPiece = std::int64_t{1} << CSampleEnvelope::kShift;  // entries a piece takes

// `later` replaces what is kept only when strictly beyond it, as in the fold.
inline void Join(Extremes& kept, const Extremes& later) {
    kept.hi = std::max(kept.hi, later.hi);
    kept.lo = std::min(kept.lo, later.lo);
}

Extremes Fold(Series s, std::int64_t first, std::int64_t last) {
    Extremes e{s.lo[first], s.hi[first]};
    for (std::int64_t i = first + 1; i < last; ++i) Join(e, {s.lo[i], s.hi[i]});
    return e;
}

// Eight entries from `first`, joined pairwise in a tree: each pair in order,
// so the first of equal values still wins, and the short chains let the
// processor overlap them.
static_assert(kPiece == 8);
inline double High8(const double* h) {
    return std::max(std::max(std::max(h[0], h[1]), std::max(h[2], h[3])),
                    std::max(std::max(h[4], h[5]), std::max(h[6], h[7])));
}
inline double Low8(const double* l) {
    return std::min(std::min(std::min(l[0], l[1]), std::min(l[2], l[3])),
                    std::min(std::min(l[4], l[5]), std::min(l[6], l[7])));
}
inline Extremes Piece8(Series s, std::int64_t first) { return {Low8(s.lo + first), High8(s.hi + first)}; }

// Entries [first, last), 1 to kPiece of them.
Extremes Piece(Series s, std::int64_t first, std::int64_t last) {
    if (last - first == kPiece) return Piece8(s, first);
    return Fold(s, first, last);
}

// Any number of entries: pieces from the front, the last one overlapping
// the one before (taking an entry twice changes nothing).
Extremes Run(Series s, std::int64_t first, std::int64_t last) {
    if (last - first <= kPiece) return Piece(s, first, last);
    Extremes e = Piece8(s, first);
    for (first += kPiece; last - first > kPiece; first += kPiece) Join(e, Piece8(s, first));
    Join(e, Piece8(s, last - kPiece));
    return e;
}

}  // namespace

CSampleEnvelope::CSampleEnvelope(std::int64_t capacity) {
    for (int k = 1; k <= kLevels; ++k) {
        m_nLevelStart[k] = m_nBlockCount;
        m_nBlockCount += capacity / BlockSize(k);
    }
    m_pBlocks.reset(new (std::nothrow) double[static_cast<std::size_t>(std::max<std::int64_t>(2 * m_nBlockCount, 1))]);
}

void CSampleEnvelope::Extend(std::span<const double> samples, std::int64_t from) {
    if (!m_pBlocks) return;
    const auto to = static_cast<std::int64_t>(samples.size());
    if (m_nFirstNaN == kNoNaN) {
        for (std::int64_t i = from; i < to; ++i) {
            if (std::isnan(samples[i])) {
                m_nFirstNaN = i;
                break;
            }
        }
    }
    // Level 1 from the samples, each further level from the one below, each
    // block by the plain fold; a block ending after `from` and by `to` has
    // just become whole.
    Series below{samples.data(), samples.data()};
    for (int k = 1; k <= kLevels; ++k) {
        const Series out = Blocks(k);
        auto* lo = const_cast<double*>(out.lo);
        auto* hi = const_cast<double*>(out.hi);
        for (std::int64_t j = from / BlockSize(k), end = to / BlockSize(k); j < end; ++j) {
            const Extremes e = Fold(below, j * kPiece, (j + 1) * kPiece);
            lo[j] = e.lo;
            hi[j] = e.hi;
        }
        below = out;
    }
}

CSampleEnvelope::Extremes CSampleEnvelope::Of(std::span<const double> samples, std::int64_t first,
                                              std::int64_t last) const {
    Series level{samples.data(), samples.data()};
    if (last > m_nFirstNaN || !m_pBlocks) return Fold(level, first, last);
    if (last - first <= 2 * kPiece) return Run(level, first, last);

    // Level by level, while a level has more than two pieces left: its first
    // and last piece are taken as they are (they may reach into the next
    // level's blocks, which is harmless) and the whole blocks of the next
    // level between them go on up. The level where little is left takes it
    // all. Parts are joined in the order they lie: heads rising, the middle,
    // tails falling; where two overlap, both their starts and their ends
    // keep that order, so the first of equal values still wins.
    Extremes tails[kLevels];
    Extremes e = Piece8(level, first);
    tails[0] = Piece8(level, last - kPiece);
    std::int64_t a = (first + kPiece - 1) >> kShift, b = last >> kShift;
    int k = 1;
    for (; k < kLevels && b - a > 2 * kPiece; ++k) {
        level = Blocks(k);
        Join(e, Piece8(level, a));
        tails[k] = Piece8(level, b - kPiece);
        a = (a + kPiece - 1) >> kShift;
        b >>= kShift;
    }
    Join(e, Run(Blocks(k), a, b));
    while (k > 0) Join(e, tails[--k]);
    return e;
}
