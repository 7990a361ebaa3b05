// Options > Reconnect automatically: a recording whose port goes away (an
// unplug, an adapter reset) waits for the same instrument and goes on in the
// same record file, which says when the port went and came back.
#include <filesystem>
#include <string>

#include "app/LoggerDlg.h"
#include "app/PortStatus.h"
#include "platform/Messages.h"
#include "platform/Trace.h"
#include "res/Strings.h"

namespace {

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The caption names the port short (COM3): a by-id link's name is long
// enough for the window manager to cut the caption before the file's name.
std::string CaptionPortName(const CPortReturn& r) { return r.Port().number ? r.Port().Name() : r.WaitingName(); }

// The Rx lamp's tooltip names the instrument in full: the port and the link
// or device it is known by.
std::string TipPortName(const CPortReturn& r) {
    const std::string shortName = CaptionPortName(r), full = r.Identity().name;
    return full.empty() || full == shortName ? shortName : shortName + " (" + full + ")";
}

// The caption while waiting: which port, and where the data go.
std::string WaitingCaption(const std::string& port, const std::string& file, const std::string& note) {
    std::string text = res::LoadString(res::IDS_CAPTION) + "  - Waiting for " + port + " to come back";
    if (!file.empty()) text += "; datas are saved to file " + file;
    if (!note.empty()) text += " (" + note + ")";
    return text;
}

}  // namespace

void CLoggerDlg::LoadOptions() {
    m_bReconnect = plat::GetProfileInt(kOptionsSection, kReconnectEntry, 0) != 0;
    CheckMenuItem(res::ID_OPTIONS_RECONNECT, m_bReconnect);
}

void CLoggerDlg::OnReconnectOption() {
    m_bReconnect = !m_bReconnect;
    CheckMenuItem(res::ID_OPTIONS_RECONNECT, m_bReconnect);
    // Each instrument of a bench has its own; a single one's is the window's.
    if (m_instruments.size() > 1)
        SaveInstruments();
    else
        plat::WriteProfileInt(kOptionsSection, kReconnectEntry, m_bReconnect ? 1 : 0);
}

void CLoggerDlg::PortLost() {
    // What the line brought before it went is recorded first.
    TakeWaitingBytes();
    // The port closes, the record file says so, and the wait begins.
    const std::string failure = m_acq->PortLost();
    StripPortLost(*m_pCur);
    if (!failure.empty()) OnRecordFileFailed(failure);
    const CPortReturn& back = m_acq->PortReturn();
    // Nothing is asked while the instrument is away; its return asks anew.
    KillTimer(QueryTimer());
    SetRxLamp(LAMP_OFF);
    ShowPortStatus(portstatus::Waiting(TipPortName(back)));
    SetWindowText(WaitingCaption(CaptionPortName(back),
                                 m_recording->IsFileOpen() ? FileName(m_recording->FilePath()) : std::string(), {}));
    // The device watcher tells of arrivals; this looks besides, once a second.
    SetTimer(ReconnectTimer(), static_cast<plat::UINT>(CPortReturn::kPollPeriod.count()));
    plat::Trace("reconnect", "waiting for " + back.Identity().name);
    UpdateBenchSession();
}

void CLoggerDlg::TryPortReturn(bool deviceNews) {
    if (!m_acq->WaitingForPort()) return;
    const CAcquisition::Return r = m_acq->TryReturn(deviceNews);
    // Why a return is not taken is said once, where the user looks.
    if (!r.attempt.note.empty())
        SetWindowText(WaitingCaption(CaptionPortName(m_acq->PortReturn()),
                                     m_recording->IsFileOpen() ? FileName(m_recording->FilePath()) : std::string(),
                                     r.attempt.note));
    if (r.attempt.result == CPortReturn::Result::Reopened) {
        KillTimer(ReconnectTimer());
        OnPortReopened(r.fileFailure);
    }
}

void CLoggerDlg::OnPortReopened(const std::string& fileFailure) {
    if (!fileFailure.empty()) OnRecordFileFailed(fileFailure);
    SetWindowText(m_recording->IsFileOpen() ? res::text::SavingCaption(FileName(m_recording->FilePath()))
                                           : res::LoadString(res::IDS_CAPTION));
    ShowPortStatus(portstatus::Recording(m_comm->Port(), m_comm->Line().BaudRate));
    // A queried instrument is set up again and asked anew.
    OnPortOpened();
    UpdateBenchSession();
    // Bytes may have come before the worker could tell us.
    plat::PostMessage(GetSafeHwnd(), WM_COMM_RECEIVE, m_connectedPort, m_pCur->id);
}
