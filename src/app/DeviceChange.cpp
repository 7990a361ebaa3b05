// Ports that come and go: filled in with the port presence monitoring.
#include "app/LoggerDlg.h"

void CLoggerDlg::OnDeviceChange(plat::WPARAM nEventType, plat::LPARAM dwData) {
    (void)nEventType;
    (void)dwData;
}
