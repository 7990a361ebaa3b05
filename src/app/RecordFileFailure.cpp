// A record file that can no longer be written: say so once, with the reason.
// The file is already closed and stays on disk; the chart keeps recording.
// A record file removed under us: its lines go on in a new one.
#include <filesystem>

#include "app/LoggerDlg.h"
#include "res/Strings.h"

void CLoggerDlg::OnRecordFileFailed(const std::string& reason) {
    // Nothing is saved any more: the caption stops saying so.
    SetWindowText(res::LoadString(res::IDS_CAPTION));
    MessageBox(res::text::RecordFileFailed(m_recording.FilePath(), reason), res::text::kWrong, plat::MB_OK);
}

bool CLoggerDlg::KeepLostRecordFile() {
    const auto moved = m_recording.KeepLostFile(plat::GetLocalTime());
    if (!moved) return true;
    if (moved->newPath.empty()) {
        SetWindowText(res::LoadString(res::IDS_CAPTION));
        MessageBox(res::text::RecordFileLost(moved->lostPath, moved->reason), res::text::kWrong, plat::MB_OK);
        return false;
    }
    // The caption names the file being written.
    SetWindowText(res::text::SavingCaption(std::filesystem::path(moved->newPath).filename().string()));
    MessageBox(res::text::RecordFileMoved(moved->lostPath, moved->newPath), res::text::kWrong, plat::MB_OK);
    return true;
}
