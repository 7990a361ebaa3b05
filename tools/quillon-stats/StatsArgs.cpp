#include "StatsArgs.h"

#include <charconv>
#include <cmath>

const char* const kStatsUsage =
    "Usage: quillon-stats [--kind K] [--taus T] [--tau0 S] [--confidence P]\n"
    "                     [--alpha N] [--edf E] [--data D] [--scale S]\n"
    "                     [--wrap P] [--nominal F] [--run N] [--remove-drift]\n"
    "                     [--remove-outliers] [--table] FILE\n"
    "       quillon-stats [--data D] [--tau0 S] --export-stable32 OUT.dat FILE\n"
    "       quillon-stats [--kind K] [--taus T] [--data D] ... --hat A B C\n"
    "       quillon-stats [--unit U] [--against-unit U2] --against FILE2 FILE\n"
    "Frequency stability of a Quillon record file: every reading with its time\n"
    "of arrival, read as Quillon reads the file (a time earlier than the one\n"
    "before it is on the next day). A file that is not a record file (no\n"
    "\"HH:MM:SS mmm value\" lines) is read as a Stable32 data file: one value a\n"
    "line, optionally after a time tag (MJD, days) in a first column, after a\n"
    "header up to \"# Header End\" whose Tau and Type lines are taken (the\n"
    "type unless --data is given); a plain column of numbers is one too.\n"
    "Without time tags the readings are Tau (or --tau0, else 1 s) apart.\n"
    "Lines that hold no value are skipped and counted.\n"
    "\n"
    "Prints the summary as \"name value\" lines, in this order:\n"
    "  readings       number of readings\n"
    "  tau0_s         median of the positive intervals between arrival times, s\n"
    "                 (or --tau0)\n"
    "  mean           in the readings' own unit, as are the next four\n"
    "  stddev         sample standard deviation (n - 1)\n"
    "  min, max, peak_to_peak\n"
    "  stddev_ppm     stddev / |mean| * 1e6\n"
    "  drift_per_day  slope of the least-squares line of the fractional\n"
    "                 frequency against arrival time, per day (outliers left out)\n"
    "  gaps           gaps on the tau0 grid: a tau0 or more with no reading\n"
    "                 that the readings after keep to (late readings are no\n"
    "                 gap) and\n"
    "                 port-lost marker lines\n"
    "  outliers       readings beyond 5 robust standard deviations (median\n"
    "                 absolute deviation) of the first differences that the\n"
    "                 next readings come back from\n"
    "  late           readings half a tau0 or more after their place on the\n"
    "                 grid (kept there: late is not missing)\n"
    "  late_max_s     the most one of them was late, s\n"
    "  runs, run      the runs of one rate each, and the one analysed\n"
    "  nominal        what fractional deviations divide by (nan: the mean is\n"
    "                 zero next to the spread, no fractional deviation)\n"
    "then a blank line and the deviation (NIST SP 1065) at tau = m * tau0, as\n"
    "CSV with the header\n"
    "  tau_s,<kind>,fractional_<kind>,terms,alpha,edf,low,high\n"
    "where <kind> is in the readings' unit, fractional_<kind> = <kind> / |mean|,\n"
    "terms counts the squared differences clear of gaps, alpha is the noise\n"
    "type the interval assumes (2 white phase, 1 flicker phase, 0 white\n"
    "frequency, -1 flicker frequency, -2 random walk frequency; -3, -4 for the\n"
    "Hadamard kinds), found as Stable32 finds it: the lag-1 autocorrelation\n"
    "where 30 points are left at the tau, the B1 and R(n) ratios below, the\n"
    "type of the tau before at the longest tau and where too few are left;\n"
    "edf is the equivalent degrees of freedom (Greenhall) and low/high the\n"
    "chi-square interval of the fractional deviation. For tdev:\n"
    "tau_s,tdev_s,terms,alpha,edf,low,high, in s (ttotdev alike). For mtie and\n"
    "tierms: tau_s,mtie_s,terms: the time error of the fractional frequency\n"
    "(of phase readings: the phase itself, frequency offset and all), with no\n"
    "noise type or interval.\n"
    "Numbers are printed in the shortest form that reads back to the same\n"
    "double; a value that is not defined is printed as nan.\n"
    "With too few readings for the kind, or no positive interval between\n"
    "arrival times, there is no table and standard error says why. What the\n"
    "data checks find (gaps, outliers, bursts, two rates) is said on standard\n"
    "error too.\n"
    "\n"
    "  --kind K         adev, oadev (the default), mdev, tdev, hdev, ohdev; the\n"
    "                   total deviations totdev, mtotdev, ttotdev, htotdev\n"
    "                   (the series reflected at its ends; totdev and htotdev\n"
    "                   corrected for their bias by the row's noise type, as\n"
    "                   Stable32 prints them); the time errors mtie, tierms\n"
    "  --taus T         octave (m = 1, 2, 4, ...; the default), decade (1, 2, 5\n"
    "                   per decade), all (every m up to 100, then 1% apart) or\n"
    "                   a list of taus in seconds, e.g. 1,10,100\n"
    "  --tau0 S         the interval between readings, instead of the median\n"
    "  --confidence P   of the intervals, 0 < P < 1 (default 0.6827)\n"
    "  --alpha N        take noise type N (-2 to 2) at every tau instead of\n"
    "                   identifying it\n"
    "  --edf E          greenhall (the default) or simple: the handbook's\n"
    "                   approximations for the overlapping Allan variance by\n"
    "                   noise type (SP 1065), for a quick comparison\n"
    "  --remove-drift   take the drift line out before the deviations\n"
    "  --remove-outliers  leave the outliers out (as gaps)\n"
    "  --data D         frequency (the default: a counter's readings) or phase\n"
    "                   (time differences in s, as a time-interval counter\n"
    "                   reads them): phase is analysed as phase, every\n"
    "                   deviation on it directly; the summary and drift are\n"
    "                   of the frequency between neighbouring points, y = dx/dt,\n"
    "                   which is fractional already (nominal 1)\n"
    "  --scale S        multiply every reading by S first (1e-9 for ns)\n"
    "  --wrap P         phase measured modulo P s: a step of more than P/2\n"
    "                   between readings is unwrapped\n"
    "  --nominal F      fractional deviations divide by F instead of |mean|\n"
    "                   (1 for readings that are fractional frequency already)\n"
    "  --run N          where the rate changes the record is several runs and\n"
    "                   the longest is analysed; N (from 1) picks another\n"
    "  --table, --adev  print the CSV table alone\n"
    "  --export-stable32 OUT.dat  write FILE's readings as a Stable32 data\n"
    "                   file: its header (File, Type, Points, Tau, # Header End)\n"
    "                   and one value a line, no time tags\n"
    "  --hat A B C      three instruments recorded together: each one's own\n"
    "                   deviation per tau from the three pairwise ones (the\n"
    "                   three-cornered hat), on the slowest one's times, each\n"
    "                   other's nearest reading within half its interval;\n"
    "                   CSV tau_s,dev_a,dev_b,dev_c,var_a,var_b,var_c,\n"
    "                   dev_ab,dev_ac,dev_bc in fractional frequency (phase:\n"
    "                   as the kind gives it). A negative variance is printed\n"
    "                   as it is, its deviation nan, and said on standard error\n"
    "  --against FILE2  FILE's readings (y) against FILE2's (x), e.g. a\n"
    "                   counter's against a thermometer's: for each reading of\n"
    "                   the slower one (the longer median interval) the other's\n"
    "                   nearest reading within half that interval, each reading\n"
    "                   in one pair at most, on the clock the two share (a\n"
    "                   record file's day is in its name); the least-squares\n"
    "                   line y = intercept + slope * x through the pairs, as\n"
    "                   \"name value\" lines: pairs, window_s (the half\n"
    "                   interval), slope, slope_uncertainty (its standard\n"
    "                   uncertainty), intercept, r (the correlation\n"
    "                   coefficient; nan when y does not vary), and with\n"
    "                   --unit and --against-unit the y_unit, x_unit and\n"
    "                   slope_unit (U/U2). No pair, fewer than three or an x\n"
    "                   that does not vary: no line, status 2\n"
    "  --unit U, --against-unit U2  the units of FILE's and FILE2's readings\n"
    "                   (a record file does not name them)\n"
    "  --help           this text\n"
    "  --version        the program's version\n"
    "\n"
    "Exit status: 0 after a report (with or without a table), 2 for bad\n"
    "arguments, a file that cannot be read, or --against without a line.\n";

namespace {

std::optional<double> Number(const std::string& text) {
    double v = 0.0;
    const char* const end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || stop != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool ParseTaus(const std::string& text, stats::TauChoice& taus) {
    if (text == "octave") taus.spacing = stats::TauSpacing::Octave;
    else if (text == "decade") taus.spacing = stats::TauSpacing::Decade;
    else if (text == "all") taus.spacing = stats::TauSpacing::All;
    else {
        taus.spacing = stats::TauSpacing::List;
        taus.listS.clear();
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = text.find(',', start);
            const auto v = Number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (!v || !(*v > 0.0)) return false;
            taus.listS.push_back(*v);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return true;
}

}  // namespace

std::optional<StatsArgs> ParseStatsArgs(const std::vector<std::string>& args, std::string& error) {
    StatsArgs a;
    std::vector<std::string> paths;
    bool optionsEnded = false;
    bool hat = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            paths.push_back(arg);
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            a.help = true;
            return a;
        }
        if (arg == "--version") {
            a.version = true;
            return a;
        }
        if (arg == "--") {
            optionsEnded = true;  // a file name may start with '-'
            continue;
        }
        if (arg == "--adev" || arg == "--table") {
            a.tableOnly = true;
            continue;
        }
        if (arg == "--remove-drift") {
            a.options.removeDrift = true;
            continue;
        }
        if (arg == "--remove-outliers") {
            a.options.removeOutliers = true;
            continue;
        }
        if (arg == "--hat") {
            hat = true;
            continue;
        }
        // Options with a value: "--name VALUE" or "--name=VALUE".
        std::string value;
        const std::size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        }
        const bool takesValue = arg == "--kind" || arg == "--taus" || arg == "--tau0" || arg == "--confidence" ||
                                arg == "--alpha" || arg == "--edf" || arg == "--data" || arg == "--scale" ||
                                arg == "--wrap" || arg == "--nominal" || arg == "--run" || arg == "--export-stable32" ||
                                arg == "--against" || arg == "--unit" || arg == "--against-unit";
        if (!takesValue) {
            error = "unknown option '" + args[i] + "'";
            return std::nullopt;
        }
        if (eq == std::string::npos) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            value = args[++i];
        }
        if (arg == "--against" || arg == "--unit" || arg == "--against-unit") {
            if (value.empty()) {
                error = arg + (arg == "--against" ? " needs the file of the x readings" : " needs a unit");
                return std::nullopt;
            }
            (arg == "--against" ? a.against : arg == "--unit" ? a.unit : a.againstUnit) = value;
        } else if (arg == "--export-stable32") {
            if (value.empty()) {
                error = "--export-stable32 needs the file to write";
                return std::nullopt;
            }
            a.exportPath = value;
        } else if (arg == "--kind") {
            const auto kind = stats::ParseKind(value);
            if (!kind) {
                error = "unknown kind '" + value +
                        "' (adev, oadev, mdev, tdev, hdev, ohdev, totdev, mtotdev, ttotdev, htotdev, mtie or tierms)";
                return std::nullopt;
            }
            a.options.kind = *kind;
        } else if (arg == "--taus") {
            if (!ParseTaus(value, a.options.taus)) {
                error = "--taus takes octave, decade, all or a list of positive seconds, not '" + value + "'";
                return std::nullopt;
            }
        } else if (arg == "--alpha") {
            int alpha = 0;
            const char* const end = value.data() + value.size();
            const auto [stop, ec] = std::from_chars(value.data(), end, alpha);
            if (ec != std::errc() || stop != end || alpha < -2 || alpha > 2) {
                error = "--alpha takes a noise type from -2 (random walk frequency) to 2 (white phase), not '" + value + "'";
                return std::nullopt;
            }
            a.options.alpha = alpha;
        } else if (arg == "--edf") {
            if (value == "greenhall") a.options.edf = stats::EdfMethod::Greenhall;
            else if (value == "simple") a.options.edf = stats::EdfMethod::Simple;
            else {
                error = "--edf takes greenhall or simple, not '" + value + "'";
                return std::nullopt;
            }
        } else if (arg == "--data") {
            a.dataGiven = true;
            if (value == "frequency") a.options.data = stats::DataKind::Frequency;
            else if (value == "phase") a.options.data = stats::DataKind::Phase;
            else {
                error = "--data takes frequency or phase, not '" + value + "'";
                return std::nullopt;
            }
        } else if (arg == "--scale") {
            const auto v = Number(value);
            if (!v || *v == 0.0) {
                error = "--scale takes a number other than 0, not '" + value + "'";
                return std::nullopt;
            }
            a.options.scale = *v;
        } else if (arg == "--wrap") {
            const auto v = Number(value);
            if (!v || !(*v > 0.0)) {
                error = "--wrap takes the period in seconds the phase is measured modulo, more than 0, not '" + value + "'";
                return std::nullopt;
            }
            a.options.wrapS = *v;
        } else if (arg == "--nominal") {
            const auto v = Number(value);
            if (!v || *v == 0.0) {
                error = "--nominal takes the value fractional deviations divide by, not 0, not '" + value + "'";
                return std::nullopt;
            }
            a.options.nominal = *v;
        } else if (arg == "--run") {
            std::size_t run = 0;
            const char* const end = value.data() + value.size();
            const auto [stop, ec] = std::from_chars(value.data(), end, run);
            if (ec != std::errc() || stop != end || run == 0) {
                error = "--run takes a run's number, from 1, not '" + value + "'";
                return std::nullopt;
            }
            a.options.run = run - 1;
        } else if (arg == "--tau0") {
            const auto v = Number(value);
            if (!v || !(*v > 0.0)) {
                error = "--tau0 takes a positive number of seconds, not '" + value + "'";
                return std::nullopt;
            }
            a.options.tau0S = *v;
        } else {
            const auto v = Number(value);
            if (!v || !(*v > 0.0 && *v < 1.0)) {
                error = "--confidence takes a level between 0 and 1, not '" + value + "'";
                return std::nullopt;
            }
            a.options.confidence = *v;
        }
    }
    if (a.against.empty() && (!a.unit.empty() || !a.againstUnit.empty())) {
        error = "--unit and --against-unit go with --against";
        return std::nullopt;
    }
    if (!a.against.empty() && (hat || !a.exportPath.empty())) {
        error = std::string("--against and ") + (hat ? "--hat" : "--export-stable32") + " do not go together";
        return std::nullopt;
    }
    if (hat) {
        if (paths.size() != 3) {
            error = "--hat takes three files (one an instrument), not " + std::to_string(paths.size());
            return std::nullopt;
        }
        if (!a.exportPath.empty()) {
            error = "--hat and --export-stable32 do not go together";
            return std::nullopt;
        }
        a.hat = paths;
        return a;
    }
    if (paths.size() != 1) {
        error = paths.empty() ? "no FILE given"
                : a.against.empty()
                    ? "more than one FILE given"
                    : "more than one FILE given: --against FILE2 FILE takes FILE2 as the option's value";
        return std::nullopt;
    }
    a.path = paths[0];
    return a;
}
