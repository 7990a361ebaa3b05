#include "records/CsvExport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/AtomicFile.h"
#include "reading/ReadingText.h"

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

bool Digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int Number(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

std::chrono::sys_days Days(CivilDate d) {
    return std::chrono::year_month_day{std::chrono::year{d.year}, std::chrono::month{d.month},
                                       std::chrono::day{d.day}};
}

}  // namespace

namespace {
// YYMMDD_HHMMSS.TXT, or YYMMDD_HHMMSS_N.TXT for a later file of the same second.
std::optional<RecordFileStart> StartOfBareName(std::string_view name) {
    if (name.size() < 17 || name[6] != '_' || name[name.size() - 4] != '.') return std::nullopt;
    const std::string_view n = name;
    const std::string_view ext = n.substr(n.size() - 3);
    if (!((ext[0] == 'T' || ext[0] == 't') && (ext[1] == 'X' || ext[1] == 'x') && (ext[2] == 'T' || ext[2] == 't')))
        return std::nullopt;
    if (name.size() > 17) {
        // "_N": a number of up to three digits, as the recorder adds them.
        const std::string_view number = n.substr(14, n.size() - 18);
        if (n[13] != '_' || number.empty() || number.size() > 3 || number[0] == '0' || !Digits(number))
            return std::nullopt;
    }
    if (!Digits(n.substr(0, 6)) || !Digits(n.substr(7, 6))) return std::nullopt;
    if (Number(n.substr(7, 2)) > 23 || Number(n.substr(9, 2)) > 59 || Number(n.substr(11, 2)) > 59) return std::nullopt;
    const CivilDate date{2000 + Number(n.substr(0, 2)), unsigned(Number(n.substr(2, 2))), unsigned(Number(n.substr(4, 2)))};
    const std::chrono::year_month_day ymd{std::chrono::year{date.year}, std::chrono::month{date.month},
                                          std::chrono::day{date.day}};
    if (!ymd.ok()) return std::nullopt;
    return RecordFileStart{date, ((Number(n.substr(7, 2)) * 60LL + Number(n.substr(9, 2))) * 60 + Number(n.substr(11, 2))) * 1000};
}
}  // namespace

std::optional<CivilDate> DateFromRecordFileName(std::string_view path) {
    if (const auto start = StartFromRecordFileName(path)) return start->date;
    return std::nullopt;
}

std::optional<RecordFileStart> StartFromRecordFileName(std::string_view path) {
    const std::string name = std::filesystem::path(std::string(path)).filename().string();
    // A named instrument's NAME_ in front: the date is in the rest.
    for (std::size_t at = 0;;) {
        if (const auto start = StartOfBareName(std::string_view(name).substr(at))) return start;
        at = name.find('_', at);
        if (at == std::string::npos) return std::nullopt;
        ++at;
    }
}

std::int64_t MsSinceDayStart(CivilDate day0, CivilDate day, std::int64_t msOfDay) {
    return (Days(day) - Days(day0)).count() * kMsPerDay + msOfDay;
}

std::string IsoLocalTime(CivilDate day0, std::int64_t ms) {
    std::int64_t days = ms / kMsPerDay;
    std::int64_t rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    const std::chrono::year_month_day ymd{Days(day0) + std::chrono::days{days}};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(rest / 3'600'000), int(rest / 60'000 % 60), int(rest / 1000 % 60),
                  int(rest % 1000));
    return text;
}

bool WriteReadingsCsv(const std::string& path, CivilDate day0, std::span<const double> values,
                      std::span<const std::int64_t> arrivalMs, std::span<const LocalTimeStep> localSteps,
                      std::string* reason) {
    // Written beside the target and renamed over it once whole: a failed
    // export leaves the old file as it was.
    plat::CAtomicFile file;
    if (!file.Open(path, reason)) return false;
    std::string chunk = "time,value\n";
    CLocalTimeWalk local(localSteps);
    for (std::size_t i = 0; i < values.size(); ++i) {
        chunk += IsoLocalTime(day0, local.LocalMs(i < arrivalMs.size() ? arrivalMs[i] : 0));
        chunk += ',';
        chunk += FormatReading(values[i]);
        chunk += '\n';
        // Written in pieces, so a full store never takes its whole text in memory.
        if (chunk.size() >= (1u << 16)) {
            if (!file.Write(chunk, reason)) return false;
            chunk.clear();
        }
    }
    return file.Write(chunk, reason) && file.Commit(reason);
}
