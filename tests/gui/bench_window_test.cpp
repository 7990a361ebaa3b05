// Several instruments in one window, on real ptys: each one's readings go
// to its own record file and its own store, the strip shows and selects
// them, one port is one instrument's, an unplug ends one instrument alone,
// Disconnect all keeps every file, and the bench comes back at the next start.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "app/StatsDlg.h"
#include "platform/Profile.h"
#include "reading/ReadingText.h"
#include "res/Strings.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;


void AddInstrument(TestLoggerDlg& dlg) { wf::MenuItem(dlg, "&Instruments", "&Add instrument"); }

// A click on the strip's cell i, as the user makes it.
void ClickCell(TestLoggerDlg& dlg, std::size_t i) {
    QWidget* strip = dlg.Item<QWidget>(res::IDC_INSTRUMENTS);
    ASSERT_TRUE(strip && strip->isVisible());
    const plat::RECT r = dlg.m_strip.CellRect(i);
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QTest::mouseMove(strip, at);
    QTest::mouseClick(strip, Qt::LeftButton, {}, at);
}

// The port list's choice of the shown instrument, typed as a user would pick it.
void ChoosePort(TestLoggerDlg& dlg, const std::string& name) {
    for (int i = 0; i < dlg.ComboGetCount(res::IDC_PORT_LIST); ++i)
        if (dlg.ComboGetLBText(res::IDC_PORT_LIST, i) == name) dlg.ComboSetCurSel(res::IDC_PORT_LIST, i);
    ASSERT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), name);
}

// The session file's text with its line ends as "\n".
std::string SessionText(const fs::path& file) {
    std::string text = ReadWholeFile(file);
    std::erase(text, '\r');
    return text;
}

// The bench of most tests: the first instrument on COM3, a second added on COM4.
void TwoInstruments(TestLoggerDlg& dlg) {
    ChoosePort(dlg, "COM3");
    AddInstrument(dlg);
    ChoosePort(dlg, "COM4");
}

// ...both recording, each line's reader there.
void RecordTwo(TestLoggerDlg& dlg, wf::HeldPort& first, wf::HeldPort& second) {
    TwoInstruments(dlg);
    wf::MenuItem(dlg, "&Instruments", "&Connect all");
    ASSERT_TRUE(first.WaitForReader());
    ASSERT_TRUE(second.WaitForReader());
}

bool WaitCount(const CInstrumentSlot& s, std::uint32_t n) {
    return QTest::qWaitFor([&] { return s.acq.Recording().RecordCount() == n; }, kWaitMs);
}

std::vector<std::string> Values(const fs::path& file) {
    std::vector<std::string> values;
    for (const std::string& line : wf::SplitLines(ReadWholeFile(file))) {
        if (line.empty() || line[0] == ';') continue;
        values.push_back(line.substr(line.rfind(' ') + 1));
    }
    return values;
}

TEST(BenchWindow, TwoInstrumentsRecordEachIntoItsOwnFileAndStoreAndTheStripShowsEither) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort counter(env, 3), thermo(env, 4);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.IsDlgItemVisible(res::IDC_INSTRUMENTS));  // one instrument: the window as ever
    ChoosePort(dlg, "COM3");

    AddInstrument(dlg);
    ASSERT_EQ(dlg.InstrumentCount(), 2u);
    EXPECT_EQ(dlg.ShownIndex(), 1u);
    EXPECT_TRUE(dlg.IsDlgItemVisible(res::IDC_INSTRUMENTS));
    // The chart gave the strip its rows.
    EXPECT_GT(dlg.GetDlgItemClientPos(res::IDC_CHART).top, dlg.GetDlgItemClientPos(res::IDC_INSTRUMENTS).bottom - 1);
    ChoosePort(dlg, "COM4");

    wf::MenuItem(dlg, "&Instruments", "&Connect all");
    ASSERT_TRUE(dlg.Instrument(0).acq.Link().IsOpen());
    ASSERT_TRUE(dlg.Instrument(1).acq.Link().IsOpen());
    ASSERT_TRUE(counter.WaitForReader());
    ASSERT_TRUE(thermo.WaitForReader());
    EXPECT_EQ(wf::TxtFiles(env.dir()),
              (std::set<std::string>{"instrument1_120118_153045.TXT", "instrument2_120118_153045.TXT"}));
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Disconnect");
    // The two record together: a session file beside their files lists them.
    const fs::path session = env.dir() / "SESSION_120118_153045.INI";
    ASSERT_TRUE(fs::exists(session));
    EXPECT_NE(SessionText(session).find("[instrument1]\nport = COM3\nbaud = 9600\n"), std::string::npos) << SessionText(session);
    EXPECT_NE(SessionText(session).find("file = instrument2_120118_153045.TXT\nstate = recording"), std::string::npos);

    // The first line of a talk-only instrument may be partial: it is dropped.
    ASSERT_TRUE(counter.Send("junk\r\n10000000.1\r\n10000000.2\r\n10000000.3\r\n"));
    ASSERT_TRUE(thermo.Send("junk\r\n25.01\r\n25.02\r\n"));
    // Records counts the dropped line too.
    ASSERT_TRUE(WaitCount(dlg.Instrument(0), 4)) << dlg.Instrument(0).acq.Recording().RecordCount();
    ASSERT_TRUE(WaitCount(dlg.Instrument(1), 3)) << dlg.Instrument(1).acq.Recording().RecordCount();
    // The shown one's readings are in the chart and its readouts; the other's in its store.
    EXPECT_EQ(dlg.m_chart.Store().Count(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(res::IDC_CURRENT) == "25.020000"; }, kWaitMs));
    ASSERT_TRUE(dlg.Instrument(0).store);
    EXPECT_EQ(dlg.Instrument(0).store->Count(), 3);
    // The strip follows both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_strip.Cells().size() == 2 && dlg.m_strip.Cells()[0].records == "4"; },
                                kWaitMs));
    EXPECT_EQ(dlg.m_strip.Cells()[0].current, "10000000.300000");
    EXPECT_EQ(dlg.m_strip.Cells()[0].state, CInstrumentStrip::State::Recording);
    EXPECT_TRUE(dlg.m_strip.Cells()[1].shown);

    // A click on the first cell shows the counter: its readings, its count, its file.
    ClickCell(dlg, 0);
    EXPECT_EQ(dlg.ShownIndex(), 0u);
    EXPECT_EQ(dlg.m_chart.Store().Count(), 3);
    EXPECT_EQ(dlg.m_chart.Store().Samples().back(), 10000000.3);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "4");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "10000000.300000");
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3  - Datas being saved to file instrument1_120118_153045.TXT");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "COM3");
    // The thermometer goes on unseen, into its own store.
    ASSERT_TRUE(thermo.Send("25.03\r\n"));
    ASSERT_TRUE(WaitCount(dlg.Instrument(1), 4));
    EXPECT_EQ(dlg.m_chart.Store().Count(), 3);
    EXPECT_EQ(dlg.Instrument(1).store->Count(), 3);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "4");

    env.prompter.Clear();
    wf::MenuItem(dlg, "&Instruments", "&Disconnect all");
    EXPECT_FALSE(dlg.Instrument(0).acq.IsRecording());
    EXPECT_FALSE(dlg.Instrument(1).acq.IsRecording());
    // One message names both files kept.
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_NE(env.prompter.Boxes()[0].text.find("instrument1_120118_153045.TXT"), std::string::npos);
    EXPECT_NE(env.prompter.Boxes()[0].text.find("instrument2_120118_153045.TXT"), std::string::npos);
    EXPECT_EQ(Values(env.dir() / "instrument1_120118_153045.TXT"),
              (std::vector<std::string>{"10000000.100000", "10000000.200000", "10000000.300000"}));
    EXPECT_EQ(Values(env.dir() / "instrument2_120118_153045.TXT"), (std::vector<std::string>{"25.010000", "25.020000", "25.030000"}));
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Connect");
    EXPECT_NE(SessionText(session).find("file = instrument1_120118_153045.TXT\nstate = ended"), std::string::npos)
        << SessionText(session);
}

// On one clock: a line that reaches both instruments at once is recorded at
// nearly the same time in both files.
TEST(BenchWindow, LinesSentTogetherToTwoInstrumentsGetRecordTimesMillisecondsApart) {
    LoggerDlgEnv env;
    wf::HeldPort a(env, 3), b(env, 4);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_NO_FATAL_FAILURE(RecordTwo(dlg, a, b));
    ASSERT_TRUE(a.Send("x\r\n"));
    ASSERT_TRUE(b.Send("x\r\n"));
    ASSERT_TRUE(WaitCount(dlg.Instrument(0), 1));
    ASSERT_TRUE(WaitCount(dlg.Instrument(1), 1));
    constexpr int kRounds = 7;
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_TRUE(a.Send("1.0\r\n"));
        ASSERT_TRUE(b.Send("2.0\r\n"));
        ASSERT_TRUE(WaitCount(dlg.Instrument(0), std::uint32_t(i + 2)));
        ASSERT_TRUE(WaitCount(dlg.Instrument(1), std::uint32_t(i + 2)));
    }
    const CPlotStore& shown = dlg.m_chart.Store();
    const CPlotStore& other = *dlg.Instrument(0).store;
    ASSERT_EQ(shown.Count(), kRounds);
    ASSERT_EQ(other.Count(), kRounds);
    // The median of the rounds, so one round held up by a loaded machine does not decide.
    std::vector<std::int64_t> apart;
    for (int i = 0; i < kRounds; ++i)
        apart.push_back(std::abs(shown.ArrivalTimes()[std::size_t(i)] - other.ArrivalTimes()[std::size_t(i)]));
    std::sort(apart.begin(), apart.end());
    EXPECT_LE(apart[kRounds / 2], 20) << "ms apart";
    wf::MenuItem(dlg, "&Instruments", "&Disconnect all");
}

TEST(BenchWindow, APortRecordedByOneInstrumentIsRefusedToAnotherWithItsName) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort counter(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ChoosePort(dlg, "COM3");
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());

    AddInstrument(dlg);
    // No port chosen yet: the button says why, and so does Connect.
    env.prompter.Clear();
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "");
    EXPECT_EQ(dlg.Item<QWidget>(res::IDC_CONNECT)->toolTip().toStdString(), res::text::kChoosePortFirst);
    Click(dlg, res::IDC_CONNECT);
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_NE(env.prompter.Boxes()[0].text.find("No port is chosen for this instrument"), std::string::npos);
    EXPECT_FALSE(dlg.m_acq->IsRecording());

    ChoosePort(dlg, "COM3");
    dlg.RefreshViewControls();
    EXPECT_EQ(dlg.Item<QWidget>(res::IDC_CONNECT)->toolTip().toStdString(), "");
    env.prompter.Clear();
    Click(dlg, res::IDC_CONNECT);
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_NE(env.prompter.Boxes()[0].text.find("is recorded already, by Instrument 1"), std::string::npos)
        << env.prompter.Boxes()[0].text;
    EXPECT_FALSE(dlg.m_acq->IsRecording());
    EXPECT_TRUE(dlg.Instrument(0).acq.Link().IsOpen());
    EXPECT_EQ(wf::TxtFiles(env.dir()).size(), 1u);
}

TEST(BenchWindow, AnUnpluggedInstrumentEndsAloneAndTheOtherGoesOn) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort counter(env, 3), thermo(env, 4);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_NO_FATAL_FAILURE(RecordTwo(dlg, counter, thermo));
    ASSERT_TRUE(counter.Send("x\r\n1.5\r\n"));
    ASSERT_TRUE(thermo.Send("x\r\n25.5\r\n"));
    ASSERT_TRUE(WaitCount(dlg.Instrument(0), 2));
    ASSERT_TRUE(WaitCount(dlg.Instrument(1), 2));

    env.prompter.Clear();
    counter.Unplug();
    // The counter (not shown) ends, its file kept, said with its name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Instrument(0).acq.IsRecording(); }, kWaitMs));
    ASSERT_FALSE(env.prompter.Boxes().empty());
    EXPECT_EQ(env.prompter.Boxes()[0].text.rfind("Instrument 1: ", 0), 0u) << env.prompter.Boxes()[0].text;
    EXPECT_TRUE(fs::exists(env.dir() / "instrument1_120118_153045.TXT"));
    // The shown thermometer records on, its window untouched.
    EXPECT_TRUE(dlg.m_comm->IsOpen());
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Disconnect");
    ASSERT_TRUE(thermo.Send("25.6\r\n"));
    ASSERT_TRUE(WaitCount(dlg.Instrument(1), 3));
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3  - Datas being saved to file instrument2_120118_153045.TXT");
    EXPECT_EQ(dlg.m_strip.Cells().at(0).state, CInstrumentStrip::State::Idle);
}

// The statistics window takes every instrument of the bench, the shown one
// first chosen, and follows the set as it changes.
TEST(BenchWindow, TheStatisticsWindowOffersEveryInstrumentWithItsOwnReadings) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort counter(env, 3), thermo(env, 4);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_NO_FATAL_FAILURE(RecordTwo(dlg, counter, thermo));
    ASSERT_TRUE(counter.Send("x\r\n1.0\r\n2.0\r\n3.0\r\n"));
    ASSERT_TRUE(thermo.Send("x\r\n25.0\r\n"));
    ASSERT_TRUE(WaitCount(dlg.Instrument(0), 4));
    ASSERT_TRUE(WaitCount(dlg.Instrument(1), 2));
    wf::MenuItem(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->Instruments(), 2u);
    EXPECT_EQ(stats->Selected(), 1u);
    // Each instrument's source copies its own readings, the shown one's from the chart.
    EXPECT_EQ(dlg.StoreOf(dlg.Instrument(0).id)->Count(), 3);
    EXPECT_EQ(dlg.StoreOf(dlg.Instrument(1).id), &dlg.m_chart.Store());
    AddInstrument(dlg);
    EXPECT_EQ(stats->Instruments(), 3u);
    wf::MenuItem(dlg, "&Instruments", "&Remove instrument");
    EXPECT_EQ(stats->Instruments(), 2u);
    wf::MenuItem(dlg, "&Instruments", "&Disconnect all");
}

// Two instruments unplugged and back at once, each waited for by its own
// recording: each goes on in its own file, its absence marked there.
TEST(BenchWindow, InstrumentsUnpluggedTogetherComeBackEachToItsOwnRecording) {
    constexpr int kLines = 8;
    LoggerDlgEnv env;
    plat::WriteProfileInt(CLoggerDlg::kOptionsSection, CLoggerDlg::kReconnectEntry, 1);
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::Instrument counter, thermo;
    const std::vector<std::string> args = {"--rate", "200", "--unplug-after", std::to_string(kLines), "--replug", "1",
                                           "--away", "100"};
    std::vector<std::string> counterArgs = args, thermoArgs = args;
    thermoArgs.insert(thermoArgs.end(), {"--style", "plain"});
    ASSERT_TRUE(counter.Start(env, 3, counterArgs));
    ASSERT_TRUE(thermo.Start(env, 4, thermoArgs));
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    TwoInstruments(dlg);  // the second takes the first's option: reconnect
    wf::MenuItem(dlg, "&Instruments", "&Connect all");
    for (wf::Instrument* i : {&counter, &thermo})
        ASSERT_TRUE(QTest::qWaitFor([&] { return i->Child().WaitExit(std::chrono::milliseconds(0)).has_value(); },
                                    kWaitMs))
            << i->Child().Stderr();
    // The first line after a return is not counted.
    for (std::size_t i = 0; i < 2; ++i)
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const CAcquisition& a = dlg.Instrument(i).acq;
            return a.WaitingForPort() && a.Recording().RecordCount() == 2 * kLines - 1;
        }, kWaitMs)) << i << ": " << dlg.Instrument(i).acq.Recording().RecordCount() << " waiting " << dlg.Instrument(i).acq.WaitingForPort() << " open " << dlg.Instrument(i).acq.Link().IsOpen() << " other " << dlg.Instrument(1-i).acq.Recording().RecordCount();
    wf::MenuItem(dlg, "&Instruments", "&Disconnect all");
    plat::WriteProfileInt(CLoggerDlg::kOptionsSection, CLoggerDlg::kReconnectEntry, 0);
    for (const auto& [instrument, file] : {std::pair{&counter, "instrument1_120118_153045.TXT"},
                                          std::pair{&thermo, "instrument2_120118_153045.TXT"}}) {
        const auto sent = wf::SplitLines(instrument->Sent());
        ASSERT_EQ(sent.size(), std::size_t(2 * kLines)) << file;
        std::string expected = wf::kHeader;
        for (int r = 0; r < 2; ++r) {
            for (int i = 1; i < kLines; ++i)
                expected += "15:30:45 000 " + FormatReading(*ParseReading(sent[std::size_t(r * kLines + i)])) + "\r\n";
            expected += ";15:30:45 000 port lost\r\n";
            if (r == 0) expected += ";15:30:45 000 port back\r\n";
        }
        EXPECT_EQ(ReadWholeFile(env.dir() / file), expected) << file;
    }
}

TEST(BenchWindow, RemovingARecordingInstrumentAsksKeepsItsFileAndShowsAnother) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort thermo(env, 4);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    AddInstrument(dlg);
    ChoosePort(dlg, "COM4");
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(thermo.WaitForReader());
    ASSERT_TRUE(thermo.Send("x\r\n25.5\r\n"));
    ASSERT_TRUE(WaitCount(dlg.Instrument(1), 2));

    // Cancelled: nothing changes.
    env.prompter.Clear();
    env.prompter.QueueAnswer(plat::IDCANCEL);
    wf::MenuItem(dlg, "&Instruments", "&Remove instrument");
    EXPECT_EQ(dlg.InstrumentCount(), 2u);
    EXPECT_TRUE(dlg.m_comm->IsOpen());

    env.prompter.Clear();
    wf::MenuItem(dlg, "&Instruments", "&Remove instrument");
    ASSERT_GE(env.prompter.Boxes().size(), 1u);
    EXPECT_NE(env.prompter.Boxes()[0].text.find("Its record file is kept"), std::string::npos);
    EXPECT_EQ(dlg.InstrumentCount(), 1u);
    EXPECT_EQ(dlg.ShownIndex(), 0u);
    EXPECT_FALSE(dlg.IsDlgItemVisible(res::IDC_INSTRUMENTS));
    EXPECT_EQ(Values(env.dir() / "instrument2_120118_153045.TXT"), (std::vector<std::string>{"25.500000"}));
    EXPECT_FALSE(dlg.m_acq->IsRecording());
}

TEST(BenchWindow, TheBenchAndEachInstrumentsSettingsComeBackAtTheNextStartNotConnected) {
    LoggerDlgEnv env;
    wf::HeldPort counter(env, 3), thermo(env, 4);
    {
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        TwoInstruments(dlg);
        dlg.ComboSetCurSel(res::IDC_BAUD_LIST, 8);
        dlg.ComboSetCurSel(res::IDC_DEVICE_LIST, 1);
        dlg.Instrument(1).name = "thermo";
        wf::MenuItem(dlg, "&Options", "&Reconnect automatically");
        dlg.OnFileExit();
    }
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.InstrumentCount(), 2u);
    EXPECT_TRUE(dlg.IsDlgItemVisible(res::IDC_INSTRUMENTS));
    // The second instrument was shown last: it is shown again, as it was set.
    EXPECT_EQ(dlg.ShownIndex(), 1u);
    EXPECT_EQ(dlg.Instrument(1).name, "thermo");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "COM4");
    EXPECT_EQ(dlg.ComboGetCurSel(res::IDC_BAUD_LIST), 8);
    EXPECT_EQ(dlg.ComboGetCurSel(res::IDC_DEVICE_LIST), 1);
    EXPECT_TRUE(dlg.IsMenuItemChecked(res::ID_OPTIONS_RECONNECT));
    EXPECT_FALSE(dlg.Instrument(0).acq.IsRecording());
    EXPECT_FALSE(dlg.Instrument(1).acq.IsRecording());
    ClickCell(dlg, 0);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "COM3");
    EXPECT_FALSE(dlg.IsMenuItemChecked(res::ID_OPTIONS_RECONNECT));
}

}  // namespace
