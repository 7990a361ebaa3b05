// The record file's name and line layout, and a written file read back.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "TempDir.h"
#include "chart/PlotStore.h"
#include "platform/File.h"
#include "records/RecordFormat.h"
#include "records/RecordLoader.h"

namespace {

plat::SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    plat::SYSTEMTIME t;
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

TEST(MakeRecordFileName, FromLocalTime) {
    EXPECT_EQ(MakeRecordFileName(Time(2012, 1, 18, 15, 30, 45)), "120118_153045.TXT");
    EXPECT_EQ(MakeRecordFileName(Time(2009, 12, 31, 0, 0, 9)), "091231_000009.TXT");
    EXPECT_EQ(MakeRecordFileName(Time(2000, 1, 1, 23, 59, 59)), "000101_235959.TXT");
    EXPECT_EQ(MakeRecordFileName(Time(2012, 1, 18, 15, 30, 45)).size(), 17u);
}

// The name follows the clock the program reads at Connect.
TEST(MakeRecordFileName, FromTheProgramClock) {
    plat::SetClockForTesting([] { return Time(2012, 1, 18, 15, 30, 45, 999); });
    const std::string name = MakeRecordFileName(plat::GetLocalTime());
    plat::SetClockForTesting({});
    EXPECT_EQ(name, "120118_153045.TXT");
}

struct LineCase {
    plat::SYSTEMTIME time;
    double reading;
    const char* line;
};

class RecordLine : public testing::TestWithParam<LineCase> {};

TEST_P(RecordLine, Layout) { EXPECT_EQ(FormatRecordLine(GetParam().time, GetParam().reading), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(
    Lines, RecordLine,
    testing::Values(LineCase{Time(2012, 1, 18, 9, 5, 3, 7), 12345678.0, "09:05:03 007 12345678.000000\r\n"},
                    LineCase{Time(2012, 1, 18, 15, 30, 45, 7), 10000012.0, "15:30:45 007 10000012.000000\r\n"},
                    LineCase{Time(2012, 1, 18, 0, 0, 0, 0), -0.0000004, "00:00:00 000 -0.000000\r\n"},
                    LineCase{Time(2012, 1, 18, 23, 59, 59, 999), 0.12345649, "23:59:59 999 0.123457\r\n"}));

TEST(RecordLineHuge, EveryDigitOfAHugeValue) {
    const std::string line = FormatRecordLine(Time(2012, 1, 18, 1, 2, 3, 4), -1.7976931348623157e308);
    EXPECT_EQ(line.size(), 13u + 1u + 309u + 7u + 2u);
    EXPECT_EQ(line.substr(0, 18), "01:02:03 004 -1797");
    EXPECT_EQ(line.substr(line.size() - 9), ".000000\r\n");
}

TEST(RecordHeader, Text) { EXPECT_STREQ(kRecordHeader, ";HH:MM:SS ms Datas Unit\r\n"); }

// Lines written as the program writes them load as the adjusted values
// (reading + 0.0000001, six decimals).
TEST(RecordRoundTrip, WrittenLinesLoadAsTheirText) {
    TempDir dir;
    const std::string path = (dir / MakeRecordFileName(Time(2012, 1, 18, 15, 30, 45))).string();
    const std::vector<double> readings = {12345678.0, -0.0000004, 0.12345649, -2.5, 10000012.3, 0.0};
    const std::vector<double> expected = {12345678.0, -0.0, 0.123457, -2.5, 10000012.3, 0.0};
    {
        plat::CFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Write(kRecordHeader));
        int ms = 0;
        for (double r : readings) ASSERT_TRUE(file.Write(FormatRecordLine(Time(2012, 1, 18, 15, 30, 45, ms += 50), r)));
        ASSERT_TRUE(file.Flush());
        ASSERT_TRUE(file.Close());
    }
    CPlotStore store;
    const LoadOutcome loaded = LoadRecordFile(path, [&store](std::span<const LoadedRecord> batch) {
        for (const LoadedRecord& r : batch) store.AppendSample(r.value, r.arrivalMs);
    });
    ASSERT_EQ(loaded.records, readings.size());
    ASSERT_EQ(store.Count(), static_cast<std::int64_t>(readings.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(store.Samples()[i], expected[i]) << i;
        EXPECT_EQ(store.ArrivalTimes()[i], (15 * 3600 + 30 * 60 + 45) * 1000 + 50 * (static_cast<int>(i) + 1)) << i;
    }
    EXPECT_EQ(store.Maximum(), 12345678.0);
    EXPECT_EQ(store.Minimum(), -2.5);
}

}  // namespace
