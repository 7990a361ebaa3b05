// Instruments that must be asked, on the real dialog: the Device list's
// profiles, the set-up commands and queries the instrument's end of a held
// pty reads, answers recorded from the first, unanswered queries on the
// Records tooltip and in the close question, the back-off while none come
// and a late answer, short lines counted or read, and not a byte for the
// two talk-only entries.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "res/Strings.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;

const char* const kUserIni =
    "[Quick DMM]\n"
    "send = SYST:REM\n"
    "send = *CLS\n"
    "query = READ?\n"
    "interval = 0.05\n"
    "timeout = 30\n"
    "[Impatient DMM]\n"
    "query = READ?\n"
    "timeout = 0.3\n"
    "[Broken]\n"
    "query = READ?\x07\n"
    "[Stalling DMM]\n"
    "query = READ?\n"
    "interval = 0.05\n"
    "timeout = 0.3\n"
    "[Short talker]\n"
    "short = read\n";

// The dialog with a user profile file, and the instrument's end of COM3
// held by the test, which reads what the dialog sends.
class QueriedInstrument : public ::testing::Test {
protected:
    LoggerDlgEnv env;
    ScopedEnv config{"XDG_CONFIG_HOME", (env.dir() / "config").string()};
    wf::TestClock clock{wf::Time(15, 30, 45, 0)};
    plat::CPty pty;
    std::string heard;  // what the instrument has read so far
    TestLoggerDlg dlg;

    void SetUp() override {
        fs::create_directories(env.dir() / "config" / "quillon");
        WriteWholeFile(env.dir() / "config" / "quillon" / "instruments.ini", kUserIni);
        std::string reason;
        ASSERT_TRUE(pty.Open(&reason)) << reason;
        wf::LinkPort(env, 3, pty.SlaveName());
        ASSERT_TRUE(dlg.Create());
    }
    int Item(const std::string& name) {
        const auto* box = dlg.Item<QComboBox>(res::IDC_DEVICE_LIST);
        return box->findText(QString::fromStdString(name));
    }
    void ConnectWith(const std::string& device) {
        ASSERT_GE(Item(device), 0) << device;
        dlg.ComboSetCurSel(res::IDC_DEVICE_LIST, Item(device));
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(dlg.m_comm->IsOpen());
        ASSERT_EQ(pty.WaitForReaderFlush(-1, kWaitMs), plat::PtyWait::Ready);
    }
    // Reads until `heard` holds `text` (bounded), while the dialog runs.
    bool Hear(const std::string& text) {
        return QTest::qWaitFor(
            [&] {
                pty.Read(heard, -1, 0);
                return heard.find(text) != std::string::npos;
            },
            kWaitMs);
    }
    std::string RecordsTip() const { return dlg.Item(res::IDC_RECORDS)->toolTip().toStdString(); }
};

TEST_F(QueriedInstrument, TheDeviceListHoldsTheBuiltInsThenTheUsersSections) {
    const auto* box = dlg.Item<QComboBox>(res::IDC_DEVICE_LIST);
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    const std::vector<std::string> want = {"Agilent 53131A", "HP/Agilent 34401A", "34401A (queried)",
                                           "SCPI (queried)", "53131A (GPIB/LAN)",
                                           "34401A (GPIB/LAN)", "Quick DMM", "Impatient DMM", "Broken",
                                           "Stalling DMM", "Short talker"};
    EXPECT_EQ(items, want);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(box->itemData(0, Qt::ToolTipRole).toString().toStdString(), "talks on its own: nothing is sent to it");
    EXPECT_EQ(box->itemData(Item("Quick DMM"), Qt::ToolTipRole).toString().toStdString(),
              "sends SYST:REM, *CLS; asks READ? every 0.05 s (timeout 30 s)");
    EXPECT_EQ(box->itemData(Item("Short talker"), Qt::ToolTipRole).toString().toStdString(),
              "talks on its own: nothing is sent to it; lines of one or two characters are readings");
}

TEST_F(QueriedInstrument, TheTwoTalkOnlyEntriesSendNothing) {
    for (const char* device : {"Agilent 53131A", "HP/Agilent 34401A"}) {
        SCOPED_TRACE(device);
        ConnectWith(device);
        ASSERT_EQ(pty.Write("10.0 MHz\r\n11.0 MHz\r\n12.0 MHz\r\n", -1, kWaitMs), plat::PtyWait::Ready);
        ASSERT_TRUE(wf::WaitRecords(dlg, 3));  // the first line still dropped: Records counts it
        EXPECT_EQ(dlg.m_chart.Store().Count(), 2);
        EXPECT_EQ(dlg.m_nTxLamp, LAMP_OFF);
        env.prompter.QueueAnswer(plat::IDOK);
        Click(dlg, res::IDC_CONNECT);  // Disconnect
        ASSERT_FALSE(dlg.m_comm->IsOpen());
        // The instrument's end has not one byte to read.
        std::string got;
        EXPECT_EQ(pty.Read(got, -1, 0), plat::PtyWait::TimedOut);
        EXPECT_EQ(got, "");
        for (const auto& name : wf::TxtFiles(env.dir())) fs::remove(env.dir() / name);
    }
}

TEST_F(QueriedInstrument, SetUpGoesFirstInOrderAndEveryAnswerIsARecordFromTheFirst) {
    ConnectWith("Quick DMM");
    // The commands go out during Connect, and the Tx lamp lights.
    EXPECT_EQ(dlg.m_nTxLamp, LAMP_ON);
    ASSERT_TRUE(Hear("READ?\n")) << heard;
    EXPECT_EQ(heard, "SYST:REM\n*CLS\nREAD?\n");
    EXPECT_EQ(dlg.Talk().QueriesSent(), 1u);

    const std::vector<std::string> answers = {"+1.00000000E+00", "+2.50000000E+00", "-3.25000000E-03"};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (i > 0) {
            // The next query comes only once the last was answered.
            ASSERT_TRUE(Hear("READ?\n")) << heard;
            EXPECT_EQ(heard, "READ?\n");
        }
        heard.clear();
        ASSERT_EQ(pty.Write(answers[i] + "\r\n", -1, kWaitMs), plat::PtyWait::Ready);
        ASSERT_TRUE(wf::WaitRecords(dlg, static_cast<std::uint32_t>(i + 1)));
    }
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "3");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "-0.003250");
    const auto lines = wf::SplitLines(ReadWholeFile(env.dir() / "120118_153045.TXT"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "15:30:45 000 1.000000");
    EXPECT_EQ(lines[3], "15:30:45 000 -0.003250");
    EXPECT_EQ(dlg.Talk().Unanswered(), 0u);
    EXPECT_EQ(RecordsTip(), "");
}

TEST_F(QueriedInstrument, UnansweredQueriesAreCountedOnTheRecordsTipAndInTheCloseQuestion) {
    ConnectWith("Impatient DMM");
    ASSERT_TRUE(Hear("READ?\n"));
    heard.clear();
    // No answer: after the timeout the next query follows.
    ASSERT_TRUE(Hear("READ?\n")) << heard;
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Talk().Unanswered() >= 1; }, kWaitMs));
    EXPECT_NE(RecordsTip().find("unanswered (READ?, timeout 0.3 s); no answer since 15:30:45"), std::string::npos)
        << RecordsTip();
    // An answer ends the run; the count stays.
    ASSERT_EQ(pty.Write("+1.5\r\n", -1, kWaitMs), plat::PtyWait::Ready);
    ASSERT_TRUE(wf::WaitRecords(dlg, 1));
    const auto unanswered = dlg.Talk().Unanswered();
    EXPECT_EQ(RecordsTip(), res::text::QueriesUnanswered(unanswered) + " (READ?, timeout 0.3 s)");

    env.prompter.QueueAnswer(plat::IDCANCEL);
    dlg.OnFileExit();  // the exit question, answered Cancel
    ASSERT_FALSE(env.prompter.Boxes().empty());
    const std::string question = env.prompter.Boxes().back().text;
    EXPECT_EQ(question.rfind("  确定要退出! \n", 0), 0u) << question;
    EXPECT_NE(question.find(" unanswered (READ?"), std::string::npos) << question;
    EXPECT_TRUE(dlg.m_comm->IsOpen());
}

// An instrument that stops answering is asked less and less often, and the
// Records tooltip says how often; an answer after its timeout is recorded,
// counted as late, and ends the back-off.
TEST_F(QueriedInstrument, AnInstrumentThatStopsAnsweringIsAskedLessOftenAndALateAnswerIsCounted) {
    ConnectWith("Stalling DMM");
    ASSERT_TRUE(Hear("READ?\n"));
    const auto first = std::chrono::steady_clock::now();
    // Sent at 0, 0.6 and 1.8 s (every 0.3 s before): three given up take
    // at least 2.1 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Talk().Unanswered() >= 3; }, kWaitMs));
    EXPECT_GE(std::chrono::steady_clock::now() - first, std::chrono::milliseconds(2100));
    EXPECT_EQ(dlg.Talk().QueriesSent(), 3u);
    EXPECT_EQ(RecordsTip(), "3 queries unanswered (READ?, timeout 0.3 s); no answer since 15:30:45\n"
                            "asking every 2.4 s until it answers");
    pty.Read(heard, -1, 0);
    EXPECT_EQ(heard, "READ?\nREAD?\nREAD?\n");
    // The answer to one of them, 2.1 s before the next query is due.
    ASSERT_EQ(pty.Write("+2.5\r\n", -1, kWaitMs), plat::PtyWait::Ready);
    ASSERT_TRUE(wf::WaitRecords(dlg, 1));
    EXPECT_EQ(dlg.Talk().Late(), 1u);
    EXPECT_EQ(dlg.Talk().BackoffS(), 0.0);
    EXPECT_EQ(RecordsTip(), "3 queries unanswered (READ?, timeout 0.3 s); no answer since 15:30:45\n1 answer came late");
    // Asked again once the line was quiet, and answered in time.
    heard.clear();
    ASSERT_TRUE(Hear("READ?\n")) << heard;
    ASSERT_EQ(pty.Write("+3.5\r\n", -1, kWaitMs), plat::PtyWait::Ready);
    ASSERT_TRUE(wf::WaitRecords(dlg, 2));
    EXPECT_EQ(RecordsTip(), "3 queries unanswered (READ?, timeout 0.3 s)\n1 answer came late");
}

// Lines of one or two characters: a talking instrument's are stray bytes,
// counted on the Records tooltip; a profile may take them as readings.
TEST_F(QueriedInstrument, ShortLinesAreCountedOnTheRecordsTipOrReadWhenTheProfileSaysSo) {
    for (const char* device : {"Agilent 53131A", "Short talker"}) {
        SCOPED_TRACE(device);
        const bool read = std::string(device) == "Short talker";
        ConnectWith(device);
        // The first line is dropped as always; the reading comes last, so
        // once it is counted every line before it was taken.
        ASSERT_EQ(pty.Write("first\r\n99\r\n7\r\n100\r\n", -1, kWaitMs), plat::PtyWait::Ready);
        ASSERT_TRUE(wf::WaitRecords(dlg, read ? 4 : 2));
        EXPECT_EQ(dlg.m_chart.Store().Count(), read ? 3 : 1);
        EXPECT_EQ(RecordsTip(), read ? "" : res::text::ShortLinesSkipped(2));
        EXPECT_EQ(RecordsTip().rfind("2 lines of one or two characters skipped", 0), read ? std::string::npos : 0u);
        env.prompter.QueueAnswer(plat::IDOK);
        Click(dlg, res::IDC_CONNECT);  // Disconnect
        ASSERT_FALSE(dlg.m_comm->IsOpen());
        for (const auto& name : wf::TxtFiles(env.dir())) fs::remove(env.dir() / name);
    }
}

TEST_F(QueriedInstrument, ARefusedProfileIsSaidWithItsPlaceAndThePortStaysClosed) {
    dlg.ComboSetCurSel(res::IDC_DEVICE_LIST, Item("Broken"));
    env.prompter.Clear();
    Click(dlg, res::IDC_CONNECT);
    EXPECT_FALSE(dlg.m_comm->IsOpen());
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    const std::string text = env.prompter.Boxes()[0].text;
    const std::string file = (env.dir() / "config" / "quillon" / "instruments.ini").string();
    EXPECT_NE(text.find("\"Broken\" cannot be used"), std::string::npos) << text;
    EXPECT_NE(text.find(file + ", [Broken], query: a control character (0x07)"), std::string::npos) << text;
    EXPECT_TRUE(wf::TxtFiles(env.dir()).empty());
    EXPECT_EQ(pty.WaitForReaderFlush(-1, 0), plat::PtyWait::TimedOut);
}

}  // namespace
