// File menu, close box and the record file's end: filled in with the file commands.
#include "app/LoggerDlg.h"

void CLoggerDlg::OnFileOpen() {}

void CLoggerDlg::OnFileSave() {}

void CLoggerDlg::OnFileExit() { OnClose(); }

void CLoggerDlg::OnClose() { CDialog::OnClose(); }

void CLoggerDlg::CloseRecordFile() {}
