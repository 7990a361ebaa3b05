// Moving and zooming the real dialog's chart with real mouse, wheel and key
// input: panning the samples with its clamps, the vertical pan in whole grid
// intervals, the value zoom, the sample zoom and the pointer shapes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "Wait.h"
#include "LoggerDlgHarness.h"
#include "PlotCtrlTestAccess.h"
#include "chart/PlotCtrl.h"
#include "res/Resource.h"

namespace {

class PlotNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.Create());
        w = dlg.Item(res::IDC_CHART);
        ASSERT_TRUE(w);
        // 2000 readings from 3.2 to 9.7; one paint lays out the Y axis.
        for (int i = 0; i < 2000; ++i) chart().AppendSample(3.2 + 6.5 * i / 1999.0);
        (void)w->grab();
        ASSERT_EQ(State(chart()).m_nYGridSpacing, 41);
        ASSERT_DOUBLE_EQ(State(chart()).m_dYStep, 1.0);
        ASSERT_DOUBLE_EQ(State(chart()).m_dYBottomTick, 2.4);
    }
    CPlotCtrl& chart() { return dlg.m_chart; }

    // A turn of the wheel over the chart, as the window system delivers it:
    // to the window, which hands it to the widget under the pointer.
    void Wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* top = w->window();
        const QPoint local(240, 160);
        const QPointF inWindow = w->mapTo(top, local);
        QWheelEvent e(inWindow, w->mapToGlobal(QPointF(local)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(top->windowHandle(), &e);
    }
    // A drag over the chart: press, then moves with the button held.
    void Press(QPoint p) { QTest::mousePress(w, Qt::LeftButton, {}, p); }
    void MoveHeld(QPoint p) { QTest::mouseMove(w, p); }
    void Release(QPoint p) { QTest::mouseRelease(w, Qt::LeftButton, {}, p); }
    Qt::CursorShape Pointer() const { return w->cursor().shape(); }

    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    QWidget* w = nullptr;
};

TEST_F(PlotNavigationTest, DraggingPansTheSamplesAndStopsAtBothEnds) {
    chart().SetAutoX(true);
    State(chart()).m_bXScroll = true;
    State(chart()).m_dSamplesPerCol = 1.0;
    State(chart()).m_nViewStart = 1000;

    Press({200, 100});
    MoveHeld({210, 100});  // the first move only anchors the drag
    EXPECT_EQ(chart().ViewStart(), 1000);
    EXPECT_FALSE(chart().IsAutoY());
    EXPECT_TRUE(chart().IsAutoX());
    EXPECT_EQ(Pointer(), Qt::PointingHandCursor);

    struct Step {
        int x;
        double zoom;
        std::int64_t start;
    };
    const Step steps[] = {
        {250, 1.0, 960},    // to the right: older samples come in from the left
        {150, 1.0, 1059},   // -99.5 truncates toward zero: 99 samples
        {153, 2.5, 1051},   // 3 pixels of 2.5 samples: 8 (7.5 rounded)
        {1000, 2.5, 0},     // stops at the first sample
        {-1000, 10.0, 2000},  // and at the newest
    };
    for (const Step& s : steps) {
        State(chart()).m_dSamplesPerCol = s.zoom;
        MoveHeld({s.x, 100});
        EXPECT_EQ(chart().ViewStart(), s.start) << "to x " << s.x;
        EXPECT_FALSE(chart().IsAutoX());
        EXPECT_FALSE(chart().IsXScroll());
    }
    Release({-1000, 100});

    // A move without the button ends the drag: the next drag anchors afresh.
    QTest::mouseMove(w, {100, 100});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pointer() == Qt::CrossCursor; }, kWaitMs));
    EXPECT_FALSE(State(chart()).m_bDragging);
    State(chart()).m_dSamplesPerCol = 1.0;
    Press({300, 100});
    MoveHeld({300, 100});
    MoveHeld({310, 100});
    EXPECT_EQ(chart().ViewStart(), 1990);
    Release({310, 100});
}

TEST_F(PlotNavigationTest, SmallVerticalMovesAddUpToWholeGridIntervals) {
    Press({100, 100});
    MoveHeld({100, 100});
    const struct {
        int y;
        double bottomTick;
        int left;  // pixels still waiting in the accumulator
    } steps[] = {
        {120, 2.4, 20},
        {140, 2.4, 40},
        {150, 3.4, 9},   // 50 pixels down: one interval of 41, values raised by one step
        {180, 3.4, 39},
        {182, 3.4, 41},  // a whole interval moves only once it is exceeded
        {183, 4.4, 1},
        {150, 4.4, -32},  // upwards the other way
        {130, 3.4, -11},  // 52 up: one interval back
    };
    for (const auto& s : steps) {
        MoveHeld({100, s.y});
        EXPECT_NEAR(State(chart()).m_dYBottomTick, s.bottomTick, 1e-9) << "to y " << s.y;
        EXPECT_EQ(State(chart()).m_nDragAccumY, s.left) << "to y " << s.y;
        EXPECT_EQ(State(chart()).m_nYGridSpacing, 41);
    }
    EXPECT_FALSE(chart().IsAutoY());
    Release({100, 130});
}

TEST_F(PlotNavigationTest, TheWheelZoomsTheValuesAroundTheirCentre) {
    const double low = State(chart()).m_dYLow, high = State(chart()).m_dYHigh;
    Wheel(120);  // one notch in
    EXPECT_FALSE(chart().IsAutoY());
    EXPECT_GT(State(chart()).m_dYLow, low);
    EXPECT_LT(State(chart()).m_dYHigh, high);
    const double inLow = State(chart()).m_dYLow, inHigh = State(chart()).m_dYHigh;
    Wheel(-120);  // and out again
    EXPECT_LT(State(chart()).m_dYLow, inLow);
    EXPECT_GT(State(chart()).m_dYHigh, inHigh);
    // The samples' zoom is not touched.
    EXPECT_TRUE(chart().IsAutoX());
}

TEST_F(PlotNavigationTest, WithTwoColumnsOrFewerTheWheelDoesNothing) {
    dlg.OnClearAll();
    chart().AppendSample(1.0);
    chart().AppendSample(2.0);
    (void)w->grab();
    ASSERT_EQ(chart().ColumnCount(), 2);
    const double low = State(chart()).m_dYLow;
    Wheel(120);
    EXPECT_TRUE(chart().IsAutoY());
    EXPECT_EQ(State(chart()).m_dYLow, low);
}

TEST_F(PlotNavigationTest, ShiftWithTheWheelZoomsTheSamples) {
    State(chart()).m_bXScroll = true;
    const struct {
        double before;
        int delta;
        double after;
    } cases[] = {
        {1.0, 120, 1.0},   // never below one sample per column
        {2.2, 120, 2.2 * 0.9090909090909091},
        {2.0, -120, 2.0 * 1.1},
        {2.0, 240, 2.0},   // not a single notch: no zoom
    };
    for (const auto& c : cases) {
        chart().SetAutoX(true);
        State(chart()).m_dSamplesPerCol = c.before;
        Wheel(c.delta, Qt::ShiftModifier);
        EXPECT_DOUBLE_EQ(chart().SamplesPerColumn(), c.after) << c.before << " " << c.delta;
        EXPECT_FALSE(chart().IsAutoX());
        EXPECT_TRUE(chart().IsXScroll());
        EXPECT_DOUBLE_EQ(State(chart()).m_dYBottomTick, 2.4);  // the values stay
    }
}

TEST_F(PlotNavigationTest, ShiftAndCtrlShowTheirPointers) {
    dlg.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.Window()));
    QTest::mouseClick(w, Qt::LeftButton, {}, {50, 50});  // the chart takes the focus
    ASSERT_TRUE(w->hasFocus());
    QTest::keyPress(w, Qt::Key_Shift);
    EXPECT_EQ(Pointer(), Qt::SizeHorCursor);
    QTest::keyRelease(w, Qt::Key_Shift);
    QTest::keyPress(w, Qt::Key_Control);
    EXPECT_EQ(Pointer(), Qt::SizeVerCursor);
    QTest::keyRelease(w, Qt::Key_Control);
    QTest::keyPress(w, Qt::Key_A);
    EXPECT_EQ(Pointer(), Qt::SizeVerCursor);  // other keys leave it
}

}  // namespace
