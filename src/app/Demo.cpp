// Demo mode (button 1010): a computed reading every 50 ms, no instrument and
// no record file.
#include <cmath>

#include "app/DemoRandom.h"
#include "app/LoggerDlg.h"

std::int64_t g_nDemoTick = 0;
CRuntimeRand g_demoRand;

namespace {
constexpr const char* kDemoNote =
    "注意: 演示过程的输入数据由数学函数产生,\r\n除没有数据写入磁盘文件外,\r\n其他与正常无异.";
}  // namespace

void CLoggerDlg::OnDemo() {
    if (m_bDemo) {
        KillTimer(TIMER_DEMO);
        m_bDemo = false;
        SetDlgItemText(res::IDC_DEMO, "Demo");
        return;
    }
    MessageBox(kDemoNote, "Prompt", plat::MB_OK);
    SetTimer(TIMER_DEMO, 50);
    m_bDemo = true;
    SetDlgItemText(res::IDC_DEMO, "Stop Demo");
}

void CLoggerDlg::DemoTick() {
    const int r = g_demoRand.Next();
    const std::int64_t k = g_nDemoTick++;
    // A sine of period 2*pi/0.02 ticks whose amplitude jumps at random.
    const double v = r * std::sin(0.02 * static_cast<double>(k));
    m_chart.AppendSample(v);
    m_chart.AutoScaleY();
    RefreshReadouts(static_cast<std::int32_t>(g_nDemoTick), v);
}
