// The basic measurement interval tau0 of a recording, from the readings'
// arrival times.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace stats {

// The median of the positive intervals between consecutive arrival times
// (milliseconds), in seconds: a repeated time stamp or a gap in the
// recording does not move it. The mean of the two middle intervals for an
// even count. Nothing when no interval is positive.
std::optional<double> Tau0Seconds(std::span<const std::int64_t> arrivalMs);

// How the arrival times step from one reading to the next: what a report
// says when no step goes forward.
struct ArrivalSteps {
    std::size_t forward = 0;
    std::size_t repeated = 0;  // the same time as the reading before
    std::size_t backward = 0;  // earlier than the reading before
};
ArrivalSteps CountArrivalSteps(std::span<const std::int64_t> arrivalMs);

}  // namespace stats
