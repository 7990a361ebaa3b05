// The chart's window set-up on the real control 1000 of the main dialog:
// capacity from the measured width, compaction of the display columns, a
// repeated set-up, the repaint timer, and the pixels of the rendered chart.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "Wait.h"
#include "LoggerDlgHarness.h"
#include "PlotCtrlTestAccess.h"
#include "chart/PlotCtrl.h"

namespace {

constexpr plat::COLORREF kWhite = 0x00FFFFFF;
constexpr plat::COLORREF kGrid = 0x00404040;
constexpr int kChartX = 106;  // control 1000 at 71, 33 dialog units
constexpr int kChartY = 49;

plat::COLORREF At(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return plat::RGB(unsigned(qRed(c)), unsigned(qGreen(c)), unsigned(qBlue(c)));
}

class PlotSetupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dlg.Create()); }
    // Gives control 1000 a new size and runs the set-up again.
    void Resize(int w, int h) {
        dlg.MoveDlgItem(res::IDC_CHART, kChartX, kChartY, w, h);
        chart().PreSubclassWindow();
    }
    CPlotCtrl& chart() { return dlg.m_chart; }
    // Column i of each array holds a value that tells array and column apart.
    void FillColumns(int count) {
        for (int i = 0; i < count; ++i) {
            State(chart()).m_pColValue[i] = i;
            State(chart()).m_pColMax[i] = i + 0.5;
            State(chart()).m_pColMin[i] = i - 0.5;
            State(chart()).m_pColAvg[i] = i + 0.25;
        }
        State(chart()).m_nColCount = count;
    }
    void ExpectColumnsFrom(int first, int count) {
        ASSERT_EQ(chart().ColumnCount(), count);
        for (int i = 0; i < count; ++i) {
            const double v = first + i;
            ASSERT_EQ(State(chart()).m_pColValue[i], v) << i;
            ASSERT_EQ(State(chart()).m_pColMax[i], v + 0.5) << i;
            ASSERT_EQ(State(chart()).m_pColMin[i], v - 0.5) << i;
            ASSERT_EQ(State(chart()).m_pColAvg[i], v + 0.25) << i;
        }
    }

    LoggerDlgEnv env;
    TestLoggerDlg dlg;
};

TEST_F(PlotSetupTest, CapacityIsTheWidthOverTheColumnStepAtMost2048) {
    struct Case {
        int width, step, capacity;
    };
    const Case cases[] = {{5000, 1, 2048}, {2048, 1, 2048}, {2049, 1, 2048}, {480, 1, 480},
                          {480, 2, 240},   {481, 2, 240},   {7, 3, 2},       {5000, 2, 2048}};
    for (const Case& c : cases) {
        State(chart()).m_nColCount = 0;
        State(chart()).m_nColStep = c.step;
        Resize(c.width, 331);
        EXPECT_EQ(chart().PlotWidth(), c.width);
        EXPECT_EQ(chart().PlotHeight(), 331);
        EXPECT_EQ(State(chart()).m_rcPlot, (plat::RECT{0, 0, c.width, 331}));
        EXPECT_EQ(State(chart()).m_nColCapacity, c.capacity) << c.width << " / " << c.step;
    }
}

TEST_F(PlotSetupTest, ANarrowerPlotKeepsTheNewestColumnsInOrder) {
    struct Case {
        int filled, width, first, kept;
    };
    // capacity = width (step 1); from capacity columns on, the newest capacity - 1 stay.
    const Case cases[] = {{300, 200, 101, 199}, {200, 200, 1, 199}, {199, 200, 0, 199}, {5, 1, 5, 0}};
    for (const Case& c : cases) {
        State(chart()).m_nColStep = 1;
        FillColumns(c.filled);
        Resize(c.width, 100);
        EXPECT_EQ(State(chart()).m_nColCapacity, c.width);
        ExpectColumnsFrom(c.first, c.kept);
    }
}

TEST_F(PlotSetupTest, ASecondSetUpOfTheSameSizeLeavesTheColumnsAndMakesAFreshPen) {
    ASSERT_EQ(State(chart()).m_nColCapacity, 480);
    FillColumns(100);
    State(chart()).m_crGrid = 0x00112233;
    State(chart()).m_nGridPenWidth = 2;
    chart().PreSubclassWindow();
    ExpectColumnsFrom(0, 100);
    EXPECT_EQ(chart().PlotWidth(), 480);
    ASSERT_TRUE(State(chart()).m_penGrid.IsCreated());
    EXPECT_EQ(State(chart()).m_penGrid.Pen(), (plat::LogPen{plat::PenStyle::Dot, 2, 0x00112233}));
}

TEST_F(PlotSetupTest, TheRepaintTimerAndAnyOtherTimerIdRepaintTheChart) {
    // Timer 1 of the set-up repaints on its own: a paint fills the columns.
    for (double v : {1.0, 2.0, 3.0, 4.0}) chart().AppendSample(v);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chart().ColumnCount() == 4; }, kWaitMs));

    // With timer 1 stopped, a tick of any id still asks for the repaint.
    State(chart()).m_pWnd->KillTimer(1);
    QTest::qWait(0);
    chart().AppendSample(5.0);
    chart().OnTimer(42);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chart().ColumnCount() == 5; }, kWaitMs));
}

TEST_F(PlotSetupTest, TheRenderedChartIsWhiteWithADottedGrid) {
    chart().SetAutoY(false);  // keep the start-up row spacing (331 / 10 = 33)
    ASSERT_EQ(State(chart()).m_nYGridSpacing, 33);
    const QImage img = dlg.Item(res::IDC_CHART)->grab().toImage();
    ASSERT_EQ(img.width(), 480);
    ASSERT_EQ(img.height(), 331);

    auto gridShare = [&](int x0, int y0, int dx, int dy, int n) {
        int grid = 0;
        for (int i = 0; i < n; ++i) {
            const plat::COLORREF c = At(img, x0 + i * dx, y0 + i * dy);
            if (c == kGrid) ++grid;
            else EXPECT_EQ(c, kWhite) << x0 + i * dx << "," << y0 + i * dy;
        }
        return double(grid) / n;
    };
    // Grid rows are counted up from the bottom row: 330, 297, ..., 0.
    for (int row = 330; row >= 0; row -= 33) {
        const double share = gridShare(20, row, 1, 0, 25);  // between two grid columns
        EXPECT_GT(share, 0.25) << "row " << row;
        EXPECT_LT(share, 0.75) << "row " << row;  // dotted, not solid
    }
    // Grid columns at 0, 50, ..., 450.
    for (int col = 0; col <= 450; col += 50) {
        const double share = gridShare(col, 40, 0, 1, 25);  // between two grid rows
        EXPECT_GT(share, 0.25) << "column " << col;
        EXPECT_LT(share, 0.75) << "column " << col;
    }
    // Everywhere else the background.
    EXPECT_EQ(gridShare(25, 1, 0, 1, 30), 0.0);
    EXPECT_EQ(gridShare(21, 20, 1, 0, 28), 0.0);
    EXPECT_EQ(gridShare(1, 329, 1, 0, 48), 0.0);
    EXPECT_EQ(gridShare(455, 10, 1, 0, 24), 0.0);
}

TEST_F(PlotSetupTest, TheCornersAreRoundedOff) {
    const QImage client = dlg.Client()->grab().toImage();
    const plat::COLORREF face = At(client, kChartX - 3, kChartY + 100);  // the dialog beside the chart
    ASSERT_NE(face, kWhite);
    const int r = kChartX + 479, b = kChartY + 330;
    for (const auto& [x, y] : {std::pair{kChartX, kChartY}, {r, kChartY}, {kChartX, b}, {r, b}})
        EXPECT_EQ(At(client, x, y), face) << x << "," << y;
    EXPECT_EQ(At(client, kChartX + 5, kChartY + 5), kWhite);
    EXPECT_EQ(At(client, r - 5, b - 5), kWhite);
}

}  // namespace
