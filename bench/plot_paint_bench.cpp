// One whole paint of the chart at the program's size (480 x 331) with a full
// store (500,000 samples) in Peak to Peak with Auto X, beside the reduction
// alone on the same chart. The paint runs five times a second; everything
// it does besides the reduction (background, grid, trace, the one copy)
// should cost no more than the reduction itself, so the paint stays within
// three times the reduction.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "SizedControlWindow.h"
#include "chart/PlotCtrl.h"
#include "platform/Gdi.h"
#include "platform/Application.h"

namespace {

constexpr int kW = 480;
constexpr int kH = 331;
const char* const kReduce = "BM_ReduceToColumns";
const char* const kPaint = "BM_DrawItem";

// A chart as the dialog sets it up, full of noisy readings around a slow
// drift (the same every run), with one paint behind it.
std::unique_ptr<CPlotCtrl> FullChart(plat::CDC& target) {
    static SizedControlWindow window(kW, kH);
    auto c = std::make_unique<CPlotCtrl>();
    c->AttachWindow(&window);
    c->Configure({.xGridSpacing = 50,
                  .yGridRows = 10,
                  .columnStep = 1,
                  .traceColour = 0x000000FF,
                  .mode = CPlotCtrl::DisplayMode::PeakToPeak});
    std::uint32_t s = 1;
    for (std::int64_t i = 0; i < CPlotStore::kStoreSize; ++i) {
        s = s * 214013u + 2531011u;
        c->AppendSample(1e7 + i * 0.01 + static_cast<double>((s >> 16) & 0x7FFF) * 1e-3);
    }
    c->DrawItem(target);
    return c;
}

void BM_DrawItem(benchmark::State& state) {
    auto target = plat::CreateImageDC(kW, kH);
    auto c = FullChart(*target);
    for (auto _ : state) {
        c->DrawItem(*target);
        benchmark::ClobberMemory();
    }
    if (c->ColumnCount() != kW - 2) state.SkipWithError("the paint did not fill the plot");
}
BENCHMARK(BM_DrawItem)->Unit(benchmark::kMicrosecond);

void BM_ReduceToColumns(benchmark::State& state) {
    auto target = plat::CreateImageDC(kW, kH);
    auto c = FullChart(*target);
    for (auto _ : state) {
        c->UpdateViewWindow();
        c->ReduceToColumns();
        benchmark::DoNotOptimize(c->ShownMax());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReduceToColumns)->Unit(benchmark::kMicrosecond);

// After the usual table: the paint's time as a multiple of the
// reduction's (the medians when the run is repeated).
void PrintRatios(const std::map<std::string, double>& times) {
    const auto reduce = times.find(kReduce);
    const auto paint = times.find(kPaint);
    if (reduce == times.end() || paint == times.end() || reduce->second <= 0) return;
    std::printf("\nWhole paint relative to the reduction alone: %.2fx (goal: within 3x)\n",
                paint->second / reduce->second);
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs the application, not a screen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return plat::RunApplication(argc, argv, [&] {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        MedianTimesReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintRatios(reporter.Times());
        benchmark::Shutdown();
        return 0;
    });
}
