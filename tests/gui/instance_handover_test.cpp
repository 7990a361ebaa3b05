// `quillon FILE.TXT` while Quillon runs: the later start (the real program,
// a second process) hands the file to the running window, which comes to the
// front and opens it as File > Open does there, connected or not.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "WorkflowRig.h"
#include "app/LoggerDlg.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kThreeRecords = std::string(wf::kHeader) +
                                  "15:30:45 007 10000012.000000\r\n"
                                  "15:30:46 011 9999990.250000\r\n"
                                  "15:30:47 015 10000001.500000\r\n";

// Runs `quillon ARGS` from `cwd` in this test's surroundings; its exit status.
std::optional<plat::ExitStatus> StartAgain(const fs::path& cwd, const std::vector<std::string>& args,
                                           std::string* err = nullptr) {
    plat::CChildProcess child;
    plat::SpawnOptions opt;
    opt.argv = {std::string(QUILLON_BIN_DIR) + "/quillon"};
    opt.argv.insert(opt.argv.end(), args.begin(), args.end());
    opt.cwd = cwd.string();
    EXPECT_TRUE(child.Start(opt));
    // The running window answers from its own thread: no events are needed here.
    std::optional<plat::ExitStatus> status = child.WaitExit(60s);
    if (err) *err = child.Stderr();
    return status;
}

TEST(InstanceHandOver, TheRunningWindowComesToTheFrontAndOpensTheFile) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    fs::create_directory(env.dir() / "records");
    WriteWholeFile(env.dir() / "records" / "120118_153045.TXT", kThreeRecords);
    fs::create_directory(env.dir() / "elsewhere");
    dlg.Window()->showMinimized();
    ASSERT_TRUE(dlg.Window()->isMinimized());

    // A relative name, as typed in another folder.
    std::string err;
    const auto status = StartAgain(env.dir() / "elsewhere", {"../records/120118_153045.TXT"}, &err);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0) << err;

    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(res::IDC_RECORDS) == "3"; }, kWaitMs));
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3 - 120118_153045.TXT");
    EXPECT_EQ(dlg.m_chart.Store().Count(), 3);
    EXPECT_FALSE(dlg.Window()->isMinimized());
    EXPECT_TRUE(dlg.Window()->isVisible());
    // File > Open's rule: the file's folder is the current one now.
    EXPECT_EQ(fs::current_path(), fs::canonical(env.dir() / "records"));

    // A start with no file only brings the window up.
    dlg.Window()->showMinimized();
    const auto plain = StartAgain(env.dir(), {});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->code, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.Window()->isMinimized(); }, kWaitMs));
    EXPECT_EQ(dlg.m_chart.Store().Count(), 3);
}

// While connected, the handed file is shown as File > Open shows it then:
// apart from the recording, which goes on into its own file, unseen, with
// its own count.
TEST(InstanceHandOver, WhileConnectedTheFileIsShownApartAndTheRecordingGoesOn) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    wf::Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    ASSERT_TRUE(port.WaitForReader());
    ASSERT_TRUE(port.Send("1.0\r\n2.0\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 2));
    const fs::path recordFile = env.dir() / "120118_153045.TXT";
    ASSERT_TRUE(fs::exists(recordFile));
    WriteWholeFile(env.dir() / "old.TXT", kThreeRecords);
    env.prompter.Clear();

    const auto status = StartAgain(env.dir(), {"old.TXT"});
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(res::IDC_RECORDS) == "3"; }, kWaitMs));
    EXPECT_EQ(dlg.m_chart.Store().Count(), 3);  // the loaded file alone
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3 - old.TXT (recording goes on to 120118_153045.TXT)");
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_NE(env.prompter.Boxes()[0].text.find("goes on into " + fs::canonical(recordFile).string()), std::string::npos)
        << env.prompter.Boxes()[0].text;
    EXPECT_TRUE(dlg.m_comm->IsOpen());
    EXPECT_TRUE(dlg.m_recording->IsFileOpen());
    EXPECT_EQ(dlg.m_recording->RecordCount(), 2u);

    ASSERT_TRUE(port.Send("7.5\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 3));
    EXPECT_EQ(dlg.m_chart.Store().Count(), 3);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "3");
    wf::Click(dlg, res::IDC_CONNECT);
    EXPECT_EQ(ReadWholeFile(recordFile),
              std::string(wf::kHeader) + "15:30:45 000 2.000000\r\n15:30:45 000 7.500000\r\n");
}

}  // namespace
