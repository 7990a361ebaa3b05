// The full stability report of 500,000 readings near 10 MHz (summary, tau0
// and every octave Allan deviation), as a multiple of one plain summing pass
// over the same readings; and all the taus together against one pass per tau.
// The runs are repeated and interleaved by default, and each ratio is taken
// between medians of the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "stats/FrequencyStats.h"

namespace {

constexpr std::size_t kReadings = 500000;
const char* const kSum = "BM_PlainSumPass";
const char* const kFull = "BM_FullStats";
const char* const kAllTaus = "BM_AllTaus";
const char* const kOneTau = "BM_OneTauPass";

struct Recording {
    std::vector<double> readings;
    std::vector<std::int64_t> arrivalMs;
    std::vector<double> phase;  // the same readings as phase points, for the one-tau pass
    double tau0S = 0.1;
    std::size_t taus = 0;
    Recording() {
        std::mt19937_64 gen(1);
        std::normal_distribution<double> noise(0.0, 3e-4);
        double drift = 0.0;
        for (std::size_t i = 0; i < kReadings; ++i) {
            drift += 1e-9;
            readings.push_back(10000012.3 + drift + noise(gen));
            arrivalMs.push_back(static_cast<std::int64_t>(i) * 100 + static_cast<std::int64_t>(i % 7 == 3));
        }
        double x = 0.0;
        phase.push_back(x);
        for (double r : readings) phase.push_back(x += r - 10000012.3);
        taus = stats::OverlappingAdev(readings, tau0S).size();
    }
};

const Recording& Data() {
    static const Recording r;
    return r;
}

void BM_PlainSumPass(benchmark::State& state) {
    const auto& r = Data().readings;
    for (auto _ : state) {
        double sum = 0.0;
        for (double v : r) sum += v;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainSumPass)->Unit(benchmark::kMicrosecond);

void BM_FullStats(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) {
        auto s = stats::ComputeFrequencyStats(d.readings, d.arrivalMs);
        if (s.adev.size() != d.taus) state.SkipWithError("taus lost");
        benchmark::DoNotOptimize(s.adev.data());
    }
}
BENCHMARK(BM_FullStats)->Unit(benchmark::kMicrosecond);

void BM_AllTaus(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) {
        auto rows = stats::OverlappingAdev(d.readings, d.tau0S);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_AllTaus)->Unit(benchmark::kMicrosecond);

// One tau's work over the whole phase array: the sum of squared second
// differences at m = 1, the longest of the passes.
void BM_OneTauPass(benchmark::State& state) {
    const auto& x = Data().phase;
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t n = 0; n + 2 < x.size(); ++n) {
            const double d = x[n + 2] - 2.0 * x[n + 1] + x[n];
            sum += d * d;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OneTauPass)->Unit(benchmark::kMicrosecond);

void PrintRatios(const std::map<std::string, double>& times) {
    auto at = [&](const char* name) {
        const auto it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    };
    const double sum = at(kSum), full = at(kFull), all = at(kAllTaus), one = at(kOneTau);
    const std::size_t taus = Data().taus;
    std::printf("\n%zu readings, %zu octave taus (medians of the same run):\n", kReadings, taus);
    if (sum > 0 && full > 0)
        std::printf("  full statistics / one plain summing pass      %8.2fx\n", full / sum);
    if (one > 0 && all > 0)
        std::printf("  all taus together / (one tau pass x %zu taus)  %8.2fx\n", taus, all / (one * taus));
}

}  // namespace

int main(int argc, char** argv) {
    // Repeated and interleaved unless the command line says otherwise (a
    // later flag wins), so a busy spell of the machine hits every benchmark.
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=9", mix = "--benchmark_enable_random_interleaving=true",
                only = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {reps.data(), mix.data(), only.data()});
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    Data();  // build the recording before any timing
    MedianTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.Times());
    benchmark::Shutdown();
    return 0;
}
