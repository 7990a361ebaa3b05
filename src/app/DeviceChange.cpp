// Ports that come and go: the port list is probed again at every arrival or
// removal, and a connection whose port has gone is closed, its file kept.
#include <string>
#include <vector>

#include "app/LoggerDlg.h"
#include "app/PortStatus.h"
#include "platform/Prompter.h"
#include "res/Strings.h"

void CLoggerDlg::OnDeviceChange(plat::WPARAM nEventType, plat::LPARAM dwData) {
    (void)dwData;
    if (nEventType != plat::DBT_DEVICEARRIVAL && nEventType != plat::DBT_DEVICEREMOVECOMPLETE) return;
    // While any instrument waits for its port the list stays as it is (a
    // probe would open the very port being waited for); an arrival may be it.
    bool waiting = false;
    for (const auto& s : m_instruments) waiting = waiting || s->acq.WaitingForPort();
    const bool hadPorts = !m_ports.empty();
    if (!waiting) FillPortList(m_comm->IsOpen() ? m_comm->PortNumber() : 0);
    ForEachInstrument([&] { InstrumentDeviceChange(nEventType, hadPorts, !waiting); });
    UpdateBenchSession();
    RefreshInstrumentStrip();
}

void CLoggerDlg::InstrumentDeviceChange(plat::WPARAM nEventType, bool hadPorts, bool probed) {
    if (m_acq->WaitingForPort()) {
        if (nEventType == plat::DBT_DEVICEARRIVAL) TryPortReturn(true);
        return;
    }

    const bool connected = m_comm->IsOpen();
    const std::uint32_t inUse = connected ? m_comm->PortNumber() : 0;
    bool inUseListed = false;
    for (const PortInfo& p : m_ports) inUseListed = inUseListed || (connected && p.id.number == inUse);
    // A network port is never listed by a probe: only its connection's end tells it has gone.
    if (connected && m_comm->Port().IsNetwork()) inUseListed = true;
    // A list not probed now (another instrument waits for its port) says
    // nothing of this port: only its line's hang-up tells it has gone.
    if (!probed) inUseListed = true;

    if (!connected) {
        if (!Shown()) return;
        // One unplug may be told by more than one source (the system, the
        // port folder, our own line's hang-up): warn when the last port goes,
        // not again for each later word of the same news.
        if (m_ports.empty() && hadPorts && !plat::IsMessageBoxShowing(res::text::kNoPortLeft))
            MessageBox(res::text::kNoPortLeft, res::text::kWarning, plat::MB_OK);
        return;
    }
    // A line that hung up is gone even while its device is still listed.
    if (inUseListed && !m_comm->HungUp()) return;
    if (m_bReconnect) {
        PortLost();
        return;
    }

    // What the line brought before it went may still wait for its
    // notification (the worker lets bytes gather): it is recorded first, as
    // at a Disconnect. The connection ends before the message: the
    // message's own loop may deliver the other reports of this unplug,
    // which must find it closed.
    StopTalking();  // first: the last answers taken below ask for nothing more
    TakeWaitingBytes();
    const std::string port = m_comm->Port().Label();
    m_acq->ClosePort();
    EnableLists(true);
    if (Shown()) SetDlgItemText(res::IDC_CONNECT, res::LoadString(res::IDS_CONNECT));
    KeepLostRecordFile();
    // The file stays on disk whatever it holds; the caption no longer says
    // that one is being saved.
    std::string reason;
    const bool wasOpen = m_recording->IsFileOpen();
    const std::string file = wasOpen ? m_recording->FilePath() : std::string();
    const bool closed = m_recording->CloseKeep(&reason);
    SetWindowText(res::LoadString(res::IDS_CAPTION));
    ShowPortStatus(portstatus::Idle());
    MessageBox(res::text::PortGone(port, file), res::text::kWrong, plat::MB_OK);
    if (wasOpen && !closed) OnRecordFileFailed(reason);
}
