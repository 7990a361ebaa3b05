#include "app/LoggerApp.h"

#include "app/LoggerDlg.h"

CLoggerApp theApp;

plat::BOOL CLoggerApp::InitInstance() {
    CLoggerDlg dlg;
    dlg.m_strOpenAtStart = m_strFileToOpen;
    dlg.DoModal();
    m_nExitCode = dlg.m_nExitCode;
    return 0;
}
