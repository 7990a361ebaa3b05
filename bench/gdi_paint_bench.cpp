// The drawing the chart does five times a second, on the platform's device
// context: background, dotted grid, a 480-point trace and the one copy to the
// target. The background fill is the yardstick the others are read against.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/Gdi.h"

namespace {

constexpr int kW = 480, kH = 331;

std::vector<plat::POINT> Trace() {
    std::vector<plat::POINT> pts;
    unsigned s = 1;
    int y = kH / 2;
    for (int x = 0; x < kW; ++x) {
        s = s * 214013u + 2531011u;
        y += int((s >> 16) % 41) - 20;
        y = y < 0 ? 0 : (y >= kH ? kH - 1 : y);
        pts.push_back({x, y});
    }
    return pts;
}

void Grid(plat::CDC& dc) {
    dc.SelectPen({plat::PenStyle::Dot, 1, 0x00404040});
    for (int y = kH - 1; y >= 0; y -= 10) {
        dc.MoveTo(0, y);
        dc.LineTo(kW, y);
    }
    for (int x = 0; x < kW; x += 10) {
        dc.MoveTo(x, 0);
        dc.LineTo(x, kH);
    }
}

void BM_Background(benchmark::State& state) {
    auto dc = plat::CreateImageDC(kW, kH);
    for (auto _ : state) dc->FillSolidRect({0, 0, kW, kH}, 0x00FFFFFF);
}
BENCHMARK(BM_Background);

void BM_DottedGrid(benchmark::State& state) {
    auto dc = plat::CreateImageDC(kW, kH);
    for (auto _ : state) Grid(*dc);
}
BENCHMARK(BM_DottedGrid);

void BM_Trace(benchmark::State& state) {
    auto dc = plat::CreateImageDC(kW, kH);
    const std::vector<plat::POINT> pts = Trace();
    dc->SelectPen({plat::PenStyle::Solid, int(state.range(0)), 0x000000FF});
    for (auto _ : state) dc->Polyline(pts);
}
BENCHMARK(BM_Trace)->Arg(1)->Arg(2);  // 1: our one-pixel lines; 2: Qt's own stroker

void BM_WholePaint(benchmark::State& state) {
    auto target = plat::CreateImageDC(kW, kH);
    const std::vector<plat::POINT> pts = Trace();
    for (auto _ : state) {
        auto surface = target->CreateCompatible(kW, kH);
        surface->FillSolidRect({0, 0, kW, kH}, 0x00FFFFFF);
        Grid(*surface);
        surface->SelectPen({plat::PenStyle::Solid, 1, 0x000000FF});
        surface->Polyline(pts);
        target->BitBlt(0, 0, kW, kH, *surface, 0, 0);
    }
}
BENCHMARK(BM_WholePaint);

}  // namespace

BENCHMARK_MAIN();
