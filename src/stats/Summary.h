// Summary of a series of readings: count, mean, spread and range.
#pragma once
#include <cstddef>
#include <limits>
#include <span>

namespace stats {

inline constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// A value that is not defined for the series is NaN: every field but count
// for no readings, stddev for one reading, stddevPpm also when the mean is 0.
struct Summary {
    std::size_t count = 0;
    double mean = kUndefined;
    double stddev = kUndefined;  // sample standard deviation (n - 1)
    double min = kUndefined;
    double max = kUndefined;
    double peakToPeak = kUndefined;
    double stddevPpm = kUndefined;  // stddev / |mean| * 1e6
};

// Mean of the readings, accurate for values with a large common offset
// (a counter near 10 MHz with sub-millihertz scatter); NaN for none.
double Mean(std::span<const double> readings);

Summary Summarize(std::span<const double> readings);

}  // namespace stats
