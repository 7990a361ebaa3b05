// Received bytes to readings: TakeLine and ParseReading over the streams the
// two instruments send, fed 100 bytes per read as the port delivers them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "serial/RecvBuffer.h"

namespace {

constexpr int kLines = 20000;

// Frequency counter: grouped digits and a unit ("10.000 012 3 MHz").
std::string CounterStream() {
    std::string s;
    char line[64];
    for (int i = 0; i < kLines; ++i) {
        std::snprintf(line, sizeof line, "10.000 %03d %d MHz\r\n", (i * 7) % 1000, i % 10);
        s += line;
    }
    return s;
}

// Multimeter: scientific notation with a sign ("+1.23456789E+00").
std::string MultimeterStream() {
    std::string s;
    char line[64];
    for (int i = 0; i < kLines; ++i) {
        std::snprintf(line, sizeof line, "%+.8E\r\n", 1.23456789 + (i % 977) * 1e-6);
        s += line;
    }
    return s;
}

void FeedStream(benchmark::State& state, const std::string& stream) {
    CRecvBuffer buf;
    std::string line;
    std::int64_t readings = 0;
    double sum = 0.0;
    for (auto _ : state) {
        for (std::size_t pos = 0; pos < stream.size();) {
            const std::size_t n = std::min<std::size_t>(buf.ReadRoom(), stream.size() - pos);
            pos += buf.Append(std::string_view(stream).substr(pos, n));
            for (CRecvBuffer::TakeResult r; (r = buf.TakeLine(line)) != CRecvBuffer::TakeResult::Nothing;) {
                if (r != CRecvBuffer::TakeResult::LineCut) continue;
                if (auto v = ParseReading(line)) {
                    sum += *v;
                    ++readings;
                }
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    if (readings != kLines * static_cast<std::int64_t>(state.iterations())) state.SkipWithError("lines lost");
    state.SetItemsProcessed(readings);
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.size()) * state.iterations());
}

void BM_CounterLines(benchmark::State& state) {
    static const std::string stream = CounterStream();
    FeedStream(state, stream);
}
BENCHMARK(BM_CounterLines);

void BM_MultimeterLines(benchmark::State& state) {
    static const std::string stream = MultimeterStream();
    FeedStream(state, stream);
}
BENCHMARK(BM_MultimeterLines);

}  // namespace

BENCHMARK_MAIN();
