#include "RecordReadings.h"

#include "records/RecordLoader.h"

bool LoadRecordReadings(const std::string& path, RecordReadings& out, std::string& error) {
    const LoadOutcome outcome =
        LoadRecordFile(path, [&out](std::span<const double> values, std::span<const std::int64_t> arrivalMs) {
            out.values.insert(out.values.end(), values.begin(), values.end());
            out.arrivalMs.insert(out.arrivalMs.end(), arrivalMs.begin(), arrivalMs.end());
        });
    if (!outcome.opened) {
        error = outcome.error.empty() ? "cannot be opened" : outcome.error;
        return false;
    }
    out.skipped = outcome.skipped;
    return true;
}
