// The main window on a small or scaled screen (registered a second time on
// a 1280 x 800 screen at a scale of 2, i.e. 640 x 400 pixels): the window
// may be made as small as 640 x 400, the chart gives up its room first, the
// top row and the right column close up, readouts and buttons keep their
// size, and the first start never opens larger than the screen's free area.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QWidget>
#include <array>
#include <cstdlib>

#include "FontUnits.h"
#include "LoggerDlgHarness.h"
#include "TextFit.h"
#include "Wait.h"
#include "res/Resource.h"

namespace {

bool Disjoint(const QRect& a, const QRect& b) { return !a.intersects(b); }

QRect Geo(TestLoggerDlg& dlg, int id) { return dlg.Item(id)->geometry(); }

constexpr std::array kTopRow = {res::IDC_PORT_LIST, res::IDC_TX_LABEL, res::IDC_RX_LABEL, res::IDC_BAUD_LIST,
                                res::IDC_CONNECT, res::IDC_DEVICE_LIST};
constexpr std::array kRightColumn = {res::IDC_RECORDS, res::IDC_MAXIMUM, res::IDC_MINIMUM, res::IDC_CURRENT,
                                     res::IDC_MODE_EQUIDISTANT, res::IDC_MODE_AVERAGE, res::IDC_MODE_PEAK_TO_PEAK,
                                     res::IDC_DEMO, res::IDC_CLEAR_ALL};
constexpr std::array kKeepSize = {res::IDC_RECORDS, res::IDC_MAXIMUM, res::IDC_MINIMUM, res::IDC_CURRENT,
                                  res::IDC_DEMO, res::IDC_CLEAR_ALL, res::IDC_CONNECT, res::IDC_AUTO_Y,
                                  res::IDC_AUTO_X, res::IDC_X_SCROLL};

class SmallScreen : public ::testing::Test {
protected:
    ScopedFontUnits fontUnits;  // the desktop font's own units, as a user has them
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
};

TEST_F(SmallScreen, TheWindowFitsTheScreenAndShrinksTo640x400) {
    ASSERT_TRUE(dlg.Create());
    QWidget* w = dlg.Window();
    const QSize room = w->screen()->availableGeometry().size();
    EXPECT_LE(w->width(), room.width());
    EXPECT_LE(w->height(), room.height());
    EXPECT_LE(w->minimumWidth(), 640);
    EXPECT_LE(w->minimumHeight(), 400);

    // The sizes at the template's size, for the controls that keep them.
    w->resize(2000, 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->width() >= 800; }, kWaitMs));
    std::vector<QSize> kept;
    for (int id : kKeepSize) kept.push_back(Geo(dlg, id).size());
    const QRect chartBig = Geo(dlg, res::IDC_CHART);

    w->resize(640, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->size() == QSize(640, 400); }, kWaitMs));
    const QRect client = dlg.Client()->rect();
    for (std::size_t i = 0; i < kKeepSize.size(); ++i)
        EXPECT_EQ(Geo(dlg, kKeepSize[i]).size(), kept[i]) << kKeepSize[i];
    const QRect chart = Geo(dlg, res::IDC_CHART);
    EXPECT_LT(chart.width(), chartBig.width());
    EXPECT_LT(chart.height(), chartBig.height());
    EXPECT_GT(chart.height(), 100);

    // Every control inside the client area; the top row and the right
    // column in order and apart; the right column clear of the chart.
    for (int id : kTopRow) EXPECT_TRUE(client.contains(Geo(dlg, id))) << id;
    for (int id : kRightColumn) {
        EXPECT_TRUE(client.contains(Geo(dlg, id))) << id;
        EXPECT_TRUE(Disjoint(Geo(dlg, id), chart)) << id;
    }
    for (std::size_t i = 1; i < kTopRow.size(); ++i)
        EXPECT_LE(Geo(dlg, kTopRow[i - 1]).right(), Geo(dlg, kTopRow[i]).left()) << kTopRow[i];
    for (std::size_t i = 1; i < kRightColumn.size(); ++i)
        EXPECT_LE(Geo(dlg, kRightColumn[i - 1]).bottom(), Geo(dlg, kRightColumn[i]).top()) << kRightColumn[i];
    for (int id : {res::IDC_AUTO_Y, res::IDC_HSCROLL, res::IDC_AUTO_X, res::IDC_X_SCROLL})
        EXPECT_TRUE(client.contains(Geo(dlg, id))) << id;
    // The lamps stay clear of the labels that follow them.
    EXPECT_LE(dlg.TxLampPos().x + CLoggerDlg::kLampSize, Geo(dlg, res::IDC_RX_LABEL).left());
    EXPECT_LE(dlg.RxLampPos().x + CLoggerDlg::kLampSize, Geo(dlg, res::IDC_BAUD_LIST).left());
    // No text is cut, the lists' items included.
    EXPECT_EQ(textfit::ClippedTexts(w), std::vector<std::string>{});

    if (const char* shot = std::getenv("QUILLON_TEST_SHOT")) w->grab().save(QString::fromLocal8Bit(shot));

    // Smaller than that it does not go.
    w->resize(300, 200);
    QTest::qWait(0);
    EXPECT_GE(w->width(), w->minimumWidth());
}

}  // namespace
