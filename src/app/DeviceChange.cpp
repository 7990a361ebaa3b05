// Ports that come and go: the port list is probed again at every arrival or
// removal, and a connection whose port has gone is closed, its file kept.
#include <string>
#include <vector>

#include "app/LoggerDlg.h"
#include "platform/Prompter.h"
#include "res/Strings.h"
#include "serial/PortEnum.h"

namespace {

constexpr const char* kNoPortLeft = " COM port not found. ";
constexpr const char* kPortGone = "  COM Port being used disapper or mistake.  ";

}  // namespace

void CLoggerDlg::OnDeviceChange(plat::WPARAM nEventType, plat::LPARAM dwData) {
    (void)dwData;
    if (nEventType != plat::DBT_DEVICEARRIVAL && nEventType != plat::DBT_DEVICEREMOVECOMPLETE) return;

    std::vector<std::string> descriptions;
    const std::vector<std::string> ports = EnumeratePorts(&descriptions);
    const bool connected = m_comm.IsOpen();
    const std::string inUse = connected ? "COM" + std::to_string(m_comm.m_portNumber) : std::string();

    const bool hadPorts = ComboGetCount(res::IDC_PORT_LIST) > 0;
    ComboResetContent(res::IDC_PORT_LIST);
    int inUseItem = -1;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const int item = ComboAddString(res::IDC_PORT_LIST, ports[i]);
        if (i < descriptions.size()) ComboSetItemTip(res::IDC_PORT_LIST, item, descriptions[i]);
        if (connected && ports[i] == inUse) inUseItem = item;
    }
    if (inUseItem >= 0)
        ComboSetCurSel(res::IDC_PORT_LIST, inUseItem);
    else if (!ports.empty())
        ComboSetCurSel(res::IDC_PORT_LIST, 0);

    if (!connected) {
        // One unplug may be told by more than one source (the system, the
        // port folder, our own line's hang-up): warn when the last port goes,
        // not again for each later word of the same news.
        if (ports.empty() && hadPorts && !plat::IsMessageBoxShowing(kNoPortLeft))
            MessageBox(kNoPortLeft, "Warning!", plat::MB_OK);
        return;
    }
    // A line that hung up is gone even while its device is still listed.
    if (inUseItem >= 0 && !m_comm.HungUp()) return;

    // The connection ends before the message: the message's own loop may
    // deliver the other reports of this unplug, which must find it closed.
    m_comm.ClosePort();
    EnableDlgItem(res::IDC_PORT_LIST, true);
    EnableDlgItem(res::IDC_BAUD_LIST, true);
    EnableDlgItem(res::IDC_DEVICE_LIST, true);
    SetDlgItemText(res::IDC_CONNECT, res::LoadString(res::IDS_CONNECT));
    // The file stays on disk whatever it holds; the caption still names it.
    std::string reason;
    const bool wasOpen = m_recordFile.IsOpen();
    const bool closed = m_recordFile.Close(&reason);
    MessageBox(kPortGone, "Wrong!", plat::MB_OK);
    if (wasOpen && !closed) OnRecordFileFailed(reason);
}
