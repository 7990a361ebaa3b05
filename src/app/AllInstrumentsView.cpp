// View > All instruments: the stacked strips in the chart's place, fed by
// the window's instruments while they record, or filled from a session
// file. The top row, the readouts and the buttons stay; the chart keeps
// taking readings behind the strips, so switching back shows it as it is.
#include <filesystem>
#include <string>

#include "app/InstrumentSlot.h"
#include "app/LoggerDlg.h"
#include "app/SessionRuns.h"
#include "res/Strings.h"

namespace {
// The X labels stand this far below the plot, one label line high (as in ViewControls.cpp).
constexpr int kXLabelGap = 4;
constexpr int kLabelHeightDlu = 8;
// The Y labels' column starts here (as in ViewControls.cpp).
constexpr int kYColumnLeft = 2;
}  // namespace

void CLoggerDlg::SetUpAllInstrumentsView() {
    m_pStripWindow = AddOwnerDrawnControl(res::IDC_STRIPS, m_strips);
    m_strips.AttachWindow(m_pStripWindow);
    m_strips.SetShown(false);
}

void CLoggerDlg::OnAllInstrumentsView() { ShowAllInstruments(!m_bAllInstruments); }

void CLoggerDlg::PlaceStripView() {
    if (!m_pStripWindow) return;
    // The chart's box and its labels' room: from the Y labels' left edge to
    // the plot's right, from the plot's top to under the X labels.
    const plat::RECT chart = GetDlgItemClientPos(m_wndPlot);
    const int bottom = chart.bottom + kXLabelGap + GetDialogUnits().Y(kLabelHeightDlu);
    const int width = std::max(0, chart.right - kYColumnLeft), height = std::max(0, bottom - chart.top);
    MoveDlgItem(res::IDC_STRIPS, kYColumnLeft, chart.top, width, height, true);
    m_strips.SetSize(width, height);
}

void CLoggerDlg::ShowAllInstruments(bool show) {
    CheckMenuItem(res::ID_VIEW_ALL_INSTRUMENTS, show);
    if (show == m_bAllInstruments || !m_pStripWindow) return;
    if (show) {
        // What the chart showed is kept, to be given back as it was.
        for (int k = 0; k < res::kAxisLabelCount; ++k) {
            m_yLabelsShown[std::size_t(k)] = IsDlgItemVisible(m_wndYLabel[k]);
            m_xLabelsShown[std::size_t(k)] = IsDlgItemVisible(m_wndXLabel[k]);
            ShowDlgItem(m_wndYLabel[k], false);
            ShowDlgItem(m_wndXLabel[k], false);
        }
        m_bScrollBarShown = IsDlgItemVisible(m_wndScrollBar);
        ShowDlgItem(m_wndPlot, false);
        ShowDlgItem(m_wndScrollBar, false);
        m_bAllInstruments = true;
        PlaceStripView();
        ShowDlgItem(res::IDC_STRIPS, true);
        m_strips.SetShown(true);
    } else {
        m_bAllInstruments = false;
        m_strips.SetShown(false);
        ShowDlgItem(res::IDC_STRIPS, false);
        ShowDlgItem(m_wndPlot, true);
        ShowDlgItem(m_wndScrollBar, m_bScrollBarShown);
        for (int k = 0; k < res::kAxisLabelCount; ++k) {
            ShowDlgItem(m_wndYLabel[k], m_yLabelsShown[std::size_t(k)]);
            ShowDlgItem(m_wndXLabel[k], m_xLabelsShown[std::size_t(k)]);
        }
        // The chart may have moved on meanwhile: its labels follow it now.
        m_yAxisStamp.valid = m_xAxisStamp.valid = false;
        UpdateYAxisLabels();
        UpdateXAxisLabels();
    }
    // The statistics window takes what the view shows: a session's instruments, or the window's.
    if (!m_szSessionFile.empty()) ShowStatsInstruments();
    RefreshViewControls();
    Invalidate();
}

void CLoggerDlg::OpenSessionFile(const std::string& chosen) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(chosen, ec);
    if (ec) path = chosen;
    SessionRunsLoad load = LoadSessionRuns(path.string());
    if (load.refused) {
        MessageBox(res::text::SessionFileRefused(path.string(), *load.refused), res::text::kWarning, plat::MB_OK);
        return;
    }
    // Later record files are made beside it, as beside an opened record file.
    if (path.has_parent_path()) std::filesystem::current_path(path.parent_path(), ec);
    StopDemo();
    m_strips.Clear();
    m_stripSlotIds.clear();
    m_strips.SetDay(load.runs.day0);
    for (StripRun& run : load.runs.runs) m_strips.AddRun(std::move(run));
    m_strips.Follow();
    m_szSessionFile = path.filename().string();
    const std::string recordFile =
        m_recording->IsFileOpen() ? std::filesystem::path(m_recording->FilePath()).filename().string() : std::string();
    SetWindowText(recordFile.empty() ? res::text::SessionCaption(m_szSessionFile)
                                     : res::text::OpenedWhileRecordingCaption(m_szSessionFile, recordFile));
    ShowAllInstruments(true);
    // The statistics window takes the session's instruments.
    ShowStatsInstruments();
    if (!load.runs.errors.empty())
        MessageBox(res::text::SessionFilesUnread(load.runs.errors), res::text::kWarning, plat::MB_OK);
}

std::size_t CLoggerDlg::StripRunOf(const CInstrumentSlot& slot) {
    // A session file shown gives the view back to the instruments.
    if (!m_szSessionFile.empty()) {
        m_szSessionFile.clear();
        m_strips.Clear();
        m_stripSlotIds.clear();
        ShowStatsInstruments();
    }
    for (std::size_t i = 0; i < m_stripSlotIds.size(); ++i)
        if (m_stripSlotIds[i] == slot.id) return i;
    m_stripSlotIds.push_back(slot.id);
    return m_strips.AddLiveRun(DisplayName(slot));
}

void CLoggerDlg::StripRecordingStarted(const CInstrumentSlot& slot, CivilDate day) {
    const std::size_t run = StripRunOf(slot);
    // Every instrument's arrival times count from midnight of the day the
    // first of the shown runs began.
    bool others = false;
    for (std::size_t i = 0; i < m_strips.Runs().size(); ++i)
        others = others || (i != run && !m_strips.Runs()[i].values.empty());
    if (!others) m_strips.SetDay(RunDay{day.year, day.month, day.day});
    m_strips.ClearRun(run);
    m_strips.RenameRun(run, DisplayName(slot));
    m_strips.Follow();
}

void CLoggerDlg::StripReading(const CInstrumentSlot& slot, double value, std::int64_t arrivalMs) {
    if (!m_szSessionFile.empty()) return;
    std::size_t run = 0;
    for (; run < m_stripSlotIds.size() && m_stripSlotIds[run] != slot.id; ++run) {
    }
    if (run < m_stripSlotIds.size()) m_strips.Append(run, value, arrivalMs);
}

void CLoggerDlg::StripPortLost(const CInstrumentSlot& slot) {
    if (!m_szSessionFile.empty()) return;
    for (std::size_t run = 0; run < m_stripSlotIds.size(); ++run)
        if (m_stripSlotIds[run] == slot.id) m_strips.MarkGap(run);
}

void CLoggerDlg::StripInstrumentRemoved(const CInstrumentSlot& slot) {
    for (std::size_t run = 0; run < m_stripSlotIds.size(); ++run)
        if (m_stripSlotIds[run] == slot.id) {
            m_strips.RemoveRun(run);
            m_stripSlotIds.erase(m_stripSlotIds.begin() + static_cast<std::ptrdiff_t>(run));
            return;
        }
}

void CLoggerDlg::ClearAllInstrumentsView() {
    if (!m_szSessionFile.empty()) {
        m_szSessionFile.clear();
        m_strips.Clear();
        m_stripSlotIds.clear();
        ShowStatsInstruments();
        // A recording goes on into the view from now.
        if (IsRecording()) {
            StripRecordingStarted(*m_pCur, m_recordingDay);
            ShowRecordingCaption();
        } else {
            SetWindowText(res::LoadString(res::IDS_CAPTION));
        }
        return;
    }
    // Clear All is the shown instrument's: its run alone is emptied.
    for (std::size_t run = 0; run < m_stripSlotIds.size(); ++run)
        if (m_stripSlotIds[run] == m_pCur->id) m_strips.ClearRun(run);
}
