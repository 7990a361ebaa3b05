// One recording: the pending bytes, the record counter and the record file,
// fed by the shared receive loop exactly as the desktop dialog feeds them.
#pragma once
#include <cstdint>
#include <string>

#include "platform/File.h"
#include "serial/ReceiveLoop.h"
#include "serial/RecvBuffer.h"

class CRecorder {
public:
    // Creates the record file (header included) in the current folder.
    bool Start(std::string& error);
    // One notification's work: everything the source holds now. False when
    // the source has ended or failed.
    bool Receive(const ByteReader& read);
    // The periodic flush to the disk, as the dialog's flush timer does.
    void Flush();
    // Flushes and closes: the file is kept when a line was counted, deleted
    // otherwise. Prints "saved PATH" for a kept file.
    void Finish(const std::string& why);

    std::uint32_t RecordCount() const { return m_recordCount; }

private:
    void OnReading(double reading);
    void WriteFailed(const std::string& reason);

    CRecvBuffer m_recvBuf;
    std::uint32_t m_recordCount = 0;
    plat::CFile m_recordFile;
    std::string m_path;
    bool m_fullWarned = false;  // one buffer-full warning until lines flow again
};
