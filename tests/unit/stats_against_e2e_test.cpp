// quillon-stats --against on real record files in a temp folder: a counter
// whose frequency follows a thermometer's temperature ramp with a known
// coefficient, the two recorded on different days' files, and the errors.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "Wait.h"
#include "platform/tools/Process.h"

namespace {

const std::string kBin = QUILLON_BIN_DIR;

struct ToolRun {
    int code = -1;
    std::string out, err;
};

ToolRun Stats(std::vector<std::string> args) {
    args.insert(args.begin(), kBin + "/quillon-stats");
    plat::CChildProcess child;
    std::string reason;
    ToolRun r;
    EXPECT_TRUE(child.Start({args, {}, {}, {}, false}, &reason)) << reason;
    const auto st = child.WaitExit(kWait);
    EXPECT_TRUE(st.has_value()) << "did not end\n" << child.Stderr();
    r.code = st ? st->code : -1;
    r.out = child.Stdout();
    r.err = child.Stderr();
    return r;
}

// "name value" lines, in order.
std::vector<std::pair<std::string, std::string>> NameValues(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = out.find('\n', start)) != std::string::npos; start = at + 1) {
        const std::string line = out.substr(start, at - start);
        const std::size_t blank = line.find(' ');
        EXPECT_NE(blank, std::string::npos) << line;
        lines.emplace_back(line.substr(0, blank), line.substr(blank + 1));
    }
    EXPECT_EQ(start, out.size()) << "the last line has no line end";
    return lines;
}

double Number(const std::string& text) {
    double v = NAN;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "not a number: '" << text << "'";
    return v;
}

constexpr std::int64_t kDayMs = 86'400'000;

// The thermometer's ramp: 24 C at 23:50:00 of the first day, up 2 C in 30
// minutes; `ms` counted from that day's midnight.
double Temperature(std::int64_t ms) { return 24.0 + 2.0 * static_cast<double>(ms - (kDayMs - 600'000)) / 1'800'000.0; }

constexpr double kCoefficientHzPerK = -0.0123;  // -1.23e-9 per kelvin at 10 MHz

// A record file as the recorder writes it: the header, then one line a
// reading at each time (ms from the first day's midnight; the time of day
// written wraps at midnight).
void WriteRecord(const std::filesystem::path& path, const std::vector<std::int64_t>& times,
                 const std::vector<std::string>& values) {
    std::string text = ";HH:MM:SS ms Datas Unit\r\n";
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::int64_t t = times[i] % kDayMs;
        char line[96];
        std::snprintf(line, sizeof line, "%02lld:%02lld:%02lld %03lld %s\r\n", static_cast<long long>(t / 3'600'000),
                      static_cast<long long>(t / 60'000 % 60), static_cast<long long>(t / 1000 % 60),
                      static_cast<long long>(t % 1000), values[i].c_str());
        text += line;
    }
    WriteWholeFile(path, text);
}

struct Bench {
    std::vector<std::int64_t> thermometerTimes, counterTimes;
};

// The thermometer every 5 s from 23:50:02 to 00:20 of the next day, named
// as started at 23:50:00 of 1 March; the counter every second from
// `counterStartMs` for 10 minutes, in a file of the given name. Readings
// come some tens of ms late, as a serial line brings them.
Bench WriteBench(const TempDir& dir, const std::string& counterName, std::int64_t counterStartMs) {
    Bench b;
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> late(0, 60);
    std::normal_distribution<double> thermoNoise(0.0, 0.002), counterNoise(0.0, 1e-4);
    std::vector<std::string> temps, freqs;
    for (std::int64_t t = kDayMs - 600'000 + 2000; t < kDayMs + 1'200'000; t += 5000) {
        b.thermometerTimes.push_back(t + late(rng));
        char v[32];
        std::snprintf(v, sizeof v, "%.3f", Temperature(b.thermometerTimes.back()) + thermoNoise(rng));
        temps.push_back(v);
    }
    for (std::int64_t t = counterStartMs; t < counterStartMs + 600'000; t += 1000) {
        b.counterTimes.push_back(t + late(rng));
        char v[32];
        std::snprintf(v, sizeof v, "%.6f",
                      1e7 + kCoefficientHzPerK * (Temperature(b.counterTimes.back()) - 25.0) + counterNoise(rng));
        freqs.push_back(v);
    }
    WriteRecord(dir / "therm_240301_235000.TXT", b.thermometerTimes, temps);
    WriteRecord(dir / counterName, b.counterTimes, freqs);
    return b;
}

// The counter's file started on the next day (00:05), or a second before
// midnight with its first reading after it: either way on the thermometer's
// clock, each thermometer reading within the counter's run with the
// counter's reading of that second, and the slope the coefficient.
TEST(StatsAgainst, CounterAgainstThermometerGivesTheTemperatureCoefficient) {
    const struct {
        const char* counterName;
        std::int64_t startMs;  // from the first day's midnight
    } cases[] = {
        {"counter_240302_000500.TXT", kDayMs + 300'000},
        {"counter_240301_235959.TXT", kDayMs + 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counterName);
        TempDir dir;
        const Bench b = WriteBench(dir, c.counterName, c.startMs);
        const ToolRun r = Stats({"--unit", "Hz", "--against-unit", "K", "--against", (dir / "therm_240301_235000.TXT").string(),
                                 (dir / c.counterName).string()});
        ASSERT_EQ(r.code, 0) << r.err;
        // Each thermometer reading with a counter reading within 2.5 s.
        std::size_t want = 0;
        for (std::int64_t t : b.thermometerTimes) {
            bool near = false;
            for (std::int64_t u : b.counterTimes) near = near || std::llabs(u - t) <= 2500;
            want += near;
        }
        const auto lines = NameValues(r.out);
        const std::vector<std::string> names = {"pairs", "window_s",  "slope",  "slope_uncertainty",
                                                "intercept", "r", "y_unit", "x_unit", "slope_unit"};
        ASSERT_EQ(lines.size(), names.size()) << r.out;
        std::map<std::string, std::string> v;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].first, names[i]);
            v[lines[i].first] = lines[i].second;
        }
        EXPECT_EQ(v["pairs"], std::to_string(want));
        EXPECT_GE(want, 118u);
        // Half the thermometer's median interval, late readings and all.
        EXPECT_NEAR(Number(v["window_s"]), 2.5, 0.03);
        const double slope = Number(v["slope"]), u = Number(v["slope_uncertainty"]);
        EXPECT_GT(u, 0.0);
        EXPECT_LT(u, 0.01 * std::fabs(kCoefficientHzPerK));
        EXPECT_NEAR(slope, kCoefficientHzPerK, 4.0 * u) << "u " << u;
        // The line passes 10 MHz at 25 C (where the readings are; the
        // intercept itself, at 0 C, is 25 slope uncertainties uncertain).
        EXPECT_NEAR(Number(v["intercept"]) + slope * 25.0, 1e7, 2e-4);
        EXPECT_LT(Number(v["r"]), -0.99);
        EXPECT_EQ(v["y_unit"], "Hz");
        EXPECT_EQ(v["x_unit"], "K");
        EXPECT_EQ(v["slope_unit"], "Hz/K");
        EXPECT_NE(r.err.find(std::to_string(want) + " pairs on the times of " + (dir / "therm_240301_235000.TXT").string()),
                  std::string::npos)
            << r.err;
    }
}

// The same pairs whichever file is named first: x and y change places, and
// the slope becomes its reciprocal's neighbour (the other regression line,
// slope_xy * slope_yx = r^2), without units no unit lines.
TEST(StatsAgainst, TheOtherWayRoundIsTheOtherRegressionLine) {
    TempDir dir;
    WriteBench(dir, "counter_240302_000500.TXT", kDayMs + 300'000);
    const std::string therm = (dir / "therm_240301_235000.TXT").string(), counter = (dir / "counter_240302_000500.TXT").string();
    const ToolRun a = Stats({"--against", therm, counter});
    const ToolRun b = Stats({"--against=" + counter, therm});
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    std::map<std::string, std::string> va, vb;
    for (const auto& [n, v] : NameValues(a.out)) va[n] = v;
    for (const auto& [n, v] : NameValues(b.out)) vb[n] = v;
    EXPECT_EQ(va.size(), 6u);
    EXPECT_EQ(va["pairs"], vb["pairs"]);
    EXPECT_EQ(va["r"], vb["r"]);
    const double r = Number(va["r"]);
    EXPECT_NEAR(Number(va["slope"]) * Number(vb["slope"]), r * r, 1e-12);
}

// What gives no line: status 2 and the reason, nothing on standard output.
TEST(StatsAgainst, NoLineSaysWhy) {
    TempDir dir;
    WriteBench(dir, "counter_240305_000000.TXT", 4 * kDayMs);  // four days later
    const std::string therm = (dir / "therm_240301_235000.TXT").string();
    // Thermometer readings that never change; and one with two readings.
    WriteRecord(dir / "flat_240301_235000.TXT", {kDayMs - 598'000, kDayMs - 593'000, kDayMs - 588'000, kDayMs - 583'000},
                {"25.000", "25.000", "25.000", "25.000"});
    WriteRecord(dir / "short_240301_235000.TXT", {kDayMs - 598'000, kDayMs - 593'000}, {"25.000", "25.100"});
    WriteRecord(dir / "empty_240301_235000.TXT", {}, {});
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--against", therm, (dir / "counter_240305_000000.TXT").string()},
         "(2024-03-05T00:00:00.0"},  // ... to ...) and ... (2024-03-01T23:50:02... to ...) do not overlap in time
        {{"--against", therm, (dir / "counter_240305_000000.TXT").string()}, "do not overlap in time: no pairs"},
        {{"--against", (dir / "flat_240301_235000.TXT").string(), therm}, "do not vary: no line"},
        {{"--against", (dir / "short_240301_235000.TXT").string(), therm}, "a line needs three pairs at least"},
        {{"--against", (dir / "empty_240301_235000.TXT").string(), therm}, "holds no reading"},
        {{"--against", (dir / "nothing.TXT").string(), therm}, "cannot read " + (dir / "nothing.TXT").string()},
        {{"--against", therm, dir.path().string()}, "cannot read " + dir.path().string()},
    };
    for (const auto& c : cases) {
        const ToolRun r = Stats(c.args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(StatsAgainst, ArgumentsChecked) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--unit", "Hz", "a.TXT"}, "--unit and --against-unit go with --against"},
        {{"--against-unit", "K", "a.TXT"}, "--unit and --against-unit go with --against"},
        {{"--against", "b.TXT", "--hat", "a.TXT", "c.TXT", "d.TXT"}, "--against and --hat do not go together"},
        {{"--against", "b.TXT", "--export-stable32", "o.dat", "a.TXT"}, "--against and --export-stable32 do not go together"},
        {{"--against", "b.TXT", "a.TXT", "c.TXT"}, "takes FILE2 as the option's value"},
        {{"--against", "b.TXT"}, "no FILE given"},
        {{"--against=", "a.TXT"}, "--against needs the file of the x readings"},
        {{"--against"}, "--against needs a value"},
    };
    for (const auto& c : cases) {
        const ToolRun r = Stats(c.args);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Usage: quillon-stats"), std::string::npos);
    }
    const ToolRun help = Stats({"--help"});
    EXPECT_NE(help.out.find("--against FILE2"), std::string::npos);
}

}  // namespace
