// Loading a full record file (500,000 lines) against a bare reader of the
// same file (fgets and from_chars), in one run; prints loader/baseline.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "chart/PlotStore.h"
#include "platform/File.h"
#include "records/RecordFormat.h"
#include "records/RecordLoader.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 500000;

struct RecordFile {
    fs::path dir;
    std::string path;
    RecordFile() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("quillon-bench-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
        plat::SYSTEMTIME t;
        t.wYear = 2012, t.wMonth = 1, t.wDay = 18, t.wHour = 15, t.wMinute = 30, t.wSecond = 45;
        path = (dir / MakeRecordFileName(t)).string();
        std::string text = kRecordHeader;
        for (int i = 0; i < kRecords; ++i) {
            t.wMilliseconds = (i * 50) % 1000;
            text += FormatRecordLine(t, 10000012.0 + (i % 5000) * 0.137);
        }
        plat::CFile f;
        if (!f.Open(path) || !f.Write(text)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    }
    ~RecordFile() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const RecordFile& File() {
    static RecordFile file;
    return file;
}

void BM_Baseline_FgetsFromChars(benchmark::State& state) {
    const std::string& path = File().path;
    std::int64_t values = 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (!f) {
            state.SkipWithError("cannot open");
            return;
        }
        char line[200];
        double sum = 0.0;
        while (std::fgets(line, sizeof line, f)) {
            if (line[0] == ';') continue;
            const char* end = line + std::strlen(line);
            const char* blank = std::strrchr(line, ' ');
            double v = 0.0;
            if (std::from_chars(blank ? blank + 1 : line, end, v).ec == std::errc()) {
                sum += v;
                ++values;
            }
        }
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(values);
}
BENCHMARK(BM_Baseline_FgetsFromChars)->Unit(benchmark::kMillisecond);

void BM_LoadRecordFile(benchmark::State& state) {
    const std::string& path = File().path;
    // Into the chart's store, a batch at a time, as File > Open does.
    auto store = std::make_unique<CPlotStore>();
    std::vector<double> values;
    std::vector<std::int64_t> times;
    const RecordBatchSink sink = [&](std::span<const LoadedRecord> batch) {
        values.clear();
        times.clear();
        for (const LoadedRecord& r : batch) {
            values.push_back(r.value);
            times.push_back(r.arrivalMs);
        }
        store->AppendSamples(values, times);
    };
    std::int64_t loaded = 0;
    for (auto _ : state) {
        store->ClearSamples();
        const LoadOutcome out = LoadRecordFile(path, sink);
        if (!out.opened) {
            state.SkipWithError("cannot open");
            return;
        }
        loaded += static_cast<std::int64_t>(out.records);
        if (out.records != kRecords || store->Count() != kRecords) state.SkipWithError("records lost");
    }
    state.SetItemsProcessed(loaded);
}
BENCHMARK(BM_LoadRecordFile)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's real and CPU time per iteration (the mean when the
// run is repeated) to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0.0, cpu = 0.0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            const bool mean = r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean";
            if (single || mean) times[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Times> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    File();  // write the file before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto base = reporter.times.find("BM_Baseline_FgetsFromChars");
    const auto load = reporter.times.find("BM_LoadRecordFile");
    if (base != reporter.times.end() && load != reporter.times.end() && base->second.real > 0 && base->second.cpu > 0)
        std::printf("loader/baseline = %.2f real time, %.2f CPU time (goal <= 2)\n",
                    load->second.real / base->second.real, load->second.cpu / base->second.cpu);
    return 0;
}
