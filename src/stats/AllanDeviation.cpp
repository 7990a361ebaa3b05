#include "stats/AllanDeviation.h"

#include <cmath>

#include "stats/CompensatedSum.h"
#include "stats/Summary.h"

namespace stats {

namespace {

// Phase points in units of tau0: X[0] = 0, X[n] = X[n-1] + (f[n-1] - mean).
// The real phase is tau0 * X; tau0 cancels out of the deviation, so it
// never enters the sums. Without the mean the phase of a 10 MHz counter
// would grow to 1e12 and bury sub-millihertz scatter in its rounding.
std::vector<double> PhasePoints(std::span<const double> readings, double mean) {
    std::vector<double> x(readings.size() + 1);
    CompensatedSum phase;
    x[0] = 0.0;
    for (std::size_t n = 0; n < readings.size(); ++n) {
        phase.Add(readings[n] - mean);
        x[n + 1] = phase.Value();
    }
    return x;
}

// Sum over n = 0 .. terms-1 of (X[n+2m] - 2 X[n+m] + X[n])^2. Four
// running sums let the additions overlap instead of waiting on each other.
double SecondDifferenceSquares(const std::vector<double>& x, std::size_t m, std::size_t terms) {
    const double* p = x.data();
    double acc[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t n = 0;
    for (; n + 4 <= terms; n += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            const double d = p[n + k + 2 * m] - 2.0 * p[n + k + m] + p[n + k];
            acc[k] += d * d;
        }
    }
    for (; n < terms; ++n) {
        const double d = p[n + 2 * m] - 2.0 * p[n + m] + p[n];
        acc[0] += d * d;
    }
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

}  // namespace

std::vector<AdevRow> OverlappingAdev(std::span<const double> readings, double tau0S) {
    std::vector<AdevRow> rows;
    const std::size_t n = readings.size();
    if (n < 3) return rows;

    const double mean = Mean(readings);
    const std::vector<double> x = PhasePoints(readings, mean);
    const double absMean = std::fabs(mean);
    for (std::size_t m = 1; 2 * m + 1 <= n; m *= 2) {
        const std::size_t terms = n + 1 - 2 * m;
        const double md = static_cast<double>(m);
        const double variance = SecondDifferenceSquares(x, m, terms) / (2.0 * md * md * static_cast<double>(terms));
        AdevRow row;
        row.tauS = md * tau0S;
        row.adev = std::sqrt(variance);
        row.fractionalAdev = absMean != 0.0 ? row.adev / absMean : kUndefined;
        row.terms = terms;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace stats
