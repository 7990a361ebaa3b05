#include "records/RecordFileCreate.h"

#include <filesystem>

#include "records/RecordFormat.h"

bool CreateRecordFile(plat::CFile& file, const std::string& folder, const plat::SYSTEMTIME& now,
                      std::string* reason, std::string* firstName) {
    const auto pathOf = [&](unsigned number) {
        const std::string name = MakeRecordFileName(now, number);
        return folder.empty() ? name : (std::filesystem::path(folder) / name).string();
    };
    if (firstName) *firstName = pathOf(1);
    // Two recordings started in the same second (two recorders, or Connect
    // again at once) each get a file of their own.
    for (unsigned number = 1; number <= kMaxRecordFileNumber; ++number) {
        bool taken = false;
        if (file.OpenNew(pathOf(number), reason, &taken)) return true;
        if (!taken) return false;
    }
    if (reason)
        *reason = "every name from " + MakeRecordFileName(now) + " to " + MakeRecordFileName(now, kMaxRecordFileNumber) +
                  " is taken";
    return false;
}
