// Demo mode on the real dialog: the note, the computed readings of the
// runtime's generator, the counter that is never reset, Clear All, and no
// record file whatever happens.
#include <gtest/gtest.h>

#include <QPushButton>
#include <cmath>
#include <string>

#include "WorkflowRig.h"
#include "app/DemoRandom.h"
#include "app/LoggerDlg.h"

namespace {

using wf::Click;

constexpr const char* kNote =
    "注意: 演示过程的输入数据由数学函数产生,\r\n除没有数据写入磁盘文件外,\r\n其他与正常无异.";

// As the process has just started: the generator at its seed, no tick yet.
void FreshProcess() {
    g_demoRand = CRuntimeRand();
    g_nDemoTick = 0;
}

TEST(DemoRandom, IsTheRuntimeGeneratorFromStateOne) {
    CRuntimeRand r;
    const int first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int v : first) EXPECT_EQ(r.Next(), v);
}

TEST(Demo, ShowsTheNoteThenTheFirstReadingsOfTheProcess) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();
    FreshProcess();

    Click(dlg, res::IDC_DEMO);
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].text, kNote);
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Prompt");
    EXPECT_EQ(env.prompter.Boxes()[0].type, plat::MB_OK);
    EXPECT_TRUE(dlg.m_bDemo);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_DEMO), "Stop Demo");
    EXPECT_EQ(dlg.impl().timers.count(TIMER_DEMO), 1u);

    // The ticks by hand, so each reading can be looked at.
    struct Tick {
        const char* records;
        const char* current;
        double value;
    };
    const Tick ticks[] = {
        {"1", "0.000000", 0.0},
        {"2", "369.315377825782", 18467 * std::sin(0.02)},
        {"3", "253.29244273814078", 6334 * std::sin(0.04)},
        {"4", "1589.0461717052817", 26500 * std::sin(0.06)},
    };
    for (const Tick& t : ticks) {
        dlg.OnTimer(TIMER_DEMO);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), t.records);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), t.current);
    }
    ASSERT_EQ(dlg.m_chart.Store().Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg.m_chart.Store().Samples()[i], ticks[i].value) << i;
    EXPECT_EQ(g_nDemoTick, 4);
    EXPECT_EQ(dlg.m_recording->RecordCount(), 0u);
    EXPECT_EQ(dlg.m_nRxLamp, LAMP_OFF);

    Click(dlg, res::IDC_DEMO);
    EXPECT_FALSE(dlg.m_bDemo);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_DEMO), "Demo");
    EXPECT_EQ(dlg.impl().timers.count(TIMER_DEMO), 0u);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "1589.0461717052817");  // what was shown stays
    EXPECT_EQ(env.prompter.Boxes().size(), 1u);
}

// The counter is never reset: a restart continues it, Clear All empties the
// chart and readouts but the next tick shows the count going on.
TEST(Demo, RestartAndClearAllContinueTheCounter) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();
    FreshProcess();

    Click(dlg, res::IDC_DEMO);
    for (int i = 0; i < 3; ++i) dlg.OnTimer(TIMER_DEMO);
    Click(dlg, res::IDC_DEMO);
    Click(dlg, res::IDC_DEMO);
    EXPECT_EQ(env.prompter.CountText(kNote), 2u);  // at every start
    dlg.OnTimer(TIMER_DEMO);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "4");
    EXPECT_EQ(dlg.m_chart.Store().Count(), 4);

    Click(dlg, res::IDC_CLEAR_ALL);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "0");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "-");
    EXPECT_EQ(dlg.m_chart.Store().Count(), 0);
    EXPECT_TRUE(dlg.m_bDemo);
    dlg.OnTimer(TIMER_DEMO);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "5");
    EXPECT_EQ(dlg.m_chart.Store().Count(), 1);
}

// Left to its own timer, demo mode produces readings every 50 ms and no
// file, also with no port at all.
TEST(Demo, RunsOnItsTimerAndWritesNoFile) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.ComboGetCount(res::IDC_PORT_LIST), 0);
    Click(dlg, res::IDC_DEMO);
    const std::int64_t start = g_nDemoTick;
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_chart.Store().Count() >= 5; }, kWaitMs));
    EXPECT_GE(g_nDemoTick - start, 5);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), std::to_string(static_cast<std::int32_t>(g_nDemoTick)));
    EXPECT_TRUE(wf::TxtFiles(env.dir()).empty());
    EXPECT_FALSE(dlg.m_recording->IsFileOpen());
    Click(dlg, res::IDC_DEMO);
}

}  // namespace
