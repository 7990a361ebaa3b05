#include "app/StripRuns.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "chart/GapFinder.h"
#include "records/CsvExport.h"
#include "records/RecordLoader.h"

namespace {

// The gap before reading `index`, once.
void AddGap(StripRun& run, std::int64_t index) {
    if (index > 0 && (run.gaps.empty() || run.gaps.back() != index)) run.gaps.push_back(index);
}

}  // namespace

StripRunsLoad LoadStripRuns(const std::vector<StripSource>& sources) {
    StripRunsLoad out;
    // Each file's day is in its name; the earliest is the view's first day.
    std::optional<CivilDate> first;
    for (const StripSource& s : sources)
        for (const std::string& p : s.files)
            if (const auto day = DateFromRecordFileName(p); day && (!first || MsSinceDayStart(*first, *day, 0) < 0))
                first = day;
    const CivilDate day0 = first.value_or(CivilDate{});
    out.day0 = RunDay{day0.year, day0.month, day0.day};
    for (const StripSource& source : sources) {
        StripRun run;
        run.name = source.name;
        CGapFinder finder;
        bool any = false;
        for (const std::string& path : source.files) {
            const std::int64_t shift = MsSinceDayStart(day0, DateFromRecordFileName(path).value_or(day0), 0);
            const std::size_t before = run.values.size();
            const LoadOutcome loaded = LoadRecordFileWithMarkers(
                path,
                [&](std::span<const double> values, std::span<const std::int64_t> arrivalMs) {
                    for (std::size_t k = 0; k < values.size(); ++k) {
                        const std::int64_t t = arrivalMs[k] + shift;
                        if (!run.arrivalMs.empty() && finder.Take(t - run.arrivalMs.back()))
                            AddGap(run, static_cast<std::int64_t>(run.values.size()));
                        run.values.push_back(values[k]);
                        run.arrivalMs.push_back(t);
                    }
                },
                [&](std::uint64_t inFile, std::string_view text) {
                    if (text.ends_with(" port lost")) AddGap(run, static_cast<std::int64_t>(before + inFile));
                });
            if (!loaded.opened) {
                out.errors.push_back(path + ": " + loaded.error);
                continue;
            }
            any = true;
        }
        if (any) out.runs.push_back(std::move(run));
    }
    return out;
}

StripRunsLoad LoadStripRuns(const std::vector<std::string>& paths) {
    std::vector<StripSource> sources;
    for (const std::string& p : paths) sources.push_back({std::filesystem::path(p).filename().string(), {p}});
    return LoadStripRuns(sources);
}
