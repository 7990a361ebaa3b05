#include "stats/FrequencyStats.h"

#include <stdexcept>

namespace stats {

FrequencyStats ComputeFrequencyStats(std::span<const double> readings, std::span<const std::int64_t> arrivalMs) {
    if (readings.size() != arrivalMs.size())
        throw std::invalid_argument("readings and arrival times differ in length");
    FrequencyStats s;
    s.summary = Summarize(readings);
    s.tau0S = Tau0Seconds(arrivalMs);
    s.steps = CountArrivalSteps(arrivalMs);
    if (s.tau0S) s.adev = OverlappingAdev(readings, *s.tau0S);
    return s;
}

}  // namespace stats
