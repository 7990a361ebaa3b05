// WM_COMM_RECEIVE from the serial worker: every waiting byte is read and every
// complete line taken, each reading shown, charted and recorded. The same at
// a stop, before the port closes.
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

// One notification is on its way at a time, from the worker or from us, so
// the window's queue never fills with them, and a paint or a timer waits for
// one notification's work at most. The reads go on past a short read (more
// bytes are usually there by the next one) and arm the worker's next
// notification only once a read finds nothing; a stop at the read limit
// posts the next one itself.
class NotificationReads {
public:
    explicit NotificationReads(CSerialLink& link) : m_link(link) {}
    long Read(std::uint8_t* dst, std::size_t max) {
        if (m_reads == kReadsPerNotification) {
            m_more = true;
            return 0;
        }
        ++m_reads;
        return m_link.ReadInput(dst, max, CSerialLink::Arm::AtEmptyRead);
    }
    // The reads stopped at the limit: bytes still wait, and no notification
    // of the worker's will say so.
    bool More() const { return m_more; }

private:
    CSerialLink& m_link;
    std::size_t m_reads = 0;
    bool m_more = false;
};

// Each reading goes to the chart at once; the readouts and the Y labels show
// the last one, once the notification's lines are all taken: an instrument
// that sends a burst would otherwise have every reading of it measured and
// laid out for the screen only to be replaced before it is seen.
struct ShownReadings {
    CLoggerDlg& dlg;
    bool any = false;
    std::uint32_t count = 0;
    double last = 0.0;

    CRecording::ReadingShown Sink() {
        return [this](double reading, std::uint32_t n, std::int64_t arrivalMs) {
            // A file opened meanwhile has the chart and the readouts; an
            // instrument not shown keeps its readings in its own store.
            if (dlg.m_szViewedFile.empty()) {
                if (!dlg.Shown()) {
                    if (dlg.m_pCur->store) dlg.m_pCur->store->AppendSample(reading, arrivalMs);
                } else if (dlg.m_chart.HasWindow()) {
                    dlg.m_chart.AppendSample(reading, arrivalMs);
                }
                dlg.m_pCur->lastReading = reading;
            }
            // Every instrument's reading goes to its run of the All instruments view.
            dlg.StripReading(*dlg.m_pCur, reading, arrivalMs);
            any = true;
            count = n;
            last = reading;
        };
    }
    void Show() const {
        if (any && dlg.m_instruments.size() > 1) dlg.m_bStripDirty = true;
        if (!any || !dlg.m_szViewedFile.empty() || !dlg.Shown()) return;
        dlg.UpdateYAxisLabels();
        dlg.RefreshReadouts(static_cast<std::int32_t>(count), last);
    }
    // The same in a notification, whose wake may also take the chart's and
    // the view's ticks (a view tick lays out the Y labels itself).
    void ShowSharingWake() const {
        if (any && dlg.m_instruments.size() > 1) {
            dlg.m_bStripDirty = true;
            if (!dlg.Shown()) dlg.WakeViewTimer();
        }
        if (!any || !dlg.m_szViewedFile.empty() || !dlg.Shown()) return;
        if (!dlg.ShareReadingWake()) dlg.UpdateYAxisLabels();
        dlg.RefreshReadouts(static_cast<std::int32_t>(count), last);
    }
};

void TellBatch(CLoggerDlg& dlg, const CRecording::Batch& batch) {
    // The over-long line is gone already; one warning at a time says so.
    if (batch.receive.bufferFullDiscards > 0 && !plat::IsMessageBoxShowing(res::text::kBufferFull))
        dlg.MessageBox(res::text::kBufferFull, res::text::kWarning, plat::MB_OK);
    dlg.TellRecordFile(batch);
}

}  // namespace

void CLoggerDlg::OnCommReceive(plat::WPARAM wParam, plat::LPARAM lParam) {
    // lParam: which instrument's link has the bytes.
    CInstrumentSlot* slot = SlotById(static_cast<int>(lParam));
    if (!slot) return;
    if (slot != m_pCur) {
        CurrentInstrument current(*this, *slot);
        OnCommReceive(wParam, lParam);
        return;
    }
    if (wParam != m_connectedPort || !m_comm->IsOpen()) return;
    BlinkRxLamp();

    NotificationReads reads(*m_comm);
    const ByteReader read = [&reads](std::uint8_t* dst, std::size_t max) { return reads.Read(dst, max); };
    // Message boxes wait until the loop is done: their own message loop may
    // run this handler again, which must find the pending bytes settled.
    // The acquisition publishes each reading, and tells the talk of the lines.
    ShownReadings shown{*this};
    const CAcquisition::Received received = m_acq->Receive(read, shown.Sink());
    shown.ShowSharingWake();

    if (reads.More()) plat::PostMessage(GetSafeHwnd(), WM_COMM_RECEIVE, m_connectedPort, m_pCur->id);
    LinesTaken(received);
    TellBatch(*this, received.batch);
}

void CLoggerDlg::TakeWaitingBytes() {
    if (!m_comm->IsOpen()) return;
    // The notification for these bytes may still be on its way: without this
    // read they would go with the port.
    ShownReadings shown{*this};
    const CAcquisition::Received received = m_acq->Receive(m_acq->LinkReader(), shown.Sink());
    shown.Show();
    LinesTaken(received);
    TellBatch(*this, received.batch);
}
