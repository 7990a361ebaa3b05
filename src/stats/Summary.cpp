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

    double lo = readings.front(), hi = lo;
    for (double r : readings) {
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    s.min = lo;
    s.max = hi;
    s.peakToPeak = hi - lo;
    s.mean = Mean(readings);
    if (s.count < 2) return s;

    // Second pass: squares of the deviations from the mean, less the square
    // of their sum, which takes out what is left of the mean's rounding.
    // The squares are all positive, so a plain sum loses at most n ulps;
    // two running sums of each let the additions overlap.
    double squares[2] = {0.0, 0.0}, deviations[2] = {0.0, 0.0};
    std::size_t i = 0;
    for (; i + 2 <= readings.size(); i += 2) {
        for (std::size_t k = 0; k < 2; ++k) {
            const double d = readings[i + k] - s.mean;
            squares[k] += d * d;
            deviations[k] += d;
        }
    }
    if (i < readings.size()) {
        const double d = readings[i] - s.mean;
        squares[0] += d * d;
        deviations[0] += d;
    }
    const double n = static_cast<double>(s.count);
    const double dev = deviations[0] + deviations[1];
    const double variance = std::max(0.0, (squares[0] + squares[1] - dev * dev / n) / (n - 1.0));
    s.stddev = std::sqrt(variance);
    if (s.mean != 0.0) s.stddevPpm = s.stddev / std::fabs(s.mean) * 1e6;
    return s;
}

}  // namespace stats
