#include "stats/Report.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

std::string FormatNumber(double v) {
    // A NaN's sign bit would print as "-nan"; not defined is not negative.
    if (std::isnan(v)) return "nan";
    std::array<char, 32> text;
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc()) return "nan";  // cannot happen: 24 characters hold any double
    return std::string(text.data(), end);
}

std::string FormatSignificant(double v, int digits) {
    if (std::isnan(v)) return "nan";
    std::array<char, 48> text;
    const auto [end, ec] =
        std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::general, digits);
    if (ec != std::errc()) return "nan";
    return std::string(text.data(), end);
}

std::string FormatTau(std::size_t m, double tau0S) {
    const double tau = static_cast<double>(m) * tau0S;
    if (!std::isfinite(tau) || !(tau0S > 0.0)) return FormatNumber(tau);
    // The decimals of tau0's shortest text ("0.1", "2.5e-07", "0.3333333333333333").
    const std::string t0 = FormatNumber(tau0S);
    const std::size_t e = t0.find('e');
    const std::string mantissa = t0.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const int fraction = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(t0.c_str() + e + 1);
    const int decimals = std::max(0, fraction - exponent);
    // Beyond what a double holds the rounding would only add noise.
    if (decimals > 340) return FormatNumber(tau);
    std::array<char, 400> text;
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), tau, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return FormatNumber(tau);
    std::string out(text.data(), end);
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out;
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
    line("drift_per_day", FormatNumber(s.driftPerDay));
    line("gaps", std::to_string(s.gaps.size()));
    line("outliers", std::to_string(s.outliers.size()));
    line("late", std::to_string(s.late));
    line("late_max_s", FormatNumber(s.latestS));
    line("runs", std::to_string(s.runs.size()));
    line("run", std::to_string(s.run + 1));
    line("nominal", FormatNumber(s.divisor));
    return out;
}

std::string DeviationHeader(stats::DevKind kind, bool fractional) {
    const std::string name(stats::KindName(kind));
    // A time: in s, or without a fractional one in the readings' unit times s.
    const std::string time = name + (fractional ? "_s" : "");
    if (stats::IsTimeError(kind)) return "tau_s," + time + ",terms";
    if (stats::IsTimeDeviation(kind)) return "tau_s," + time + ",terms,alpha,edf,low,high";
    return "tau_s," + name + "," + (fractional ? "fractional_" + name : std::string("no_fractional")) +
           ",terms,alpha,edf,low,high";
}

namespace {

bool HasFractional(const stats::FrequencyStats& s) { return std::isfinite(s.divisor) && s.divisor > 0.0; }

}  // namespace

std::string DeviationCsv(const stats::FrequencyStats& s) {
    const bool fractional = HasFractional(s);
    std::string out = DeviationHeader(s.kind, fractional) + "\n";
    const bool tdev = stats::IsTimeDeviation(s.kind) || stats::IsTimeError(s.kind);
    for (const stats::DevRow& r : s.rows) {
        out += (s.tau0S ? FormatTau(r.m, *s.tau0S) : FormatNumber(r.tauS)) + ",";
        // TDEV has one column: the time deviation in s, or without a
        // fractional one, in the readings' unit times s. So have MTIE and
        // TIE rms, and nothing after their terms.
        if (stats::IsTimeError(s.kind)) {
            out += FormatNumber(fractional ? r.fractional : r.dev) + "," + std::to_string(r.terms) + "\n";
            continue;
        }
        if (!tdev) out += FormatNumber(r.dev) + ",";
        out += FormatNumber(tdev && !fractional ? r.dev : r.fractional) + "," + std::to_string(r.terms) + "," +
               std::to_string(r.alpha) + "," + FormatNumber(r.edf) + "," +
               FormatNumber(r.low) + "," + FormatNumber(r.high) + "\n";
    }
    return out;
}

namespace {

// Rows of cells as text, each column right-aligned to its widest cell (in
// characters: a name of several bytes a character may stand a little off).
std::string AlignedColumns(const std::vector<std::vector<std::string>>& cells) {
    std::size_t columns = 0;
    for (const auto& row : cells) columns = std::max(columns, row.size());
    std::vector<std::size_t> width(columns, 0);
    for (const auto& row : cells)
        for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
    std::string out;
    for (const auto& row : cells) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out += "  ";
            out += std::string(width[c] - row[c].size(), ' ') + row[c];
        }
        out += "\n";
    }
    return out;
}

}  // namespace

std::string DeviationTableText(const stats::FrequencyStats& s) {
    const bool timeError = stats::IsTimeError(s.kind);
    const bool tdev = stats::IsTimeDeviation(s.kind) || timeError;
    std::vector<std::vector<std::string>> cells;
    {
        std::vector<std::string> head = {"tau_s"};
        const std::string name(stats::KindName(s.kind));
        if (tdev) head.push_back(HasFractional(s) ? name + "_s" : name);
        else head.insert(head.end(), {name, HasFractional(s) ? "fractional" : "no_fractional"});
        head.push_back("terms");
        if (!timeError) head.insert(head.end(), {"alpha", "edf", "low", "high"});
        cells.push_back(head);
    }
    for (const stats::DevRow& r : s.rows) {
        std::vector<std::string> row = {s.tau0S ? FormatTau(r.m, *s.tau0S) : FormatSignificant(r.tauS, 4)};
        if (timeError) {
            row.insert(row.end(), {FormatSignificant(HasFractional(s) ? r.fractional : r.dev, 4), std::to_string(r.terms)});
            cells.push_back(row);
            continue;
        }
        if (!tdev) row.push_back(FormatSignificant(r.dev, 4));
        row.insert(row.end(), {FormatSignificant(tdev && !HasFractional(s) ? r.dev : r.fractional, 4),
                               std::to_string(r.terms), std::to_string(r.alpha),
                               FormatSignificant(r.edf, 3),
                               FormatSignificant(r.low, 4), FormatSignificant(r.high, 4)});
        cells.push_back(row);
    }
    return AlignedColumns(cells);
}

namespace {

std::string LongName(stats::DevKind kind) {
    switch (kind) {
        case stats::DevKind::Adev: return "Allan deviation";
        case stats::DevKind::Oadev: return "overlapping Allan deviation";
        case stats::DevKind::Mdev: return "modified Allan deviation";
        case stats::DevKind::Tdev: return "time deviation";
        case stats::DevKind::Hdev: return "Hadamard deviation";
        case stats::DevKind::Ohdev: return "overlapping Hadamard deviation";
        case stats::DevKind::Totdev: return "total deviation";
        case stats::DevKind::Mtotdev: return "modified total deviation";
        case stats::DevKind::Ttotdev: return "time total deviation";
        case stats::DevKind::Htotdev: return "Hadamard total deviation";
        case stats::DevKind::Mtie: return "maximum time interval error";
        case stats::DevKind::Tierms: return "rms time interval error";
    }
    return {};
}

}  // namespace

std::string NoDeviationReason(const stats::FrequencyStats& s) {
    if (!s.rows.empty()) return {};
    const std::string name = LongName(s.kind);
    const std::size_t need = stats::FewestSlots(s.kind);
    if (s.analysed < need)
        return "no " + name + " can be computed from " + std::to_string(s.analysed) +
               (s.analysed == 1 ? " reading" : " readings") + " (it needs at least " +
               (need == 2 ? "two" : need == 3 ? "three" : "four") + ")";
    if (!s.tau0S) {
        // No step between arrival times goes forward: say which way they went.
        const stats::ArrivalSteps& st = s.steps;
        const auto steps = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " step" : " steps"); };
        if (st.backward == 0)
            return "no " + name + " can be computed: no two readings arrived at different times, so there is no tau0";
        if (st.repeated == 0)
            return "no " + name + " can be computed: every arrival time runs backwards (each of the " +
                   steps(st.backward) + " between readings goes back in time), so there is no tau0";
        return "no " + name + " can be computed: no arrival time is later than the one before it (" +
               steps(st.backward) + " back in time, " + steps(st.repeated) + " to the same time), so there is no tau0";
    }
    return "no " + name + " can be computed: no tau asked for has two terms clear of gaps";
}

namespace {

// Reading numbers count from 1 in the record, whichever run is analysed.
std::string Place(const stats::FrequencyStats& s, std::size_t reading) {
    return "reading " + std::to_string(s.firstReading + reading + 1);
}

}  // namespace

std::vector<std::string> DataWarnings(const stats::FrequencyStats& s, bool optionHints) {
    std::vector<std::string> out;
    if (!s.kindWarning.empty()) out.push_back(s.kindWarning + "; analysed as asked");
    if (s.runs.size() > 1) {
        std::string text = "the rate changes: " + std::to_string(s.runs.size()) + " runs (";
        for (std::size_t k = 0; k < s.runs.size(); ++k) {
            const stats::Run& r = s.runs[k];
            text += (k > 0 ? "; " : "") + std::to_string(k + 1) + ": readings " + std::to_string(r.first + 1) + " to " +
                    std::to_string(r.first + r.count) + " every " + FormatSignificant(r.tau0S, 4) + " s";
        }
        text += "); run " + std::to_string(s.run + 1) + " is analysed" +
                (optionHints ? " (--run N for another)" : "");
        out.push_back(text);
    }
    if (s.data == stats::DataKind::Frequency && !(std::isfinite(s.divisor) && s.divisor > 0.0) && s.summary.count > 0)
        out.push_back("the mean " + FormatSignificant(s.summary.mean, 4) +
                      " is zero next to the readings' spread: no fractional deviation; the deviations and their bounds "
                      "are in the readings' unit" +
                      (optionHints ? " (--nominal F divides by F)" : ""));
    if (s.meanBelowSpread)
        out.push_back("the mean " + FormatSignificant(s.summary.mean, 4) + " is smaller than the readings' spread " +
                      FormatSignificant(s.summary.stddev, 4) + ": the fractional deviation divides by it and means little" +
                      (optionHints ? " (--nominal F divides by F)" : ""));
    if (s.unwrapped > 0)
        out.push_back(std::to_string(s.unwrapped) + (s.unwrapped == 1 ? " phase wrap" : " phase wraps") + " unwrapped");
    if (!s.gaps.empty()) {
        const stats::Gap& g = s.gaps.front();
        std::size_t markers = 0;
        for (const stats::Gap& gap : s.gaps) markers += gap.marker ? 1 : 0;
        out.push_back(std::to_string(s.gaps.size()) + (s.gaps.size() == 1 ? " gap" : " gaps") +
                      (markers > 0 ? " (" + std::to_string(markers) + " where the port was lost)" : "") +
                      " on the tau0 grid; the first before " + Place(s, g.before) + ", " +
                      std::to_string(g.missing) + " tau0 missing; no term spans a gap");
    }
    if (s.late > 0)
        out.push_back(std::to_string(s.late) + (s.late == 1 ? " reading came" : " readings came") +
                      " late, at most " + FormatSignificant(s.latestS, 3) +
                      " s after its place on the tau0 grid; kept in their places, late is not missing");
    if (!s.outliers.empty())
        out.push_back(std::to_string(s.outliers.size()) + (s.outliers.size() == 1 ? " outlier" : " outliers") +
                      " (beyond 5 robust standard deviations of the first differences); the first is " +
                      Place(s, s.outliers.front()) +
                      (s.outliersRemoved ? "; left out as gaps"
                                         : optionHints ? "; kept (--remove-outliers leaves them out)" : "; kept"));
    if (s.arrival.bursty)
        out.push_back("the readings arrived in bursts: " + std::to_string(s.arrival.burstIntervals) +
                      " intervals are below a quarter of tau0, the first before " + Place(s, s.arrival.firstBurst) +
                      (optionHints ? "; tau0 may be wrong, give the instrument's interval with --tau0" : "; tau0 may be wrong"));
    if (s.arrival.twoRates)
        out.push_back("the readings came at two rates: the median interval is " +
                      FormatSignificant(s.arrival.firstHalfTau0S, 4) + " s in the first half and " +
                      FormatSignificant(s.arrival.secondHalfTau0S, 4) +
                      (optionHints ? " s in the second; analyse each part alone or give --tau0" : " s in the second; analyse each part alone"));
    return out;
}

std::string AdevCsv(const std::vector<stats::AdevRow>& rows) {
    std::string out = "tau_s,adev,fractional_adev,terms\n";
    for (const auto& r : rows)
        out += FormatNumber(r.tauS) + "," + FormatNumber(r.adev) + "," + FormatNumber(r.fractionalAdev) + "," +
               std::to_string(r.terms) + "\n";
    return out;
}

std::string HatCsv(const stats::HatResult& r) {
    std::string out = "tau_s,dev_a,dev_b,dev_c,var_a,var_b,var_c,dev_ab,dev_ac,dev_bc\n";
    for (const stats::HatRow& row : r.rows) {
        out += FormatNumber(row.tauS);
        for (double v : row.dev) out += "," + FormatNumber(v);
        for (double v : row.variance) out += "," + FormatNumber(v);
        for (double v : row.pairDev) out += "," + FormatNumber(v);
        out += "\n";
    }
    return out;
}

std::string HatTableText(const stats::HatResult& r, const std::vector<std::string>& names) {
    const auto name = [&](std::size_t i) { return i < names.size() ? names[i] : std::string(1, char('a' + i)); };
    std::vector<std::vector<std::string>> cells;
    cells.push_back({"tau_s", name(0), name(1), name(2), "var_" + name(0), "var_" + name(1), "var_" + name(2)});
    for (const stats::HatRow& row : r.rows) {
        std::vector<std::string> line = {r.tau0S > 0.0 ? FormatTau(std::size_t(std::llround(row.tauS / r.tau0S)), r.tau0S)
                                                      : FormatSignificant(row.tauS, 4)};
        for (std::size_t i = 0; i < 3; ++i) line.push_back(row.variance[i] < 0.0 ? "var<0" : FormatSignificant(row.dev[i], 4));
        for (double v : row.variance) line.push_back(FormatSignificant(v, 4));
        cells.push_back(std::move(line));
    }
    return AlignedColumns(cells);
}

std::string LineFitCsv(const std::optional<stats::LineFit>& fit) {
    std::string out = "pairs,slope,slope_uncertainty,intercept,r\n";
    if (fit)
        out += std::to_string(fit->n) + "," + FormatNumber(fit->slope) + "," + FormatNumber(fit->slopeUncertainty) + "," +
               FormatNumber(fit->intercept) + "," + FormatNumber(fit->r) + "\n";
    return out;
}
