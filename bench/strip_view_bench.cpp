// The All instruments view at 8 instruments of 1000 readings/s: a second's
// readings appended to their runs, read against pushing the same pairs onto
// plain vectors (the least an append can do); and one paint of the 8 strips
// each holding an hour of readings, read against the view's tick (the most a
// paint may take) and against the same paint over a minute of readings
// (how little the paint grows with the readings it covers).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <cstdlib>

#include "MedianTimes.h"
#include "platform/Application.h"
#include "chart/StripView.h"
#include "platform/Gdi.h"

namespace {

constexpr int kRuns = 8, kRate = 1000;
constexpr int kW = 1000, kH = 600;

double Reading(std::int64_t k, int run) { return 10.0 + std::sin(double(k) / 900.0 + run) + 1e-3 * double(k % 7); }

void BM_AppendSecond(benchmark::State& state) {
    CStripView view;
    view.SetSize(kW, kH);
    for (int i = 0; i < kRuns; ++i) view.AddLiveRun("instrument " + std::to_string(i));
    std::int64_t ms = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRate; ++k, ++ms)
            for (int i = 0; i < kRuns; ++i) view.Append(std::size_t(i), Reading(ms, i), ms);
        benchmark::DoNotOptimize(view.Runs().data());
    }
}
BENCHMARK(BM_AppendSecond);

void BM_VectorPushSecond(benchmark::State& state) {
    std::vector<std::vector<double>> values(kRuns);
    std::vector<std::vector<std::int64_t>> times(kRuns);
    std::int64_t ms = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRate; ++k, ++ms)
            for (int i = 0; i < kRuns; ++i) {
                values[std::size_t(i)].push_back(Reading(ms, i));
                times[std::size_t(i)].push_back(ms);
            }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_VectorPushSecond);

// A view of 8 runs of `seconds` seconds each, every run whole in view.
std::unique_ptr<CStripView> MakeView(std::int64_t seconds) {
    auto view = std::make_unique<CStripView>();
    view->SetSize(kW, kH);
    for (int i = 0; i < kRuns; ++i) {
        StripRun run;
        run.name = "instrument " + std::to_string(i);
        const std::int64_t n = seconds * kRate;
        run.values.reserve(std::size_t(n));
        run.arrivalMs.reserve(std::size_t(n));
        for (std::int64_t k = 0; k < n; ++k) {
            run.values.push_back(Reading(k, i));
            run.arrivalMs.push_back(k);
        }
        view->AddRun(std::move(run));
    }
    view->FitAll();
    return view;
}

// Made once, before the first repetition: an hour of 8 runs is half a gigabyte.
std::unique_ptr<CStripView> g_hour, g_minute;

void Paint(benchmark::State& state, std::int64_t seconds) {
    const auto& view = seconds == 60 ? g_minute : g_hour;
    auto dc = plat::CreateImageDC(kW, kH);
    for (auto _ : state) view->DrawItem(*dc);
}
void BM_PaintHour(benchmark::State& state) { Paint(state, 3600); }
void BM_PaintMinute(benchmark::State& state) { Paint(state, 60); }
BENCHMARK(BM_PaintHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMinute)->Unit(benchmark::kMillisecond);

int Run(int argc, char** argv) {
    const auto t = RunInterleaved(argc, argv, 9, [] {
        if (g_hour) return;
        g_hour = MakeView(3600);
        g_minute = MakeView(60);
    });
    const double tickMs = CStripView::kRepaintMs;  // the paints are timed in milliseconds, the appends in ns
    std::printf("\n8 instruments at 1000 readings/s (medians of the same run):\n");
    std::printf("  a second's readings appended / pushed onto plain vectors: %.2fx\n",
                MedianOf(t, "BM_AppendSecond") / MedianOf(t, "BM_VectorPushSecond"));
    std::printf("  a second's readings appended / one second: %.4fx\n", MedianOf(t, "BM_AppendSecond") / 1e9);
    std::printf("  a paint of 8 strips of an hour each / the view's tick: %.3fx\n", MedianOf(t, "BM_PaintHour") / tickMs);
    std::printf("  a paint of an hour each / of a minute each: %.2fx\n",
                MedianOf(t, "BM_PaintHour") / MedianOf(t, "BM_PaintMinute"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing text needs the application, not a screen.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return plat::RunApplication(argc, argv, [&] { return Run(argc, argv); });
}
