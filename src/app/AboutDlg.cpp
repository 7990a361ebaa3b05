// The about box and the menu item that opens it.
#include "app/AboutDlg.h"

#include "app/LoggerDlg.h"
#include "res/Templates.h"

CAboutDlg::CAboutDlg() : CDialog(res::AboutDialogTemplate()) {}

void CLoggerDlg::OnSysCommand(plat::UINT id, plat::LPARAM lParam) {
    // The low four bits of a window-menu command belong to the platform.
    if ((id & 0xFFF0u) == res::IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal(this);
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}
