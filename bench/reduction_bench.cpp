// The reduction of a full store (500,000 samples, Auto X, 480 columns) in
// each display mode, beside a bare min/max pass over the same samples. The
// paint runs it five times a second; Average and Peak to Peak read every
// sample once and should cost about what the bare pass costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "SizedControlWindow.h"
#include "chart/PlotCtrl.h"

namespace {

constexpr int kWidth = 480;  // pixels, a column each
const char* const kBare = "BM_BareMinMaxPass";

// Noisy readings around a slow drift, the same every run.
std::unique_ptr<CPlotCtrl> FullPlot(int mode) {
    static SizedControlWindow window(kWidth, 331);
    auto c = std::make_unique<CPlotCtrl>();
    c->AttachWindow(&window);
    c->Configure({.xGridSpacing = 50,
                  .yGridRows = 10,
                  .columnStep = 1,
                  .traceColour = 0x000000FF,
                  .mode = static_cast<CPlotCtrl::DisplayMode>(mode)});
    std::uint32_t s = 1;
    for (std::int64_t i = 0; i < CPlotStore::kStoreSize; ++i) {
        s = s * 214013u + 2531011u;
        c->AppendSample(1e7 + i * 0.01 + static_cast<double>((s >> 16) & 0x7FFF) * 1e-3);
    }
    c->UpdateViewWindow();
    return c;
}

void BM_ReduceToColumns(benchmark::State& state) {
    auto c = FullPlot(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        c->ReduceToColumns();
        benchmark::DoNotOptimize(c->ShownMax());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReduceToColumns)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_BareMinMaxPass(benchmark::State& state) {
    auto c = FullPlot(0);
    const std::span<const double> samples = c->Store().Samples();
    const double* p = samples.data();
    const auto n = static_cast<std::int64_t>(samples.size());
    for (auto _ : state) {
        double lo = p[0], hi = p[0];
        for (std::int64_t i = 1; i < n; ++i) {
            hi = std::max(hi, p[i]);
            lo = std::min(lo, p[i]);
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
}
BENCHMARK(BM_BareMinMaxPass)->Unit(benchmark::kMicrosecond);

// After the usual table: each mode's time as a multiple of the bare
// pass (the median when the run is repeated).
void PrintRatios(const std::map<std::string, double>& times) {
    const auto bare = times.find(kBare);
    if (bare == times.end() || bare->second <= 0) return;
    std::printf("\nTime relative to the bare min/max pass over the same samples:\n");
    for (const auto& [name, t] : times) {
        if (name != kBare) std::printf("  %-36s %6.2fx\n", name.c_str(), t / bare->second);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.Times());
    benchmark::Shutdown();
    return 0;
}
