#include "Recorder.h"

#include <cstdio>

#include "records/RecordSession.h"

namespace {

void Say(const std::string& text) { std::fprintf(stderr, "quillon-rec: %s\n", text.c_str()); }

}  // namespace

bool CRecorder::Start(std::string& error) {
    if (!CreateRecordFile(m_recordFile, plat::GetLocalTime(), &error)) return false;
    m_path = m_recordFile.GetFilePath();
    m_recordCount = 0;
    return true;
}

bool CRecorder::Receive(const ByteReader& read) {
    const ReceiveResult r = ReceivePending(m_recvBuf, read, [this](double reading) { OnReading(reading); });
    if (r.bufferFullDiscards > 0 && !m_fullWarned) {
        Say("  COM buffer is full! Datas maybe lost...   (more than " + std::to_string(CRecvBuffer::kFullLimit) +
            " bytes without a line end were discarded)");
        m_fullWarned = true;
    }
    std::fflush(stdout);
    return !r.readFailed;
}

void CRecorder::OnReading(double reading) {
    const AcceptOutcome out = AcceptReading(reading, m_recordCount, m_recordFile);
    if (!out.accepted) return;
    m_fullWarned = false;
    std::printf("%u %s\n", m_recordCount, FormatReading(reading).c_str());
    if (out.write == RecordWrite::Failed) WriteFailed(out.reason);
}

void CRecorder::WriteFailed(const std::string& reason) {
    Say("cannot write the record file " + m_path + ": " + reason +
        "; it is closed with what it holds and recording goes on without it");
}

void CRecorder::Flush() {
    std::string reason;
    if (!FlushRecordFile(m_recordFile, &reason)) WriteFailed(reason);
}

void CRecorder::Finish(const std::string& why) {
    std::fflush(stdout);
    Say(why + "; " + std::to_string(m_recordCount) + " lines counted");
    Flush();
    std::string path, reason;
    switch (CloseRecordFile(m_recordFile, m_recordCount, &path, &reason)) {
    case RecordClose::Kept:
        if (!reason.empty()) Say("closing " + path + " reported: " + reason);
        std::printf("saved %s\n", path.c_str());
        break;
    case RecordClose::Deleted: Say("no line arrived; " + path + " deleted"); break;
    case RecordClose::DeleteFailed: Say("no line arrived, but " + path + " could not be deleted: " + reason); break;
    case RecordClose::NoneOpen:
        // Closed after a failed write: it stays with what it holds.
        if (m_recordCount != 0) std::printf("saved %s\n", m_path.c_str());
        break;
    }
    std::fflush(stdout);
}
