// What the instrument said is what the window and the file say: the named
// port, Enter during a recording, the caption after a failed write, the
// extremes after the readings stop, the view after another file, a full
// store, skipped lines, and numbers under a comma locale.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <clocale>
#include <filesystem>
#include <string>

#include "PlotCtrlTestAccess.h"
#include "RecordingAccess.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "res/Strings.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;

void OpenFile(TestLoggerDlg& dlg, LoggerDlgEnv& env, const fs::path& file) {
    env.prompter.QueueOpenFile(file.string());
    for (QMenuBar* bar : dlg.Window()->findChildren<QMenuBar*>())
        for (QAction* top : bar->actions())
            if (top->menu() && top->text() == "&File")
                for (QAction* a : top->menu()->actions())
                    if (a->text() == "&Open...") return a->trigger();
    ADD_FAILURE() << "no File > Open";
}

std::string Records(int n, double first = 1.0) {
    std::string text = wf::kHeader;
    for (int i = 0; i < n; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "12:00:%02d %03d %d.000000\r\n", i / 1000 % 60, i % 1000,
                      static_cast<int>(first) + i % 7);
        text += line;
    }
    return text;
}

// Typing "COM5" in the editable port list connects COM5, whatever item was
// picked before; a name of no present port connects nothing.
TEST(Fidelity, ConnectUsesThePortTheListsTextNames) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort com1(env, 1), com5(env, 5);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.ComboGetCount(res::IDC_PORT_LIST), 2);
    ASSERT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "COM1");

    dlg.SetDlgItemText(res::IDC_PORT_LIST, "com5");
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    EXPECT_EQ(dlg.m_comm->PortNumber(), 5u);
    EXPECT_EQ(dlg.m_connectedPort, 5u);
    EXPECT_TRUE(com5.WaitForReader());
    Click(dlg, res::IDC_CONNECT);

    const std::size_t before = env.prompter.Boxes().size();
    dlg.SetDlgItemText(res::IDC_PORT_LIST, "COM3");
    Click(dlg, res::IDC_CONNECT);
    EXPECT_FALSE(dlg.m_comm->IsOpen());
    ASSERT_EQ(env.prompter.Boxes().size(), before + 1);
    // The short text, then the port the list names and why it is not there.
    EXPECT_EQ(env.prompter.Boxes().back().text, " COM port not found. \nCOM3 is not present: nothing answers at " +
                                                    (env.dir() / "ports" / "com3").string() +
                                                    ". Pick a port in the PC list or type its name (COM1 to COM10).");
}

// Enter outside a push button during a recording asks the exit question;
// Cancel keeps recording, OK ends and keeps the file.
TEST(Fidelity, EnterDuringARecordingAsksFirst) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    ASSERT_TRUE(port.WaitForReader());
    ASSERT_TRUE(port.Send("1.0\r\n2.0\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 2));

    dlg.SetFocusTo(res::IDC_MODE_PEAK_TO_PEAK);  // the lists are disabled while connected
    ASSERT_EQ(dlg.GetFocusId(), res::IDC_MODE_PEAK_TO_PEAK);
    env.prompter.QueueAnswer(plat::IDCANCEL);
    QTest::keyClick(dlg.Window()->focusWidget(), Qt::Key_Return);
    ASSERT_FALSE(env.prompter.Boxes().empty());
    EXPECT_EQ(env.prompter.Boxes().back().text, "  确定要退出! ");
    EXPECT_FALSE(dlg.impl().ended);
    EXPECT_TRUE(dlg.m_comm->IsOpen());

    env.prompter.QueueAnswer(plat::IDOK);
    QTest::keyClick(dlg.Window()->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(dlg.impl().ended);
    EXPECT_FALSE(dlg.m_comm->IsOpen());
    EXPECT_TRUE(fs::exists(env.dir() / "120118_153045.TXT"));
    EXPECT_EQ(env.prompter.Boxes().back().text,
              " Datas have been saved to file \" " + (env.dir() / "120118_153045.TXT").string() + " \"");
}

// Once the record file is closed by a failed write, the caption stops saying
// that data are being saved.
TEST(Fidelity, TheCaptionStopsNamingAFileThatFailed) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_EQ(dlg.GetWindowText(), "Quillon Ver0.3  - Datas being saved to file 120118_153045.TXT");
    plat::CFile& file = RecordingTestAccess::File(*dlg.m_recording);
    file.Close();
    ASSERT_TRUE(file.Open("/dev/full"));
    ASSERT_TRUE(port.WaitForReader());
    ASSERT_TRUE(port.Send("1.0\r\n2.0\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 2));
    EXPECT_FALSE(dlg.m_recording->IsFileOpen());
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3");
    EXPECT_TRUE(dlg.m_comm->IsOpen());  // acquisition goes on in the chart
}

// Maximum and Minimum follow the chart after the readings stop, not one
// paint behind.
TEST(Fidelity, ExtremesFollowThePaintAfterTheLastReading) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    for (double v : {5.0, 7.5, 6.0}) {
        dlg.m_chart.AppendSample(v);
        dlg.RefreshReadouts(1, v);  // a reading shows the extremes of the last paint
    }
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), "-");
    (void)dlg.Item(res::IDC_CHART)->grab();  // a paint
    dlg.OnTimer(TIMER_VIEW);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), "7.500000");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MINIMUM), "5.000000");
}

// After a long file seen zoomed and panned, a short file shows all of itself,
// and Auto X always brings every sample back.
TEST(Fidelity, OpenStartsFromTheAutomaticView) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    WriteWholeFile(env.dir() / "long.TXT", Records(20000));
    WriteWholeFile(env.dir() / "short.TXT", Records(50));
    OpenFile(dlg, env, env.dir() / "long.TXT");
    dlg.m_chart.SetAutoX(false);
    dlg.m_chart.SetAutoY(false);
    State(dlg.m_chart).m_nViewStart = 19000;
    State(dlg.m_chart).m_dSamplesPerCol = 2.0;
    (void)dlg.Item(res::IDC_CHART)->grab();

    OpenFile(dlg, env, env.dir() / "short.TXT");
    (void)dlg.Item(res::IDC_CHART)->grab();
    EXPECT_TRUE(dlg.m_chart.IsAutoX());
    EXPECT_TRUE(dlg.m_chart.IsAutoY());
    EXPECT_FALSE(dlg.m_chart.IsXScroll());
    EXPECT_EQ(dlg.m_chart.ViewStart(), 0);
    EXPECT_EQ(dlg.m_chart.ColumnCount(), 50);

    State(dlg.m_chart).m_bAutoX = false;
    State(dlg.m_chart).m_nViewStart = 40;
    wf::Click(dlg, res::IDC_AUTO_X);
    (void)dlg.Item(res::IDC_CHART)->grab();
    EXPECT_EQ(dlg.m_chart.ViewStart(), 0);
    EXPECT_EQ(dlg.m_chart.ColumnCount(), 50);
}

// A full store says so on the chart (a band at its right edge) and on the
// Records readout, with no box that would stop an unattended recording.
TEST(Fidelity, AFullStoreIsMarkedWhereTheUserLooks) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.OnTimer(TIMER_VIEW);
    EXPECT_EQ(dlg.Item(res::IDC_RECORDS)->toolTip().toStdString(), "");
    std::vector<double> values(CPlotStore::kStoreSize, 1.0);
    std::vector<std::int64_t> times(values.size(), 0);
    dlg.m_chart.AppendSamples(values, times);
    ASSERT_TRUE(dlg.m_chart.Store().IsFull());
    const std::size_t boxes = env.prompter.Boxes().size();
    dlg.OnTimer(TIMER_VIEW);
    EXPECT_EQ(dlg.Item(res::IDC_RECORDS)->toolTip().toStdString(), res::text::kChartFull);
    EXPECT_EQ(dlg.Item(res::IDC_CHART)->toolTip().toStdString(), res::text::kChartFull);
    EXPECT_EQ(env.prompter.Boxes().size(), boxes);

    const QImage img = dlg.Item(res::IDC_CHART)->grab().toImage();
    const int right = dlg.m_chart.PlotWidth() - 2, mid = dlg.m_chart.PlotHeight() / 3;
    EXPECT_EQ(img.pixel(right, mid) & 0xFFFFFF, 0xFF8000u);  // the band, orange
    dlg.m_chart.ClearSamples();
    dlg.OnTimer(TIMER_VIEW);
    EXPECT_EQ(dlg.Item(res::IDC_RECORDS)->toolTip().toStdString(), "");
}

// File > Open says how many lines were no records, in one message.
TEST(Fidelity, OpenCountsTheLinesItSkipped) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    WriteWholeFile(env.dir() / "odd.TXT", std::string(wf::kHeader) +
                                              "12:00:00 000 1.5\r\n12:00:00 100 abc\r\nnan\r\n16:1");
    const std::size_t before = env.prompter.Boxes().size();
    OpenFile(dlg, env, env.dir() / "odd.TXT");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "1");
    ASSERT_EQ(env.prompter.Boxes().size(), before + 1);
    EXPECT_EQ(env.prompter.Boxes().back().text,
              "  3 lines were not a record (time, milliseconds and a value) and were skipped.  ");
    EXPECT_EQ(env.prompter.Boxes().back().caption, "Prompt");
}

// A desktop with a comma for the decimal point changes no number Quillon shows.
TEST(Fidelity, NumbersUseAPointUnderAnyLocale) {
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
            comma = name;
            break;
        }
    if (!comma) {
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed here";
    }
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    WriteWholeFile(env.dir() / "one.TXT", std::string(wf::kHeader) + "12:00:00 000 10000012.5\r\n");
    OpenFile(dlg, env, env.dir() / "one.TXT");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), "10000012.500000");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MINIMUM), "10000012.500000");
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
