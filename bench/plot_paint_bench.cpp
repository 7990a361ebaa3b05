// One whole paint of the chart at the program's size (480 x 331) in Peak to
// Peak with Auto X, with a full store (20,000,000 samples) and with 500
// samples, on charts set up alike. The store's block extremes and its
// running sums every 8 samples make a column's cost independent of its
// samples, so the full store's paint, and its reduction in Peak to Peak and
// in Average, should stay within twice the small one's paint. The store's
// memory per reading at 20,000,000
// against the 16 bytes of a value and its time. As information: the paint
// after one new reading (the kept chart redraws what moved), and writing
// the paint's pixels directly (every pixel of the chart once), the least a
// whole paint can cost.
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
#include "platform/ReservedMemory.h"

namespace {

constexpr int kW = 480;
constexpr int kH = 331;
constexpr std::int64_t kFewSamples = 500;
const char* const kPaintFull = "BM_DrawItem/samples:20000000";
const char* const kPaintFew = "BM_DrawItem/samples:500";

struct Chart {
    std::unique_ptr<plat::CImageDC> target;
    std::unique_ptr<CPlotCtrl> plot;
};
// Charts built once before any timing, by their number of samples.
std::map<std::int64_t, Chart> g_charts;
double g_residentPerReading = 0;  // the process's growth while the full chart was filled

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

// The reduction of a full store in a mode (1 Average, 2 Peak to Peak).
void BM_ReduceToColumns(benchmark::State& state) {
    CPlotCtrl& c = *g_charts.at(CPlotStore::kStoreSize).plot;
    c.SetDisplayMode(static_cast<CPlotCtrl::DisplayMode>(state.range(0)));
    for (auto _ : state) {
        c.UpdateViewWindow();
        c.ReduceToColumns();
        benchmark::DoNotOptimize(c.ShownMax());
        benchmark::ClobberMemory();
    }
    c.SetDisplayMode(CPlotCtrl::DisplayMode::PeakToPeak);
}
BENCHMARK(BM_ReduceToColumns)->ArgName("mode")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The paint after one new reading on a chart of a day's readings (200,000,
// Auto X: the view moves a little with each one), as a recording goes on.
constexpr std::int64_t kDaySamples = 200000;
void BM_DrawItemAfterAReading(benchmark::State& state) {
    Chart& c = g_charts.at(kDaySamples);
    std::uint32_t s = 7;
    for (auto _ : state) {
        s = s * 214013u + 2531011u;
        c.plot->AppendSample(1e7 + static_cast<double>((s >> 16) & 0x7FFF) * 1e-3);
        c.plot->DrawItem(*c.target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawItemAfterAReading)->Unit(benchmark::kMicrosecond);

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
            if (!g_charts.empty()) return;
            const std::size_t before = plat::ResidentBytes();
            g_charts.emplace(CPlotStore::kStoreSize, MakeChart(CPlotStore::kStoreSize));
            g_residentPerReading = static_cast<double>(plat::ResidentBytes() - before) / CPlotStore::kStoreSize;
            g_charts.emplace(kFewSamples, MakeChart(kFewSamples));
            g_charts.emplace(kDaySamples, MakeChart(kDaySamples));
        });
        const double full = MedianOf(times, kPaintFull);
        std::printf("\n");
        PrintGoal("paint: DrawItem with a full store / DrawItem with 500 samples", full, MedianOf(times, kPaintFew),
                  2.0);
        PrintGoal("reduction: Peak to Peak of 20,000,000 samples / DrawItem with 500 samples",
                  MedianOf(times, "BM_ReduceToColumns/mode:2"), MedianOf(times, kPaintFew), 2.0);
        PrintGoal("reduction: Average of 20,000,000 samples / DrawItem with 500 samples",
                  MedianOf(times, "BM_ReduceToColumns/mode:1"), MedianOf(times, kPaintFew), 2.0);
        const CPlotStore& store = g_charts.at(CPlotStore::kStoreSize).plot->Store();
        const double perReading = static_cast<double>(store.MemoryBytes()) / static_cast<double>(store.Count());
        PrintGoal("memory: bytes per reading at 20,000,000 / 16 (a value and its time)", perReading, 16.0, 1.5);
        std::printf("  %.2f bytes per reading held by the store, %.2f by the process's growth (goal <= 24)\n",
                    perReading, g_residentPerReading);
        std::printf("INFO paint: DrawItem after one new reading (200,000 samples) / whole DrawItem with 500 samples = %.3g\n",
                    MedianOf(times, "BM_DrawItemAfterAReading") / MedianOf(times, kPaintFew));
        const double pixels = MedianOf(times, "BM_WritePixels");
        if (full > 0 && pixels > 0) {
            std::printf("INFO paint: DrawItem with a full store / writing its pixels directly = %.3g\n",
                        full / pixels);
        }
        g_charts.clear();
        return 0;
    });
}
