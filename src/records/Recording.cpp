#include "records/Recording.h"

#include "records/RecordFormat.h"

bool CRecording::Start(const plat::SYSTEMTIME& now, std::string* reason) {
    m_recv.Clear();
    m_recordCount = 0;
    m_recordFile.Close();
    if (!m_recordFile.Open(MakeRecordFileName(now), reason)) return false;
    if (m_recordFile.Write(kRecordHeader, reason)) return true;
    // A file without its header is no record file: take it away again.
    const std::string path = m_recordFile.GetFilePath();
    m_recordFile.Close();
    plat::CFile::Remove(path);
    return false;
}

bool CRecording::CountReading() {
    if (m_recordCount == 0) {
        m_recordCount = 1;
        return false;
    }
    ++m_recordCount;
    return true;
}

CRecording::Batch CRecording::Receive(const ByteReader& read, const ReadingShown& onReading) {
    Batch batch;
    m_lines.clear();
    batch.receive = ReceivePending(m_recv, read, [&](double reading) {
        if (!CountReading()) return;
        if (onReading) onReading(reading, m_recordCount);
        if (m_recordFile.IsOpen()) m_lines += FormatRecordLine(plat::GetLocalTime(), reading);
    });
    // The lines of one notification reach the system in one write.
    if (!m_lines.empty() && m_recordFile.IsOpen() && !m_recordFile.Write(m_lines, &batch.reason)) {
        m_recordFile.Close();
        batch.writeFailed = true;
    }
    return batch;
}

bool CRecording::Flush(std::string* reason) {
    if (!m_recordFile.IsOpen()) return true;
    if (m_recordFile.Flush(reason)) return true;
    m_recordFile.Close();
    return false;
}

CRecording::End CRecording::Finish(std::string* path, std::string* reason) {
    if (!m_recordFile.IsOpen()) return End::NoneOpen;
    const std::string full = m_recordFile.GetFilePath();
    if (path) *path = full;
    m_recordFile.Close(reason);
    if (m_recordCount != 0) return End::Kept;
    return plat::CFile::Remove(full, reason) ? End::Deleted : End::DeleteFailed;
}

bool CRecording::CloseKeep(std::string* reason) {
    if (!m_recordFile.IsOpen()) return true;
    return m_recordFile.Close(reason);
}
