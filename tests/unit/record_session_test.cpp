// The recording rule and the record file of one connection: first line after
// a reset dropped, a failed write reported once and the file kept, and the
// keep-or-delete decision at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "platform/Clock.h"
#include "records/RecordFormat.h"
#include "records/RecordSession.h"

namespace fs = std::filesystem;

namespace {

plat::SYSTEMTIME At(int h, int m, int s, int ms) {
    plat::SYSTEMTIME t;
    t.wYear = 2012, t.wMonth = 1, t.wDay = 18, t.wHour = h, t.wMinute = m, t.wSecond = s, t.wMilliseconds = ms;
    return t;
}

TEST(RecordSession, CounterDropsOnlyTheFirstLineAfterAReset) {
    std::uint32_t count = 0;
    EXPECT_FALSE(CountReading(count));
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(CountReading(count));
    EXPECT_TRUE(CountReading(count));
    EXPECT_EQ(count, 3u);
    count = 0;
    EXPECT_FALSE(CountReading(count));
    EXPECT_EQ(count, 1u);
}

TEST(RecordSession, CreateWritesTheHeaderIntoTheNamedFile) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    plat::CFile file;
    ASSERT_TRUE(CreateRecordFile(file, At(15, 30, 45, 0)));
    EXPECT_EQ(fs::path(file.GetFilePath()), fs::canonical(dir.path()) / "120118_153045.TXT");
    EXPECT_EQ(WriteRecordLine(file, At(9, 5, 3, 7), 12345678.0), RecordWrite::Written);
    EXPECT_EQ(ReadWholeFile(dir / "120118_153045.TXT"),
              std::string(kRecordHeader) + "09:05:03 007 12345678.000000\r\n");
}

TEST(RecordSession, CreateFailureLeavesNoFileOpen) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    // A folder in the way of the file's name.
    fs::create_directory(dir / "120118_153045.TXT");
    plat::CFile file;
    std::string reason;
    EXPECT_FALSE(CreateRecordFile(file, At(15, 30, 45, 0), &reason));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(reason.empty());
}

TEST(RecordSession, FailedWriteClosesTheFileAndIsReportedOnce) {
    plat::CFile file;
    ASSERT_TRUE(file.Open("/dev/full"));
    std::uint32_t count = 0;

    auto first = AcceptReading(1.0, count, file);
    EXPECT_FALSE(first.accepted);

    auto failed = AcceptReading(2.0, count, file);
    EXPECT_TRUE(failed.accepted);
    EXPECT_EQ(failed.write, RecordWrite::Failed);
    EXPECT_NE(failed.reason.find("No space"), std::string::npos) << failed.reason;
    EXPECT_FALSE(file.IsOpen());

    // Acquisition goes on: counted, not written, no second failure.
    auto later = AcceptReading(3.0, count, file);
    EXPECT_TRUE(later.accepted);
    EXPECT_EQ(later.write, RecordWrite::NotOpen);
    EXPECT_EQ(count, 3u);
}

struct CloseCase {
    std::uint32_t count;
    RecordClose outcome;
    bool onDisk;
};

class RecordClosing : public ::testing::TestWithParam<CloseCase> {};

TEST_P(RecordClosing, KeepsAFileWhenALineWasCountedAndDeletesItOtherwise) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    plat::CFile file;
    ASSERT_TRUE(CreateRecordFile(file, At(15, 30, 45, 0)));
    std::string path;
    EXPECT_EQ(CloseRecordFile(file, GetParam().count, &path), GetParam().outcome);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(fs::path(path), fs::canonical(dir.path()) / "120118_153045.TXT");
    EXPECT_EQ(fs::exists(dir / "120118_153045.TXT"), GetParam().onDisk);
    // Nothing is open any more: a second close does nothing.
    EXPECT_EQ(CloseRecordFile(file, GetParam().count), RecordClose::NoneOpen);
}

// One line counted (and dropped) keeps a header-only file, as the dialog does.
INSTANTIATE_TEST_SUITE_P(Counts, RecordClosing,
                         ::testing::Values(CloseCase{0, RecordClose::Deleted, false},
                                           CloseCase{1, RecordClose::Kept, true},
                                           CloseCase{5, RecordClose::Kept, true}));

}  // namespace
