#include "stats/Summary.h"

#include <algorithm>
#include <cmath>

#include "stats/CompensatedSum.h"

namespace stats {

double Mean(std::span<const double> readings) {
    if (readings.empty()) return kUndefined;
    // Offsets from the first reading are exact for readings within a factor
    // of two of it and small next to the readings, so their sum keeps the
    // digits that a sum of the readings themselves would round away.
    const double shift = readings.front();
    CompensatedSum sum;
    for (double r : readings) sum.Add(r - shift);
    return shift + sum.Value() / static_cast<double>(readings.size());
}

Summary Summarize(std::span<const double> readings) {
    Summary s;
    s.count = readings.size();
    if (readings.empty()) return s;

    const auto [lo, hi] = std::minmax_element(readings.begin(), readings.end());
    s.min = *lo;
    s.max = *hi;
    s.peakToPeak = s.max - s.min;
    s.mean = Mean(readings);
    if (s.count < 2) return s;

    // Two passes: squares of deviations from the mean, less the square of
    // their sum, which takes out what is left of the mean's rounding.
    CompensatedSum squares, deviations;
    for (double r : readings) {
        const double d = r - s.mean;
        squares.Add(d * d);
        deviations.Add(d);
    }
    const double n = static_cast<double>(s.count);
    const double dev = deviations.Value();
    const double variance = std::max(0.0, (squares.Value() - dev * dev / n) / (n - 1.0));
    s.stddev = std::sqrt(variance);
    if (s.mean != 0.0) s.stddevPpm = s.stddev / std::fabs(s.mean) * 1e6;
    return s;
}

}  // namespace stats
