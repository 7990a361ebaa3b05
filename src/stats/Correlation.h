// One instrument against another: readings of two runs paired by their
// times, and the least-squares line through the pairs (for a counter
// against a thermometer the slope is the oscillator's temperature
// coefficient).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace stats {

// One run's readings with their arrival times (ms, on the clock both runs share).
struct TimedRun {
    std::span<const double> values;
    std::span<const std::int64_t> timesMs;
};

// Readings paired by time: for each reading of the slower run, the nearest
// reading of the other within half the slower run's typical interval
// (median interval); x from `x`, y from `y`. `timesMs` are the slower run's
// times of the pairs.
struct PairedReadings {
    std::vector<double> x, y;
    std::vector<std::int64_t> timesMs;
    double windowMs = 0;
    bool onX = true;             // the pairs stand on x's times (x is the slower run, or as slow)
    std::size_t unpaired = 0;    // readings of the slower run left without a partner
};

// The slower run is the one of the longer median interval (x when equal; a
// run with no interval between its readings, one reading or all at one
// time, counts as the slower). The window is half that interval (or half
// the other's when the slower has none; 0, the same millisecond only, when
// neither has one); a partner exactly at the window's edge counts.
// Each reading of either run is in one pair at most, and pairs never cross
// in time: where the nearest partner of several readings of the slower run
// is the same reading, the nearest of them gets it (the earliest of equally
// near ones) and the others are left without. A run whose times are not in
// order is taken in the order of its times; values and times beyond the
// shorter of the two spans of a run are left out.
PairedReadings PairByTime(const TimedRun& x, const TimedRun& y);

// Least squares y = intercept + slope * x: slope, its standard uncertainty, r; none below 3 pairs
// or when x does not vary.
// The sums are taken on the data centred on their means, compensated, and
// corrected for what the means' rounding leaves (the corrected two-pass
// algorithm), so a 10 MHz counter's millihertz changes keep their digits. slopeUncertainty is the textbook standard
// uncertainty sqrt(s^2 / Sxx) with s^2 the residuals' sum of squares over
// n - 2; r is NaN when y does not vary. Pairs where either value is not
// finite are left out (n counts the others); spans of different lengths
// give none.
struct LineFit {
    std::size_t n = 0;
    double slope = 0, slopeUncertainty = 0, intercept = 0, r = 0;
};
std::optional<LineFit> FitLine(std::span<const double> x, std::span<const double> y);

}  // namespace stats
