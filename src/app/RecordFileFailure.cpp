// A record file that can no longer be written: say so once, with the reason.
// The file is already closed and stays on disk; the chart keeps recording.
#include "app/LoggerDlg.h"
#include "res/Strings.h"

void CLoggerDlg::OnRecordFileFailed(const std::string& reason) {
    MessageBox(res::text::RecordFileFailed(m_recording.FilePath(), reason), res::text::kWrong, plat::MB_OK);
}
