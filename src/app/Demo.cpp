// Demo mode (button 1010): filled in with the demo readings.
#include "app/LoggerDlg.h"

std::int64_t g_nDemoTick = 0;

void CLoggerDlg::OnDemo() {}

void CLoggerDlg::DemoTick() {}
