// The main window at rest does nothing: the timers that only watch for change
// stop once the screen shows the state and start again when something comes
// from outside; lamps time only while lit and repaint their own square; the
// text cursor stops blinking after a while without input.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

#include "LoggerDlgHarness.h"
#include "PlotCtrlTestAccess.h"
#include "Wait.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "platform/Messages.h"
#include "platform/qt/CaretRest.h"

namespace {

using wf::Click;

// The dialog with the clip box of each of its paints.
class PaintSpyDlg : public TestLoggerDlg {
public:
    std::vector<plat::RECT> clips;

protected:
    void OnPaint(plat::CDC& dc) override {
        clips.push_back(dc.GetClipBox());
        TestLoggerDlg::OnPaint(dc);
    }
};

class WindowRest : public ::testing::Test {
protected:
    LoggerDlgEnv env;
    wf::HeldPort port{env, 3};
    PaintSpyDlg dlg;

    void SetUp() override {
        ASSERT_TRUE(dlg.Create());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.Window()));
    }
    bool Runs(plat::UINT timer) const { return dlg.impl().timers.count(timer) == 1; }
    // The view timer's ticks until it rests; false when it never does.
    bool TickViewUntilRest() {
        for (int i = 0; i < 10 && Runs(TIMER_VIEW); ++i) dlg.OnTimer(TIMER_VIEW);
        return !Runs(TIMER_VIEW);
    }
    CPlotCtrl& chart() { return dlg.m_chart; }
};

TEST_F(WindowRest, TheViewTimerRestsAndWhatComesFromOutsideWakesIt) {
    ASSERT_TRUE(TickViewUntilRest());
    EXPECT_FALSE(Runs(TIMER_TX_LAMP));
    EXPECT_FALSE(Runs(TIMER_RX_LAMP));

    // A button.
    Click(dlg, res::IDC_CLEAR_ALL);
    EXPECT_TRUE(Runs(TIMER_VIEW));
    ASSERT_TRUE(TickViewUntilRest());
    // A posted message.
    plat::PostMessage(dlg.GetSafeHwnd(), WM_COMM_RECEIVE, 99, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Runs(TIMER_VIEW); }, kWaitMs));
    ASSERT_TRUE(TickViewUntilRest());
    // A paint of the chart: Maximum and Minimum follow it.
    chart().AppendSample(1.0);
    chart().AppendSample(3.0);
    chart().AppendSample(2.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Runs(TIMER_VIEW); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            dlg.OnTimer(TIMER_VIEW);
            return dlg.GetDlgItemText(res::IDC_MAXIMUM) == "3.000000";
        },
        kWaitMs));
}

TEST_F(WindowRest, TheChartRepaintsOnlyAfterAChangeAndItsTimerRestsMeanwhile) {
    chart().AppendSample(1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart().NeedsRepaint(); }, kWaitMs));
    // Ticks with nothing new ask for no paint, and the timer rests.
    int paints = 0;
    chart().SetPaintListener([&] { ++paints; });
    chart().OnTimer(1);
    chart().OnTimer(1);
    chart().OnTimer(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0);

    // Each kind of change wakes it and is painted.
    const std::function<void()> changes[] = {
        [&] { chart().AppendSample(2.0); },
        [&] { chart().ClearSamples(); },
        [&] { chart().SetDisplayMode(CPlotCtrl::DisplayMode::Average); },
        [&] { chart().SetAutoX(false); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        const int before = paints;
        changes[i]();
        EXPECT_TRUE(chart().NeedsRepaint()) << i;
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints > before; }, kWaitMs)) << i;
        EXPECT_FALSE(chart().NeedsRepaint()) << i;
    }
}

TEST_F(WindowRest, ALampTimesOnlyWhileLitAndRepaintsItsOwnSquare) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.clips.empty(); }, kWaitMs));
    dlg.clips.clear();
    dlg.SetRxLamp(LAMP_ON);
    EXPECT_TRUE(Runs(TIMER_RX_LAMP));
    EXPECT_FALSE(Runs(TIMER_TX_LAMP));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.clips.empty(); }, kWaitMs));
    const plat::RECT square = CLoggerDlg::LampArea(dlg.RxLampPos());
    bool lampDrawn = false;
    for (const plat::RECT& clip : dlg.clips) {
        EXPECT_LT(clip.Width(), dlg.GetClientRect().Width());
        lampDrawn = lampDrawn || (clip.left <= square.left && clip.top <= square.top && clip.right >= square.right &&
                                  clip.bottom >= square.bottom);
    }
    EXPECT_TRUE(lampDrawn);

    dlg.OnTimer(TIMER_RX_LAMP);
    EXPECT_EQ(dlg.m_nRxLamp, LAMP_OFF);
    EXPECT_FALSE(Runs(TIMER_RX_LAMP));
}

TEST_F(WindowRest, TheFlushTimerRunsOnlyWhileARecordFileIsOpen) {
    dlg.OnTimer(TIMER_FLUSH);
    EXPECT_FALSE(Runs(TIMER_FLUSH));
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    EXPECT_TRUE(Runs(TIMER_FLUSH));
    dlg.OnTimer(TIMER_FLUSH);
    EXPECT_TRUE(Runs(TIMER_FLUSH));
}

TEST_F(WindowRest, TheTextCursorStopsBlinkingWithoutInputAndBlinksAgainAtAKey) {
    QStyleHints* hints = QGuiApplication::styleHints();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hints->cursorFlashTime() == 0; }, 2 * plat::qt::kCaretBlinkMs));
    QTest::keyClick(dlg.Window(), Qt::Key_Shift);
    EXPECT_GT(hints->cursorFlashTime(), 0);
}

}  // namespace
