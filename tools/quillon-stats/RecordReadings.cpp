#include "RecordReadings.h"

#include "records/RecordLoader.h"

bool LoadRecordReadings(const std::string& path, RecordReadings& out, std::string& error) {
    const LoadOutcome outcome = LoadRecordFile(path, [&out](std::span<const LoadedRecord> batch) {
        for (const LoadedRecord& r : batch) {
            out.values.push_back(r.value);
            out.arrivalMs.push_back(r.arrivalMs);
        }
    });
    if (!outcome.opened) {
        error = outcome.error.empty() ? "cannot be opened" : outcome.error;
        return false;
    }
    out.skipped = outcome.skipped;
    return true;
}
