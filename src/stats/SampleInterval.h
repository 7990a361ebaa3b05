// The basic measurement interval tau0 of a recording, from the readings'
// arrival times.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace stats {

// The median of the positive intervals between consecutive arrival times
// (milliseconds), in seconds: a repeated time stamp or a gap in the
// recording does not move it. The mean of the two middle intervals for an
// even count. Nothing when no interval is positive.
std::optional<double> Tau0Seconds(std::span<const std::int64_t> arrivalMs);

}  // namespace stats
