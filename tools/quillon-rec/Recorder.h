// The headless recorder's side of one recording: what the window shows in
// message boxes and readouts goes to standard error and standard output.
#pragma once
#include <cstdint>
#include <string>

#include "records/Recording.h"

class CRecorder {
public:
    // Creates the record file (header included) in the current folder.
    bool Start(std::string& error);
    // One notification's work: everything the source holds now. False when
    // the source has ended or failed.
    bool Receive(const ByteReader& read);
    // The periodic flush to the disk, as the window's flush timer does.
    void Flush();
    // Flushes and closes: the file is kept when a line was counted, deleted
    // otherwise. Prints "saved PATH" for a kept file.
    void Finish(const std::string& why);

    std::uint32_t RecordCount() const { return m_recording.RecordCount(); }

private:
    void WriteFailed(const std::string& reason);

    CRecording m_recording;
    std::string m_path;
    bool m_fullWarned = false;  // one buffer-full warning until lines flow again
};
