// One whole paint of the chart at the program's size (480 x 331) in Peak to
// Peak with Auto X, with a full store (500,000 samples) and with 500
// samples, on charts set up alike. The store's block extremes make a
// column's cost independent of its samples, so the full store's paint should
// stay within twice the small one's. As information: the reduction alone,
// and writing the paint's pixels directly (every pixel of the chart once),
// the least a paint can cost.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "platform/Application.h"
#include "platform/Gdi.h"

namespace {

constexpr int kW = 480;
constexpr int kH = 331;
constexpr std::int64_t kFewSamples = 500;
const char* const kPaintFull = "BM_DrawItem/samples:500000";
const char* const kPaintFew = "BM_DrawItem/samples:500";

struct Chart {
    std::unique_ptr<plat::CImageDC> target;
    std::unique_ptr<CPlotCtrl> plot;
};
// Charts built once before any timing, by their number of samples.
std::map<std::int64_t, Chart> g_charts;

// A chart as the dialog sets it up, with `count` noisy readings around a
// slow drift (the same every run) and one paint behind it. The drift over
// the whole plot is the same for every count, so both charts draw the same
// picture.
Chart MakeChart(std::int64_t count) {
    static SizedControlWindow window(kW, kH);
    Chart c{plat::CreateImageDC(kW, kH), std::make_unique<CPlotCtrl>()};
    c.plot->AttachWindow(&window);
    c.plot->Configure({.xGridSpacing = 50,
                       .yGridRows = 10,
                       .columnStep = 1,
                       .traceColour = 0x000000FF,
                       .mode = CPlotCtrl::DisplayMode::PeakToPeak});
    const double drift = 0.01 * static_cast<double>(CPlotStore::kStoreSize) / static_cast<double>(count);
    std::uint32_t s = 1;
    for (std::int64_t i = 0; i < count; ++i) {
        s = s * 214013u + 2531011u;
        c.plot->AppendSample(1e7 + i * drift + static_cast<double>((s >> 16) & 0x7FFF) * 1e-3);
    }
    c.plot->DrawItem(*c.target);
    return c;
}

void BM_DrawItem(benchmark::State& state) {
    Chart& c = g_charts.at(state.range(0));
    for (auto _ : state) {
        c.plot->DrawItem(*c.target);
        benchmark::ClobberMemory();
    }
    if (c.plot->ColumnCount() != kW - 2) state.SkipWithError("the paint did not fill the plot");
}
BENCHMARK(BM_DrawItem)->ArgName("samples")->Arg(kFewSamples)->Arg(CPlotStore::kStoreSize)->Unit(benchmark::kMicrosecond);

void BM_ReduceToColumns(benchmark::State& state) {
    CPlotCtrl& c = *g_charts.at(state.range(0)).plot;
    for (auto _ : state) {
        c.UpdateViewWindow();
        c.ReduceToColumns();
        benchmark::DoNotOptimize(c.ShownMax());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReduceToColumns)->ArgName("samples")->Arg(CPlotStore::kStoreSize)->Unit(benchmark::kMicrosecond);

// Every pixel of a 480 x 331 image written once, as 32-bit words.
void BM_WritePixels(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kW) * kH);
    std::uint32_t colour = 0x00FFFFFF;
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), colour++);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WritePixels)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs the application, not a screen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return plat::RunApplication(argc, argv, [&] {
        const std::map<std::string, double> times = RunInterleaved(argc, argv, 9, [] {
            for (const std::int64_t n : {kFewSamples, CPlotStore::kStoreSize}) g_charts.emplace(n, MakeChart(n));
        });
        const double full = MedianOf(times, kPaintFull);
        std::printf("\n");
        PrintGoal("paint: DrawItem with a full store / DrawItem with 500 samples", full, MedianOf(times, kPaintFew),
                  2.0);
        const double pixels = MedianOf(times, "BM_WritePixels");
        if (full > 0 && pixels > 0) {
            std::printf("INFO paint: reduction / DrawItem with a full store = %.3g\n",
                        MedianOf(times, "BM_ReduceToColumns/samples:500000") / full);
            std::printf("INFO paint: DrawItem with a full store / writing its pixels directly = %.3g\n",
                        full / pixels);
        }
        g_charts.clear();
        return 0;
    });
}
