// Connect and Disconnect (button 1002): filled in with the connection control.
#include "app/LoggerDlg.h"

void CLoggerDlg::OnConnect() {}
