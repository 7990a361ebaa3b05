// The dialog's periodic work, dispatched by timer id, and the readouts.
#include <bit>
#include <cstdint>
#include <string>

#include "app/LoggerDlg.h"
#include "reading/ReadingText.h"

namespace {
// View ticks with no wake before the view timer rests: long enough for the
// chart's paint that follows a change (its timer runs every 200 ms).
constexpr int kQuietViewTicksBeforeRest = 4;
}  // namespace

void CLoggerDlg::OnTimer(plat::UINT id) {
    // An instrument's own timer is handled with it current; the window's
    // with the shown one current (another's message may be up).
    if (OnInstrumentTimer(id)) return;
    CurrentInstrument shown(*this, *m_pShown);
    switch (id) {
        case TIMER_DEMO: DemoTick(); break;
        case TIMER_TX_LAMP: SetTxLamp(LAMP_OFF); break;
        case TIMER_RX_LAMP: SetRxLamp(LAMP_OFF); break;
        case TIMER_FLUSH: {
            bool anyFile = false;
            ForEachInstrument([&] {
                KeepLostRecordFile();
                std::string reason;
                if (!m_recording->Flush(&reason)) OnRecordFileFailed(reason);
                // After a failure a new file is tried at each tick.
                TellRecordFile(m_recording->RetryAfterFailure());
                // Acknowledgements go on after the view's tick has come to rest.
                if (Publisher()) ShowPublishState();
                anyFile = anyFile || m_recording->IsFileOpen() || m_recording->Retrying();
            });
            // With no file there is nothing to sync until Connect starts it again.
            if (!anyFile) KillTimer(TIMER_FLUSH);
            UpdateBenchSession();
            if (m_instruments.size() > 1) RefreshInstrumentStrip();
            break;
        }
        case TIMER_VIEW:
            if (m_viewShare.Ticked(CTickShare::Clock::now())) SetTimer(TIMER_VIEW, kViewMs);
            RefreshViewControls();
            if (Publisher()) ShowPublishState();
            if (++m_nQuietViewTicks >= kQuietViewTicksBeforeRest) {
                KillTimer(TIMER_VIEW);
                m_bViewResting = true;
            }
            break;
        default: CDialog::OnTimer(id); break;
    }
}

// Until the chart has drawn a column since it was last emptied, its shown
// extents still hold the "no value" markers (+-1e200); a readout then shows
// "-" as after Clear All rather than a 200-digit number.
static std::string ShownExtentText(double extent) {
    if (extent >= CPlotCtrl::kNoMin || extent <= CPlotCtrl::kNoMax) return "-";
    return FormatReading(extent);
}

// The same bits give the same text (0 and -0 do not).
static bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

void CLoggerDlg::RefreshReadouts(std::int32_t count, double value) {
    if (!Shown()) return;
    SetDlgItemText(m_wndRecords, std::to_string(count));
    // An instrument that holds its value sends the same reading again and again.
    if (!m_shownReading || !SameBits(*m_shownReading, value)) {
        m_shownReading = value;
        SetDlgItemText(m_wndCurrent, FormatReading(value));
    }
    ShowExtremes(m_chart.ShownMax(), m_chart.ShownMin());
}

// Live readings and a loaded file show Maximum and Minimum in one text: a
// reading's own digits, as Current and the record file have them. The
// extremes change far less often than the readings: the same ones are not
// written out again.
void CLoggerDlg::ShowExtremes(double high, double low) {
    if (m_shownExtremes && SameBits(m_shownExtremes->first, high) && SameBits(m_shownExtremes->second, low)) return;
    m_shownExtremes = std::pair{high, low};
    SetDlgItemText(m_wndMaximum, ShownExtentText(high));
    SetDlgItemText(m_wndMinimum, ShownExtentText(low));
}

// Maximum and Minimum describe the chart on screen: after a paint they follow
// its columns even when no reading arrives. Until a paint has shown a column
// they keep what they show.
void CLoggerDlg::RefreshExtremes() {
    const double high = m_chart.ShownMax(), low = m_chart.ShownMin();
    if (high <= CPlotCtrl::kNoMax || low >= CPlotCtrl::kNoMin) return;
    ShowExtremes(high, low);
}
