#include "stats/AllanDeviation.h"

#include <cmath>

#include "stats/Deviation.h"
#include "stats/Summary.h"

namespace stats {

std::vector<AdevRow> OverlappingAdev(std::span<const double> readings, double tau0S) {
    std::vector<AdevRow> rows;
    if (readings.size() < 3) return rows;
    const double mean = Mean(readings);
    std::vector<double> centred(readings.begin(), readings.end());
    // Without the mean the phase of a 10 MHz counter would grow to 1e12 and
    // bury sub-millihertz scatter in its rounding.
    for (double& v : centred) v -= mean;
    const CGridSeries series(centred);
    const double absMean = std::fabs(mean);
    for (std::size_t m = 1; 2 * m + 1 <= readings.size(); m *= 2) {
        const auto variance = series.Variance(DevKind::Oadev, m);
        if (!variance) break;
        AdevRow row;
        row.tauS = static_cast<double>(m) * tau0S;
        row.adev = std::sqrt(variance->first);
        row.fractionalAdev = absMean != 0.0 ? row.adev / absMean : kUndefined;
        row.terms = variance->second;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace stats
