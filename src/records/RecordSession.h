// The record file of one connection and the recording rule, in small steps
// the desktop dialog and the headless recorder both call with their own
// counter and file.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Clock.h"
#include "platform/File.h"

// Counts one converted line. The first line after each reset of the counter
// (to 0) only sets it to 1 and is dropped: it may be the tail of a line the
// instrument began before we listened. Returns true when the reading counts.
bool CountReading(std::uint32_t& recordCount);

enum class RecordWrite { NotOpen, Written, Failed };

// Writes the record line of an accepted reading while the file is open. A
// failed write (disk full, I/O error) closes the file, which stays on disk
// with what it holds, and gives the reason; later readings find it closed,
// so a failure is reported exactly once.
RecordWrite WriteRecordLine(plat::CFile& file, const plat::SYSTEMTIME& arrival, double reading,
                            std::string* reason = nullptr);

// The whole step for one reading: count it, then write it with the local
// time of arrival. Returns false for the dropped first line.
struct AcceptOutcome {
    bool accepted = false;
    RecordWrite write = RecordWrite::NotOpen;
    std::string reason;  // when the write failed
};
AcceptOutcome AcceptReading(double reading, std::uint32_t& recordCount, plat::CFile& file);

// Creates the record file named after `now` (YYMMDD_HHMMSS.TXT) in the
// current folder and writes the header line. On failure the file is not open.
bool CreateRecordFile(plat::CFile& file, const plat::SYSTEMTIME& now, std::string* reason = nullptr);

// Flushes to the disk; a failure closes the file like a failed write.
bool FlushRecordFile(plat::CFile& file, std::string* reason = nullptr);

enum class RecordClose { NoneOpen, Kept, Deleted, DeleteFailed };

// Ends the record file of a connection: kept when a line was counted
// (recordCount not 0), deleted otherwise. `path` gets the file's full path.
RecordClose CloseRecordFile(plat::CFile& file, std::uint32_t recordCount, std::string* path = nullptr,
                            std::string* reason = nullptr);
