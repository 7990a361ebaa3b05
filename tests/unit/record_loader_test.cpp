// Loading record files back into the chart's store, as File > Open does:
// each batch of records goes into the store with its arrival times.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "TempDir.h"
#include "chart/PlotStore.h"
#include "reading/ReadingText.h"
#include "records/RecordLoader.h"

namespace {

struct Loaded {
    std::vector<double> samples;
    std::vector<std::int64_t> arrivals;
    LoadOutcome outcome;
};

Loaded Load(const std::string& path) {
    CPlotStore store;
    Loaded out;
    out.outcome = LoadRecordFile(path, [&store](std::span<const LoadedRecord> batch) {
        std::vector<double> values;
        std::vector<std::int64_t> times;
        for (const LoadedRecord& r : batch) {
            values.push_back(r.value);
            times.push_back(r.arrivalMs);
        }
        store.AppendSamples(values, times);
    });
    EXPECT_TRUE(out.outcome.opened) << path << ": " << out.outcome.error;
    out.samples.assign(store.Samples().begin(), store.Samples().end());
    out.arrivals.assign(store.ArrivalTimes().begin(), store.ArrivalTimes().end());
    return out;
}

std::string Fixture(const char* name) { return std::string(QUILLON_TEST_DATA) + "/" + name; }

constexpr std::int64_t Ms(int h, int m, int s, int ms) { return ((h * 60LL + m) * 60 + s) * 1000 + ms; }

struct FileCase {
    const char* file;
    std::vector<double> samples;
    std::vector<std::int64_t> arrivals;
};

class LoadFixture : public testing::TestWithParam<FileCase> {};

TEST_P(LoadFixture, SamplesArrivalTimesAndCount) {
    const Loaded got = Load(Fixture(GetParam().file));
    EXPECT_EQ(got.samples, GetParam().samples);
    EXPECT_EQ(got.arrivals, GetParam().arrivals);
    EXPECT_EQ(got.outcome.records, GetParam().samples.size());
}

const std::vector<std::int64_t> kThreeTimes = {Ms(15, 30, 45, 7), Ms(15, 30, 45, 57), Ms(15, 30, 46, 107)};

INSTANTIATE_TEST_SUITE_P(
    Files, LoadFixture,
    testing::Values(
        FileCase{"record_header_only.TXT", {}, {}},
        FileCase{"record_crlf.TXT", {10000012.0, -0.25, 3.141593}, kThreeTimes},
        FileCase{"record_lf.TXT", {10000012.0, -0.25, 3.141593}, kThreeTimes},
        // Only lines of the record shape are records: a tab between the fields
        // is a blank, and the last line needs no line end.
        FileCase{"record_odd_lines.TXT", {7.25, 0.5}, {Ms(12, 0, 1, 0), Ms(12, 0, 2, 3)}},
        // Overload and no-data markers, an infinity and a NaN are no records.
        FileCase{"record_markers.TXT", {1.0, -1500.0}, {Ms(12, 0, 0, 0), Ms(12, 0, 0, 250)}}),
    [](const auto& info) {
        std::string n = info.param.file;
        return n.substr(0, n.find('.'));
    });

// A recording that runs past midnight keeps its arrival times counting forward.
TEST(LoadRecordFile, ArrivalTimesCountOnPastMidnight) {
    TempDir dir;
    WriteWholeFile(dir / "night.TXT", ";HH:MM:SS ms Datas Unit\r\n23:59:59 900 1\r\n00:00:00 100 2\r\n00:00:01 000 3\r\n");
    const Loaded got = Load((dir / "night.TXT").string());
    constexpr std::int64_t kDay = Ms(24, 0, 0, 0);
    EXPECT_EQ(got.samples, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(got.arrivals, (std::vector<std::int64_t>{Ms(23, 59, 59, 900), kDay + 100, kDay + 1000}));
}

// Any bytes at all: no crash, and nothing that is not a usable reading is stored.
TEST(LoadRecordFile, BinaryGarbageStoresOnlyUsableValues) {
    TempDir dir;
    std::string bytes;
    for (int round = 0; round < 8; ++round)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b * 37 + round * 11) & 0xFF);
    bytes += "\n12:00:00 000 1e400\n12:00:00 000 -" + std::string(400, '9') + "\n";
    WriteWholeFile(dir / "garbage.TXT", bytes);
    const Loaded got = Load((dir / "garbage.TXT").string());
    EXPECT_EQ(got.outcome.records, got.samples.size());
    EXPECT_EQ(got.arrivals.size(), got.samples.size());
    for (double v : got.samples) EXPECT_TRUE(IsUsableReading(v)) << v;
}

}  // namespace
