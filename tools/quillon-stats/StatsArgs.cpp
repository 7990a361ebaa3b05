#include "StatsArgs.h"

const char* const kStatsUsage =
    "Usage: quillon-stats [--adev] FILE\n"
    "Frequency stability of a Quillon record file: every reading with its time\n"
    "of arrival, read as Quillon reads the file (a time earlier than the one\n"
    "before it is on the next day).\n"
    "\n"
    "Prints the summary as \"name value\" lines, in this order:\n"
    "  readings       number of readings\n"
    "  tau0_s         median of the positive intervals between arrival times, s\n"
    "  mean           in the readings' own unit, as are the next four\n"
    "  stddev         sample standard deviation (n - 1)\n"
    "  min, max, peak_to_peak\n"
    "  stddev_ppm     stddev / |mean| * 1e6\n"
    "then a blank line and the overlapping Allan deviation (NIST SP 1065,\n"
    "eq. 11) at tau = m * tau0 for m = 1, 2, 4, ... while at least two terms\n"
    "remain, as CSV with the header\n"
    "  tau_s,adev,fractional_adev,terms\n"
    "where adev is in the readings' unit and fractional_adev = adev / |mean|.\n"
    "Numbers are printed in the shortest form that reads back to the same\n"
    "double; a value that is not defined is printed as nan (no readings, stddev\n"
    "of one reading, ppm and fractional deviation of a zero mean, tau0 without a\n"
    "positive interval).\n"
    "With fewer than three readings, or no positive interval between arrival\n"
    "times, there is no table: standard output has the summary alone and\n"
    "standard error says why no deviation can be computed.\n"
    "\n"
    "  --adev      print the CSV table alone (nothing on standard output when\n"
    "              there is no table)\n"
    "  --help      this text\n"
    "  --version   the program's version\n"
    "\n"
    "Exit status: 0 after a report (with or without a table), 2 for bad\n"
    "arguments or a file that cannot be read.\n";

std::optional<StatsArgs> ParseStatsArgs(const std::vector<std::string>& args, std::string& error) {
    StatsArgs a;
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (const auto& arg : args) {
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--help" || arg == "-h") {
                a.help = true;
                return a;
            }
            if (arg == "--version") {
                a.version = true;
                return a;
            }
            if (arg == "--adev") {
                a.adevOnly = true;
            } else if (arg == "--") {
                optionsEnded = true;  // a file name may start with '-'
            } else {
                error = "unknown option '" + arg + "'";
                return std::nullopt;
            }
            continue;
        }
        paths.push_back(arg);
    }
    if (paths.size() != 1) {
        error = paths.empty() ? "no FILE given" : "more than one FILE given";
        return std::nullopt;
    }
    a.path = paths[0];
    return a;
}
