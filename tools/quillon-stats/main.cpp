// quillon-stats [options] FILE: frequency stability of a record file (or
// of a Stable32 data file), the summary and a deviation table with
// intervals, as plain text; a record written as a Stable32 data file; the
// three-cornered hat of three files.
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "RecordReadings.h"
#include "res/BuildVersion.h"
#include "StatsArgs.h"
#include "stats/FrequencyStats.h"
#include "stats/Report.h"
#include "stats/Stable32File.h"
#include "stats/ThreeCorneredHat.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

void Say(const std::string& text) { std::fprintf(stderr, "quillon-stats: %s\n", text.c_str()); }

// The file read, its skipped lines said; a Stable32 file's header fills in
// what the command line left open.
bool Load(const std::string& path, StatsArgs& args, RecordReadings& rec) {
    std::string error;
    if (!LoadRecordReadings(path, rec, error, args.options.tau0S)) {
        Say("cannot read " + path + ": " + error);
        return false;
    }
    if (rec.skipped > 0) Say(std::to_string(rec.skipped) + " lines of " + path + " held no reading");
    if (rec.stable32) {
        if (!args.options.tau0S && rec.tau0S) args.options.tau0S = rec.tau0S;
        if (!args.dataGiven && rec.type) args.options.data = *rec.type;
        if (rec.timesMade && rec.tau0S)
            Say(path + " has no time tags: its readings are taken " + FormatSignificant(*rec.tau0S, 6) + " s apart");
    }
    return true;
}

int Export(StatsArgs& args) {
    RecordReadings rec;
    if (!Load(args.path, args, rec)) return kExitUsage;
    const stats::FrequencyStats s = stats::ComputeFrequencyStats(rec.values, rec.arrivalMs, args.options);
    if (!s.tau0S) {
        Say(args.path + ": no interval between its readings, so no Tau for the Stable32 file (give --tau0)");
        return kExitUsage;
    }
    // A Stable32 file has no times: its values stand one tau0 apart.
    if (!s.gaps.empty())
        Say(args.path + " has " + std::to_string(s.gaps.size()) +
            " gaps on the tau0 grid; the file carries no times, so they are not in it");
    const std::string name = args.path.substr(args.path.find_last_of('/') + 1);
    const std::string text = stats::Stable32Text(rec.values, *s.tau0S, args.options.data, name);
    std::ofstream out(args.exportPath, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        Say("cannot write " + args.exportPath);
        return kExitUsage;
    }
    Say("wrote " + std::to_string(rec.values.size()) + " readings to " + args.exportPath);
    return kExitOk;
}

int Hat(StatsArgs& args) {
    std::array<RecordReadings, 3> recs;
    std::array<stats::HatInput, 3> in;
    for (int i = 0; i < 3; ++i) {
        StatsArgs own = args;  // a header's Tau is the file's own
        if (!Load(args.hat[i], own, recs[i])) return kExitUsage;
        in[i] = {recs[i].values, recs[i].arrivalMs};
    }
    const stats::HatResult r = stats::ThreeCorneredHat(in, args.options);
    if (!r.error.empty()) {
        Say(r.error);
        return kExitUsage;
    }
    Say(std::to_string(r.triples) + " readings of the three together, on the times of " + args.hat[r.slowest] +
        " (tau0 " + FormatSignificant(r.tau0S, 6) + " s)");
    const char* names = "abc";
    // The same table as the statistics window's hat view copies.
    const std::string out = HatCsv(r);
    for (const stats::HatRow& row : r.rows) {
        for (int i = 0; i < 3; ++i)
            if (row.variance[i] < 0.0)
                Say(std::string("instrument ") + names[i] + " (" + args.hat[i] + "): negative variance " +
                    FormatSignificant(row.variance[i], 4) + " at tau " + FormatSignificant(row.tauS, 6) +
                    " s: its noise is below what the three pairs resolve there, or the noises are not independent");
    }
    std::fputs(out.c_str(), stdout);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto args = ParseStatsArgs(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!args) {
        Say(error);
        std::fputs(kStatsUsage, stderr);
        return kExitUsage;
    }
    if (args->help) {
        std::fputs(kStatsUsage, stdout);
        return kExitOk;
    }
    if (args->version) {
        std::fputs("quillon-stats " QUILLON_VERSION "\n", stdout);
        return kExitOk;
    }

    if (!args->hat.empty()) return Hat(*args);
    if (!args->exportPath.empty()) return Export(*args);

    RecordReadings rec;
    if (!Load(args->path, *args, rec)) return kExitUsage;

    args->options.markersBefore = rec.portLostBefore;
    if (args->options.run) {
        const std::size_t runs = stats::FindRuns(rec.arrivalMs).size();
        if (*args->options.run >= runs) {
            Say("--run " + std::to_string(*args->options.run + 1) + ": " + args->path + " has " + std::to_string(runs) +
                (runs == 1 ? " run" : " runs"));
            return kExitUsage;
        }
    }
    const stats::FrequencyStats s = stats::ComputeFrequencyStats(rec.values, rec.arrivalMs, args->options);
    for (const std::string& warning : DataWarnings(s)) Say(warning);
    if (!args->tableOnly) std::fputs(SummaryLines(s).c_str(), stdout);
    if (s.rows.empty()) {
        Say(NoDeviationReason(s));
    } else {
        if (!args->tableOnly) std::fputs("\n", stdout);
        std::fputs(DeviationCsv(s).c_str(), stdout);
    }
    return kExitOk;
}
