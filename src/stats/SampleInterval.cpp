#include "stats/SampleInterval.h"

#include <algorithm>
#include <vector>

namespace stats {

std::optional<double> Tau0Seconds(std::span<const std::int64_t> arrivalMs) {
    std::vector<std::int64_t> intervals;
    intervals.reserve(arrivalMs.size());
    for (std::size_t i = 1; i < arrivalMs.size(); ++i)
        if (arrivalMs[i] > arrivalMs[i - 1]) intervals.push_back(arrivalMs[i] - arrivalMs[i - 1]);
    if (intervals.empty()) return std::nullopt;

    const auto upper = intervals.begin() + static_cast<std::ptrdiff_t>(intervals.size() / 2);
    std::nth_element(intervals.begin(), upper, intervals.end());
    double medianMs = static_cast<double>(*upper);
    if (intervals.size() % 2 == 0) {
        // nth_element leaves the lower half in front of `upper`.
        const double lower = static_cast<double>(*std::max_element(intervals.begin(), upper));
        medianMs = (lower + medianMs) / 2.0;
    }
    return medianMs / 1000.0;
}

ArrivalSteps CountArrivalSteps(std::span<const std::int64_t> arrivalMs) {
    ArrivalSteps steps;
    for (std::size_t i = 1; i < arrivalMs.size(); ++i) {
        if (arrivalMs[i] > arrivalMs[i - 1]) ++steps.forward;
        else if (arrivalMs[i] == arrivalMs[i - 1]) ++steps.repeated;
        else ++steps.backward;
    }
    return steps;
}

}  // namespace stats
