// The report texts of the statistics tool and window: the summary lines,
// the deviation CSV and the data-check warnings.
#pragma once
#include <string>
#include <vector>

#include "stats/Correlation.h"
#include "stats/FrequencyStats.h"
#include "stats/ThreeCorneredHat.h"

// Shortest text that reads back to the same double, whatever the locale;
// NaN as "nan".
std::string FormatNumber(double v);
// `digits` significant digits ("1.235e-11", "0.5", "120"), for people; NaN as "nan".
std::string FormatSignificant(double v, int digits);

// A tau as the multiple m of tau0 that it is: m * tau0 rounded to as many
// decimals as tau0's own shortest text has, so 3 * 0.1 s reads 0.3 (not
// 0.30000000000000004) and 2 * 0.25 s reads 0.5.
std::string FormatTau(std::size_t m, double tau0S);

// "readings N", "tau0_s T", "mean M", ... one line each, in the fixed order.
std::string SummaryLines(const stats::FrequencyStats& s);
// The header line of a kind's table; without a fractional deviation (a mean
// of zero) the fractional column is "no_fractional" and TDEV's "tdev" (in the
// readings' unit times seconds).
std::string DeviationHeader(stats::DevKind kind, bool fractional = true);
// The header line and one line per tau, every number exact.
std::string DeviationCsv(const stats::FrequencyStats& s);
// The same table for reading: columns aligned, 4 significant digits.
std::string DeviationTableText(const stats::FrequencyStats& s);
// Why the table is empty; empty when it is not.
std::string NoDeviationReason(const stats::FrequencyStats& s);
// One line each for what the data checks found (gaps, outliers, bursts,
// two rates), naming the first place; none when all is well. `optionHints`
// adds the command line's option that would help.
std::vector<std::string> DataWarnings(const stats::FrequencyStats& s, bool optionHints = true);
// The old table of the overlapping Allan deviation alone.
std::string AdevCsv(const std::vector<stats::AdevRow>& rows);

// The three-cornered hat as CSV: per tau each instrument's own deviation
// (nan where its variance is negative), the signed variances and the three
// pairs' deviations, every number exact.
std::string HatCsv(const stats::HatResult& r);
// The same for reading, with the instruments' names: a negative variance's
// deviation reads "var<0".
std::string HatTableText(const stats::HatResult& r, const std::vector<std::string>& names);
// A least-squares line as CSV: the header, then its one line (none without a line).
std::string LineFitCsv(const std::optional<stats::LineFit>& fit);
