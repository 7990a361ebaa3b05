// The record file object: create, write straight through (a failed write cut
// back), sync, close, remove, and a file that lost its name copied out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"
#include "Tmpfs.h"
#include "platform/File.h"

namespace fs = std::filesystem;

namespace {

TEST(CFile, CreateEmptiesAnExistingFile) {
    TempDir dir;
    const fs::path p = dir / "120118_153045.TXT";
    WriteWholeFile(p, "old contents that must go\r\n");
    plat::CFile f;
    ASSERT_TRUE(f.Open(p.string()));
    EXPECT_TRUE(f.IsOpen());
    EXPECT_NE(f.Handle(), 0);
    EXPECT_EQ(ReadWholeFile(p), "");
    ASSERT_TRUE(f.Write("new\r\n"));
    f.Close();
    EXPECT_EQ(ReadWholeFile(p), "new\r\n");
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Handle(), 0);
}

TEST(CFile, CreatedWithMode0644) {
    TempDir dir;
    const fs::path p = dir / "mode.TXT";
    plat::CFile f;
    ASSERT_TRUE(f.Open(p.string()));
    const fs::perms perms = fs::status(p).permissions();
    // The process's umask may only take bits away from 0644.
    EXPECT_EQ(perms & ~(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read),
              fs::perms::none);
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
}

// Every write reaches the system at once: another reader sees it before any
// Flush or Close, so a crash loses no written line.
TEST(CFile, WriteReachesTheFileBeforeFlushOrClose) {
    TempDir dir;
    const fs::path p = dir / "live.TXT";
    plat::CFile f;
    ASSERT_TRUE(f.Open(p.string()));
    ASSERT_TRUE(f.Write(";HH:MM:SS ms Datas Unit\r\n"));
    EXPECT_EQ(ReadWholeFile(p), ";HH:MM:SS ms Datas Unit\r\n");
    ASSERT_TRUE(f.Write("15:30:45 007 10000012.000000\r\n"));
    EXPECT_EQ(ReadWholeFile(p), ";HH:MM:SS ms Datas Unit\r\n15:30:45 007 10000012.000000\r\n");
    std::string reason;
    EXPECT_TRUE(f.Flush(&reason)) << reason;
}

TEST(CFile, LargeWriteArrivesWhole) {
    TempDir dir;
    const fs::path p = dir / "big.TXT";
    std::string bytes;
    for (int i = 0; i < 300000; ++i) bytes += static_cast<char>('0' + i % 10);
    plat::CFile f;
    ASSERT_TRUE(f.Open(p.string()));
    ASSERT_TRUE(f.Write(bytes));
    EXPECT_EQ(ReadWholeFile(p), bytes);
}

TEST(CFile, FullPathOfARelativeName) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    plat::CFile f;
    ASSERT_TRUE(f.Open("120118_153045.TXT"));
    const fs::path full = f.GetFilePath();
    EXPECT_TRUE(full.is_absolute());
    EXPECT_TRUE(fs::equivalent(full, dir / "120118_153045.TXT"));
    EXPECT_EQ(full.filename(), "120118_153045.TXT");
    f.Close();
    EXPECT_EQ(f.GetFilePath(), full.string());  // kept after close, for Remove
}

TEST(CFile, RemoveDeletesAndReportsAMissingFile) {
    TempDir dir;
    const fs::path p = dir / "gone.TXT";
    {
        plat::CFile f;
        ASSERT_TRUE(f.Open(p.string()));
        f.Close();
        ASSERT_TRUE(plat::CFile::Remove(f.GetFilePath()));
    }
    EXPECT_FALSE(fs::exists(p));
    std::string reason;
    EXPECT_FALSE(plat::CFile::Remove(p.string(), &reason));
    EXPECT_EQ(reason, "No such file or directory");
}

TEST(CFile, OpenFailsWithTheReason) {
    TempDir dir;
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {(dir / "no-such-folder" / "120118_153045.TXT").string(), "No such file or directory"},
        {dir.path().string(), "Is a directory"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        plat::CFile f;
        std::string reason;
        EXPECT_FALSE(f.Open(c.path, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(f.IsOpen());
    }
}

TEST(CFile, WriteAndFlushWithoutAFileFail) {
    plat::CFile f;
    std::string reason;
    EXPECT_FALSE(f.Write("x", &reason));
    EXPECT_FALSE(reason.empty());
    reason.clear();
    EXPECT_FALSE(f.Flush(&reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(f.Close());
}

// A full disk: the failed write says so, and is never reported as success.
TEST(CFile, WriteToAFullDeviceFails) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full is not on this machine";
    plat::CFile f;
    ASSERT_TRUE(f.Open("/dev/full"));
    std::string reason;
    EXPECT_FALSE(f.Write("15:30:45 007 10000012.000000\r\n", &reason));
    EXPECT_EQ(reason, "No space left on device");
}

// The disk fills in the middle of a write: what of it got through is cut
// away again, so the file ends with the last whole line it had.
TEST(CFile, AWriteThatFillsTheDiskIsCutBackToTheLastWholeLine) {
    TempDir dir;
    ScopedTmpfs disk(dir / "disk", 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const fs::path p = dir / "disk" / "120118_153045.TXT";
    plat::CFile f;
    ASSERT_TRUE(f.Open(p.string()));
    // Batches of 7 lines of 30 bytes: none ends on a page boundary of the disk.
    std::string batch;
    for (int i = 0; i < 7; ++i) batch += "15:30:45 007 10000012.000000\r\n";
    std::string written;
    std::string reason;
    while (f.Write(batch, &reason)) {
        written += batch;
        ASSERT_LT(written.size(), 64u * 1024u) << "the disk never filled";
    }
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_EQ(ReadWholeFile(p), written);
    // A short write that still fits goes right after it, with no gap.
    ASSERT_TRUE(f.Write("end\r\n", &reason)) << reason;
    EXPECT_EQ(ReadWholeFile(p), written + "end\r\n");
}

// A file removed while open has no name left, yet what it holds can still
// be copied out through it.
TEST(CFile, AFileRemovedWhileOpenLosesItsNameButCanStillBeCopied) {
    TempDir dir;
    plat::CFile f;
    ASSERT_TRUE(f.Open((dir / "a.TXT").string()));
    ASSERT_TRUE(f.Write("line 1\r\nline 2\r\n"));
    EXPECT_TRUE(f.HasName());
    ASSERT_TRUE(fs::remove(dir / "a.TXT"));
    EXPECT_FALSE(f.HasName());

    plat::CFile copy;
    ASSERT_TRUE(copy.OpenNew((dir / "b.TXT").string()));
    std::string reason;
    ASSERT_TRUE(f.CopyTo(copy, &reason)) << reason;
    EXPECT_EQ(ReadWholeFile(dir / "b.TXT"), "line 1\r\nline 2\r\n");
    // Moved into the lost one's place: the old descriptor goes, the copy writes on.
    f = std::move(copy);
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_TRUE(f.HasName());
    ASSERT_TRUE(f.Write("line 3\r\n"));
    EXPECT_EQ(ReadWholeFile(dir / "b.TXT"), "line 1\r\nline 2\r\nline 3\r\n");
    EXPECT_TRUE(fs::equivalent(f.GetFilePath(), dir / "b.TXT"));
}

TEST(CFile, OpenNewLeavesAnExistingFileAlone) {
    TempDir dir;
    WriteWholeFile(dir / "taken.TXT", "someone's lines\r\n");
    plat::CFile f;
    std::string reason;
    EXPECT_FALSE(f.OpenNew((dir / "taken.TXT").string(), &reason));
    EXPECT_EQ(reason, "File exists");
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(ReadWholeFile(dir / "taken.TXT"), "someone's lines\r\n");
}

TEST(CFile, OpenAgainClosesTheFirstFile) {
    TempDir dir;
    plat::CFile f;
    ASSERT_TRUE(f.Open((dir / "a.TXT").string()));
    ASSERT_TRUE(f.Open((dir / "b.TXT").string()));
    ASSERT_TRUE(f.Write("b"));
    f.Close();
    EXPECT_EQ(ReadWholeFile(dir / "a.TXT"), "");
    EXPECT_EQ(ReadWholeFile(dir / "b.TXT"), "b");
}

// Handle 0 means "no file"; with standard input closed the system hands out
// descriptor 0 next, and the file must still count as open.
TEST(CFileDeathTest, OpenWithStandardInputClosed) {
    TempDir dir;
    const std::string path = (dir / "stdin-closed.TXT").string();
    EXPECT_EXIT(
        {
            std::fclose(stdin);
            plat::CFile f;
            const bool ok = f.Open(path) && f.IsOpen() && f.Handle() != 0 && f.Write("x");
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(path), "x");
}

}  // namespace
