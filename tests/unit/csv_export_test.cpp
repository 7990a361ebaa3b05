// The date a record file's name carries and the local ISO 8601 times of the
// CSV export, also across a daylight-saving change of a real recording.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "platform/Clock.h"
#include "records/CsvExport.h"
#include "records/RecordLoader.h"
#include "records/Recording.h"

namespace {

TEST(CsvExport, DateFromRecordFileName) {
    const struct {
        const char* path;
        std::optional<CivilDate> want;
    } cases[] = {
        {"120118_153045.TXT", CivilDate{2012, 1, 18}},
        {"/data/bench/991231_235959.txt", CivilDate{2099, 12, 31}},
        {"240229_000000.Txt", CivilDate{2024, 2, 29}},  // a leap day
        {"230229_000000.TXT", std::nullopt},             // no such day
        {"121318_153045.TXT", std::nullopt},             // month 13
        {"120118_243045.TXT", std::nullopt},             // hour 24
        {"120118-153045.TXT", std::nullopt},
        {"120118_153045.CSV", std::nullopt},
        {"120118_153045.TXT.bak", std::nullopt},
        {"bench.TXT", std::nullopt},
        {"", std::nullopt},
        // A later file of the same second: the date still comes from the time part.
        {"120118_153045_2.TXT", CivilDate{2012, 1, 18}},
        {"/data/991231_235959_999.txt", CivilDate{2099, 12, 31}},
        {"120118_153045_.TXT", std::nullopt},
        {"120118_153045_02.TXT", std::nullopt},
        {"120118_153045_1000.TXT", std::nullopt},
        {"120118_153045_2a.TXT", std::nullopt},
        {"120118_153045-2.TXT", std::nullopt},
        {"230229_000000_2.TXT", std::nullopt},
        // A named instrument's files: its name in front.
        {"counter_120118_153045.TXT", CivilDate{2012, 1, 18}},
        {"/data/dmm_2.a_991231_235959_3.txt", CivilDate{2099, 12, 31}},
        {"counter_120118_153045_02.TXT", std::nullopt},
        {"counter_121318_153045.TXT", std::nullopt},
        {"counter_.TXT", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DateFromRecordFileName(c.path), c.want) << c.path;
}

// The name's time of day beside its date: HHMMSS in ms, whatever follows it.
TEST(CsvExport, StartFromRecordFileNameHasTheTimeOfDay) {
    const struct {
        const char* path;
        std::int64_t msOfDay;
    } cases[] = {
        {"120118_153045.TXT", ((15 * 60 + 30) * 60 + 45) * 1000},
        {"/data/991231_235959_7.txt", 86'399'000},
        {"counter_000101_000000.TXT", 0},
    };
    for (const auto& c : cases) {
        const auto start = StartFromRecordFileName(c.path);
        ASSERT_TRUE(start) << c.path;
        EXPECT_EQ(start->msOfDay, c.msOfDay) << c.path;
        EXPECT_EQ(start->date, DateFromRecordFileName(c.path)) << c.path;
    }
    EXPECT_FALSE(StartFromRecordFileName("120118_243045.TXT"));
}

TEST(CsvExport, IsoLocalTimeCountsPastMidnightIntoTheNextMonthAndYear) {
    const struct {
        CivilDate day0;
        std::int64_t ms;
        const char* want;
    } cases[] = {
        {{2012, 1, 18}, 55'845'007, "2012-01-18T15:30:45.007"},
        {{2012, 1, 18}, 0, "2012-01-18T00:00:00.000"},
        {{2012, 12, 31}, 86'400'010, "2013-01-01T00:00:00.010"},
        {{2024, 2, 28}, 2 * 86'400'000LL + 1, "2024-03-01T00:00:00.001"},
    };
    for (const auto& c : cases) EXPECT_EQ(IsoLocalTime(c.day0, c.ms), c.want);
    EXPECT_EQ(MsSinceDayStart({2012, 12, 31}, {2013, 1, 1}, 10), 86'400'010);
}

// A recording across a daylight-saving change in Berlin (the real zone
// rules, the instant faked), exported from the file it wrote as File > Open
// reads it, and from the recording as it went: every time in the CSV is the
// local time its record line shows, before and after the change.
struct ChangeCase {
    const char* name;
    std::int64_t changeUtcMs;
    std::vector<std::string> want;
};

class ExportAcrossAChange : public testing::TestWithParam<ChangeCase> {};

std::vector<std::string> CsvLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_P(ExportAcrossAChange, KeepsTheLocalClock) {
    const ChangeCase& c = GetParam();
    TempDir dir;
    ScopedCwd cwd(dir.path());
    ScopedEnv zone("TZ", "Europe/Berlin");
    tzset();
    std::int64_t utcMs = c.changeUtcMs - 3000;
    plat::SetUtcClockForTesting([&utcMs] { return utcMs; });
    CRecording rec;
    ASSERT_TRUE(rec.Start(plat::GetLocalTime()));
    std::vector<double> liveValues;
    std::vector<std::int64_t> liveArrivals;
    for (int i = 0; i < 6; ++i) {
        utcMs += 1000;
        auto text = std::make_shared<std::string>(std::to_string(i) + ".5\r\n");
        rec.Receive(
            [text](std::uint8_t* dst, std::size_t max) -> long {
                const std::size_t n = std::min(max, text->size());
                std::copy_n(text->data(), n, dst);
                text->erase(0, n);
                return static_cast<long>(n);
            },
            [&](double v, std::uint32_t, std::int64_t ms) {
                liveValues.push_back(v);
                liveArrivals.push_back(ms);
            });
    }
    const std::string record = rec.FilePath();
    const std::vector<LocalTimeStep> liveSteps = rec.LocalTimeSteps();
    rec.Finish();
    plat::SetUtcClockForTesting({});

    std::vector<double> values;
    std::vector<std::int64_t> arrivals;
    const LoadOutcome loaded = LoadRecordFile(record, [&](std::span<const double> v, std::span<const std::int64_t> ms) {
        values.insert(values.end(), v.begin(), v.end());
        arrivals.insert(arrivals.end(), ms.begin(), ms.end());
    });
    ASSERT_EQ(loaded.records, 5u) << ReadWholeFile(record);
    const std::optional<CivilDate> day = DateFromRecordFileName(record);
    ASSERT_TRUE(day);
    std::string reason;
    const std::string fromFile = (dir / "file.csv").string(), fromRecording = (dir / "live.csv").string();
    ASSERT_TRUE(WriteReadingsCsv(fromFile, *day, values, arrivals, loaded.localTimeSteps, &reason)) << reason;
    ASSERT_TRUE(WriteReadingsCsv(fromRecording, *day, liveValues, liveArrivals, liveSteps, &reason)) << reason;
    EXPECT_EQ(CsvLines(fromFile), c.want) << ReadWholeFile(record);
    EXPECT_EQ(CsvLines(fromRecording), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Berlin, ExportAcrossAChange,
    testing::Values(
        // 2026-03-29 01:00 UTC: 02:00 CET becomes 03:00 CEST; 02:00:00 never happens.
        ChangeCase{"Spring", 1774746000000LL,
                   {"time,value", "2026-03-29T01:59:59.000,1.500000", "2026-03-29T03:00:00.000,2.500000",
                    "2026-03-29T03:00:01.000,3.500000", "2026-03-29T03:00:02.000,4.500000",
                    "2026-03-29T03:00:03.000,5.500000"}},
        // 2026-10-25 01:00 UTC: 03:00 CEST becomes 02:00 CET; the hour from 02:00 comes twice.
        ChangeCase{"Autumn", 1792890000000LL,
                   {"time,value", "2026-10-25T02:59:59.000,1.500000", "2026-10-25T02:00:00.000,2.500000",
                    "2026-10-25T02:00:01.000,3.500000", "2026-10-25T02:00:02.000,4.500000",
                    "2026-10-25T02:00:03.000,5.500000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps move the times from the reading they name on, and a step
// reached holds when the clock goes back a little after it.
TEST(CsvExport, LocalTimeStepsApplyFromTheirReadingOn) {
    const std::vector<LocalTimeStep> steps{{1000, 3'600'000}, {5000, 0}};
    CLocalTimeWalk walk(steps);
    const std::int64_t arrivals[] = {0, 999, 1000, 900, 4999, 5000, 6000};
    const std::int64_t want[] = {0, 999, 3'601'000, 3'600'900, 3'604'999, 5000, 6000};
    for (std::size_t i = 0; i < std::size(arrivals); ++i) EXPECT_EQ(walk.LocalMs(arrivals[i]), want[i]) << i;
}

}  // namespace
