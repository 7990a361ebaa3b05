// Everything the stability report shows for one recording.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stats/AllanDeviation.h"
#include "stats/SampleInterval.h"
#include "stats/Summary.h"

namespace stats {

struct FrequencyStats {
    Summary summary;
    std::optional<double> tau0S;  // nothing when no arrival interval is positive
    ArrivalSteps steps;
    std::vector<AdevRow> adev;    // empty for fewer than three readings or without tau0
};

// readings[i] arrived at arrivalMs[i]; the two spans must be of one length
// (std::invalid_argument otherwise).
FrequencyStats ComputeFrequencyStats(std::span<const double> readings, std::span<const std::int64_t> arrivalMs);

}  // namespace stats
