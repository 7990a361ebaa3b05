// WM_COMM_RECEIVE from the serial worker: every waiting byte is read and every
// complete line taken, each reading shown, charted and recorded.
#include <string>

#include "app/LoggerDlg.h"
#include "platform/Messages.h"
#include "platform/Prompter.h"
#include "records/RecordSession.h"
#include "serial/ReceiveLoop.h"

namespace {

constexpr const char* kBufferFull = "  COM buffer is full! Datas maybe lost...  ";
// Reads taken in one notification. An instrument that sends faster than we
// show would otherwise keep the queue from ever running empty and hold the
// window; the rest is taken at a notification we post to ourselves.
constexpr std::size_t kReadsPerNotification = 64;

}  // namespace

void CLoggerDlg::OnCommReceive(plat::WPARAM wParam, plat::LPARAM lParam) {
    (void)lParam;
    if (wParam != m_connectedPort || !m_comm.IsOpen()) return;
    SetRxLamp(LAMP_ON);

    std::size_t reads = 0;
    bool more = false;
    const ByteReader read = [&](std::uint8_t* dst, std::size_t max) -> long {
        if (reads == kReadsPerNotification) {
            more = true;
            return 0;
        }
        ++reads;
        return m_comm.ReadInput(dst, max);
    };
    // Message boxes wait until the loop is done: their own message loop may
    // run this handler again, which must find the pending bytes settled.
    std::string writeFailure;
    const ReceiveResult result = ReceivePending(m_recv, read, [&](double reading) {
        if (!CountReading(m_recordCount)) return;
        if (m_chart.HasWindow()) m_chart.AppendSample(reading);
        UpdateYAxisLabels();
        RefreshReadouts(static_cast<std::int32_t>(m_recordCount), reading);
        std::string reason;
        if (WriteRecordLine(m_recordFile, plat::GetLocalTime(), reading, &reason) == RecordWrite::Failed)
            writeFailure = reason;
    });

    if (more) plat::PostMessage(GetSafeHwnd(), WM_COMM_RECEIVE, m_connectedPort, 0);
    // The over-long line is gone already; one warning at a time says so.
    if (result.bufferFullDiscards > 0 && !plat::IsMessageBoxShowing(kBufferFull))
        MessageBox(kBufferFull, "Warning!", plat::MB_OK);
    if (!writeFailure.empty()) OnRecordFileFailed(writeFailure);
}
