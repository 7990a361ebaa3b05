// Connect and Disconnect (button 1002): open the chosen port and start a
// record file, or close the port and finish the record file.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "acquisition/InstrumentName.h"
#include "app/LoggerDlg.h"
#include "app/PortStatus.h"
#include "platform/PortNames.h"
#include "platform/Profile.h"
#include "records/RecordFormat.h"
#include "res/Strings.h"

namespace {

std::string FullPath(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(name, ec);
    return ec ? name : full.string();
}

// "115200bps" -> 115200.
std::uint32_t SelectedBaudRate(const plat::CDialog& dlg) {
    const int sel = dlg.ComboGetCurSel(res::IDC_BAUD_LIST);
    if (sel < 0) return 0;
    return static_cast<std::uint32_t>(std::atoi(dlg.ComboGetLBText(res::IDC_BAUD_LIST, sel).c_str()));
}

}  // namespace

std::string CLoggerDlg::RememberedNetworkPort() {
    const std::string text = plat::GetProfileString(kOptionsSection, kNetworkPortEntry);
    const auto port = ParseTcpPort(text);
    return port ? port->Name() : std::string();
}

std::string CLoggerDlg::CurrentPortText() const {
    return Shown() ? GetDlgItemText(res::IDC_PORT_LIST) : m_pCur->portText;
}

std::uint32_t CLoggerDlg::CurrentBaud() const {
    if (Shown()) return SelectedBaudRate(*this);
    const int item = m_pCur->baudItem;
    if (item < 0 || item >= ComboGetCount(res::IDC_BAUD_LIST)) return 0;
    return static_cast<std::uint32_t>(std::atoi(ComboGetLBText(res::IDC_BAUD_LIST, item).c_str()));
}

// The present port that the port list's text names ("COM3", typed or
// picked), or none.
const PortInfo* CLoggerDlg::NamedPort() const {
    const unsigned n = plat::ParseComName(CurrentPortText());
    for (const PortInfo& p : m_ports)
        if (n != 0 && p.id.number == n) return &p;
    return nullptr;
}

void CLoggerDlg::OnConnect() {
    if (IsRecording())
        Disconnect();
    else
        ConnectCurrent();
    UpdateBenchSession();
    RefreshInstrumentStrip();
}

void CLoggerDlg::ConnectCurrent() {
    const PortInfo* named = NamedPort();
    m_connectedPort = named ? named->id.number : 0;
    // The port pressed Connect for is the user's choice from now on.
    if (named) m_chosenPort = named->id.number;
    Connect(CurrentBaud());
}

void CLoggerDlg::Connect(std::uint32_t baud) {
    const std::string typed = CurrentPortText();
    PortId port;
    if (typed.empty() && m_instruments.size() > 1) {
        MessageBox(res::text::kChoosePortFirst, res::text::kWarning, plat::MB_OK);
        return;
    }
    if (IsTcpPortText(typed)) {
        // An instrument on the network: nothing to find in the list, only an address to read.
        std::string why;
        const auto network = ParseTcpPort(typed, &why);
        if (!network) {
            MessageBox(res::text::NetworkPortWrong(typed, why), res::text::kWarning, plat::MB_OK);
            return;
        }
        port = *network;
    } else if (m_connectedPort == 0) {
        const unsigned n = plat::ParseComName(typed);
        MessageBox(res::text::PortNotFound(typed, n, n ? plat::ComDevicePath(n) : std::string()), res::text::kWarning,
                   plat::MB_OK);
        return;
    } else {
        port = NamedPort()->id;
    }
    // One port carries one instrument, but for instruments at GPIB
    // addresses of their own behind one adapter, which share it.
    if (const CInstrumentSlot* other = PortHolder(port)) {
        const bool sameAddress = m_pCur->gpib && other->gpib && *m_pCur->gpib == *other->gpib;
        MessageBox(sameAddress ? res::text::GpibAddressTaken(*m_pCur->gpib, port.Label(), DisplayName(*other))
                               : res::text::PortUsedByInstrument(port.Label(), DisplayName(*other)),
                   res::text::kWrong, plat::MB_OK);
        return;
    }
    // A profile that cannot be used is said before the port is touched.
    const InstrumentProfile* profile = SelectedProfile();
    if (profile && !profile->error.empty()) {
        MessageBox(res::text::ProfileRefused(profile->name, profile->error), res::text::kWrong, plat::MB_OK);
        return;
    }
    m_acq->SetProfile(profile ? *profile : InstrumentProfile{});
    if (!PrepareGpib(port)) return;
    m_szUnansweredSince.clear();
    m_nShortLines = 0;

    // A port that cannot be opened or set up is said so once, with the device
    // and the reason, and the dialog stays as it was: no connected state
    // without a port, and no record file that nothing would ever fill. (A pty
    // has no modem lines; that is no fault.)
    if (m_acq->OpenPort(port, baud) != CAcquisition::PortOpen::Opened) {
        MessageBox(res::text::PortCannotOpen(port.Label(), m_acq->PortError()), res::text::kWrong, plat::MB_OK);
        return;
    }

    // The address typed is listed from now on, and chosen at the next start
    // unless a serial port is connected to meanwhile.
    plat::WriteProfileString(kOptionsSection, kPortEntry, port.Name());
    if (port.IsNetwork()) {
        plat::WriteProfileString(kOptionsSection, kNetworkPortEntry, port.Name());
        m_szChosenNetwork = port.Name();
    }

    // No record file, no connection: a recording that saves nothing would
    // only look like one. The dialog stays as before the press. An
    // instrument that is asked answers on a purged line: nothing to drop.
    const plat::SYSTEMTIME now = plat::GetLocalTime();
    std::string reason;
    // With several instruments each one's files carry its name.
    const std::string name = RecordingName();
    m_acq->SetName(name);
    m_recording->SetFileNamePrefix(name.empty() ? std::string() : RecordFilePrefix(name));
    if (!m_acq->StartRecording(now, &reason)) {
        m_acq->ClosePort();
        const std::string path = FullPath(m_recording->FileNamePrefix() + MakeRecordFileName(now));
        MessageBox(res::text::FileCreateFailed(path, reason), res::text::kWrong, plat::MB_OK);
        return;
    }
    SetTimer(TIMER_FLUSH, CRecording::kFlushPeriodMs);
    EnableLists(false);
    if (Shown()) SetDlgItemText(res::IDC_CONNECT, res::LoadString(res::IDS_DISCONNECT));
    m_pCur->lastReading.reset();
    m_pCur->portText = port.Name();
    m_szViewedFile.clear();
    ShowRecordingCaption();
    ShowPortStatus(portstatus::Recording(port, baud));
    // The recording's arrival times count from midnight of this day.
    m_recordingDay = CivilDate{now.wYear, unsigned(now.wMonth), unsigned(now.wDay)};
    m_storeDay = m_recordingDay;
    m_bStoreOfRecording = true;

    if (Shown()) {
        StopDemo();
        EnableDlgItem(res::IDC_DEMO, false);
        m_chart.ResetForRecording();
        m_chart.ResetView();
        OnClearAll();
    } else {
        // Another instrument's readings start again in its own store.
        if (m_pCur->store) m_pCur->store->ClearSamples();
        m_recording->ResetCount();
    }
    StripRecordingStarted(*m_pCur, m_recordingDay);
    RefreshRecordsTip();
    OnPortOpened();
    StartPublishing(port, baud);
    if (!m_recording->StartNote().empty())
        MessageBox(res::text::RecordFileNamed(m_recording->StartNote()), res::text::kPrompt, plat::MB_OK);
}

void CLoggerDlg::Disconnect() {
    StopTalking();  // first: the last answers taken below ask for nothing more
    // Pressed while waiting for the port: the recording ends as it would.
    m_acq->StopWaiting();
    KillTimer(ReconnectTimer());
    TakeWaitingBytes();
    m_acq->ClosePort();
    EnableLists(true);
    if (Shown()) SetDlgItemText(res::IDC_CONNECT, res::LoadString(res::IDS_CONNECT));
    // Demo mode may come back only when this connection recorded nothing.
    if (Shown() && m_recording->RecordCount() == 0) EnableDlgItem(res::IDC_DEMO, true);
    CloseRecordFile();
    // A file opened while recording stays in the chart, as any opened file.
    m_szViewedFile.clear();
    SetWindowText(res::LoadString(res::IDS_CAPTION));
    ShowPortStatus(portstatus::Idle());
}
