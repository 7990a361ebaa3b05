// Building the block extremes as samples arrive and answering a range from
// them. Blocks are built only once whole, so a growing store never revisits one.
#include "chart/SampleEnvelope.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using Extremes = CSampleEnvelope::Extremes;

// One step of the fold, in the order the linear loop takes it: a later value
// replaces the kept one only when strictly beyond it.
inline void Take(Extremes& e, double lo, double hi) {
    e.hi = std::max(e.hi, hi);
    e.lo = std::min(e.lo, lo);
}

// Below this many samples a range is folded directly: no block could help.
constexpr std::int64_t kDirectBelow = 16;

Extremes Fold(const double* samples, std::int64_t first, std::int64_t last) {
    Extremes e{samples[first], samples[first]};
    for (const double *p = samples + first + 1, *end = samples + last; p < end; ++p) Take(e, *p, *p);
    return e;
}

}  // namespace

CSampleEnvelope::CSampleEnvelope(std::int64_t capacity) {
    std::int64_t at = 0;
    for (int k = 1; k <= kLevels; ++k) {
        m_nLevelStart[k] = at;
        at += capacity / BlockSize(k);
    }
    m_pBlocks.reset(new (std::nothrow) Extremes[static_cast<std::size_t>(std::max<std::int64_t>(at, 1))]);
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
    constexpr std::int64_t kFan = std::int64_t{1} << kShift;
    // Level 1 from the samples, each further level from the one below; a
    // block ending after `from` and by `to` has just become whole.
    {
        Extremes* out = Level(1);
        for (std::int64_t j = from >> kShift, end = to >> kShift; j < end; ++j)
            out[j] = Fold(samples.data(), j * kFan, (j + 1) * kFan);
    }
    for (int k = 2; k <= kLevels; ++k) {
        const Extremes* in = Level(k - 1);
        Extremes* out = Level(k);
        for (std::int64_t j = from / BlockSize(k), end = to / BlockSize(k); j < end; ++j) {
            Extremes e = in[j * kFan];
            for (std::int64_t m = 1; m < kFan; ++m) Take(e, in[j * kFan + m].lo, in[j * kFan + m].hi);
            out[j] = e;
        }
    }
}

CSampleEnvelope::Extremes CSampleEnvelope::Of(std::span<const double> samples, std::int64_t first,
                                              std::int64_t last) const {
    const double* s = samples.data();
    if (last - first < kDirectBelow || last > m_nFirstNaN || !m_pBlocks) return Fold(s, first, last);

    // Folding samples[first] into a fold that starts from it changes nothing,
    // so the walk starts at `first` itself and stays aligned to the blocks.
    Extremes e{s[first], s[first]};
    std::int64_t i = first;
    auto take = [&](int level) {
        if (level == 0) {
            Take(e, s[i], s[i]);
            ++i;
        } else {
            const Extremes& b = Level(level)[i >> (level * kShift)];
            Take(e, b.lo, b.hi);
            i += BlockSize(level);
        }
    };
    auto size = [](int level) { return level == 0 ? std::int64_t{1} : BlockSize(level); };
    // Up: the head, in ever larger blocks until a block of the next size is
    // aligned and fits.
    int k = 0;
    while (k < kLevels) {
        const std::int64_t up = BlockSize(k + 1);
        while ((i & (up - 1)) != 0 && i + size(k) <= last) take(k);
        if ((i & (up - 1)) != 0 || i + up > last) break;
        ++k;
    }
    // Down: the middle in the largest blocks, then the tail in smaller ones.
    for (; k >= 0; --k)
        while (i + size(k) <= last) take(k);
    return e;
}
