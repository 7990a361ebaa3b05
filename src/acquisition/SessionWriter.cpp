#include "acquisition/SessionWriter.h"

#include <filesystem>

#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "records/RecordFormat.h"

bool CSessionWriter::Create(const std::string& folder, const Session& session, std::string& reason) {
    std::lock_guard g(m_lock);
    m_folder = folder;
    m_session = session;
    // The name is claimed as a record file's is, never over anything that stands there.
    for (unsigned number = 1; number <= kMaxRecordFileNumber; ++number) {
        const std::string path = (std::filesystem::path(folder) / MakeSessionFileName(session.started, number)).string();
        plat::CFile file;
        bool taken = false;
        if (file.OpenNew(path, &reason, &taken)) {
            file.Close();
            m_path = path;
            return Write(reason);
        }
        if (!taken) return false;
    }
    reason = "every name from " + MakeSessionFileName(session.started) + " on is taken";
    return false;
}

bool CSessionWriter::Put(std::size_t index, const SessionInstrument& instrument, std::string& reason) {
    std::lock_guard g(m_lock);
    if (m_path.empty() || index > m_session.instruments.size()) return true;
    if (index == m_session.instruments.size()) {
        m_session.instruments.push_back(instrument);
    } else {
        SessionInstrument& in = m_session.instruments[index];
        if (in.name == instrument.name && in.port == instrument.port && in.baud == instrument.baud &&
            in.device == instrument.device && in.files == instrument.files && in.state == instrument.state)
            return true;
        in = instrument;
    }
    return Write(reason);
}

bool CSessionWriter::SetFiles(std::size_t index, const std::vector<std::string>& files, std::string& reason) {
    std::lock_guard g(m_lock);
    if (m_path.empty() || index >= m_session.instruments.size()) return true;
    if (m_session.instruments[index].files == files) return true;
    m_session.instruments[index].files = files;
    return Write(reason);
}

bool CSessionWriter::SetState(std::size_t index, const std::string& state, std::string& reason) {
    std::lock_guard g(m_lock);
    if (m_path.empty() || index >= m_session.instruments.size()) return true;
    if (m_session.instruments[index].state == state) return true;
    m_session.instruments[index].state = state;
    return Write(reason);
}

bool CSessionWriter::Write(std::string& reason) {
    return plat::WriteFileAtomically(m_path, FormatSessionFile(m_session, m_folder), &reason);
}
