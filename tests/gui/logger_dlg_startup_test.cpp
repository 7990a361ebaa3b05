// The main dialog as it starts: every control, the lists, the chart's
// start-up values, the port warning before the window, a held instance lock,
// Escape and Enter, Clear All, the timers and the readouts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "RecordingAccess.h"
#include "LoggerDlgHarness.h"
#include "PlotCtrlTestAccess.h"
#include "TempDir.h"
#include "platform/tools/Process.h"
#include "res/Resource.h"
#include "res/Templates.h"

namespace {

using namespace std::chrono_literals;

constexpr plat::COLORREF Rgb(QRgb c) { return plat::RGB(unsigned(qRed(c)), unsigned(qGreen(c)), unsigned(qBlue(c))); }

// Top-level windows shown while it lives.
class ShowSpy : public QObject {
public:
    ShowSpy() { qApp->installEventFilter(this); }
    ~ShowSpy() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) ++shown;
        return false;
    }
};

bool AnyWindowVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}

// The texts of a menu's items ("-" for a separator).
std::vector<std::string> MenuTexts(QMenu* menu) {
    std::vector<std::string> texts;
    for (QAction* a : menu->actions()) texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return texts;
}

QMenu* FindMenu(QWidget* window, const QString& title) {
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

TEST(LoggerDlgStartup, EveryControlStandsWithItsIdTextAndState) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());

    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3");

    // All 70 controls (the 68 of the first window, the publishing state
    // line and the instrument strip); every one with an id is there under
    // it, once. The strip shows only with two instruments or more.
    const plat::DlgTemplate& tpl = res::MainDialogTemplate();
    ASSERT_EQ(tpl.controls.size(), 70u);
    std::set<int> ids;
    for (const plat::DlgControl& c : tpl.controls) {
        if (c.id == -1) continue;
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        EXPECT_TRUE(dlg.HasDlgItem(c.id)) << c.id;
        EXPECT_TRUE(dlg.IsDlgItemEnabled(c.id)) << c.id;
        EXPECT_EQ(dlg.IsDlgItemVisible(c.id), c.id != res::IDC_INSTRUMENTS) << c.id;
    }
    EXPECT_EQ(ids.size(), 64u);  // the other 6 are captions without an id ("Tx" and "Rx" have one: their lamps follow them)

    struct Text {
        int id;
        const char* text;
    };
    const Text texts[] = {
        {res::IDC_CONNECT, "Connect"}, {res::IDC_AUTO_Y, "Auto Y"},      {res::IDC_AUTO_X, "Auto X"},  {res::IDC_X_SCROLL, "X-Scroll"},
        {res::IDC_CLEAR_ALL, "Clear All"}, {res::IDC_DEMO, "Demo"},      {res::IDC_MODE_EQUIDISTANT, "Equidistant"}, {res::IDC_MODE_AVERAGE, "Average"},
        {res::IDC_MODE_PEAK_TO_PEAK, "Peak to Peak"}, {res::IDC_MAXIMUM, "-"},      {res::IDC_MINIMUM, "-"},       {res::IDC_CURRENT, "-"},
        {res::IDC_RECORDS, "-"},
    };
    for (const Text& t : texts) EXPECT_EQ(dlg.GetDlgItemText(t.id), t.text) << t.id;

    // The label families: ids in label order, where the template puts them.
    const int yIds[21] = {1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031,
                          1032, 1043, 1033, 1034, 1036, 1037, 1038, 1039, 1040, 1041};
    const int xIds[21] = {1077, 1057, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066,
                          1067, 1068, 1069, 1070, 1071, 1072, 1074, 1075, 1076, 1073};
    const plat::DialogUnits u = dlg.GetDialogUnits();
    for (int k = 0; k < 21; ++k) {
        EXPECT_EQ(dlg.m_pYLabel[k], yIds[k]);
        EXPECT_EQ(dlg.m_pXLabel[k], xIds[k]);
        EXPECT_EQ(dlg.GetDlgItemText(yIds[k]), "-");
        EXPECT_EQ(dlg.GetDlgItemText(xIds[k]), "|");
        const plat::RECT y = dlg.GetDlgItemClientPos(yIds[k]);
        EXPECT_EQ(y, (plat::RECT{u.X(11), u.Y(251 - 11 * k), u.X(11) + u.X(53), u.Y(251 - 11 * k) + u.Y(8)}))
            << "Y label " << k;
        const plat::RECT x = dlg.GetDlgItemClientPos(xIds[k]);
        EXPECT_EQ(x.left, u.X(75 + 14 * k)) << "X label " << k;
        EXPECT_EQ(x.top, u.Y(257)) << "X label " << k;
    }

    // Lists: no port, 9600 bps, the first instrument.
    EXPECT_EQ(dlg.ComboGetCount(res::IDC_PORT_LIST), 0);
    EXPECT_EQ(dlg.ComboGetCurSel(res::IDC_PORT_LIST), -1);
    const std::vector<std::string> bauds = {"1200 bps",  "2400 bps",  "4800 bps",  "9600 bps", "14400 bps",
                                            "19200 bps", "38400 bps", "57600 bps", "115200bps"};
    ASSERT_EQ(dlg.ComboGetCount(res::IDC_BAUD_LIST), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(dlg.ComboGetLBText(res::IDC_BAUD_LIST, i), bauds[size_t(i)]);
    EXPECT_EQ(dlg.ComboGetCurSel(res::IDC_BAUD_LIST), 3);
    // The two instruments that talk on their own, then the built-in ones that must be asked.
    ASSERT_EQ(dlg.ComboGetCount(res::IDC_DEVICE_LIST), 6);
    EXPECT_EQ(dlg.ComboGetLBText(res::IDC_DEVICE_LIST, 0), "Agilent 53131A");
    EXPECT_EQ(dlg.ComboGetLBText(res::IDC_DEVICE_LIST, 1), "HP/Agilent 34401A");
    EXPECT_EQ(dlg.ComboGetLBText(res::IDC_DEVICE_LIST, 2), "34401A (queried)");
    EXPECT_EQ(dlg.ComboGetLBText(res::IDC_DEVICE_LIST, 3), "SCPI (queried)");
    EXPECT_EQ(dlg.ComboGetLBText(res::IDC_DEVICE_LIST, 4), "53131A (GPIB/LAN)");
    EXPECT_EQ(dlg.ComboGetLBText(res::IDC_DEVICE_LIST, 5), "34401A (GPIB/LAN)");
    EXPECT_EQ(dlg.ComboGetCurSel(res::IDC_DEVICE_LIST), 0);

    EXPECT_FALSE(dlg.IsDlgButtonChecked(res::IDC_MODE_EQUIDISTANT));
    EXPECT_FALSE(dlg.IsDlgButtonChecked(res::IDC_MODE_AVERAGE));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(res::IDC_MODE_PEAK_TO_PEAK));

    const plat::SCROLLINFO si = dlg.GetScrollInfo(res::IDC_HSCROLL);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 100);
    EXPECT_EQ(si.nPage, 100u);
    EXPECT_EQ(si.nPos, 0);
    EXPECT_TRUE(dlg.AreScrollBarArrowsEnabled(res::IDC_HSCROLL));

    // The chart: bound to control 1000 and given its start-up values.
    const CPlotCtrl& c = dlg.m_chart;
    ASSERT_TRUE(c.HasWindow());
    EXPECT_EQ(c.PlotWidth(), 480);
    EXPECT_EQ(c.PlotHeight(), 331);
    EXPECT_EQ(State(c).m_rcPlot, (plat::RECT{0, 0, 480, 331}));
    EXPECT_EQ(c.XGridSpacing(), 50);
    EXPECT_EQ(State(c).m_nYGridSpacing, 33);
    EXPECT_EQ(State(c).m_nColStep, 1);
    EXPECT_EQ(State(c).m_nColCapacity, 480);
    EXPECT_EQ(c.ShownMin(), 1e200);
    EXPECT_EQ(c.ShownMax(), -1e200);
    EXPECT_EQ(State(c).m_dYLow, 1e200);
    EXPECT_EQ(State(c).m_dYHigh, -1e200);
    EXPECT_TRUE(c.IsAutoY());
    EXPECT_TRUE(c.IsAutoX());
    EXPECT_FALSE(c.IsXScroll());
    EXPECT_EQ(State(c).m_crTrace, 0x000000FFu);
    EXPECT_EQ(State(c).m_nDisplayMode, 2);
    EXPECT_TRUE(State(c).m_penGrid.IsCreated());

    // Acquisition state.
    EXPECT_FALSE(dlg.m_recording->IsFileOpen());
    EXPECT_EQ(dlg.m_recording->RecordCount(), 0u);
    EXPECT_EQ(dlg.m_recording->PendingBytes(), 0u);
    EXPECT_FALSE(dlg.m_bDemo);
    EXPECT_NE(dlg.GetSafeHwnd(), 0);
    EXPECT_EQ(dlg.m_comm->NotifyWindow(), dlg.GetSafeHwnd());
    EXPECT_FALSE(dlg.m_comm->IsOpen());

    EXPECT_EQ(dlg.GetFocusId(), res::IDC_PORT_LIST);

    // File menu with its exports, the Analysis menu, then the about item in a Help menu.
    QMenu* file = FindMenu(dlg.Window(), "&File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(MenuTexts(file), (std::vector<std::string>{"&Open...", "&Save", "-", "Export chart as &PNG...",
                                                         "Export &CSV...", "-", "E&xit"}));
    QMenu* analysis = FindMenu(dlg.Window(), "&Analysis");
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(MenuTexts(analysis), (std::vector<std::string>{"&Statistics..."}));
    QMenu* help = FindMenu(dlg.Window(), "&Help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(MenuTexts(help), (std::vector<std::string>{"&About Quillon..."}));

    // The window with its icon, for a person to look at.
    EXPECT_FALSE(dlg.Window()->windowIcon().isNull());
    const std::filesystem::path shot = std::filesystem::path(QUILLON_BIN_DIR).parent_path() / "startup.png";
    EXPECT_TRUE(dlg.Window()->grab().save(QString::fromStdString(shot.string())));
}

TEST(LoggerDlgStartup, NoPortWarningComesOnceBeforeTheWindowIsShown) {
    LoggerDlgEnv env;
    std::vector<bool> visibleWhileShown;
    env.prompter.whileShowing = [&](const ScriptedPrompter::Box&) { visibleWhileShown.push_back(AnyWindowVisible()); };
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());

    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    const ScriptedPrompter::Box& box = env.prompter.Boxes()[0];
    EXPECT_EQ(box.text, " COM Port not found. ");
    EXPECT_EQ(box.caption, "Warning!");
    EXPECT_EQ(box.type, plat::MB_OK);
    EXPECT_EQ(visibleWhileShown, std::vector<bool>{false});
    EXPECT_TRUE(dlg.Window()->isVisible());
    EXPECT_EQ(dlg.ComboGetCount(res::IDC_PORT_LIST), 0);
}

// Runs in a process of its own (the single-instance claim of this test
// program would otherwise already be held by an earlier dialog): another
// program holds the lock and answers nothing, so this start ends with no
// window and no port probe, saying which lock is held, with exit status 1.
// Reports by exit status.
int SecondInstanceCheck() {
    auto fail = [](const char* why) {
        std::fprintf(stderr, "second instance: %s\n", why);
        return 1;
    };
    LoggerDlgEnv env;
    // The other program: a process that holds the lock until it is ended
    // (with this function's locals, before the process exits).
    plat::CChildProcess holder;
    const std::string lockFile = (env.runtimeDir() / "DADA_DODERU_20120118.lock").string();
    plat::SpawnOptions opt;
    // One process (the shell, then sleep in its place) holds the lock, so ending it frees the lock.
    opt.argv = {"/bin/sh", "-c", "exec 9>\"$0\" && flock -n 9 && echo locked && exec sleep 600", lockFile};
    if (!holder.Start(opt)) return fail("cannot start the lock holder");
    if (holder.ReadLine(10s) != std::optional<std::string>("locked")) return fail("the holder did not take the lock");

    ShowSpy spy;
    bool created = true;
    int exitCode = 0;
    {
        TestLoggerDlg dlg;
        created = dlg.Create();
        if (dlg.HasWindow()) return fail("the window still exists");
        exitCode = dlg.m_nExitCode;
    }
    QCoreApplication::processEvents();
    if (created) return fail("Create() reported a window");
    if (spy.shown != 0) return fail("a window was shown");
    const auto& boxes = env.prompter.Boxes();
    if (boxes.size() != 1) return fail("not one message");
    if (boxes[0].text.find(lockFile) == std::string::npos || boxes[0].text.find("does not answer as Quillon") == std::string::npos)
        return fail("the message does not name the held lock");
    if (exitCode != 1) return fail("the exit status is not 1");
    return 0;
}

void SecondInstanceRun() {
    const int rc = SecondInstanceCheck();
    std::fflush(stderr);
    std::_Exit(rc);
}

TEST(LoggerDlgStartupDeathTest, ALockHeldByAnotherProgramIsSaidAndNoWindowOpens) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SecondInstanceRun(), ::testing::ExitedWithCode(0), "");
}

TEST(LoggerDlgKeys, EscapeDoesNothing) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    for (int id : {res::IDC_PORT_LIST, res::IDC_CLEAR_ALL, res::IDC_CHART, res::IDC_MODE_PEAK_TO_PEAK}) {
        dlg.SetFocusTo(id);
        QTest::keyClick(dlg.Window()->focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(dlg.HasWindow());
        EXPECT_TRUE(dlg.Window()->isVisible()) << id;
        EXPECT_FALSE(dlg.impl().ended) << id;
    }
}

// Outside a push button and the port list, Enter ends the disconnected
// dialog at once (the port list's Enter connects: port_list_enter_test).
TEST(LoggerDlgKeys, EnterOutsideButtonsAndPortListEndsTheDialog) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(dlg.GetFocusId(), res::IDC_PORT_LIST);
        dlg.SetFocusTo(res::IDC_MODE_AVERAGE);
        ASSERT_EQ(dlg.GetFocusId(), res::IDC_MODE_AVERAGE);
        QTest::keyClick(dlg.Window()->focusWidget(), Qt::Key_Return);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { dlg.EndDialog(99); });
    watchdog.start(10000);
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_FALSE(dlg.HasWindow());
}

TEST(LoggerDlgKeys, EnterOnAFocusedButtonPressesIt) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.RefreshReadouts(12, 3.5);
    dlg.SetFocusTo(res::IDC_CLEAR_ALL);
    ASSERT_EQ(dlg.GetFocusId(), res::IDC_CLEAR_ALL);
    QTest::keyClick(dlg.Window()->focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dlg.impl().ended);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "0");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "-");
}

TEST(LoggerDlgClearAll, EmptiesTheChartAndResetsTheReadouts) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    for (double v : {1.0, 5.0, 3.0}) dlg.m_chart.AppendSample(v);
    State(dlg.m_chart).m_dShownMax = 5.0;
    State(dlg.m_chart).m_dShownMin = 1.0;
    dlg.m_recording->ResetCount(3);
    dlg.m_bDemo = true;
    const std::int64_t ticks = g_nDemoTick;
    dlg.RefreshReadouts(3, 3.0);
    ASSERT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), "5.000000");

    QTest::mouseClick(dlg.Item<QPushButton>(res::IDC_CLEAR_ALL), Qt::LeftButton);

    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "0");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "-");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), "-");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MINIMUM), "-");
    EXPECT_EQ(dlg.m_recording->RecordCount(), 0u);
    EXPECT_EQ(dlg.m_chart.Store().Count(), 0);
    EXPECT_EQ(dlg.m_chart.ShownMax(), -1e200);
    EXPECT_EQ(dlg.m_chart.ShownMin(), 1e200);
    EXPECT_EQ(State(dlg.m_chart).m_dYLow, 1e200);
    EXPECT_EQ(State(dlg.m_chart).m_dYHigh, -1e200);
    // Demo mode and its counter are not Clear All's business.
    EXPECT_TRUE(dlg.m_bDemo);
    EXPECT_EQ(g_nDemoTick, ticks);
}

TEST(LoggerDlgReadouts, ShowTheCountTheReadingAndTheShownExtremes) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    struct Case {
        std::int32_t count;
        double value, shownMax, shownMin;
        const char *records, *current, *maximum, *minimum;
    };
    const Case cases[] = {
        {0, 0.12345649, 2.0, -1.0, "0", "0.12345649", "2.000000", "-1.000000"},
        {3, 4.56789012e-06, 4.56789012e-06, -2.5e-07, "3", "0.00000456789012", "0.00000456789012", "-0.00000025"},
        {1, 0.0, 0.0, 0.0, "1", "0.000000", "0.000000", "0.000000"},
        {2147483647, 10000012.0, 10000012.0, 9999990.5, "2147483647", "10000012.000000", "10000012.000000",
         "9999990.500000"},
        {-1, -369.315378, 1589.046172, -369.315378, "-1", "-369.315378", "1589.046172", "-369.315378"},
    };
    for (const Case& k : cases) {
        State(dlg.m_chart).m_dShownMax = k.shownMax;
        State(dlg.m_chart).m_dShownMin = k.shownMin;
        dlg.RefreshReadouts(k.count, k.value);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), k.records);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), k.current);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), k.maximum);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MINIMUM), k.minimum);
    }
}

TEST(LoggerDlgReadouts, ShownExtentsWithNoColumnYetShowADash) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.RefreshReadouts(1, 2.0);  // the chart has drawn no column: the "no value" markers
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), "-");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MINIMUM), "-");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "2.000000");
    // Real extents just inside the markers still show their whole number.
    State(dlg.m_chart).m_dShownMax = 1e199;
    State(dlg.m_chart).m_dShownMin = -1e199;
    dlg.RefreshReadouts(2, 2.0);
    const std::string max = dlg.GetDlgItemText(res::IDC_MAXIMUM);
    EXPECT_GT(max.size(), 199u);
    EXPECT_EQ(max.substr(max.size() - 7), ".000000");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MINIMUM).rfind("-", 0), 0u);
}

TEST(LoggerDlgTimers, UnknownIdsAreLeftAlone) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.RefreshReadouts(4, 1.25);
    for (plat::UINT id : {0u, 2u, 7u, 1000u}) dlg.OnTimer(id);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "4");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "1.250000");
    EXPECT_EQ(env.prompter.Boxes().size(), 1u);  // the port warning only
    EXPECT_TRUE(dlg.HasWindow());
}

TEST(LoggerDlgTimers, FlushTickKeepsAnOpenRecordFileWritingAndIgnoresNone) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.OnTimer(TIMER_FLUSH);  // no file: nothing
    ASSERT_TRUE(RecordingTestAccess::File(*dlg.m_recording).Open("120118_153045.TXT"));
    ASSERT_TRUE(RecordingTestAccess::File(*dlg.m_recording).Write(";HH:MM:SS ms Datas Unit\r\n"));
    dlg.OnTimer(TIMER_FLUSH);
    EXPECT_TRUE(dlg.m_recording->IsFileOpen());
    ASSERT_TRUE(RecordingTestAccess::File(*dlg.m_recording).Write("15:30:45 123 1.000000\r\n"));
    EXPECT_EQ(ReadWholeFile(env.dir() / "120118_153045.TXT"), ";HH:MM:SS ms Datas Unit\r\n15:30:45 123 1.000000\r\n");
    EXPECT_EQ(env.prompter.Boxes().size(), 1u);  // the port warning only
    RecordingTestAccess::File(*dlg.m_recording).Close();
}

TEST(LoggerDlgTimers, ARecordFileFailureNamesTheFileAndTheReason) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();
    ASSERT_TRUE(RecordingTestAccess::File(*dlg.m_recording).Open("120118_153045.TXT"));
    RecordingTestAccess::File(*dlg.m_recording).Close();  // a failed write or flush has closed it already
    dlg.OnRecordFileFailed("No space left on device");
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    const ScriptedPrompter::Box& box = env.prompter.Boxes()[0];
    EXPECT_EQ(box.caption, "Wrong!");
    EXPECT_NE(box.text.find((env.dir() / "120118_153045.TXT").string()), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("No space left on device"), std::string::npos) << box.text;
    EXPECT_TRUE(std::filesystem::exists(env.dir() / "120118_153045.TXT"));
}

TEST(LoggerDlgPaint, GroovesAndLampsOnTheClientArea) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto pixel = [&](int x, int y) { return Rgb(dlg.Client()->grab().toImage().pixel(x, y)); };
    const int right = dlg.Client()->width() - 1;
    for (int y : {0, 36}) {
        EXPECT_EQ(pixel(2, y), 0x006F6F6Fu) << y;
        EXPECT_EQ(pixel(right, y), 0x006F6F6Fu) << y;
        EXPECT_EQ(pixel(2, y + 1), 0x00EFEFEFu) << y;
        EXPECT_EQ(pixel(right, y + 1), 0x00EFEFEFu) << y;
        EXPECT_NE(pixel(1, y), 0x006F6F6Fu) << y;
    }

    const int lampY = dlg.TxLampPos().y + 8;
    ASSERT_EQ(dlg.RxLampPos().y + 8, lampY);
    const int txX = dlg.TxLampPos().x + 8;
    const int rxX = dlg.RxLampPos().x + 8;
    EXPECT_EQ(pixel(txX, lampY), 0x00AFAFAFu);
    EXPECT_EQ(pixel(rxX, lampY), 0x00AFAFAFu);
    dlg.SetRxLamp(LAMP_ON);
    EXPECT_EQ(pixel(rxX, lampY), 0x0000FF00u);
    EXPECT_EQ(pixel(txX, lampY), 0x00AFAFAFu);
    dlg.OnTimer(TIMER_RX_LAMP);
    EXPECT_EQ(pixel(rxX, lampY), 0x00AFAFAFu);
    dlg.SetTxLamp(LAMP_ON);
    EXPECT_EQ(pixel(txX, lampY), 0x0000FF00u);
    dlg.OnTimer(TIMER_TX_LAMP);
    EXPECT_EQ(pixel(txX, lampY), 0x00AFAFAFu);
}

}  // namespace
