// Connect and Disconnect (button 1002): open the chosen port and start a
// record file, or close the port and finish the record file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/LoggerDlg.h"
#include "records/RecordFormat.h"
#include "records/RecordSession.h"
#include "res/Strings.h"

namespace {

// Port numbers beyond this never name a device.
constexpr std::uint32_t kMaxPortNumber = 1024;

// The number of the selected list item from its 4th character on ("COM3" -> 3).
std::uint32_t SelectedPortNumber(const plat::CDialog& dlg) {
    const int sel = dlg.ComboGetCurSel(res::IDC_PORT_LIST);
    if (sel < 0) return 0;
    const std::string text = dlg.ComboGetLBText(res::IDC_PORT_LIST, sel);
    if (text.size() < 4) return 0;
    return static_cast<std::uint32_t>(std::atoi(text.c_str() + 3));
}

// "115200bps" -> 115200.
std::uint32_t SelectedBaudRate(const plat::CDialog& dlg) {
    const int sel = dlg.ComboGetCurSel(res::IDC_BAUD_LIST);
    if (sel < 0) return 0;
    return static_cast<std::uint32_t>(std::atoi(dlg.ComboGetLBText(res::IDC_BAUD_LIST, sel).c_str()));
}

void EnableLists(plat::CDialog& dlg, bool enable) {
    dlg.EnableDlgItem(res::IDC_PORT_LIST, enable);
    dlg.EnableDlgItem(res::IDC_BAUD_LIST, enable);
    dlg.EnableDlgItem(res::IDC_DEVICE_LIST, enable);
}

}  // namespace

void CLoggerDlg::OnConnect() {
    m_connectedPort = SelectedPortNumber(*this);
    const std::uint32_t baud = SelectedBaudRate(*this);
    if (m_comm.IsOpen())
        Disconnect();
    else
        Connect(baud);
}

void CLoggerDlg::Connect(std::uint32_t baud) {
    if (m_connectedPort == 0) {
        MessageBox(" COM port notfound. ", "Warning!", plat::MB_OK);
        return;
    }

    // A port that cannot be opened or set up is said so once, with the device
    // and the reason, and the dialog stays as it was: no connected state
    // without a port, and no record file that nothing would ever fill.
    std::string failure;
    if (m_connectedPort > kMaxPortNumber) {
        failure = plat::PortErrorText(plat::PortError::NotFound, 0);
    } else {
        m_comm.m_portNumber = m_connectedPort;
        std::snprintf(m_comm.m_deviceName, sizeof m_comm.m_deviceName, "\\\\.\\COM%u",
                      static_cast<unsigned>(m_connectedPort));
        if (!m_comm.OpenPort() || !m_comm.SetupBuffers() ||
            !m_comm.ConfigureLine(baud, 8, NOPARITY, ONESTOPBIT)) {
            failure = m_comm.LastErrorText();
            m_comm.ClosePort();
        }
    }
    if (!failure.empty() || !m_comm.IsOpen()) {
        const std::string name = "COM" + std::to_string(m_connectedPort);
        const std::string& path = m_comm.DevicePath();
        const std::string where = path.empty() || m_connectedPort > kMaxPortNumber ? name : name + " (" + path + ")";
        if (failure.empty()) failure = "The port cannot be used.";
        MessageBox("  " + where + " cannot be opened: " + failure + "  ", "Wrong!", plat::MB_OK);
        return;
    }

    EnableLists(*this, false);
    SetDlgItemText(res::IDC_CONNECT, res::LoadString(res::IDS_DISCONNECT));

    // A pty has no modem lines; that is no fault.
    m_comm.ClearDtr();

    const plat::SYSTEMTIME now = plat::GetLocalTime();
    if (!CreateRecordFile(m_recordFile, now)) {
        MessageBox("  File create wrong.  ", "Wrong!", plat::MB_OK);
        return;
    }
    SetWindowText(res::LoadString(res::IDS_CAPTION) + "  - Datas being saved to file " + MakeRecordFileName(now));

    KillTimer(TIMER_DEMO);
    m_bDemo = false;
    SetDlgItemText(res::IDC_DEMO, "Demo");
    EnableDlgItem(res::IDC_DEMO, false);

    m_chart.ResetForRecording();
    m_recordCount = 0;
    OnClearAll();
}

void CLoggerDlg::Disconnect() {
    m_comm.ClosePort();
    EnableLists(*this, true);
    SetDlgItemText(res::IDC_CONNECT, res::LoadString(res::IDS_CONNECT));
    // Demo mode may come back only when this connection recorded nothing.
    if (m_recordCount == 0) EnableDlgItem(res::IDC_DEMO, true);
    CloseRecordFile();
    SetWindowText(res::LoadString(res::IDS_CAPTION));
}
