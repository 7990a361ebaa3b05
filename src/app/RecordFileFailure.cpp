// A record file that can no longer be written: say so once, with the reason.
// The file is already closed and stays on disk; the chart keeps recording,
// and once a new file could be made, that is said with the readings in none.
// A record file removed under us: its lines go on in a new one.
#include <filesystem>

#include "app/LoggerDlg.h"
#include "records/RecordFormat.h"
#include "res/Strings.h"

void CLoggerDlg::OnRecordFileFailed(const std::string& reason) { OnRecordFileFailed(m_recording->FilePath(), reason); }

void CLoggerDlg::OnRecordFileFailed(const std::string& path, const std::string& reason) {
    // Nothing is saved any more: the caption stops saying so.
    ShowRecordingCaption();
    MessageBox(res::text::RecordFileFailed(path, reason), res::text::kWrong, plat::MB_OK);
}

void CLoggerDlg::ShowRecordingCaption() {
    const std::string file =
        m_recording->IsFileOpen() ? std::filesystem::path(m_recording->FilePath()).filename().string() : std::string();
    if (!m_szViewedFile.empty())
        SetWindowText(file.empty() ? res::text::OpenedCaption(m_szViewedFile)
                                   : res::text::OpenedWhileRecordingCaption(m_szViewedFile, file));
    else
        SetWindowText(file.empty() ? res::LoadString(res::IDS_CAPTION) : res::text::SavingCaption(file));
}

void CLoggerDlg::TellRecordFile(const CRecording::Batch& batch) {
    using Kind = CRecording::FileEvent::Kind;
    for (const CRecording::FileEvent& e : batch.events) {
        switch (e.kind) {
            case Kind::Failed:
            case Kind::NotMade: OnRecordFileFailed(e.path, e.reason); break;
            case Kind::Resumed:
                ShowRecordingCaption();
                MessageBox(res::text::RecordFileResumed(e.path, RecordGapText(e.lost, e.since, e.until)),
                           res::text::kPrompt, plat::MB_OK);
                break;
            case Kind::Moved:
                ShowRecordingCaption();
                MessageBox(e.path.empty() ? res::text::RecordFileLost(e.lostPath, e.reason)
                                          : res::text::RecordFileMoved(e.lostPath, e.path),
                           res::text::kWrong, plat::MB_OK);
                break;
            case Kind::NameTaken:
                MessageBox(res::text::RecordFileNamed(e.reason), res::text::kPrompt, plat::MB_OK);
                break;
            case Kind::Saved: break;  // the window does not switch files
        }
    }
}

bool CLoggerDlg::KeepLostRecordFile() {
    const auto moved = m_recording->KeepLostFile(plat::GetLocalTime());
    if (!moved) return true;
    // The caption names the file being written.
    ShowRecordingCaption();
    if (moved->newPath.empty()) {
        MessageBox(res::text::RecordFileLost(moved->lostPath, moved->reason), res::text::kWrong, plat::MB_OK);
        return false;
    }
    MessageBox(res::text::RecordFileMoved(moved->lostPath, moved->newPath), res::text::kWrong, plat::MB_OK);
    if (!moved->note.empty()) MessageBox(res::text::RecordFileNamed(moved->note), res::text::kPrompt, plat::MB_OK);
    return true;
}
