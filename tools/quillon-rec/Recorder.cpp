#include "Recorder.h"

#include <cstdio>

#include "reading/ReadingText.h"
#include "res/Strings.h"

namespace {

void Say(const std::string& text) { std::fprintf(stderr, "quillon-rec: %s\n", text.c_str()); }

}  // namespace

bool CRecorder::Start(std::string& error) {
    if (!m_recording.Start(plat::GetLocalTime(), &error)) return false;
    m_path = m_recording.FilePath();
    return true;
}

bool CRecorder::Receive(const ByteReader& read) {
    const CRecording::Batch batch = m_recording.Receive(read, [this](double reading, std::uint32_t count, std::int64_t) {
        m_fullWarned = false;
        std::printf("%u %s\n", count, FormatReading(reading).c_str());
    });
    if (batch.receive.bufferFullDiscards > 0 && !m_fullWarned) {
        Say(res::text::BufferFullDetail(CRecvBuffer::kFullLimit));
        m_fullWarned = true;
    }
    if (batch.writeFailed) WriteFailed(batch.reason);
    std::fflush(stdout);
    return !batch.receive.readFailed;
}

void CRecorder::WriteFailed(const std::string& reason) {
    Say("cannot write the record file " + m_path + ": " + reason +
        "; it is closed with what it holds and recording goes on without it");
}

void CRecorder::Flush() {
    std::string reason;
    if (!m_recording.Flush(&reason)) WriteFailed(reason);
}

void CRecorder::Finish(const std::string& why) {
    std::fflush(stdout);
    Say(why + "; " + std::to_string(m_recording.RecordCount()) + " lines counted");
    Flush();
    std::string path, reason;
    switch (m_recording.Finish(&path, &reason)) {
    case CRecording::End::Kept:
        if (!reason.empty()) Say("closing " + path + " reported: " + reason);
        std::printf("saved %s\n", path.c_str());
        break;
    case CRecording::End::Deleted: Say("no line arrived; " + path + " deleted"); break;
    case CRecording::End::DeleteFailed: Say("no line arrived, but " + path + " could not be deleted: " + reason); break;
    case CRecording::End::NoneOpen:
        // Closed after a failed write: it stays with what it holds.
        if (m_recording.RecordCount() != 0) std::printf("saved %s\n", m_path.c_str());
        break;
    }
    std::fflush(stdout);
}
