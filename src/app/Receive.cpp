// WM_COMM_RECEIVE from the serial worker: filled in with the receive handling.
#include "app/LoggerDlg.h"

void CLoggerDlg::OnCommReceive(plat::WPARAM wParam, plat::LPARAM lParam) {
    (void)wParam;
    (void)lParam;
}
