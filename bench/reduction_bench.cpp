// The reduction of a full store (20,000,000 samples, Auto X, 480 columns) in
// each display mode, beside two passes over the same samples that only the
// memory and the vector unit limit: an SSE2 min/max pass and an SSE2 read
// (a sum). Peak to Peak answers its columns from the store's block extremes
// and should cost a fraction of one min/max pass; Average (from the store's
// running sums) and Equidistant are shown against the read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "MedianTimes.h"
#include "SizedControlWindow.h"
#include "chart/PlotCtrl.h"

namespace {

constexpr int kWidth = 480;  // pixels, a column each
const char* const kMinMaxPass = "BM_Sse2MinMaxPass";
const char* const kRead = "BM_Sse2Read";

// One full chart per display mode, built once before any timing.
std::array<std::unique_ptr<CPlotCtrl>, 3> g_plots;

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

std::span<const double> Samples() { return g_plots[0]->Store().Samples(); }

void BM_ReduceToColumns(benchmark::State& state) {
    CPlotCtrl& c = *g_plots[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        c.ReduceToColumns();
        benchmark::DoNotOptimize(c.ShownMax());
        benchmark::ClobberMemory();
    }
    if (c.ColumnCount() != kWidth - 2) state.SkipWithError("the reduction did not fill the plot");
}
BENCHMARK(BM_ReduceToColumns)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The lowest and highest sample, with the compare chains spread over four
// registers so that only the loads bound the pass.
void BM_Sse2MinMaxPass(benchmark::State& state) {
    const std::span<const double> samples = Samples();
    const double* p = samples.data();
    const std::size_t n = samples.size();
    for (auto _ : state) {
        double lo = p[0], hi = p[0];
        std::size_t i = 0;
#if defined(__SSE2__)
        __m128d lo0 = _mm_set1_pd(lo), lo1 = lo0, lo2 = lo0, lo3 = lo0;
        __m128d hi0 = lo0, hi1 = lo0, hi2 = lo0, hi3 = lo0;
        for (; i + 8 <= n; i += 8) {
            const __m128d a = _mm_loadu_pd(p + i), b = _mm_loadu_pd(p + i + 2);
            const __m128d c = _mm_loadu_pd(p + i + 4), d = _mm_loadu_pd(p + i + 6);
            lo0 = _mm_min_pd(lo0, a);
            hi0 = _mm_max_pd(hi0, a);
            lo1 = _mm_min_pd(lo1, b);
            hi1 = _mm_max_pd(hi1, b);
            lo2 = _mm_min_pd(lo2, c);
            hi2 = _mm_max_pd(hi2, c);
            lo3 = _mm_min_pd(lo3, d);
            hi3 = _mm_max_pd(hi3, d);
        }
        const __m128d l = _mm_min_pd(_mm_min_pd(lo0, lo1), _mm_min_pd(lo2, lo3));
        const __m128d h = _mm_max_pd(_mm_max_pd(hi0, hi1), _mm_max_pd(hi2, hi3));
        lo = std::min(_mm_cvtsd_f64(l), _mm_cvtsd_f64(_mm_unpackhi_pd(l, l)));
        hi = std::max(_mm_cvtsd_f64(h), _mm_cvtsd_f64(_mm_unpackhi_pd(h, h)));
#endif
        for (; i < n; ++i) {
            hi = std::max(hi, p[i]);
            lo = std::min(lo, p[i]);
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
}
BENCHMARK(BM_Sse2MinMaxPass)->Unit(benchmark::kMicrosecond);

// Every sample read once: a sum over four registers.
void BM_Sse2Read(benchmark::State& state) {
    const std::span<const double> samples = Samples();
    const double* p = samples.data();
    const std::size_t n = samples.size();
    for (auto _ : state) {
        double sum = 0.0;
        std::size_t i = 0;
#if defined(__SSE2__)
        __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
        for (; i + 8 <= n; i += 8) {
            s0 = _mm_add_pd(s0, _mm_loadu_pd(p + i));
            s1 = _mm_add_pd(s1, _mm_loadu_pd(p + i + 2));
            s2 = _mm_add_pd(s2, _mm_loadu_pd(p + i + 4));
            s3 = _mm_add_pd(s3, _mm_loadu_pd(p + i + 6));
        }
        const __m128d s = _mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3));
        sum = _mm_cvtsd_f64(s) + _mm_cvtsd_f64(_mm_unpackhi_pd(s, s));
#endif
        for (; i < n; ++i) sum += p[i];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Sse2Read)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const std::map<std::string, double> times = RunInterleaved(argc, argv, 9, [] {
        for (int mode = 0; mode < 3; ++mode) g_plots[static_cast<std::size_t>(mode)] = FullPlot(mode);
    });
    const double minMax = MedianOf(times, kMinMaxPass), read = MedianOf(times, kRead);
    std::printf("\n");
    PrintGoal("reduction: Peak to Peak / SSE2 min/max pass", MedianOf(times, "BM_ReduceToColumns/mode:2"), minMax,
              0.25);
    const double average = MedianOf(times, "BM_ReduceToColumns/mode:1");
    const double equidistant = MedianOf(times, "BM_ReduceToColumns/mode:0");
    if (read > 0) {
        std::printf("INFO reduction: Average / SSE2 read = %.3g\n", average / read);
        std::printf("INFO reduction: Equidistant / SSE2 read = %.3g\n", equidistant / read);
    }
    for (auto& p : g_plots) p.reset();
    return 0;
}
