// Keeps the session file of instruments recorded together up to date: made
// under a name of its own when the recording starts, written again whole
// whenever an instrument's files or state change. The instruments' own
// threads tell it; one lock keeps each write whole.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/SessionFile.h"

class CSessionWriter {
public:
    // Makes the file in `folder` (SESSION_YYMMDD_HHMMSS.INI, the next free
    // number when taken) and writes it. False with the reason.
    bool Create(const std::string& folder, const Session& session, std::string& reason);
    const std::string& Path() const { return m_path; }

    // The record files of instrument `index`, and its state; false with the
    // reason when the file could not be written (said once by the caller).
    bool SetFiles(std::size_t index, const std::vector<std::string>& files, std::string& reason);
    bool SetState(std::size_t index, const std::string& state, std::string& reason);
    // Instrument `index` as it stands now (index = the count: one more, an
    // instrument that joined the session later); written when it changed.
    bool Put(std::size_t index, const SessionInstrument& instrument, std::string& reason);
    std::size_t Count() {
        std::lock_guard g(m_lock);
        return m_session.instruments.size();
    }

private:
    bool Write(std::string& reason);  // m_lock held

    std::mutex m_lock;
    std::string m_folder, m_path;
    Session m_session;
};
