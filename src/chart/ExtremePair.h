// A block's lowest and highest value kept as one pair (-lowest, highest), so
// that one "greater of" step serves both: the lowest is the greatest of the
// negated values. Negating is exact, 0.0 and -0.0 included, so the bits come
// back as they went in. Joining takes the later pair's value only where it
// is strictly greater, as the fold over samples does; with SSE2 both halves
// go in one instruction.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace extreme_pair {

#if defined(__SSE2__)
struct Pair {
    __m128d v;  // lane 0: -lowest, lane 1: highest
};
// MAXPD gives its first operand where it is greater, else the second one.
inline Pair Join(Pair kept, Pair later) { return {_mm_max_pd(later.v, kept.v)}; }
inline Pair Load(const double* at) { return {_mm_loadu_pd(at)}; }
inline void Store(double* at, Pair p) { _mm_storeu_pd(at, p.v); }
inline Pair Make(double lowest, double highest) { return {_mm_set_pd(highest, -lowest)}; }
inline double Lowest(Pair p) { return -_mm_cvtsd_f64(p.v); }
inline double Highest(Pair p) { return _mm_cvtsd_f64(_mm_unpackhi_pd(p.v, p.v)); }
#else
struct Pair {
    double negLowest;
    double highest;
};
inline double Greater(double kept, double later) { return kept < later ? later : kept; }
inline Pair Join(Pair kept, Pair later) {
    return {Greater(kept.negLowest, later.negLowest), Greater(kept.highest, later.highest)};
}
inline Pair Load(const double* at) { return {at[0], at[1]}; }
inline void Store(double* at, Pair p) {
    at[0] = p.negLowest;
    at[1] = p.highest;
}
inline Pair Make(double lowest, double highest) { return {-lowest, highest}; }
inline double Lowest(Pair p) { return -p.negLowest; }
inline double Highest(Pair p) { return p.highest; }
#endif

}  // namespace extreme_pair
