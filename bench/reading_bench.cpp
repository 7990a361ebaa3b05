// Received bytes to readings: TakeLine and ParseReading over the streams the
// two instruments send, fed 100 bytes per read as the port delivers them,
// against the least any reader does with the same bytes: finding the line
// ends with memchr.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "MedianTimes.h"
#include "serial/RecvBuffer.h"

namespace {

// Both streams hold exactly this many lines, and the checks after the timed loops rely on it.
constexpr int kLines = 20000;

// Frequency counter: grouped digits and a unit ("10.000 012 3 MHz").
std::string CounterStream() {
    std::string s;
    char line[64];
    for (int i = 0; i < kLines; ++i) {
        // Both numbers keep their width, so each line is 18 bytes: i = 3 gives "10.000 021 3 MHz"
        // and CR LF.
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
        // i = 1 gives +1.23456889E+00; after i = 976 (+1.23554389E+00) the values start over.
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
            // pos moves on by what Append returns, not by n; the last piece is cut to what is left
            // of the stream.
            const std::size_t n = std::min<std::size_t>(buf.ReadRoom(), stream.size() - pos);
            pos += buf.Append(std::string_view(stream).substr(pos, n));
            // Takes lines until Nothing before more is appended, as one piece can end several
            // lines. Other results than LineCut give no reading but must not end the loop.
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
    // A line that does not parse is missed here too. The product needs 64 bits: 20000 lines pass
    // the range of a 32-bit int after 107374 iterations.
    if (readings != kLines * static_cast<std::int64_t>(state.iterations())) state.SkipWithError("lines lost");
    state.SetItemsProcessed(readings);
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.size()) * state.iterations());
}

void BM_CounterLines(benchmark::State& state) {
    // Static, because the library may call this function several times to settle the number of
    // iterations; the text is built once, outside the timed loop.
    static const std::string stream = CounterStream();
    FeedStream(state, stream);
}
BENCHMARK(BM_CounterLines);

void BM_MultimeterLines(benchmark::State& state) {
    static const std::string stream = MultimeterStream();
    FeedStream(state, stream);
}
BENCHMARK(BM_MultimeterLines);

// The yardstick: the line ends of the same stream, found with memchr.
void SplitStream(benchmark::State& state, const std::string& stream) {
    std::int64_t lines = 0;
    for (auto _ : state) {
        const char* p = stream.data();
        const char* const end = p + stream.size();
        // Once p reaches end the length is 0 and memchr returns null, which ends the loop.
        while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            p = static_cast<const char*>(nl) + 1;
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    if (lines != kLines * static_cast<std::int64_t>(state.iterations())) state.SkipWithError("lines lost");
}

void BM_CounterSplit(benchmark::State& state) {
    static const std::string stream = CounterStream();
    SplitStream(state, stream);
}
BENCHMARK(BM_CounterSplit);

void BM_MultimeterSplit(benchmark::State& state) {
    static const std::string stream = MultimeterStream();
    SplitStream(state, stream);
}
BENCHMARK(BM_MultimeterSplit);

}  // namespace

int main(int argc, char** argv) {
    const auto t = RunInterleaved(argc, argv);
    // Ratios of median times: 3 ms against 1 ms prints 3.0x. They do not affect the exit status.
    std::printf("\nbytes to readings / memchr line split of the same bytes: counter lines %.1fx, multimeter lines %.1fx\n",
                MedianOf(t, "BM_CounterLines") / MedianOf(t, "BM_CounterSplit"),
                MedianOf(t, "BM_MultimeterLines") / MedianOf(t, "BM_MultimeterSplit"));
    return 0;
}
