// The session file of a bench: while two or more of the window's
// instruments record (or have recorded since the first began), a
// SESSION_YYMMDD_HHMMSS.INI beside their record files lists them, their
// files and their states, as quillon-rec writes it, so the runs can be read
// again together on their common clock. It ends when no instrument records;
// the next Connect begins another.
#include <algorithm>
#include <filesystem>
#include <string>

#include "app/LoggerDlg.h"
#include "platform/Clock.h"
#include "platform/Trace.h"

namespace {

std::string StateOf(const CAcquisition& a) {
    if (a.WaitingForPort()) return "waiting for " + a.PortReturn().WaitingName();
    if (a.Link().IsOpen()) return a.Recording().IsFileOpen() ? "recording" : "recording, no record file";
    return "ended";
}

}  // namespace

void CLoggerDlg::UpdateBenchSession() {
    std::size_t recording = 0;
    for (const auto& s : m_instruments) recording += s->acq.IsRecording() ? 1 : 0;
    if (!m_benchSession) {
        // A session is several instruments recorded together.
        if (recording < 2) return;
        std::string folder;
        for (const auto& s : m_instruments)
            if (folder.empty() && s->acq.Recording().IsFileOpen())
                folder = std::filesystem::absolute(s->acq.Recording().FilePath()).parent_path().string();
        if (folder.empty()) return;
        Session session;
        session.started = plat::GetLocalTime();
        auto writer = std::make_unique<CSessionWriter>();
        std::string reason;
        if (!writer->Create(folder, session, reason)) {
            // The record files are what matters; a session file that cannot be made is traced.
            plat::Trace("session", "no session file: " + reason);
            return;
        }
        m_benchSession = std::move(writer);
        m_sessionSlots.clear();
    }
    for (std::size_t i = 0; i < m_instruments.size(); ++i) {
        const CInstrumentSlot& s = *m_instruments[i];
        const auto at = std::find(m_sessionSlots.begin(), m_sessionSlots.end(), s.id);
        if (at == m_sessionSlots.end() && !s.acq.IsRecording()) continue;
        const std::size_t index = std::size_t(at - m_sessionSlots.begin());
        if (at == m_sessionSlots.end()) m_sessionSlots.push_back(s.id);
        auto& files = m_sessionFiles[s.id];
        const CRecording& r = s.acq.Recording();
        if (r.IsFileOpen()) {
            const std::string path = std::filesystem::absolute(r.FilePath()).string();
            if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
        }
        SessionInstrument in;
        in.name = s.acq.Name().empty() ? DisplayName(s) : s.acq.Name();
        const CSerialLink& link = s.acq.Link();
        in.port = link.IsOpen() ? link.Port().Name() : s.portText;
        in.baud = s.acq.Baud();
        in.device = s.acq.Talk().Profile().name;
        // A file deleted at its end (nothing in it) is no longer listed.
        for (const std::string& f : files)
            if (std::filesystem::exists(f)) in.files.push_back(f);
        in.state = StateOf(s.acq);
        std::string reason;
        if (!m_benchSession->Put(index, in, reason)) plat::Trace("session", reason);
    }
    if (recording == 0) {
        m_benchSession.reset();
        m_sessionSlots.clear();
        m_sessionFiles.clear();
    }
}
