// What a record holds besides its readings' values, said before any
// deviation is trusted: where it has gaps, which readings are outliers,
// whether the readings came in bursts or at two rates, and the drift.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace stats {

// Robust standard deviations from the median beyond which a reading is an outlier.
inline constexpr double kOutlierSigmas = 5.0;

// Readings that stand apart from both neighbours: the first differences of
// the readings are judged against their median and 1.4826 times their median
// absolute deviation (a robust standard deviation); a difference beyond 5 of
// them that a later one beyond 5 of them, of the other sign, brings back
// within that bound of the level before (at most 16 readings later) marks the
// readings between as outliers. A step that stays is not one; differences
// are blind to drift. Indices ascending.
std::vector<std::size_t> FindOutliers(std::span<const double> readings);

// One gap: the empty slots that stand before reading `before`.
struct Gap {
    std::size_t before = 0;
    std::size_t missing = 0;     // empty slots (at least one)
    bool marker = false;         // a port-lost marker stands there
};

// The readings on the grid of tau0: each reading takes the slot
// round(interval / tau0) after the one before (at least the next), so an
// interval beyond 1.5 tau0 leaves empty slots. A port-lost marker before
// reading k leaves at least one. `dropped` readings (ascending) leave their
// slot empty. Empty slots are NaN in `values`.
struct Grid {
    std::vector<double> values;  // readings less `centre`
    std::vector<Gap> gaps;
};
// `markersBefore`: ascending reading indices a port-lost marker stands before.
Grid PlaceOnGrid(std::span<const double> readings, std::span<const std::int64_t> arrivalMs, double tau0S,
                 double centre, std::span<const std::size_t> markersBefore, std::span<const std::size_t> dropped);

// How the readings arrived.
struct Arrival {
    bool bursty = false;         // one interval in ten or more is below a quarter of tau0
    std::size_t burstIntervals = 0;
    std::size_t firstBurst = 0;  // reading index after the first such interval
    bool twoRates = false;       // the two halves' median intervals differ by 1.5 times or more
    double firstHalfTau0S = 0.0, secondHalfTau0S = 0.0;
};
Arrival CheckArrival(std::span<const std::int64_t> arrivalMs, double tau0S);

// Least-squares line of the readings against their arrival time: slope in
// the readings' unit per second, through (meanTimeS, meanValue). Readings in
// `skip` (ascending) stay out of the fit. Slope 0 for fewer than two readings
// or a single arrival time.
struct Line {
    double slopePerS = 0.0;
    double meanTimeS = 0.0;
    double meanValue = 0.0;
};
Line FitDrift(std::span<const double> readings, std::span<const std::int64_t> arrivalMs, std::span<const std::size_t> skip);

}  // namespace stats
