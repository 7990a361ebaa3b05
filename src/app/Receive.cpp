// WM_COMM_RECEIVE from the serial worker: every waiting byte is read and every
// complete line taken, each reading shown, charted and recorded.
#include <string>

#include "app/LoggerDlg.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Prompter.h"
#include "res/Strings.h"

namespace {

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
    const CRecording::Batch batch = m_recording.Receive(read, [&](double reading, std::uint32_t count) {
        if (m_chart.HasWindow()) {
            // Arrival times count from midnight of the first reading's day, as a loaded file's do.
            const plat::SYSTEMTIME now = plat::GetLocalTime();
            const CivilDate today{now.wYear, unsigned(now.wMonth), unsigned(now.wDay)};
            if (m_chart.Store().Count() == 0) m_storeDay = today;
            const std::int64_t msOfDay =
                ((now.wHour * 60LL + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
            m_chart.AppendSample(reading, MsSinceDayStart(m_storeDay, today, msOfDay));
        }
        UpdateYAxisLabels();
        RefreshReadouts(static_cast<std::int32_t>(count), reading);
    });

    if (more) plat::PostMessage(GetSafeHwnd(), WM_COMM_RECEIVE, m_connectedPort, 0);
    // The over-long line is gone already; one warning at a time says so.
    if (batch.receive.bufferFullDiscards > 0 && !plat::IsMessageBoxShowing(res::text::kBufferFull))
        MessageBox(res::text::kBufferFull, res::text::kWarning, plat::MB_OK);
    if (batch.writeFailed) OnRecordFileFailed(batch.reason);
}
