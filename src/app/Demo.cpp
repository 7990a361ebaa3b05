// Demo mode (button 1010): a computed reading every 50 ms, no instrument and
// no record file.
#include <cmath>

#include "app/DemoRandom.h"
#include "app/LoggerDlg.h"
#include "res/Strings.h"

std::int64_t g_nDemoTick = 0;
CRuntimeRand g_demoRand;

void CLoggerDlg::OnDemo() {
    if (m_bDemo) {
        StopDemo();
        return;
    }
    MessageBox(res::text::Readable(res::text::kDemoNote), res::text::kPrompt, plat::MB_OK);
    SetTimer(TIMER_DEMO, 50);
    m_bDemo = true;
    SetDlgItemText(res::IDC_DEMO, res::text::kStopDemo);
}

// Connect and File > Open stop demo mode the same way; the button's enabled
// state is theirs to set.
void CLoggerDlg::StopDemo() {
    KillTimer(TIMER_DEMO);
    m_bDemo = false;
    SetDlgItemText(res::IDC_DEMO, res::text::kDemo);
}

void CLoggerDlg::DemoTick() {
    const int r = g_demoRand.Next();
    const std::int64_t k = g_nDemoTick++;
    // A sine of period 2*pi/0.02 ticks whose amplitude jumps at random.
    const double v = r * std::sin(0.02 * static_cast<double>(k));
    // One reading every 50 ms: the tick counts the time.
    m_chart.AppendSample(v, k * 50);
    m_chart.AutoScaleY();
    RefreshReadouts(static_cast<std::int32_t>(g_nDemoTick), v);
    WakeViewTimers();
}
