// Loading record files back into the chart's store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "chart/PlotCtrl.h"
#include "records/RecordFormat.h"
#include "reading/ReadingText.h"

namespace {

struct Loaded {
    std::vector<double> samples;
    std::uint32_t count = 0;
};

Loaded Load(const std::string& path, std::uint32_t startCount = 0) {
    auto chart = std::make_unique<CPlotCtrl>();
    Loaded out;
    out.count = startCount;
    std::FILE* f = std::fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return out;
    LoadRecordFile(f, *chart, out.count);
    std::fclose(f);
    out.samples.assign(chart->m_pSamples.get(), chart->m_pSamples.get() + chart->m_nSampleCount);
    return out;
}

std::string Fixture(const char* name) { return std::string(QUILLON_TEST_DATA) + "/" + name; }

struct FileCase {
    const char* file;
    std::vector<double> samples;
};

class LoadFixture : public testing::TestWithParam<FileCase> {};

TEST_P(LoadFixture, SamplesAndCount) {
    const Loaded got = Load(Fixture(GetParam().file));
    EXPECT_EQ(got.samples, GetParam().samples);
    EXPECT_EQ(got.count, GetParam().samples.size());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadFixture,
    testing::Values(
        FileCase{"record_header_only.TXT", {}},
        // A CR before the LF stays in the line read in text mode; it goes with
        // everything else after the last digit.
        FileCase{"record_crlf.TXT", {10000012.0, -0.25, 3.141593}},
        FileCase{"record_lf.TXT", {10000012.0, -0.25, 3.141593}},
        // ';' lines with digits, an empty line, no digits, "1 2 3", a unit (not
        // scaled), tabs, trailing blanks, "rate=4" (atof reads no number) and a
        // last line without a line end.
        FileCase{"record_odd_lines.TXT", {3.0, 12.5, -5.0, 5.0, 7.25, 8.0, 9.0, 0.0, 0.5}},
        // Overload and no-data markers, an infinity and a NaN are no records.
        FileCase{"record_markers.TXT", {1.0, -1500.0}}),
    [](const auto& info) {
        std::string n = info.param.file;
        return n.substr(0, n.find('.'));
    });

TEST(LoadRecordFile, CountIsAddedTo) {
    const Loaded got = Load(Fixture("record_crlf.TXT"), 10);
    EXPECT_EQ(got.count, 13u);
}

// fgets hands over a long line in pieces of 199 characters; each piece is a
// line of its own: one sample for each piece with a digit, ';' pieces skipped.
TEST(LoadRecordFile, OverLongLineLoadsPiecewise) {
    TempDir dir;
    const std::string piece1 = "x 1" + std::string(196, 'y');
    const std::string piece2 = ";99" + std::string(196, 'z');
    const std::string piece3 = std::string(199, 'w');
    const std::string tail = "zz 3.5";
    ASSERT_EQ(piece1.size(), 199u);
    ASSERT_EQ(piece2.size(), 199u);
    WriteWholeFile(dir / "long.TXT", ";HH:MM:SS ms Datas Unit\r\n" + piece1 + piece2 + piece3 + tail + "\r\n" +
                                         "12:00:00 000 " + std::string(183, '0') + "1.5\r\n7\r\n");
    const Loaded got = Load((dir / "long.TXT").string());
    // A line of exactly 199 characters: its CR LF comes as a piece of its own
    // and holds no digit.
    ASSERT_EQ(got.samples.size(), 4u) << testing::PrintToString(got.samples);
    EXPECT_EQ(got.samples[0], 1.0);
    EXPECT_EQ(got.samples[1], 3.5);
    EXPECT_EQ(got.samples[2], 1.5);
    EXPECT_EQ(got.samples[3], 7.0);
    EXPECT_EQ(got.count, 4u);
}

// Any bytes at all: no crash, and nothing that is not a usable reading is stored.
TEST(LoadRecordFile, BinaryGarbageStoresOnlyUsableValues) {
    TempDir dir;
    std::string bytes;
    for (int round = 0; round < 8; ++round)
        for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b * 37 + round * 11) & 0xFF);
    bytes += "\n1e400\n-" + std::string(400, '9') + "\n";
    WriteWholeFile(dir / "garbage.TXT", bytes);
    const Loaded got = Load((dir / "garbage.TXT").string());
    EXPECT_EQ(got.count, got.samples.size());
    for (double v : got.samples) EXPECT_TRUE(IsUsableReading(v)) << v;
}

}  // namespace
