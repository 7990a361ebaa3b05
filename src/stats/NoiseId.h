// Which power-law noise dominates at a tau: the lag-1 autocorrelation
// method (W. Riley and C. Greenhall, "Power law noise identification using
// the lag 1 autocorrelation", 2004), with the B1 bias ratio (Barnes) where
// too few averages are left for it.
#pragma once
#include <cstddef>
#include <optional>
#include <span>

#include "stats/Deviation.h"

namespace stats {

// Averages that the autocorrelation method needs at least; below, B1.
inline constexpr std::size_t kLag1MinAverages = 30;
// The most averages looked at (the first ones): the lag-1 autocorrelation of
// 65536 of them has a standard error below 0.004, far inside the method's
// 0.25 steps, and the short taus of a long record cost no full passes.
inline constexpr std::size_t kMostAverages = 65536;
// Averages that B1 needs at least; below, the caller keeps the noise of the tau before.
inline constexpr std::size_t kB1MinAverages = 4;

// alpha (2 WPM, 1 FPM, 0 WFM, -1 FFM, -2 RWFM, and for the Hadamard kinds
// down to -4) of the frequency averages over m slots, from the gap-free
// averages of `grid`; nothing when there are too few of them.
std::optional<int> IdentifyNoise(const CGridSeries& grid, std::size_t m, bool hadamard);

// The two methods on a series of frequency averages taken one after another.
// dmax: the most differences the autocorrelation method may take (2 Allan, 3 Hadamard).
int Lag1NoiseAlpha(std::span<const double> averages, int dmax);
// B1 = the standard variance of the averages / their Allan variance, matched to the
// nearest of its expected values for alpha = 1 (white and flicker phase give the same), 0, -1, -2.
int B1NoiseAlpha(std::span<const double> averages);

}  // namespace stats
