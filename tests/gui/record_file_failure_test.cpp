// A record file removed while the real dialog records: the flush timer
// notices it, its lines go on in a new file that a message names, and the
// caption and the end of the connection name the new file. With nowhere to
// go, the message says so and nothing is said to be saved. A full disk
// (a real small tmpfs) that gets room again: the flush timer's try makes a
// new file, and a message says how many readings are in no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tmpfs.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "records/RecordLoader.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;

TEST(RecordFileRemoved, IsNoticedAtTheFlushAndItsLinesGoOnInANewFile) {
    struct Case {
        const char* removed;    // "file" or "folder"
        const char* newFolder;  // where the lines go on; "" for nowhere
    };
    const Case cases[] = {{"file", "rec"}, {"folder", "home"}, {"folder", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.removed) + " -> " + c.newFolder);
        LoggerDlgEnv env;
        const fs::path rec = MakeDir(env.dir() / "rec");
        ScopedCwd cwd(rec);
        // With nowhere to go, the home folder does not exist either.
        ScopedEnv home("HOME", (*c.newFolder ? MakeDir(env.dir() / "home") : env.dir() / "home").string());
        wf::TestClock clock(wf::Time(15, 30, 45, 0));
        wf::HeldPort port(env, 3);
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(port.WaitForReader());
        ASSERT_TRUE(port.Send("1.0\r\n2.0\r\n3.0\r\n"));
        ASSERT_TRUE(wf::WaitRecords(dlg, 3));
        const fs::path lost = fs::canonical(rec / "120118_153045.TXT");
        fs::remove_all(std::string(c.removed) == "file" ? lost : rec);

        clock.Set(wf::Time(15, 31, 0, 0));
        env.prompter.Clear();
        dlg.OnTimer(TIMER_FLUSH);
        if (*c.newFolder == 0) {
            ASSERT_EQ(env.prompter.Boxes().size(), 1u);
            EXPECT_EQ(env.prompter.Boxes()[0].caption, "Wrong!");
            const std::string& text = env.prompter.Boxes()[0].text;
            EXPECT_NE(text.find(lost.string() + " was removed"), std::string::npos) << text;
            EXPECT_NE(text.find("no new file could be made: No such file or directory"), std::string::npos) << text;
            EXPECT_EQ(dlg.GetWindowText(), wf::kCaption);
            EXPECT_FALSE(dlg.m_recording->IsFileOpen());
            // The chart goes on; the end says nothing of a saved file.
            ASSERT_TRUE(port.Send("4.0\r\n"));
            ASSERT_TRUE(wf::WaitRecords(dlg, 4));
            Click(dlg, res::IDC_CONNECT);
            EXPECT_EQ(env.prompter.Boxes().size(), 1u);
            continue;
        }
        const fs::path moved = env.dir() / c.newFolder / "120118_153100.TXT";
        ASSERT_TRUE(fs::exists(moved));
        ASSERT_EQ(env.prompter.Boxes().size(), 1u);
        EXPECT_EQ(env.prompter.Boxes()[0].caption, "Wrong!");
        const std::string& text = env.prompter.Boxes()[0].text;
        EXPECT_NE(text.find(lost.string()), std::string::npos) << text;
        EXPECT_NE(text.find(fs::canonical(moved).string()), std::string::npos) << text;
        EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3  - Datas being saved to file 120118_153100.TXT");
        EXPECT_EQ(ReadWholeFile(moved), std::string(wf::kHeader) + "15:30:45 000 2.000000\r\n15:30:45 000 3.000000\r\n");

        // Recording goes on in the new file, and that is the one said to be saved.
        ASSERT_TRUE(port.Send("4.0\r\n"));
        ASSERT_TRUE(wf::WaitRecords(dlg, 4));
        Click(dlg, res::IDC_CONNECT);
        EXPECT_EQ(env.prompter.Boxes().back().text,
                  " Datas have been saved to file \" " + fs::canonical(moved).string() + " \"");
        EXPECT_EQ(ReadWholeFile(moved), std::string(wf::kHeader) +
                                            "15:30:45 000 2.000000\r\n15:30:45 000 3.000000\r\n15:31:00 000 4.000000\r\n");
        EXPECT_EQ(env.prompter.Boxes().size(), 2u);
    }
}

std::uint64_t Readings(const fs::path& file) {
    const LoadOutcome out = LoadRecordFile(file.string(), {});
    EXPECT_EQ(out.skipped, 0u) << file;
    return out.records;
}

TEST(RecordFileFull, TheFlushTriesANewFileAndSaysWhatIsInNoFile) {
    LoggerDlgEnv env;
    const fs::path disk = env.dir() / "disk";
    ScopedTmpfs tmpfs(disk, 64 * 1024);
    if (!tmpfs.Mounted()) GTEST_SKIP() << tmpfs.Why();
    WriteWholeFile(disk / "filler", std::string(48 * 1024, 'x'));
    ScopedCwd cwd(disk);
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(port.WaitForReader());
    const fs::path first = fs::canonical(disk / "120118_153045.TXT");
    env.prompter.Clear();
    std::uint32_t sent = 0;
    while (env.prompter.Boxes().empty() && sent < 20000) {
        std::string lot;
        for (int i = 0; i < 50; ++i, ++sent) lot += std::to_string(1000000 + sent) + ".5\r\n";
        ASSERT_TRUE(port.Send(lot));
        ASSERT_TRUE(wf::WaitRecords(dlg, sent)) << dlg.m_recording->RecordCount();
    }
    ASSERT_EQ(env.prompter.Boxes().size(), 1u) << "the disk never filled";
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Wrong!");
    EXPECT_EQ(env.prompter.Boxes()[0].text,
              "  Record file write wrong: " + first.string() +
                  ": No space left on device. The file is closed and kept on disk. Recording goes on in the chart, "
                  "and a new record file is tried every 5 seconds.  ");
    EXPECT_EQ(dlg.GetWindowText(), wf::kCaption);

    // Still full: the flush's try says nothing.
    clock.Set(wf::Time(15, 30, 50, 0));
    dlg.OnTimer(TIMER_FLUSH);
    EXPECT_EQ(env.prompter.Boxes().size(), 1u);
    fs::remove(disk / "filler");
    clock.Set(wf::Time(15, 30, 55, 0));
    dlg.OnTimer(TIMER_FLUSH);
    const fs::path second = fs::canonical(disk / "120118_153055.TXT");
    const std::uint64_t lost = sent - 1 - Readings(first);
    ASSERT_EQ(env.prompter.Boxes().size(), 2u);
    EXPECT_EQ(env.prompter.Boxes()[1].caption, "Prompt");
    EXPECT_EQ(env.prompter.Boxes()[1].text, "  Datas are saved to file " + second.string() + " again. " +
                                                std::to_string(lost) +
                                                " readings from 15:30:45 to 15:30:55 are in no record file.  ");
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3  - Datas being saved to file 120118_153055.TXT");
    EXPECT_EQ(dlg.m_recording->UnwrittenCount(), lost);

    ASSERT_TRUE(port.Send("7.5\r\n8.5\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, sent + 2));
    Click(dlg, res::IDC_CONNECT);
    EXPECT_EQ(env.prompter.Boxes().back().text, " Datas have been saved to file \" " + second.string() + " \"");
    EXPECT_EQ(ReadWholeFile(second), std::string(wf::kHeader) + "15:30:55 000 7.500000\r\n15:30:55 000 8.500000\r\n");
    EXPECT_EQ(dlg.m_chart.Store().Count(), sent + 1);
}

}  // namespace
