// A file replaced whole or not at all: a new file, a replaced one (its
// permissions kept), and every way the write can fail leaving the old file
// as it was and no temporary behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "SmallFolders.h"
#include "TempDir.h"
#include "platform/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

// Sorted, because directory iteration has no fixed order and the tests compare whole lists.
std::vector<std::string> NamesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions) {
    TempDir dir;
    const fs::path target = dir / "out.csv";
    std::string reason;
    ASSERT_TRUE(plat::WriteFileAtomically(target.string(), "first\n", &reason)) << reason;
    EXPECT_EQ(ReadWholeFile(target), "first\n");
    // 0640 is read and write for the owner and read for the group. The second write must keep
    // exactly these bits, as checked below.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(plat::WriteFileAtomically(target.string(), "second\n", &reason)) << reason;
    EXPECT_EQ(ReadWholeFile(target), "second\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The exact list also shows that neither write left a temporary file beside the target.
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(AtomicFile, AnAbandonedFileLeavesTheTargetAsItWas) {
    TempDir dir;
    const fs::path target = dir / "out.csv";
    WriteWholeFile(target, "old");
    {
        // The inner scope destroys the file object before the checks, so they see the folder after
        // its cleanup.
        plat::CAtomicFile file;
        ASSERT_TRUE(file.Open(target.string()));
        ASSERT_TRUE(file.Write("new, but never committed"));
    }  // dropped without Commit
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"out.csv"});
}

// Writing through the link would change "elsewhere". The test expects that file untouched and a
// regular file in place of the link.
TEST(AtomicFile, ALinkAtTheTargetIsReplacedNotFollowed) {
    TempDir dir;
    WriteWholeFile(dir / "elsewhere", "not ours");
    fs::create_symlink(dir / "elsewhere", dir / "out.csv");
    ASSERT_TRUE(plat::WriteFileAtomically((dir / "out.csv").string(), "export"));
    EXPECT_EQ(ReadWholeFile(dir / "elsewhere"), "not ours");
    EXPECT_FALSE(fs::is_symlink(dir / "out.csv"));
    EXPECT_EQ(ReadWholeFile(dir / "out.csv"), "export");
}

TEST(AtomicFile, AFolderInTheWayOrMissingGivesTheReason) {
    TempDir dir;
    fs::create_directory(dir / "taken");
    // A file inside the folder shows that the refused write did not empty or replace it.
    WriteWholeFile(dir / "taken" / "inside", "kept");
    std::string reason;
    EXPECT_FALSE(plat::WriteFileAtomically((dir / "taken").string(), "x", &reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_EQ(ReadWholeFile(dir / "taken" / "inside"), "kept");
    // The same reason string is passed again, so the check below also shows that the second
    // failure overwrites the first text.
    EXPECT_FALSE(plat::WriteFileAtomically((dir / "no" / "such.csv").string(), "x", &reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"taken"});
}

// A big export on a full disk: the write fails, the old export stays whole.
TEST(AtomicFile, AFullDiskKeepsTheOldFileWhole) {
    TempDir dir;
    // Declared after dir, so it is destroyed first: the tmpfs is unmounted before TempDir removes
    // the folder it is mounted on.
    TmpfsFolder fs64k(dir / "small", 64 * 1024);
    if (!fs64k.Ready()) GTEST_SKIP() << fs64k.WhyNot();
    const fs::path target = fs64k.Dir() / "chart.png";
    // The old file has to be written before Fill, which leaves no room for it.
    WriteWholeFile(target, "the old picture");
    fs64k.Fill();
    std::string reason;
    // 200 KiB would not fit in the 64 KiB file system even when empty, so the write must fail.
    EXPECT_FALSE(plat::WriteFileAtomically(target.string(), std::string(200 * 1024, 'p'), &reason));
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_EQ(ReadWholeFile(target), "the old picture");
    // "filler" is the file Fill made; any further name would be a leftover temporary.
    EXPECT_EQ(NamesIn(fs64k.Dir()), (std::vector<std::string>{"chart.png", "filler"}));
}

TEST(AtomicFile, AReadOnlyFolderKeepsTheOldFile) {
    TempDir dir;
    // The old picture is passed as the seed, since it must be in place before the remount makes
    // the folder read-only.
    TmpfsFolder ro(dir / "ro", 64 * 1024, true, "chart.png", "the old picture");
    if (!ro.Ready()) GTEST_SKIP() << ro.WhyNot();
    std::string reason;
    EXPECT_FALSE(plat::WriteFileAtomically((ro.Dir() / "chart.png").string(), "new", &reason));
    EXPECT_EQ(reason, "Read-only file system");
    EXPECT_EQ(ReadWholeFile(ro.Dir() / "chart.png"), "the old picture");
}

}  // namespace
