// The report texts of the statistics tool and window: the summary lines and the Allan deviation CSV.
#pragma once
#include <string>
#include <vector>

#include "stats/FrequencyStats.h"

// Shortest text that reads back to the same double, whatever the locale;
// NaN as "nan".
std::string FormatNumber(double v);

// "readings N", "tau0_s T", "mean M", ... one line each, in the fixed order.
std::string SummaryLines(const stats::FrequencyStats& s);
// The header line and one line per tau.
std::string AdevCsv(const std::vector<stats::AdevRow>& rows);
// Why the table is empty; empty when it is not.
std::string NoDeviationReason(const stats::FrequencyStats& s);
