// While the window follows an instrument, a reading's notification takes the
// periodic work that is nearly due (the view's labels, the chart's repaint,
// the Rx lamp's blink), so the timers do not wake the window between
// readings.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <chrono>
#include <map>
#include <string>

#include "LoggerDlgHarness.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"

namespace {

using wf::Click;

// The dialog, counting the ticks of each of its timers.
class TickSpyDlg : public TestLoggerDlg {
public:
    std::map<plat::UINT, int> ticks;

protected:
    void OnTimer(plat::UINT id) override {
        ++ticks[id];
        TestLoggerDlg::OnTimer(id);
    }
};

class ReadingWake : public ::testing::Test {
protected:
    LoggerDlgEnv env;
    wf::HeldPort port{env, 3};
    TickSpyDlg dlg;

    void SetUp() override {
        ASSERT_TRUE(dlg.Create());
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(dlg.m_comm->IsOpen());
        ASSERT_TRUE(port.WaitForReader());
        // The first line is dropped; the readings start with the second.
        ASSERT_TRUE(port.Send("1.0\r\n2.0\r\n"));
        ASSERT_TRUE(wf::WaitRecords(dlg, 2));
    }
    void SendAndWait(const std::string& line, std::uint32_t n) {
        ASSERT_TRUE(port.Send(line));
        ASSERT_TRUE(wf::WaitRecords(dlg, n));
    }
};

// Lines every 50 ms for two seconds: without the sharing the view timer would
// tick about 20 times and the lamp's about 5; a tick may still slip in when
// a busy machine delays a line.
TEST_F(ReadingWake, TheTimersDoNotWakeTheWindowBetweenSteadyReadings) {
    constexpr int kLines = 40;
    int sent = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(50);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        EXPECT_TRUE(port.Send(std::to_string(10 + sent % 7) + ".5\r\n"));
        if (++sent == kLines) pace.stop();
    });
    dlg.ticks.clear();
    pace.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_recording->RecordCount() == 2 + kLines; }, kWaitMs));
    EXPECT_LE(dlg.ticks[TIMER_VIEW], 3);
    EXPECT_LE(dlg.ticks[TIMER_RX_LAMP], 2);
    // What the view tick shows followed the readings all the same.
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), std::to_string(2 + kLines));
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), "16.500000");
}

// A notification lights the Rx lamp, or puts it out once it has been lit
// for 270 ms (its timer would put it out at 400 ms, a moment before the
// next reading); the next notification lights it again.
TEST_F(ReadingWake, TheRxLampBlinksAtTheNotificationThatFindsItLitLong) {
    struct Case {
        int litForMs;
        int lamp;
    };
    // The lit ones leave a busy machine over 100 ms for the line's way.
    const Case cases[] = {{0, LAMP_ON}, {150, LAMP_ON}, {270, LAMP_OFF}, {390, LAMP_OFF}};
    std::uint32_t n = dlg.m_recording->RecordCount();
    for (const Case& c : cases) {
        dlg.SetRxLamp(LAMP_ON);
        dlg.m_rxLampLit = std::chrono::steady_clock::now() - std::chrono::milliseconds(c.litForMs);
        SendAndWait("3.0\r\n", ++n);
        EXPECT_EQ(dlg.m_nRxLamp, c.lamp) << c.litForMs << " ms";
        if (c.lamp == LAMP_ON) continue;
        SendAndWait("3.0\r\n", ++n);
        EXPECT_EQ(dlg.m_nRxLamp, LAMP_ON) << "the notification after, " << c.litForMs << " ms";
    }
    // A lamp put out by a notification is grey on the screen, and its timer stopped.
    dlg.m_rxLampLit = std::chrono::steady_clock::now() - std::chrono::milliseconds(300);
    SendAndWait("3.0\r\n", ++n);
    EXPECT_FALSE(dlg.impl().timers.count(TIMER_RX_LAMP));
    const plat::POINT at = dlg.RxLampPos();
    EXPECT_EQ(dlg.Client()->grab().toImage().pixel(at.x + 8, at.y + 8) & 0xFFFFFFu, 0xAFAFAFu);
}

}  // namespace
