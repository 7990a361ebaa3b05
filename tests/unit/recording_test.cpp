// One recording: the first line after Connect dropped, one write per batch,
// a failed write reported once with the file kept, and the keep-or-delete
// decision at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordingAccess.h"
#include "TempDir.h"
#include "TestTime.h"
#include "platform/Clock.h"
#include "records/RecordFormat.h"
#include "records/Recording.h"

namespace fs = std::filesystem;

namespace {

// A byte source that hands over `text` in one read, then reports an empty queue.
ByteReader Once(const std::string& text) {
    auto left = std::make_shared<std::string>(text);
    return [left](std::uint8_t* dst, std::size_t max) -> long {
        const std::size_t n = std::min(max, left->size());
        std::copy_n(left->data(), n, dst);
        left->erase(0, n);
        return static_cast<long>(n);
    };
}

struct Shown {
    std::vector<double> readings;
    std::vector<std::uint32_t> counts;
    std::vector<std::int64_t> arrivals;
    CRecording::ReadingShown Sink() {
        return [this](double r, std::uint32_t c, std::int64_t ms) {
            readings.push_back(r);
            counts.push_back(c);
            arrivals.push_back(ms);
        };
    }
};

TEST(Recording, StartMakesTheNamedFileWithItsHeader) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    CRecording rec;
    ASSERT_TRUE(rec.Start(Time(15, 30, 45)));
    EXPECT_TRUE(rec.IsFileOpen());
    EXPECT_EQ(fs::path(rec.FilePath()), fs::canonical(dir.path()) / "120118_153045.TXT");
    EXPECT_EQ(ReadWholeFile(dir / "120118_153045.TXT"), kRecordHeader);
}

TEST(Recording, StartFailureLeavesNoFileOpen) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    fs::create_directory(dir / "120118_153045.TXT");  // a folder in the way of the name
    CRecording rec;
    std::string reason;
    EXPECT_FALSE(rec.Start(Time(15, 30, 45), &reason));
    EXPECT_FALSE(rec.IsFileOpen());
    EXPECT_FALSE(reason.empty());
}

TEST(Recording, FirstLineDroppedThenEveryReadingCountedShownAndWritten) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    CRecording rec;
    ASSERT_TRUE(rec.Start(Time(15, 30, 45)));
    Shown shown;
    const auto batch = rec.Receive(Once("5.0\r\n1.5\r\n2.5 MHz\r\nx\r\n-3.0\r\n"), shown.Sink());
    EXPECT_FALSE(batch.writeFailed);
    EXPECT_EQ(shown.readings, (std::vector<double>{1.5, 2.5e6, -3.0}));
    EXPECT_EQ(shown.counts, (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(rec.RecordCount(), 4u);

    const std::string text = ReadWholeFile(rec.FilePath());
    std::vector<std::string> values;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos && at + 2 < text.size(); at = text.find("\r\n", at + 2)) {
        const std::size_t end = text.find("\r\n", at + 2);
        const std::string line = text.substr(at + 2, end - at - 2);
        values.push_back(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"1.500000", "2500000.000000", "-3.000000"}));
}

// Clear All during a recording loses nothing: the next line is counted,
// shown and written.
TEST(Recording, AfterAResetTheNextLineIsAReading) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    CRecording rec;
    ASSERT_TRUE(rec.Start(Time(15, 30, 45)));
    Shown shown;
    rec.Receive(Once("1.0\r\n2.0\r\n"), shown.Sink());
    for (int i = 0; i < 3; ++i) {
        rec.ResetCount();
        rec.Receive(Once("3.0\r\n"), shown.Sink());
    }
    EXPECT_EQ(shown.readings, (std::vector<double>{2.0, 3.0, 3.0, 3.0}));
    EXPECT_EQ(shown.counts, (std::vector<std::uint32_t>{2, 1, 1, 1}));
    const std::string text = ReadWholeFile(rec.FilePath());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);  // the header and four readings
}

// Each reading arrives with its time in the store's terms: milliseconds since
// midnight of the day the recording started, counting on past midnight.
TEST(Recording, ReadingsCarryTheirArrivalTime) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    plat::SYSTEMTIME now = Time(23, 59, 59, 900);
    plat::SetClockForTesting([&now] { return now; });
    CRecording rec;
    ASSERT_TRUE(rec.Start(now));
    Shown shown;
    rec.Receive(Once("1.0\r\n2.0\r\n"), shown.Sink());
    now = Time(0, 0, 0, 250, 2012, 1, 19);
    rec.Receive(Once("3.0\r\n"), shown.Sink());
    plat::SetClockForTesting({});
    EXPECT_EQ(shown.arrivals, (std::vector<std::int64_t>{86399900, 86400250}));
}

TEST(Recording, FailedWriteClosesTheFileAndIsReportedOnce) {
    CRecording rec;
    ASSERT_TRUE(RecordingTestAccess::File(rec).Open("/dev/full"));
    Shown shown;
    const auto failed = rec.Receive(Once("2.0\r\n"), shown.Sink());
    EXPECT_TRUE(failed.writeFailed);
    EXPECT_NE(failed.reason.find("No space"), std::string::npos) << failed.reason;
    EXPECT_FALSE(rec.IsFileOpen());

    // Acquisition goes on: counted and shown, not written, no second failure.
    const auto later = rec.Receive(Once("3.0\r\n"), shown.Sink());
    EXPECT_FALSE(later.writeFailed);
    EXPECT_EQ(rec.RecordCount(), 2u);
    EXPECT_EQ(shown.readings, (std::vector<double>{2.0, 3.0}));
}

struct CloseCase {
    const char* lines;
    CRecording::End outcome;
    bool onDisk;
};

class RecordingEnd : public ::testing::TestWithParam<CloseCase> {};

TEST_P(RecordingEnd, KeepsAFileWhenALineWasCountedAndDeletesItOtherwise) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    CRecording rec;
    ASSERT_TRUE(rec.Start(Time(15, 30, 45)));
    rec.Receive(Once(GetParam().lines), nullptr);
    std::string path;
    EXPECT_EQ(rec.Finish(&path), GetParam().outcome);
    EXPECT_FALSE(rec.IsFileOpen());
    EXPECT_EQ(fs::path(path), fs::canonical(dir.path()) / "120118_153045.TXT");
    EXPECT_EQ(fs::exists(dir / "120118_153045.TXT"), GetParam().onDisk);
    // Nothing is open any more: a second end does nothing.
    EXPECT_EQ(rec.Finish(), CRecording::End::NoneOpen);
}

// One line counted (and dropped) keeps a header-only file.
INSTANTIATE_TEST_SUITE_P(Counts, RecordingEnd,
                         ::testing::Values(CloseCase{"", CRecording::End::Deleted, false},
                                           CloseCase{"1.0\r\n", CRecording::End::Kept, true},
                                           CloseCase{"1.0\r\n2.0\r\n3.0\r\n", CRecording::End::Kept, true}));

}  // namespace
