// The headless recorder against the plainest reader of the same line. In one
// run, repeated and interleaved: the fake instrument sends kLines counter
// lines as fast as its reader takes them, once into quillon-rec (which
// records every line to its file and prints it to standard output) and once
// into `cat` (which copies the bytes to /dev/null), each on a pty of the
// instrument's own. What counts is the CPU time (user + system) of the reader
// child alone, from its rusage at the exit: the instrument's cost is the
// same in both. Prints quillon-rec's CPU per cat's CPU against its goal, the
// CPU-seconds per million lines of each, and the lines the record file lacks
// (must be 0).
//
// Also, as information: the receive loop and the record file over the same
// bytes in memory, per a memchr split of those bytes into lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "ScratchDir.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "platform/tools/Poll.h"
#include "platform/tools/Process.h"
#include "records/Recording.h"
#include "serial/ReceiveLoop.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kLines = 300000;
const std::string kBin = QUILLON_BIN_DIR;
constexpr auto kLimit = std::chrono::minutes(5);


// The record file of an in-memory recording is made in the current folder.
struct ScopedCwdBench {
    fs::path old = fs::current_path();
    explicit ScopedCwdBench(const fs::path& dir) { fs::current_path(dir); }
    ~ScopedCwdBench() {
        std::error_code ec;
        fs::current_path(old, ec);
    }
};

// The instrument as COM4, sending kLines counter lines at full speed once a
// reader has purged the line, and unplugging once the reader has taken them.
// Returns its device path.
std::string StartInstrument(plat::CChildProcess& child, const ScratchDir& dir, const std::string& echo = {}) {
    std::vector<std::string> argv = {kBin + "/quillon-instrument", "--ports", (dir.path / "ports").string(),
                                     "--com", "4", "--rate", "max", "--seed", "3",
                                     "--unplug-after", std::to_string(kLines)};
    if (!echo.empty()) argv.insert(argv.end(), {"--echo", echo});
    if (!child.Start({argv, {}, {}, {}, false})) return {};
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
        std::vector<char> buf(1 << 16);
        std::size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) lines += std::count(buf.data(), buf.data() + n, '\n');
        std::fclose(f);
    }
    return lines > 0 ? lines - 1 : 0;  // the header
}

// The most lines any recorder run lacked in its file; the first line after
// the start is dropped by design and not counted as lost.
std::uint64_t g_linesLost = 0;
bool g_recorderRan = false;

// quillon-rec on the instrument, its output to /dev/null (fully buffered, as
// for any file). The CPU seconds of quillon-rec, or a negative on a failure.
double RecorderCpu() {
    ScratchDir dir;
    plat::CChildProcess instrument, recorder;
    if (StartInstrument(instrument, dir).empty()) return -1;
    if (!recorder.Start({{kBin + "/quillon-rec", "COM4", "115200"},
                         {{"QUILLON_PORTS", (dir.path / "ports").string()}},
                         (dir.path / "rec").string(),
                         {},
                         true}))
        return -1;
    const auto st = recorder.WaitExit(kLimit);
    const auto inst = instrument.WaitExit(kLimit);
    if (!st || st->code != 0 || !inst || inst->code != 0) {
        std::fprintf(stderr, "quillon-rec run failed: %s\n", recorder.Stderr().c_str());
        return -1;
    }
    const std::uint64_t lines = CountRecordLines(dir.path / "rec");
    g_recorderRan = true;
    g_linesLost = std::max(g_linesLost, lines >= kLines - 1 ? 0 : kLines - 1 - lines);
    return st->cpuSeconds;
}

// `cat` on the same kind of line. The instrument starts on a reader's purge,
// which cat does not make: the purge is made here first (the instrument then
// waits, its pty full, until cat reads). The exclusive use that the purge's
// open takes ends with its close, before cat opens the line.
double CatCpu() {
    ScratchDir dir;
    plat::CChildProcess instrument, cat;
    const std::string device = StartInstrument(instrument, dir);
    if (device.empty()) return -1;
    {
        plat::SerialPort port;
        if (!port.Open(device) || !port.Purge(true, false)) return -1;
    }
    std::string reason;
    if (!cat.Start({{"/bin/cat", device}, {}, {}, {}, true}, &reason)) {
        std::fprintf(stderr, "cannot start cat: %s\n", reason.c_str());
        return -1;
    }
    const auto st = cat.WaitExit(kLimit);
    const auto inst = instrument.WaitExit(kLimit);
    // cat ends on the unplug with a read error (EIO): its status says nothing.
    // The instrument unplugs only once every line has been read.
    if (!st || !inst || inst->code != 0) {
        std::fprintf(stderr, "cat run failed: %s%s\n", instrument.Stderr().c_str(), cat.Stderr().c_str());
        return -1;
    }
    return st->cpuSeconds;
}

void BM_QuillonRecCpu(benchmark::State& state) {
    for (auto _ : state) {
        const double cpu = RecorderCpu();
        if (cpu < 0) {
            state.SkipWithError("the quillon-rec run failed");
            break;
        }
        state.SetIterationTime(cpu);
    }
}
BENCHMARK(BM_QuillonRecCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_CatCpu(benchmark::State& state) {
    for (auto _ : state) {
        const double cpu = CatCpu();
        if (cpu < 0) {
            state.SkipWithError("the cat run failed");
            break;
        }
        state.SetIterationTime(cpu);
    }
}
BENCHMARK(BM_CatCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

struct Shared {
    ScratchDir dir;
    std::string bytes;  // exactly what the instrument sent
};

Shared& Data() {
    static Shared shared;
    return shared;
}

// The instrument's bytes for the in-memory runs, taken by a plain reader.
void MakeBytes() {
    Shared& data = Data();
    ScratchDir dir;
    plat::CChildProcess instrument;
    const std::string device = StartInstrument(instrument, dir);
    plat::SerialPort port;
    if (device.empty() || !port.Open(device) || !port.Purge(true, true)) return;
    std::vector<std::uint8_t> buf(1 << 16);
    std::uint64_t lines = 0;
    while (lines < kLines) {
        if (plat::WaitReadable({port.Fd()}, 30000) < 0) break;
        const long n = port.Read(buf.data(), buf.size());
        if (n < 0) break;
        data.bytes.append(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
        lines += static_cast<std::uint64_t>(std::count(buf.data(), buf.data() + n, '\n'));
    }
    port.Close();
    instrument.WaitExit(kLimit);
}

// The receive loop with its record file over the bytes in memory, 100-byte
// reads, every reading counted, written and shown.
void BM_ReceiveLoopInMemory(benchmark::State& state) {
    const std::string& bytes = Data().bytes;
    if (bytes.empty()) {
        state.SkipWithError("no bytes from the instrument");
        return;
    }
    for (auto _ : state) {
        CRecording rec;
        const ScopedCwdBench cwd(Data().dir.path);
        if (!rec.Start(plat::GetLocalTime())) {
            state.SkipWithError("cannot create the record file");
            break;
        }
        std::size_t at = 0;
        auto read = [&](std::uint8_t* dst, std::size_t max) -> long {
            const std::size_t n = std::min(max, bytes.size() - at);
            std::memcpy(dst, bytes.data() + at, n);
            at += n;
            return static_cast<long>(n);
        };
        std::uint64_t shown = 0;
        rec.Receive(read, [&](double, std::uint32_t, std::int64_t) { ++shown; });
        const std::uint32_t count = rec.RecordCount();
        rec.Finish();
        if (count != kLines || shown != kLines - 1) state.SkipWithError("lines lost in the loop");
    }
}
BENCHMARK(BM_ReceiveLoopInMemory)->Unit(benchmark::kMillisecond);

// The least a reader must do with the same bytes: find every line end.
void BM_MemchrLineSplit(benchmark::State& state) {
    const std::string& bytes = Data().bytes;
    for (auto _ : state) {
        std::uint64_t lines = 0;
        const char* p = bytes.data();
        const char* end = p + bytes.size();
        while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            ++lines;
            p = static_cast<const char*>(nl) + 1;
        }
        benchmark::DoNotOptimize(lines);
        if (lines != kLines) state.SkipWithError("the bytes lack lines");
    }
}
BENCHMARK(BM_MemchrLineSplit)->Unit(benchmark::kMillisecond);

// The median of a benchmark by its function name, whatever options its run
// name carries.
double Median(const std::map<std::string, double>& times, const std::string& name) {
    for (const auto& [run, seconds] : times)
        if (run == name || run.rfind(name + "/", 0) == 0) return MedianOf(times, run);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto times = RunInterleaved(argc, argv, 7, MakeBytes);
    // Manual times are the CPU seconds; the others are real times in memory.
    const double rec = Median(times, "BM_QuillonRecCpu");
    const double cat = Median(times, "BM_CatCpu");
    PrintGoal("quillon-rec: quillon-rec CPU / cat CPU on the same pty", rec, cat, 10);
    const double perMillion = 1e6 / static_cast<double>(kLines);
    std::printf("quillon-rec: %.3f CPU-s per million lines; cat: %.3f CPU-s per million lines (%llu lines a run)\n",
                rec * perMillion, cat * perMillion, static_cast<unsigned long long>(kLines));
    if (g_recorderRan)
        std::printf("lines lost by quillon-rec: %llu (must be 0)\n", static_cast<unsigned long long>(g_linesLost));
    const double loop = Median(times, "BM_ReceiveLoopInMemory");
    const double split = Median(times, "BM_MemchrLineSplit");
    if (loop > 0 && split > 0)
        std::printf("receive loop in memory / memchr line split = %.3g (information)\n", loop / split);
    return g_linesLost == 0 ? 0 : 1;
}
