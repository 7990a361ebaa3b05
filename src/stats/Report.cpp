#include "stats/Report.h"

#include <array>
#include <charconv>
#include <cmath>

std::string FormatNumber(double v) {
    // A NaN's sign bit would print as "-nan"; not defined is not negative.
    if (std::isnan(v)) return "nan";
    std::array<char, 32> text;
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc()) return "nan";  // cannot happen: 24 characters hold any double
    return std::string(text.data(), end);
}

std::string SummaryLines(const stats::FrequencyStats& s) {
    const stats::Summary& m = s.summary;
    std::string out;
    auto line = [&out](const char* name, const std::string& value) { out += std::string(name) + " " + value + "\n"; };
    line("readings", std::to_string(m.count));
    line("tau0_s", FormatNumber(s.tau0S.value_or(stats::kUndefined)));
    line("mean", FormatNumber(m.mean));
    line("stddev", FormatNumber(m.stddev));
    line("min", FormatNumber(m.min));
    line("max", FormatNumber(m.max));
    line("peak_to_peak", FormatNumber(m.peakToPeak));
    line("stddev_ppm", FormatNumber(m.stddevPpm));
    return out;
}

std::string AdevCsv(const std::vector<stats::AdevRow>& rows) {
    std::string out = "tau_s,adev,fractional_adev,terms\n";
    for (const auto& r : rows)
        out += FormatNumber(r.tauS) + "," + FormatNumber(r.adev) + "," + FormatNumber(r.fractionalAdev) + "," +
               std::to_string(r.terms) + "\n";
    return out;
}

std::string NoDeviationReason(const stats::FrequencyStats& s) {
    if (!s.adev.empty()) return {};
    if (s.summary.count < 3)
        return "no Allan deviation can be computed from " + std::to_string(s.summary.count) +
               (s.summary.count == 1 ? " reading" : " readings") + " (it needs at least three)";
    // No step between arrival times goes forward: say which way they went.
    const stats::ArrivalSteps& st = s.steps;
    const auto steps = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " step" : " steps"); };
    if (st.backward == 0)
        return "no Allan deviation can be computed: no two readings arrived at different times, so there is no tau0";
    if (st.repeated == 0)
        return "no Allan deviation can be computed: every arrival time runs backwards (each of the " +
               steps(st.backward) + " between readings goes back in time), so there is no tau0";
    return "no Allan deviation can be computed: no arrival time is later than the one before it (" +
           steps(st.backward) + " back in time, " + steps(st.repeated) + " to the same time), so there is no tau0";
}
