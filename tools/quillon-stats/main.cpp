// quillon-stats [options] FILE: frequency stability of a record file (or
// of a Stable32 data file), the summary and a deviation table with
// intervals, as plain text; a record written as a Stable32 data file; the
// three-cornered hat of three files; one file's readings against another's.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Against.h"
#include "RecordReadings.h"
#include "res/BuildVersion.h"
#include "StatsArgs.h"
#include "stats/FrequencyStats.h"
#include "stats/Report.h"
#include "stats/Stable32File.h"
#include "stats/ThreeCorneredHat.h"

namespace {

constexpr int kExitOk = 0;
// Returned for every refusal, not just a bad command line: an unreadable or empty file, a failed
// write, no pairs, no line.
constexpr int kExitUsage = 2;

// Messages go to stderr so that stdout carries only the result and can be piped or redirected.
void Say(const std::string& text) { std::fprintf(stderr, "quillon-stats: %s\n", text.c_str()); }

// The file read, its skipped lines said; a Stable32 file's header fills in
// what the command line left open.
bool Load(const std::string& path, StatsArgs& args, RecordReadings& rec) {
    std::string error;
    // The tau0 handed in is the command line's, as the header's is merged into args further down.
    if (!LoadRecordReadings(path, rec, error, args.options.tau0S)) {
        Say("cannot read " + path + ": " + error);
        return false;
    }
    if (rec.skipped > 0) Say(std::to_string(rec.skipped) + " lines of " + path + " held no reading");
    if (rec.stable32) {
        // The command line wins over the header. The value is written into the caller's args, so a
        // caller with several files passes a copy for each.
        if (!args.options.tau0S && rec.tau0S) args.options.tau0S = rec.tau0S;
        // options.data holds a type even when none was asked for, so dataGiven has to tell a
        // choice from the default.
        if (!args.dataGiven && rec.type) args.options.data = *rec.type;
        if (rec.timesMade && rec.tau0S)
            Say(path + " has no time tags: its readings are taken " + FormatSignificant(*rec.tau0S, 6) + " s apart");
    }
    return true;
}

int Export(StatsArgs& args) {
    RecordReadings rec;
    if (!Load(args.path, args, rec)) return kExitUsage;
    // Load has to come first, since it may put the header's tau0 and data type into args.options.
    const stats::FrequencyStats s = stats::ComputeFrequencyStats(rec.values, rec.arrivalMs, args.options);
    if (!s.tau0S) {
        Say(args.path + ": no interval between its readings, so no Tau for the Stable32 file (give --tau0)");
        return kExitUsage;
    }
    // A Stable32 file has no times: its values stand one tau0 apart.
    if (!s.gaps.empty())
        Say(args.path + " has " + std::to_string(s.gaps.size()) +
            " gaps on the tau0 grid; the file carries no times, so they are not in it");
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept:
    // "data/a.txt" gives "a.txt", and "a.txt" stays as it is.
    const std::string name = args.path.substr(args.path.find_last_of('/') + 1);
    const std::string text = stats::Stable32Text(rec.values, *s.tau0S, args.options.data, name);
    std::ofstream out(args.exportPath, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test flushes the buffer, so a write that fails only then, as on a full
    // disk, is caught along with a failed open.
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
    // args.options still holds just what the command line gave, because the headers filled in the
    // copies.
    const stats::HatResult r = stats::ThreeCorneredHat(in, args.options);
    if (!r.error.empty()) {
        Say(r.error);
        return kExitUsage;
    }
    Say(std::to_string(r.triples) + " readings of the three together, on the times of " + args.hat[r.slowest] +
        " (tau0 " + FormatSignificant(r.tau0S, 6) + " s)");
    // The letters follow the order of the files after --hat, so names[i] and args.hat[i] are the
    // same instrument.
    const char* names = "abc";
    // The same table as the statistics window's hat view copies.
    const std::string out = HatCsv(r);
    // A negative variance is a possible outcome of the method, not a failure: it is said on
    // stderr, and the table is still printed in full.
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

// The earliest and latest time of a file's readings.
std::pair<std::int64_t, std::int64_t> Span(const RecordReadings& rec) {
    // Needs at least one reading: for an empty range minmax_element returns the end iterator,
    // which must not be dereferenced. The search covers all times, so they need not be in order.
    const auto [lo, hi] = std::minmax_element(rec.arrivalMs.begin(), rec.arrivalMs.end());
    return {*lo, *hi};
}

int Against(StatsArgs& args) {
    RecordReadings y, x;
    StatsArgs ownY = args, ownX = args;  // a header's Tau is the file's own
    if (!Load(args.path, ownY, y) || !Load(args.against, ownX, x)) return kExitUsage;
    // The address of the path, not its text, tells which file is meant, so this holds even when
    // both names are equal.
    for (const auto* f : {&args.path, &args.against}) {
        if ((f == &args.path ? y : x).values.empty()) {
            Say(*f + " holds no reading");
            return kExitUsage;
        }
    }

    // One clock: each file counts from midnight of its first reading's day,
    // so a file that starts on a later day is moved on by those days.
    const std::optional<CivilDate> dayY = FirstReadingDay(args.path, y), dayX = FirstReadingDay(args.against, x);
    std::optional<CivilDate> day0 = dayY ? dayY : dayX;
    // With both days known the earlier one becomes day0. If y starts on 3 May and x on 4 May, y is
    // shifted by 0 and x by 86400000 ms, so x's 01:00 moves from 3600000 to 90000000. With no date
    // at all the times are compared as they stand.
    if (dayY && dayX) {
        day0 = MsSinceDayStart(*dayY, *dayX, 0) < 0 ? dayX : dayY;
        for (auto [rec, day] : {std::pair{&y, *dayY}, std::pair{&x, *dayX}}) {
            const std::int64_t shift = MsSinceDayStart(*day0, day, 0);
            // rec points at y or x itself, so both the pairing and the spans below see the shifted
            // times.
            for (std::int64_t& t : rec->arrivalMs) t += shift;
        }
    } else if (dayY || dayX) {
        Say((dayY ? args.against : args.path) + "'s name carries no date: its times are taken on the day of " +
            (dayY ? args.path : args.against));
    }

    // The --against file goes in first, so p.onX means that its times carry the pairs.
    const stats::PairedReadings p = stats::PairByTime({x.values, x.arrivalMs}, {y.values, y.arrivalMs});
    const std::string& slow = p.onX ? args.against : args.path;
    const std::string& other = p.onX ? args.path : args.against;
    const std::string window = FormatSignificant(p.windowMs / 1000.0, 6) + " s";
    if (p.x.empty()) {
        // Tells files that never ran at the same time from files that did but have no partners
        // close enough. Spans that share a single instant count as overlapping.
        const auto [y0, y1] = Span(y);
        const auto [x0, x1] = Span(x);
        if (y1 < x0 || x1 < y0)
            Say(args.path + " (" + ClockText(day0, y0) + " to " + ClockText(day0, y1) + ") and " + args.against + " (" +
                ClockText(day0, x0) + " to " + ClockText(day0, x1) + ") do not overlap in time: no pairs");
        else
            Say("no reading of " + slow + " has one of " + other + " within " + window + ": no pairs");
        return kExitUsage;
    }
    Say(std::to_string(p.x.size()) + " pairs on the times of " + slow + ", each partner of " + other + " within " +
        window + (p.unpaired ? "; " + std::to_string(p.unpaired) + " readings of " + slow + " have none" : ""));
    const std::optional<stats::LineFit> fit = stats::FitLine(p.x, p.y);
    if (!fit) {
        // FitLine gives nothing in both cases, so the number of pairs decides which reason is
        // said.
        if (p.x.size() < 3) Say("a line needs three pairs at least");
        else Say("the paired readings of " + args.against + " do not vary: no line against them");
        return kExitUsage;
    }
    std::fputs(AgainstLines(p, *fit, args.unit, args.againstUnit).c_str(), stdout);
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
    // Asked-for help is a result and goes to stdout with success; after a wrong command line the
    // same text goes to stderr.
    if (args->help) {
        std::fputs(kStatsUsage, stdout);
        return kExitOk;
    }
    if (args->version) {
        std::fputs("quillon-stats " QUILLON_VERSION "\n", stdout);
        return kExitOk;
    }

    // A field left empty means its mode was not asked for. The first one filled decides, and with
    // none the summary and table follow.
    if (!args->hat.empty()) return Hat(*args);
    if (!args->against.empty()) return Against(*args);
    if (!args->exportPath.empty()) return Export(*args);

    RecordReadings rec;
    if (!Load(args->path, *args, rec)) return kExitUsage;

    // Known only once the record is loaded, and needed in the options before the statistics are
    // computed.
    args->options.markersBefore = rec.portLostBefore;
    if (args->options.run) {
        const std::size_t runs = stats::FindRuns(rec.arrivalMs).size();
        // The stored run counts from 0 and the message from 1: a stored 2 in a file of 2 runs is
        // refused as "--run 3".
        if (*args->options.run >= runs) {
            Say("--run " + std::to_string(*args->options.run + 1) + ": " + args->path + " has " + std::to_string(runs) +
                (runs == 1 ? " run" : " runs"));
            return kExitUsage;
        }
    }
    const stats::FrequencyStats s = stats::ComputeFrequencyStats(rec.values, rec.arrivalMs, args->options);
    for (const std::string& warning : DataWarnings(s)) Say(warning);
    if (!args->tableOnly) std::fputs(SummaryLines(s).c_str(), stdout);
    // Having no deviation rows is no error: the reason is said on stderr, and the exit code stays
    // kExitOk.
    if (s.rows.empty()) {
        Say(NoDeviationReason(s));
    } else {
        // The blank line parts the summary from the table; with tableOnly stdout is pure CSV.
        if (!args->tableOnly) std::fputs("\n", stdout);
        std::fputs(DeviationCsv(s).c_str(), stdout);
    }
    return kExitOk;
}
