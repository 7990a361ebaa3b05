// Overlapping Allan deviation of frequency readings taken every tau0
// (NIST SP 1065, W. Riley, eq. 11), at the octave taus m * tau0,
// m = 1, 2, 4, ...
#pragma once
#include <cstddef>
#include <span>
#include <vector>

namespace stats {

struct AdevRow {
    double tauS = 0.0;            // m * tau0
    double adev = 0.0;            // in the readings' own unit
    double fractionalAdev = 0.0;  // adev / |mean|; NaN when the mean is 0
    std::size_t terms = 0;        // N + 1 - 2m second differences summed
};

// One row per octave m while the estimator has at least two terms (2m <= N - 1),
// so nothing for fewer than three readings. Phase points come from the
// readings less their mean; every tau is one pass over them, so all rows
// together cost O(N log N).
std::vector<AdevRow> OverlappingAdev(std::span<const double> readings, double tau0S);

}  // namespace stats
