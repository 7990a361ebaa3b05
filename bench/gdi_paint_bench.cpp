// The drawing the chart does five times a second, on the platform's device
// context: background, dotted grid, a 480-point trace and the one copy to the
// target. Each part is read against writing the same pixels straight into a
// buffer of 32-bit pixels (the least any drawing can do).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "MedianTimes.h"
#include "platform/Gdi.h"

namespace {

constexpr int kW = 480, kH = 331;

// A fixed seed gives every caller the same zigzag, so the pen and the direct writer draw the same
// line. Each step moves y by -20 to 20: the first s is 2745024, s >> 16 is 41, 41 % 41 - 20 is
// -20, and y goes from 165 to 145. Clamping to 0..kH - 1 matters because DirectTrace indexes its
// buffer unchecked.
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

// Leaves its dotted pen selected in `dc`. Rows run up from the bottom one (330, 320 .. 0), columns
// from 0 to 470; DirectGrid must keep the same spacing and start for their ratio to mean anything.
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
    // Selected once, outside the timing, so the loop times the polyline alone.
    dc->SelectPen({plat::PenStyle::Solid, int(state.range(0)), 0x000000FF});
    for (auto _ : state) dc->Polyline(pts);
}
BENCHMARK(BM_Trace)->Arg(1)->Arg(2);  // 1: our one-pixel lines; 2: Qt's own stroker

void BM_WholePaint(benchmark::State& state) {
    auto target = plat::CreateImageDC(kW, kH);
    const std::vector<plat::POINT> pts = Trace();
    for (auto _ : state) {
        // Created inside the loop so that each paint pays for its surface, as BM_DirectWholePaint
        // does.
        auto surface = target->CreateCompatible(kW, kH);
        surface->FillSolidRect({0, 0, kW, kH}, 0x00FFFFFF);
        Grid(*surface);
        // Has to follow Grid, or the trace would be drawn with the dotted pen.
        surface->SelectPen({plat::PenStyle::Solid, 1, 0x000000FF});
        surface->Polyline(pts);
        target->BitBlt(0, 0, kW, kH, *surface, 0, 0);
    }
}
BENCHMARK(BM_WholePaint);

// ---- the same pixels written directly ------------------------------------------

using Pixels = std::vector<std::uint32_t>;

void DirectFill(Pixels& px) { std::fill(px.begin(), px.end(), 0xFFFFFFFFu); }

// Every other pixel of the grid's rows and columns, as the dotted pen sets them.
void DirectGrid(Pixels& px) {
    for (int y = kH - 1; y >= 0; y -= 10)
        for (int x = 0; x < kW; x += 2) px[static_cast<std::size_t>(y * kW + x)] = 0xFF404040u;
    for (int x = 0; x < kW; x += 10)
        for (int y = 0; y < kH; y += 2) px[static_cast<std::size_t>(y * kW + x)] = 0xFF404040u;
}

// One-pixel lines between the trace's points (Bresenham, end point excluded).
void DirectTrace(Pixels& px, const std::vector<plat::POINT>& pts) {
    // Each segment's end is drawn as the start of the next, so no joint is written twice; the
    // trace's very last point stays undrawn.
    for (std::size_t i = 1; i < pts.size(); ++i) {
        int x = pts[i - 1].x, y = pts[i - 1].y;
        const int x1 = pts[i].x, y1 = pts[i].y;
        // dy is kept negative so one error term serves both axes. From (0,0) to (1,3): dx = 1, dy
        // = -3, err = -2, and the pixels set are (0,0), (0,1) and (1,2).
        const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y), sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
        int err = dx + dy;
        while (x != x1 || y != y1) {
            px[static_cast<std::size_t>(y * kW + x)] = 0xFFFF0000u;
            // Taken before either step, so both tests see the same error and a diagonal move can
            // change x and y in one pass.
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x += sx;
            if (e2 <= dx) err += dx, y += sy;
        }
    }
}

void BM_DirectBackground(benchmark::State& state) {
    Pixels px(kW * kH);
    for (auto _ : state) {
        DirectFill(px);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectBackground);

void BM_DirectGrid(benchmark::State& state) {
    Pixels px(kW * kH);
    for (auto _ : state) {
        DirectGrid(px);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectGrid);

void BM_DirectTrace(benchmark::State& state) {
    Pixels px(kW * kH);
    const std::vector<plat::POINT> pts = Trace();
    for (auto _ : state) {
        DirectTrace(px, pts);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectTrace);

void BM_DirectWholePaint(benchmark::State& state) {
    Pixels target(kW * kH);
    const std::vector<plat::POINT> pts = Trace();
    for (auto _ : state) {
        // The vector zeroes its 158,880 words before DirectFill overwrites them, and that cost is
        // part of the yardstick.
        Pixels surface(kW * kH);
        DirectFill(surface);
        DirectGrid(surface);
        DirectTrace(surface, pts);
        std::memcpy(target.data(), surface.data(), surface.size() * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectWholePaint);

}  // namespace

int main(int argc, char** argv) {
    // The names looked up below must match the registered ones, as MedianOf gives 0 for a name
    // that did not run. Times come in each benchmark's own unit, so both sides of a ratio must
    // share one; here all keep the default.
    const auto t = RunInterleaved(argc, argv);
    std::printf("\nDrawing / the same pixels written directly (medians of the same run):\n");
    std::printf("  whole chart paint %.1fx, background %.2fx, dotted grid %.1fx, 1 px trace %.1fx\n",
                MedianOf(t, "BM_WholePaint") / MedianOf(t, "BM_DirectWholePaint"),
                MedianOf(t, "BM_Background") / MedianOf(t, "BM_DirectBackground"),
                MedianOf(t, "BM_DottedGrid") / MedianOf(t, "BM_DirectGrid"),
                MedianOf(t, "BM_Trace/1") / MedianOf(t, "BM_DirectTrace"));
    // The ratios are information only: a slow result does not change the exit code.
    return 0;
}
