#include "Against.h"

#include <chrono>
#include <cstdio>

#include "stats/Report.h"

namespace {
constexpr std::int64_t kHalfDayMs = 12LL * 3600 * 1000;
}  // namespace

std::optional<CivilDate> FirstReadingDay(const std::string& path, const RecordReadings& rec) {
    if (rec.stable32) return std::nullopt;
    const std::optional<RecordFileStart> start = StartFromRecordFileName(path);
    if (!start) return std::nullopt;
    // The loader counts from midnight of the first reading's day.
    if (rec.arrivalMs.empty() || rec.arrivalMs.front() + kHalfDayMs >= start->msOfDay) return start->date;
    const CivilDate d = start->date;
    const std::chrono::year_month_day next{std::chrono::sys_days{std::chrono::year_month_day{
                                               std::chrono::year{d.year}, std::chrono::month{d.month}, std::chrono::day{d.day}}} +
                                           std::chrono::days{1}};
    return CivilDate{int(next.year()), unsigned(next.month()), unsigned(next.day())};
}

std::string AgainstLines(const stats::PairedReadings& pairs, const stats::LineFit& fit, const std::string& yUnit,
                         const std::string& xUnit) {
    std::string out;
    out += "pairs " + std::to_string(pairs.x.size()) + "\n";
    out += "window_s " + FormatNumber(pairs.windowMs / 1000.0) + "\n";
    out += "slope " + FormatNumber(fit.slope) + "\n";
    out += "slope_uncertainty " + FormatNumber(fit.slopeUncertainty) + "\n";
    out += "intercept " + FormatNumber(fit.intercept) + "\n";
    out += "r " + FormatNumber(fit.r) + "\n";
    if (!yUnit.empty() || !xUnit.empty()) {
        const std::string y = yUnit.empty() ? "1" : yUnit, x = xUnit.empty() ? "1" : xUnit;
        out += "y_unit " + y + "\n";
        out += "x_unit " + x + "\n";
        out += "slope_unit " + y + "/" + x + "\n";
    }
    return out;
}

std::string ClockText(std::optional<CivilDate> day0, std::int64_t ms) {
    if (day0) return IsoLocalTime(*day0, ms);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3'600'000),
                  static_cast<long long>(ms / 60'000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}
