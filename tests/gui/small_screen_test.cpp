// The main window on a small or scaled screen (registered a second time on
// a 1280 x 800 screen at a scale of 2, i.e. 640 x 400 pixels): the window
// may be made as small as 640 x 400 and smaller, the chart gives up its
// room, the top row and the right column close up, readouts and buttons
// keep their size, the window's frame stays inside the screen's free area
// (at the first start, at a place and size saved on a larger screen), with
// room to spare for a window manager's title bar, and so do the dialogs the
// window opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include "FontUnits.h"
#include "LoggerDlgHarness.h"
#include "TextFit.h"
#include "Wait.h"
#include "WorkflowRig.h"
#include "app/StatsDlg.h"
#include "platform/DesktopPrompter.h"
#include "platform/Prompter.h"
#include "platform/qt/ScreenFit.h"
#include "res/Resource.h"

namespace {

bool Disjoint(const QRect& a, const QRect& b) { return !a.intersects(b); }

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + " x " +
           std::to_string(r.height());
}

// A title bar of a window manager at a scale of 2, and its side borders.
constexpr int kTitleBarRoom = 40;
constexpr int kBorderRoom = 8;

QRect Geo(TestLoggerDlg& dlg, int id) { return dlg.Item(id)->geometry(); }

constexpr std::array kTopRow = {res::IDC_PORT_LIST, res::IDC_TX_LABEL, res::IDC_RX_LABEL, res::IDC_BAUD_LIST,
                                res::IDC_CONNECT, res::IDC_DEVICE_LIST};
constexpr std::array kRightColumn = {res::IDC_RECORDS, res::IDC_MAXIMUM, res::IDC_MINIMUM, res::IDC_CURRENT,
                                     res::IDC_MODE_EQUIDISTANT, res::IDC_MODE_AVERAGE, res::IDC_MODE_PEAK_TO_PEAK,
                                     res::IDC_DEMO, res::IDC_CLEAR_ALL};
constexpr std::array kKeepSize = {res::IDC_RECORDS, res::IDC_MAXIMUM, res::IDC_MINIMUM, res::IDC_CURRENT,
                                  res::IDC_DEMO, res::IDC_CLEAR_ALL, res::IDC_CONNECT, res::IDC_AUTO_Y,
                                  res::IDC_AUTO_X, res::IDC_X_SCROLL};

// Every control inside the client area; the top row and the right column in
// order and apart; the right column clear of the chart; the lamps clear of
// the labels that follow them; no text cut, the lists' items included; the
// Y axis' labels along the plot's height.
void ExpectWholeLayout(TestLoggerDlg& dlg) {
    const QRect client = dlg.Client()->rect();
    const QRect chart = Geo(dlg, res::IDC_CHART);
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
    EXPECT_LE(dlg.TxLampPos().x + CLoggerDlg::kLampSize, Geo(dlg, res::IDC_RX_LABEL).left());
    EXPECT_LE(dlg.RxLampPos().x + CLoggerDlg::kLampSize, Geo(dlg, res::IDC_BAUD_LIST).left());
    EXPECT_EQ(textfit::ClippedTexts(dlg.Window()), std::vector<std::string>{});
    // (The template has the lowest a little below the plot's edge: its mark
    // stands within half a label's height of it.)
    const int slack = dlg.GetDialogUnits().Y(4);
    for (int id : dlg.m_pYLabel) {
        if (!dlg.IsDlgItemVisible(id)) continue;
        const int centre = Geo(dlg, id).center().y();
        EXPECT_GE(centre, chart.top() - slack) << id;
        EXPECT_LE(centre, chart.bottom() + slack) << id;
    }
}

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
    for (std::size_t i = 0; i < kKeepSize.size(); ++i)
        EXPECT_EQ(Geo(dlg, kKeepSize[i]).size(), kept[i]) << kKeepSize[i];
    const QRect chart = Geo(dlg, res::IDC_CHART);
    EXPECT_LT(chart.width(), chartBig.width());
    EXPECT_LT(chart.height(), chartBig.height());
    EXPECT_GT(chart.height(), 100);

    ExpectWholeLayout(dlg);

    if (const char* shot = std::getenv("QUILLON_TEST_SHOT")) w->grab().save(QString::fromLocal8Bit(shot));

    // Smaller than that it does not go.
    w->resize(300, 200);
    QTest::qWait(0);
    EXPECT_GE(w->width(), w->minimumWidth());
}

// With a port listed, as a user has one (its name and the baud rate share
// the top row): the window's frame lies inside the screen's free area as it
// opens, the window may be made smaller by a title bar's height than the
// screen, and both as opened and at its least everything shows whole.
TEST_F(SmallScreen, WithAPortListedTheFrameFitsAndEverythingShowsWhole) {
    wf::Instrument instrument;
    ASSERT_TRUE(instrument.Start(env, 1, {"--rate", "5"}));
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "COM1");
    QWidget* w = dlg.Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QRect room = w->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(w->frameGeometry())) << Text(w->frameGeometry()) << " in " << Text(room);
    EXPECT_LE(w->minimumHeight() + kTitleBarRoom, room.height());
    EXPECT_LE(w->minimumWidth() + kBorderRoom, room.width());
    {
        SCOPED_TRACE("as opened");
        ExpectWholeLayout(dlg);
    }
    w->resize(w->minimumSize());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->size() == w->minimumSize(); }, kWaitMs));
    SCOPED_TRACE("at its least");
    ExpectWholeLayout(dlg);
}

// A place and size saved at scale 1 or on a larger monitor come back inside
// the free area of the screen there is now, as large as it allows: Connect
// and the rest stay within reach.
TEST_F(SmallScreen, ARestoredPlaceAndSizeComeBackInsideTheScreen) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QPoint pos;
        QSize size;
    };
    const Case cases[] = {
        {"a larger monitor's corner", room.bottomRight() + QPoint(300, 200), room.size() * 3 / 2},
        {"left of and above the screen", QPoint(-400, -300), QSize(room.width() - 50, room.height() - 50)},
        {"the screen's size, half way across", room.center(), room.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QSettings settings(QStringLiteral("quillon"), QStringLiteral("quillon"));
            settings.beginGroup(QString::fromLatin1(CLoggerDlg::kPlacementKey));
            settings.setValue(QStringLiteral("pos"), c.pos);
            settings.setValue(QStringLiteral("size"), c.size);
            settings.setValue(QStringLiteral("maximised"), false);
        }
        TestLoggerDlg restored;
        ASSERT_TRUE(restored.Create());
        QWidget* w = restored.Window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_TRUE(room.contains(w->frameGeometry())) << Text(w->frameGeometry()) << " in " << Text(room);
        EXPECT_TRUE(room.contains(w->mapToGlobal(restored.Item(res::IDC_CONNECT)->geometry().center())));
        ExpectWholeLayout(restored);
        restored.DestroyWindow();
    }
}

// The frame arithmetic: a frame larger than the area is made as large as the
// area (never smaller than the least size), and a frame partly outside it is
// moved in, its top left corner winning when it cannot fit.
TEST(ScreenFit, AFrameIsMadeToLieInsideTheArea) {
    const QRect area(0, 0, 640, 400);
    const QMargins frame(1, 20, 1, 1);
    struct Case {
        QRect in;
        QSize least;
        QRect out;
    };
    const Case cases[] = {
        {{10, 10, 300, 200}, {100, 100}, {10, 10, 300, 200}},    // inside: kept
        {{0, 0, 642, 402}, {100, 100}, {0, 0, 640, 400}},        // the window as large as the screen
        {{500, 300, 300, 200}, {100, 100}, {340, 200, 300, 200}},  // out at the bottom right
        {{-50, -20, 300, 200}, {100, 100}, {0, 0, 300, 200}},    // out at the top left
        {{0, 0, 900, 700}, {700, 500}, {0, 0, 702, 521}},        // the least wins: the corner stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::qt::FrameInside(c.in, frame, c.least, area), c.out) << Text(c.in);
}

// The dialogs the window opens keep their frames inside the screen's free
// area too: the file dialog (larger than a 640 x 400 screen of its own
// accord), a message box, the publishing options and the about box.
class OpenedDialogs : public SmallScreen {
protected:
    // Runs `open`; once a modal window shows, notes whether its frame lies
    // inside the free area and closes it.
    void ExpectInside(const char* what, const std::function<void()>& open) {
        SCOPED_TRACE(what);
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == dlg.Window() || !modal->isVisible() || seen) return;
            seen = true;
            const QRect room = modal->screen()->availableGeometry();
            EXPECT_TRUE(room.contains(modal->frameGeometry())) << Text(modal->frameGeometry()) << " in " << Text(room);
            // A Qt dialog is rejected; a dialog of ours takes Escape as Cancel.
            if (auto* box = qobject_cast<QDialog*>(modal)) box->reject();
            else QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape);
        });
        poll.start(10);
        open();
        poll.stop();
        EXPECT_TRUE(seen);
    }
};

TEST_F(OpenedDialogs, KeepTheirFramesOnTheScreen) {
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.Window()));
    plat::InstallDesktopPrompter();
    ExpectInside("File > Open", [&] { dlg.OnFileOpen(); });
    ExpectInside("a message box", [&] {
        plat::MessageBox(dlg.GetSafeHwnd(), std::string(40, 'x') + " COM port not found. " + std::string(40, 'x'),
                         "Warning!", plat::MB_OK);
    });
    plat::SetPrompter(&env.prompter);
    ExpectInside("Publish to MQTT", [&] { dlg.OnPublishOptions(); });
    ExpectInside("About", [&] { dlg.OnSysCommand(res::IDM_ABOUTBOX, 0); });
}

// The statistics window, larger than a 640 x 400 screen at its template
// size, fits the screen: it lays its controls out in the least size it asks
// for, and where even that is more than the screen holds, a scroll bar
// reaches them.
TEST_F(OpenedDialogs, TheStatisticsWindowFitsTheScreenAndScrollsWhenItMust) {
    ASSERT_TRUE(dlg.Create());
    dlg.OnStatistics();
    ASSERT_NE(dlg.StatsWindow(), nullptr);
    QWidget* w = dlg.StatsWindow()->impl().window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QRect room = w->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(w->frameGeometry())) << Text(w->frameGeometry()) << " in " << Text(room);
    const plat::RECT client = dlg.StatsWindow()->GetClientRect();
    // Never smaller than the least size the window asks for (its own layout's).
    const QSize least = w->minimumSize();
    EXPECT_GE(client.right, least.width());
    EXPECT_GE(client.bottom, least.height());
    if (client.right > w->width() || client.bottom > w->height()) {
        const auto bars = w->findChildren<QScrollBar*>();
        EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](const QScrollBar* b) { return b->isVisible(); }));
    }
}

}  // namespace
