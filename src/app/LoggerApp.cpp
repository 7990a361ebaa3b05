#include "app/LoggerApp.h"

#include "app/LoggerDlg.h"

CLoggerApp theApp;

plat::BOOL CLoggerApp::InitInstance() {
    CLoggerDlg dlg;
    dlg.DoModal();
    return 0;
}
