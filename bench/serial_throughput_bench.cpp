// 1,000,000 counter lines from the fake instrument as fast as the reader takes
// them into quillon-rec (the shared receive loop, 100-byte reads, one record
// line written per reading) and, in the same run, the same bytes through a pty
// into a plain reader with 64 KiB reads. Prints the recorder's share of the
// raw throughput and the lines lost (must be 0), and the instrument's own
// pace. Two in-process runs of the receive loop over the same bytes in memory
// split the recorder's time into framing and parsing versus record writes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "platform/tools/Poll.h"
#include "platform/tools/Process.h"
#include "platform/tools/Pty.h"
#include "platform/SerialPort.h"
#include "records/RecordSession.h"
#include "serial/ReceiveLoop.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t kLines = 1000000;
const std::string kBin = QUILLON_BIN_DIR;
constexpr auto kLimit = std::chrono::minutes(10);

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("quillon-bench-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path / "ports");
        fs::create_directories(path / "rec");
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The instrument as COM4, sending kLines counter lines and unplugging once
// the reader has taken them. Returns its device path.
std::string StartInstrument(plat::CChildProcess& child, const ScratchDir& dir, const std::string& echo = {}) {
    std::vector<std::string> argv = {kBin + "/quillon-instrument", "--ports", (dir.path / "ports").string(),
                                     "--com", "4", "--rate", "max", "--seed", "3",
                                     "--unplug-after", std::to_string(kLines)};
    if (!echo.empty()) argv.insert(argv.end(), {"--echo", echo});
    std::string reason;
    if (!child.Start({argv, {}, {}, {}, false}, &reason)) return {};
    auto device = child.ReadLine(std::chrono::seconds(30));
    child.ReadLine(std::chrono::seconds(30));
    return device.value_or("");
}

std::uint64_t CountRecordLines(const fs::path& dir) {
    std::uint64_t lines = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".TXT") continue;
        std::FILE* f = std::fopen(e.path().c_str(), "rb");
        if (!f) continue;
        char buf[1 << 16];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            for (std::size_t i = 0; i < n; ++i) lines += buf[i] == '\n';
        std::fclose(f);
    }
    return lines > 0 ? lines - 1 : 0;  // the header
}

struct Run {
    double seconds = 0;
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0;
    bool ok = false;
};

// The instrument into quillon-rec; lines counted in the record file.
Run ThroughRecorder(const std::string& echo) {
    ScratchDir dir;
    plat::CChildProcess instrument, recorder;
    Run run;
    if (StartInstrument(instrument, dir, echo).empty()) return run;
    const auto start = Clock::now();
    plat::SpawnOptions rec{{kBin + "/quillon-rec", "COM4", "115200"},
                           {{"QUILLON_PORTS", (dir.path / "ports").string()}},
                           (dir.path / "rec").string(),
                           {},
                           true};
    if (!recorder.Start(rec)) return run;
    auto st = recorder.WaitExit(kLimit);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    instrument.WaitExit(kLimit);
    run.lines = CountRecordLines(dir.path / "rec");
    run.ok = st && st->code == 0;
    if (!run.ok) std::fprintf(stderr, "quillon-rec failed: %s\n", recorder.Stderr().c_str());
    return run;
}

// The same instrument into a plain reader: large reads, line ends counted.
Run ThroughPlainReader() {
    ScratchDir dir;
    plat::CChildProcess instrument;
    Run run;
    const std::string device = StartInstrument(instrument, dir);
    plat::SerialPort port;
    if (device.empty() || !port.Open(device)) return run;
    const auto start = Clock::now();
    port.Purge(true, true);  // the instrument starts on a reader's purge
    std::vector<std::uint8_t> buf(1 << 16);
    while (run.lines < kLines) {
        if (plat::WaitReadable({port.Fd()}, 30000) < 0) break;
        const long n = port.Read(buf.data(), buf.size());
        if (n < 0) break;
        run.bytes += static_cast<std::uint64_t>(n);
        for (long i = 0; i < n; ++i) run.lines += buf[static_cast<std::size_t>(i)] == '\n';
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    port.Close();
    instrument.WaitExit(kLimit);
    run.ok = run.lines == kLines;
    return run;
}

// The same bytes, made beforehand, written into a pty by a thread and read
// by a plain reader: what the pty itself can carry.
Run ThroughRawPty(const std::string& bytes) {
    Run run;
    plat::CPty pty;
    plat::SerialPort port;
    if (!pty.Open() || !port.Open(pty.SlaveName())) return run;
    const auto start = Clock::now();
    std::thread writer([&] { pty.Write(bytes, -1, -1); });
    std::vector<std::uint8_t> buf(1 << 16);
    while (run.bytes < bytes.size()) {
        if (plat::WaitReadable({port.Fd()}, 30000) < 0) break;
        const long n = port.Read(buf.data(), buf.size());
        if (n < 0) break;
        run.bytes += static_cast<std::uint64_t>(n);
        for (long i = 0; i < n; ++i) run.lines += buf[static_cast<std::size_t>(i)] == '\n';
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    run.ok = run.bytes == bytes.size();
    return run;
}

struct Shared {
    ScratchDir dir;
    std::string bytes;  // exactly what the instrument sent
};

Shared& Data() {
    static Shared shared;
    return shared;
}

std::string ReadAll(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[1 << 16];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

void BM_RecorderVsRawPty(benchmark::State& state) {
    Shared& data = Data();
    const std::string echo = (data.dir.path / "sent.bin").string();
    for (auto _ : state) {
        const Run rec = ThroughRecorder(echo);
        data.bytes = ReadAll(echo);
        // A bare pty's pace swings with where the scheduler puts writer and
        // reader (one core or two): the fastest of three is the yardstick.
        Run raw = ThroughRawPty(data.bytes);
        for (int i = 0; i < 2; ++i) {
            const Run again = ThroughRawPty(data.bytes);
            if (again.ok && (!raw.ok || again.seconds < raw.seconds)) raw = again;
        }
        // The instrument's own pace: how fast it makes and sends lines.
        const Run gen = ThroughPlainReader();
        if (!raw.ok || !rec.ok || !gen.ok) {
            state.SkipWithError("a run failed");
            break;
        }
        state.SetIterationTime(rec.seconds);
        const double mb = static_cast<double>(data.bytes.size()) / 1e6;
        state.counters["raw_pty_MBps"] = mb / raw.seconds;
        state.counters["instrument_MBps"] = mb / gen.seconds;
        state.counters["rec_MBps"] = mb / rec.seconds;
        state.counters["rec_lines_per_s"] = static_cast<double>(kLines) / rec.seconds;
        state.counters["ratio_rec_to_raw"] = raw.seconds / rec.seconds;
        // The first line after the start is dropped by design.
        state.counters["lines_lost"] = static_cast<double>(kLines - 1) - static_cast<double>(rec.lines);
    }
}
BENCHMARK(BM_RecorderVsRawPty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The receive loop over the sent bytes in memory, 100-byte reads; with a
// record file (arg 1) each reading also costs one write(2).
void BM_ReceiveLoopInMemory(benchmark::State& state) {
    const std::string& bytes = Data().bytes;
    if (bytes.empty()) {
        state.SkipWithError("no bytes recorded by the end-to-end run");
        return;
    }
    const bool withFile = state.range(0) != 0;
    for (auto _ : state) {
        CRecvBuffer buffer;
        std::uint32_t count = 0;
        plat::CFile file;
        if (withFile && !file.Open((Data().dir.path / "loop.TXT").string())) {
            state.SkipWithError("cannot create the record file");
            break;
        }
        std::size_t at = 0;
        auto read = [&](std::uint8_t* dst, std::size_t max) -> long {
            const std::size_t n = std::min(max, bytes.size() - at);
            std::copy_n(bytes.data() + at, n, dst);
            at += n;
            return static_cast<long>(n);
        };
        auto accept = [&](double reading) { AcceptReading(reading, count, file); };
        ReceivePending(buffer, read, accept);
        benchmark::DoNotOptimize(count);
        if (count != kLines) state.SkipWithError("lines lost in the loop");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(kLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReceiveLoopInMemory)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
