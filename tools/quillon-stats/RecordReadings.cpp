/*
 * Collects a record file's readings, arrival times and port-lost positions by letting the loader
 * feed two callbacks that append to the caller's RecordReadings, then turns the loader's outcome
 * into a result or a reason.
 */
#include "RecordReadings.h"

#include "records/RecordLoader.h"

bool LoadRecordReadings(const std::string& path, RecordReadings& out, std::string& error) {
    const LoadOutcome outcome = LoadRecordFileWithMarkers(
        path,
        [&out](std::span<const double> values, std::span<const std::int64_t> arrivalMs) {
            out.values.insert(out.values.end(), values.begin(), values.end());
            out.arrivalMs.insert(out.arrivalMs.end(), arrivalMs.begin(), arrivalMs.end());
        },
        [&out](std::uint64_t before, std::string_view text) {
            // ";HH:MM:SS mmm port lost": the readings stop there until the port is back.
            if (text.ends_with(" port lost")) out.portLostBefore.push_back(static_cast<std::size_t>(before));
        });
    if (!outcome.opened) {
        // A loader failure without text still gets a reason, so the caller's message is complete.
        error = outcome.error.empty() ? "cannot be opened" : outcome.error;
        return false;
    }
    out.skipped = outcome.skipped;
    return true;
}
