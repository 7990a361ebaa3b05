// A record file that can no longer be written: say so once, with the reason.
// The file is already closed and stays on disk; the chart keeps recording.
#include "app/LoggerDlg.h"
#include "res/Strings.h"

void CLoggerDlg::OnRecordFileFailed(const std::string& reason) {
    // Nothing is saved any more: the caption stops saying so.
    SetWindowText(res::LoadString(res::IDS_CAPTION));
    MessageBox(res::text::RecordFileFailed(m_recording.FilePath(), reason), res::text::kWrong, plat::MB_OK);
}
