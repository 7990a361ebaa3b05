// File menu, close box and the end of a connection's record file.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/LoggerDlg.h"
#include "app/SessionRuns.h"
#include "platform/Clock.h"
#include "platform/FileReader.h"
#include "platform/Prompter.h"
#include "records/CsvExport.h"
#include "records/RecordLoader.h"
#include "res/Strings.h"

void CLoggerDlg::OnFileOpen() {
    const std::optional<std::string> chosen =
        plat::Prompter().OpenFile(GetSafeHwnd(), res::text::kOpenRecordOrSessionFilter);
    if (chosen) OpenRecordFile(*chosen);
}

void CLoggerDlg::OpenRecordFile(const std::string& chosen) {
    // A session file lists record files: they go to the All instruments view.
    if (IsSessionFileName(chosen)) {
        OpenSessionFile(chosen);
        return;
    }
    // The chosen file's folder becomes the current one, so the record files
    // of later connections are made beside it. A path from the command line
    // may be relative to the folder we started in.
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(chosen, ec);
    if (ec) path = chosen;
    if (path.has_parent_path()) std::filesystem::current_path(path.parent_path(), ec);

    // Opened without waiting, and only a regular file: a FIFO or a device
    // under a record file's name would hold the window for ever.
    plat::CFileReader file;
    std::string why;
    if (!file.Open(path.string(), &why)) {
        MessageBox(res::text::FailToOpen(path.string(), why), res::text::kWarning, plat::MB_OK);
        return;
    }
    // While recording, the file is shown apart from the recording: its
    // readings go on into their own file and count on there, unseen, and
    // nothing of the opened file reaches the recording.
    const bool recording = IsRecording();
    if (recording) {
        m_szViewedFile = path.filename().string();
        ShowRecordingCaption();
    } else {
        m_szViewedFile.clear();
        SetWindowText(res::text::OpenedCaption(path.filename().string()));
    }

    StopDemo();
    // The chart shows the file.
    ShowAllInstruments(false);

    // The store's memory goes to the new file's readings rather than back
    // and forth to the system.
    m_chart.ClearSamples(true);
    m_chart.ResetView();
    // The file's name carries its day; any other file is taken as today's.
    if (const std::optional<CivilDate> day = DateFromRecordFileName(path.string())) {
        m_storeDay = *day;
    } else {
        const plat::SYSTEMTIME now = plat::GetLocalTime();
        m_storeDay = CivilDate{now.wYear, unsigned(now.wMonth), unsigned(now.wDay)};
    }
    if (!recording) m_recording->ResetCount();
    // A lost port's marker breaks the trace there on the time axis.
    const LoadOutcome loaded = LoadRecordFileWithMarkers(
        file,
        [this](std::span<const double> values, std::span<const std::int64_t> arrivalMs) {
            m_chart.AppendSamples(values, arrivalMs);
        },
        [this](std::uint64_t, std::string_view text) {
            if (text.ends_with(" port lost")) m_chart.MarkGapBeforeNext();
        });
    m_chart.GiveBackUnusedMemory();
    const auto records = static_cast<std::uint32_t>(loaded.records);
    if (!recording) m_recording->ResetCount(records);
    // Its offset lines say where its local clock stepped, as they moved its times.
    m_bStoreOfRecording = false;
    m_openedFileSteps = loaded.localTimeSteps;

    if (loaded.records == 0)
        MessageBox(res::text::kNoDataInFile, res::text::kPrompt, plat::MB_OK);
    else if (loaded.skipped > 0)
        MessageBox(res::text::LinesSkipped(loaded.skipped), res::text::kPrompt, plat::MB_OK);
    if (recording)
        MessageBox(res::text::OpenedWhileRecording(path.string(), m_recording->FilePath()), res::text::kPrompt,
                   plat::MB_OK);
    SetDlgItemText(res::IDC_RECORDS, std::to_string(static_cast<std::int32_t>(records)));
    ShowExtremes(m_chart.Store().Maximum(), m_chart.Store().Minimum());
}

void CLoggerDlg::OnFileSave() {
    if (!KeepLostRecordFile()) return;
    if (!m_recording->IsFileOpen()) {
        MessageBox(res::text::kSaveNotNeeded, res::text::kPrompt, plat::MB_OK);
        return;
    }
    // "Saved" is said only once the lines are on the disk.
    std::string reason;
    if (!m_recording->Flush(&reason)) {
        OnRecordFileFailed(reason);
        return;
    }
    MessageBox(res::text::SavedTo(m_recording->FilePath()), res::text::kPrompt, plat::MB_OK);
}

void CLoggerDlg::OnFileExit() { OnClose(); }

void CLoggerDlg::OnOK() {
    // Ending a recording asks first and keeps or deletes its file; Enter is
    // no quicker way out of that.
    if (IsRecording())
        OnClose();
    // Typing "COM3" and Enter in the port list is how a port is picked by name.
    else if (GetFocusId() == res::IDC_PORT_LIST)
        OnConnect();
    else
        CDialog::OnOK();
}

void CLoggerDlg::OnClose() {
    CurrentInstrument shown(*this, *m_pShown);
    bool anyRecording = false;
    for (const auto& s : m_instruments) anyRecording = anyRecording || s->acq.IsRecording();
    if (anyRecording && !IsRecording()) {
        // Another instrument of the bench records: shown, its question is asked.
        for (std::size_t i = 0; i < m_instruments.size(); ++i)
            if (m_instruments[i]->acq.IsRecording()) {
                SelectInstrument(i);
                break;
            }
    }
    if (IsRecording()) {
        // The question sums up what the instrument left unanswered.
        std::string question = res::text::Readable(res::text::kExitQuestion);
        if (const std::string unanswered = UnansweredText(); !unanswered.empty()) question += "\n" + unanswered;
        if (MessageBox(question, res::text::ReadableCaption(res::text::kExitCaption),
                       plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2) != plat::IDOK)
            return;
        // The port may have gone while the question was up.
        StopTalking();
        TakeWaitingBytes();
        // Every instrument's recording ends, its file kept or not as its own says.
        std::vector<std::string> saved;
        if (m_instruments.size() > 1) m_pSavedPaths = &saved;
        ForEachInstrument([this] {
            if (!IsRecording()) return;
            StopTalking();
            TakeWaitingBytes();
            if (m_comm->IsOpen()) m_acq->ClosePort();
            m_acq->StopWaiting();
            KillTimer(ReconnectTimer());
            CloseRecordFile();
        });
        m_pSavedPaths = nullptr;
        UpdateBenchSession();
        TellSavedFiles(saved);
    }
    if (m_instruments.size() > 1) SaveInstruments();
    CDialog::OnClose();
}

void CLoggerDlg::CloseRecordFile() {
    StopPublishing();
    // What the file holds decides, not Records (Clear All and Open reset it).
    if (m_recording->FileWorthKeeping()) KeepLostRecordFile();
    std::string path;
    std::string reason;
    switch (m_recording->Finish(&path, &reason)) {
        case CRecording::End::NoneOpen: break;
        case CRecording::End::Kept:
            // A close that reports a late write error has not saved the lines.
            if (reason.empty() && m_pSavedPaths)
                m_pSavedPaths->push_back(path);
            else if (reason.empty())
                MessageBox(res::text::SavedTo(path), res::text::kPrompt, plat::MB_OK);
            else
                OnRecordFileFailed(reason);
            break;
        // An empty file that cannot be removed loses nothing: it stays, silently.
        case CRecording::End::Deleted:
        case CRecording::End::DeleteFailed: break;
    }
}
