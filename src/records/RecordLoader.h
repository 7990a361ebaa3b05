// Reading a record file back: every line of the record shape becomes one
// reading with its time of arrival, handed on in batches.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

struct LoadedRecord {
    double value = 0.0;
    // Milliseconds since midnight of the first record's day. A recording that
    // runs past midnight keeps counting forward.
    std::int64_t arrivalMs = 0;
};

// Takes one batch of records, in file order.
using RecordBatchSink = std::function<void(std::span<const LoadedRecord>)>;

struct LoadOutcome {
    bool opened = false;       // false: `error` says why the file could not be read
    std::string error;
    std::uint64_t records = 0;  // lines of the record shape, all handed on
    std::uint64_t skipped = 0;  // other lines (comments and empty lines not counted)
};

// A record line is "HH:MM:SS mmm value": a time of day, its milliseconds and
// a number that is read to its end, finite and below the instruments'
// overload marker. Lines end in CR LF, LF or CR. Lines starting with ';' are
// comments; empty lines are nothing; every other line is skipped and counted.
LoadOutcome LoadRecordFile(const std::string& path, const RecordBatchSink& sink);

// The same on text already in memory (the whole file).
LoadOutcome LoadRecordText(std::string_view text, const RecordBatchSink& sink);
