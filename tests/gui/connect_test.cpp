// Connect and Disconnect on the real dialog with a serial line we hold: the
// record file named after the moment of Connect, the connected state, every
// baud item, demo mode stopped, and the ports that cannot be used.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "platform/SerialPort.h"
#include "records/RecordFormat.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;

constexpr int kLists[] = {res::IDC_PORT_LIST, res::IDC_BAUD_LIST, res::IDC_DEVICE_LIST};

void ExpectDisconnected(const TestLoggerDlg& dlg) {
    EXPECT_FALSE(dlg.m_comm->IsOpen());
    EXPECT_FALSE(dlg.m_recording->IsFileOpen());
    for (int id : kLists) EXPECT_TRUE(dlg.IsDlgItemEnabled(id)) << id;
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Connect");
}

TEST(Connect, OpensThePortCreatesTheNamedFileAndEmptiesTheChart) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.ComboGetCount(res::IDC_PORT_LIST), 1);
    EXPECT_EQ(dlg.ComboGetLBText(res::IDC_PORT_LIST, 0), "COM3");
    // Something to be emptied.
    for (double v : {1.0, 2.0, 3.0}) dlg.m_chart.AppendSample(v);
    dlg.RefreshReadouts(3, 3.0);
    dlg.ComboSetCurSel(res::IDC_BAUD_LIST, 8);  // "115200bps"

    Click(dlg, res::IDC_CONNECT);

    ASSERT_TRUE(dlg.m_comm->IsOpen());
    EXPECT_TRUE(port.WaitForReader());
    EXPECT_EQ(dlg.m_connectedPort, 3u);
    EXPECT_EQ(dlg.m_comm->PortNumber(), 3u);
    EXPECT_EQ(dlg.m_comm->DevicePath(), (env.dir() / "ports" / "com3").string());
    EXPECT_EQ(dlg.m_comm->Line().BaudRate, 115200u);
    EXPECT_EQ(dlg.m_comm->Line().ByteSize, 8u);
    EXPECT_EQ(dlg.m_comm->Line().Parity, NOPARITY);
    EXPECT_EQ(dlg.m_comm->Line().StopBits, ONESTOPBIT);

    EXPECT_EQ(wf::TxtFiles(env.dir()), std::set<std::string>{"120118_153045.TXT"});
    EXPECT_EQ(ReadWholeFile(env.dir() / "120118_153045.TXT"), wf::kHeader);
    EXPECT_TRUE(dlg.m_recording->IsFileOpen());
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3  - Datas being saved to file 120118_153045.TXT");

    for (int id : kLists) EXPECT_FALSE(dlg.IsDlgItemEnabled(id)) << id;
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Disconnect");
    EXPECT_FALSE(dlg.IsDlgItemEnabled(res::IDC_DEMO));
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_DEMO), "Demo");

    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "0");
    for (int id : {res::IDC_CURRENT, res::IDC_MAXIMUM, res::IDC_MINIMUM}) EXPECT_EQ(dlg.GetDlgItemText(id), "-") << id;
    EXPECT_EQ(dlg.m_recording->RecordCount(), 0u);
    EXPECT_EQ(dlg.m_chart.Store().Count(), 0);
    EXPECT_EQ(dlg.m_chart.ViewStart(), 0);
    EXPECT_EQ(dlg.m_chart.ColumnCount(), 0);
    EXPECT_TRUE(env.prompter.Boxes().empty());
}

// Every item of the baud list is read with atoi, blank or not; a connection
// that received nothing leaves no file and gives the Demo button back.
TEST(Connect, EveryBaudItemAndADisconnectWithNoLineDeletesTheFileSilently) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(9, 5, 3, 7));
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const unsigned bauds[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
    for (int item = 0; item < 9; ++item) {
        SCOPED_TRACE(dlg.ComboGetLBText(res::IDC_BAUD_LIST, item));
        dlg.ComboSetCurSel(res::IDC_BAUD_LIST, item);
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(dlg.m_comm->IsOpen());
        EXPECT_EQ(dlg.m_comm->Line().BaudRate, bauds[item]);
        EXPECT_TRUE(fs::exists(env.dir() / "120118_090503.TXT"));

        Click(dlg, res::IDC_CONNECT);
        ExpectDisconnected(dlg);
        EXPECT_TRUE(wf::TxtFiles(env.dir()).empty());
        EXPECT_TRUE(dlg.IsDlgItemEnabled(res::IDC_DEMO));
        EXPECT_EQ(dlg.GetWindowText(), wf::kCaption);
    }
    EXPECT_TRUE(env.prompter.Boxes().empty());
}

TEST(Connect, StopsARunningDemoAndKeepsItsButtonDisabledWhileConnected) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_DEMO);  // the note is answered with OK
    ASSERT_TRUE(dlg.m_bDemo);
    ASSERT_EQ(dlg.impl().timers.count(TIMER_DEMO), 1u);

    Click(dlg, res::IDC_CONNECT);
    EXPECT_FALSE(dlg.m_bDemo);
    EXPECT_EQ(dlg.impl().timers.count(TIMER_DEMO), 0u);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_DEMO), "Demo");
    EXPECT_FALSE(dlg.IsDlgItemEnabled(res::IDC_DEMO));

    Click(dlg, res::IDC_CONNECT);
    EXPECT_TRUE(dlg.IsDlgItemEnabled(res::IDC_DEMO));
    EXPECT_FALSE(dlg.m_bDemo);
}

TEST(Connect, WithNoPortInTheListSaysSoAndNothingElseChanges) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();  // the start-up warning
    Click(dlg, res::IDC_CONNECT);
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].text,
              " COM port not found. \nNo port is chosen. Pick a port in the PC list or type its name (COM1 to COM10).");
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Warning!");
    EXPECT_EQ(env.prompter.Boxes()[0].type, plat::MB_OK);
    ExpectDisconnected(dlg);
    EXPECT_EQ(dlg.m_connectedPort, 0u);
    EXPECT_TRUE(wf::TxtFiles(env.dir()).empty());
    EXPECT_EQ(dlg.GetWindowText(), wf::kCaption);
}

// A port that cannot be used: one message naming it, its device and why; the
// dialog stays disconnected with no record file, and demo mode runs on.
TEST(Connect, APortThatCannotBeUsedGivesOneMessageAndNoFile) {
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", "does not exist"},
        {"busy", "in use by another program"},
        {"not a tty", "not a serial port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerDlgEnv env;
        wf::TestClock clock(wf::Time(15, 30, 45, 0));
        wf::HeldPort port(env, 3);
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Click(dlg, res::IDC_DEMO);
        ASSERT_TRUE(dlg.m_bDemo);
        env.prompter.Clear();

        plat::SerialPort holder;
        const std::string name = c.name;
        if (name == "missing") wf::LinkPort(env, 3, env.dir() / "unplugged-adapter");
        if (name == "busy") {
            ASSERT_TRUE(holder.Open(port.Device()));
        }
        if (name == "not a tty") {
            WriteWholeFile(env.dir() / "plain-file", "x");
            wf::LinkPort(env, 3, env.dir() / "plain-file");
        }
        // Right away, as a user whose list is a moment old.
        dlg.OnConnect();

        ASSERT_EQ(env.prompter.Boxes().size(), 1u);
        const ScriptedPrompter::Box& box = env.prompter.Boxes()[0];
        EXPECT_EQ(box.caption, "Wrong!");
        EXPECT_NE(box.text.find("COM3"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find((wf::PortFolder(env) / "com3").string()), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(c.reason), std::string::npos) << box.text;

        ExpectDisconnected(dlg);
        EXPECT_TRUE(wf::TxtFiles(env.dir()).empty());
        EXPECT_EQ(dlg.GetWindowText(), wf::kCaption);
        EXPECT_TRUE(dlg.m_bDemo);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_DEMO), "Stop Demo");
        EXPECT_TRUE(dlg.IsDlgItemEnabled(res::IDC_DEMO));
        EXPECT_EQ(dlg.impl().timers.count(TIMER_DEMO), 1u);
    }
}

TEST(Connect, APortWithoutPermissionPointsToTheDialoutGroup) {
    LoggerDlgEnv env;
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();
    fs::permissions(port.Device(), fs::perms::none);
    if (std::FILE* f = std::fopen(port.Device().c_str(), "r")) {
        std::fclose(f);
        GTEST_SKIP() << "this user opens files whatever their permissions (root): no permission error to show";
    }
    dlg.OnConnect();
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Wrong!");
    EXPECT_NE(env.prompter.Boxes()[0].text.find("dialout"), std::string::npos) << env.prompter.Boxes()[0].text;
    ExpectDisconnected(dlg);
    EXPECT_TRUE(wf::TxtFiles(env.dir()).empty());
}

// No record file, no connection: when the current folder is gone, one
// message names the full path and the reason, the port is closed again and
// demo mode runs on as it did. (Every name of the second taken is no reason
// any more: see the next test.)
TEST(Connect, ARecordFileThatCannotBeCreatedLeavesTheDialogDisconnected) {
    struct Case {
        const char* what;
        bool folderGone;
        const char* reason;
    };
    for (const Case& c : {Case{"the current folder removed", true, "No such file or directory"}}) {
        SCOPED_TRACE(c.what);
        LoggerDlgEnv env;
        wf::TestClock clock(wf::Time(15, 30, 45, 0));
        wf::HeldPort port(env, 3);
        const fs::path where = env.dir() / "records";
        fs::create_directories(where);
        ScopedCwd cwd(where);
        if (c.folderGone) {
            fs::remove(where);
        } else {
            for (unsigned n = 1; n <= kMaxRecordFileNumber; ++n)
                fs::create_directory(where / MakeRecordFileName(wf::Time(15, 30, 45, 0), n));
        }
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Click(dlg, res::IDC_DEMO);  // the demo note is answered with OK
        ASSERT_TRUE(dlg.m_bDemo);
        const std::size_t before = env.prompter.Boxes().size();

        Click(dlg, res::IDC_CONNECT);
        ASSERT_EQ(env.prompter.Boxes().size(), before + 1);
        const auto& box = env.prompter.Boxes().back();
        EXPECT_EQ(box.caption, "Wrong!");
        // A removed folder has no path any more: the file's name stands alone.
        const std::string path = c.folderGone ? "120118_153045.TXT" : (where / "120118_153045.TXT").string();
        EXPECT_EQ(box.text, "  File create wrong.  \n" + path + ": " + c.reason);
        EXPECT_FALSE(dlg.m_comm->IsOpen());
        EXPECT_FALSE(dlg.m_recording->IsFileOpen());
        ExpectDisconnected(dlg);
        EXPECT_EQ(dlg.GetWindowText(), wf::kCaption);
        EXPECT_TRUE(dlg.m_bDemo);
        EXPECT_TRUE(dlg.IsDlgItemEnabled(res::IDC_DEMO));
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_DEMO), "Stop Demo");
    }
}

// Every name of the second taken (someone else in a shared folder): Connect
// records under the next second's name and says so.
TEST(Connect, EveryNameOfTheSecondTakenRecordsUnderTheNextSecondsName) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort port(env, 3);
    for (unsigned n = 1; n <= kMaxRecordFileNumber; ++n)
        fs::create_directory(env.dir() / MakeRecordFileName(wf::Time(15, 30, 45, 0), n));
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    const fs::path file = fs::canonical(env.dir()) / "120118_153046.TXT";
    EXPECT_EQ(fs::path(dlg.m_recording->FilePath()), file);
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Prompt");
    EXPECT_EQ(env.prompter.Boxes()[0].text, "  every name from 120118_153045.TXT to 120118_153045_999.TXT is taken; "
                                            "the record file is " + file.string() + ".  ");
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3  - Datas being saved to file 120118_153046.TXT");
    Click(dlg, res::IDC_CONNECT);
}

// Connect, Disconnect, Connect within one second: the second recording gets
// a file of its own, the first one's saved file stays whole, and a third
// that gets no line removes only its own file. Whatever stands at a name
// (a link to a file elsewhere, a FIFO) is passed over untouched.
TEST(Connect, AgainWithinOneSecondMakesAFileOfItsOwn) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort port(env, 3);
    const fs::path victim = env.dir() / "ports" / "notes.TXT";
    WriteWholeFile(victim, "notes\r\n");
    fs::create_symlink(victim, env.dir() / "120118_153045_3.TXT");
    ASSERT_EQ(::mkfifo((env.dir() / "120118_153045_4.TXT").c_str(), 0600), 0);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();

    const std::string header = wf::kHeader;
    const char* const expected[] = {"120118_153045.TXT", "120118_153045_2.TXT"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(dlg.m_comm->IsOpen());
        ASSERT_TRUE(port.WaitForReader());
        EXPECT_EQ(dlg.GetWindowText(), std::string("Quillon Ver0.3  - Datas being saved to file ") + expected[run]);
        ASSERT_TRUE(port.Send(run == 0 ? "1.0\r\n2.0\r\n" : "7.0\r\n8.0\r\n9.0\r\n"));
        ASSERT_TRUE(wf::WaitRecords(dlg, run == 0 ? 2 : 3));
        Click(dlg, res::IDC_CONNECT);
        ExpectDisconnected(dlg);
        ASSERT_EQ(env.prompter.Boxes().size(), std::size_t(run + 1));
        EXPECT_EQ(env.prompter.Boxes().back().text,
                  " Datas have been saved to file \" " + (fs::canonical(env.dir()) / expected[run]).string() + " \"");
    }
    // No line this time: its file (the fifth name) goes, nothing else does.
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3  - Datas being saved to file 120118_153045_5.TXT");
    EXPECT_TRUE(fs::exists(env.dir() / "120118_153045_5.TXT"));
    Click(dlg, res::IDC_CONNECT);
    ExpectDisconnected(dlg);
    EXPECT_EQ(env.prompter.Boxes().size(), 2u);

    EXPECT_EQ(wf::TxtFiles(env.dir()), (std::set<std::string>{"120118_153045.TXT", "120118_153045_2.TXT",
                                                              "120118_153045_3.TXT", "120118_153045_4.TXT"}));
    EXPECT_EQ(ReadWholeFile(env.dir() / "120118_153045.TXT"), header + "15:30:45 000 2.000000\r\n");
    EXPECT_EQ(ReadWholeFile(env.dir() / "120118_153045_2.TXT"),
              header + "15:30:45 000 8.000000\r\n15:30:45 000 9.000000\r\n");
    EXPECT_EQ(ReadWholeFile(victim), "notes\r\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(env.dir() / "120118_153045_3.TXT")));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(env.dir() / "120118_153045_4.TXT")));
}

}  // namespace
