/*
 * Carries one connection's record file from creation to close, holding no state itself: the
 * caller's counter and file link the calls. Each reading is counted before it is written, and the
 * close decides by that same counter. A failed write or flush leaves the file closed, and counting
 * goes on without it.
 */
#include "records/RecordSession.h"

#include "records/RecordFormat.h"

bool CountReading(std::uint32_t& recordCount) {
    if (recordCount == 0) {
        recordCount = 1;
        return false;
    }
    ++recordCount;
    return true;
}

RecordWrite WriteRecordLine(plat::CFile& file, const plat::SYSTEMTIME& arrival, double reading, std::string* reason) {
    if (!file.IsOpen()) return RecordWrite::NotOpen;
    if (file.Write(FormatRecordLine(arrival, reading), reason)) return RecordWrite::Written;
    file.Close();
    return RecordWrite::Failed;
}

AcceptOutcome AcceptReading(double reading, std::uint32_t& recordCount, plat::CFile& file) {
    AcceptOutcome out;
    if (!CountReading(recordCount)) return out;
    out.accepted = true;
    // With no file open, the reading is still accepted and `write` stays NotOpen.
    if (file.IsOpen()) out.write = WriteRecordLine(file, plat::GetLocalTime(), reading, &out.reason);
    return out;
}

bool CreateRecordFile(plat::CFile& file, const plat::SYSTEMTIME& now, std::string* reason) {
    const std::string name = MakeRecordFileName(now);
    if (!file.Open(name, reason)) return false;
    if (file.Write(kRecordHeader, reason)) return true;
    // A file without its header is no record file: take it away again.
    const std::string path = file.GetFilePath();
    file.Close();
    // Called without `reason`, which keeps the write's error.
    plat::CFile::Remove(path);
    return false;
}

bool FlushRecordFile(plat::CFile& file, std::string* reason) {
    // No open file is a success, so a failed flush is reported once.
    if (!file.IsOpen()) return true;
    if (file.Flush(reason)) return true;
    file.Close();
    return false;
}

RecordClose CloseRecordFile(plat::CFile& file, std::uint32_t recordCount, std::string* path, std::string* reason) {
    if (!file.IsOpen()) return RecordClose::NoneOpen;
    const std::string full = file.GetFilePath();
    if (path) *path = full;
    file.Close(reason);
    // The dropped first line counts too: at 1 the file stays, holding only its header.
    if (recordCount != 0) return RecordClose::Kept;
    return plat::CFile::Remove(full, reason) ? RecordClose::Deleted : RecordClose::DeleteFailed;
}
