// A record file that can no longer be written: say so once, with the reason.
// The file is already closed and stays on disk; the chart keeps recording.
#include "app/LoggerDlg.h"

void CLoggerDlg::OnRecordFileFailed(const std::string& reason) {
    MessageBox("  Record file write wrong: " + m_recordFile.GetFilePath() + ": " + reason +
                   ". The file is closed and kept on disk.  ",
               "Wrong!", plat::MB_OK);
}
