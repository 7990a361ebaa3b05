// The desktop window against the headless recorder on the same kind of line,
// and the window at rest against a Qt window that does nothing.
//
//  - Full speed: the fake instrument sends kFullLines lines as fast as the
//    reader takes them; lines per second of the window (from Connect to the
//    last reading counted) over those of quillon-rec (from its start to its
//    exit). Run one after the other: each takes the machine.
//  - 1000 lines/s: the CPU time the window uses over the CPU time quillon-rec
//    uses for the same kPacedLines lines. The two run side by side, each with
//    an instrument of its own: together they take a fraction of one core.
//  - At rest: the window with no instrument and no demo, and a bare Qt
//    window, side by side for kIdleSeconds after kSettleSeconds to settle;
//    CPU time over CPU time.
//
// Each window runs in a child process (this program, started again with
// --child), so its start-up is not counted and a window never sees another.
// The figures are medians of repetitions in random interleaved order. The
// windows use the platform in QT_QPA_PLATFORM ("offscreen" when unset; run
// under xvfb-run with QT_QPA_PLATFORM=xcb to include an X server's costs).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "app/LoggerDlg.h"
#include "platform/Application.h"
#include "platform/Prompter.h"
#include "platform/tools/Process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A second or more at full speed: long enough for the window's steady state
// (a flood that its event queue must not let pile up), not just a first burst.
constexpr std::uint64_t kFullLines = 3000000;
constexpr std::uint64_t kPacedLines = 10000;
constexpr int kPacedRate = 1000;
constexpr int kIdleSeconds = 60;
// Before the measure: the text cursor blinks 5 s after the last input, and
// Qt cleans up once, 30 s after the last paint (its pixmap cache and its
// pooled threads); none of that recurs while the window rests.
constexpr int kSettleSeconds = 35;
constexpr auto kLimit = std::chrono::minutes(5);
const std::string kBin = QUILLON_BIN_DIR;
std::string g_self;  // this program's path, for the children

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("quillon-bench-" + std::to_string(rd()) + std::to_string(rd()));
        for (const char* sub : {"ports", "rec", "runtime", "config"}) fs::create_directories(path / sub);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::vector<std::pair<std::string, std::string>> Env() const {
        return {{"QUILLON_PORTS", (path / "ports").string()},
                {"XDG_RUNTIME_DIR", (path / "runtime").string()},
                {"XDG_CONFIG_HOME", (path / "config").string()},
                {"QT_QPA_PLATFORM", std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen"}};
    }
};

// The fake instrument as COM4 of `dir`: `lines` counter lines at `rate` (0:
// as fast as the reader takes them), then it unplugs. It starts sending when
// a reader has opened and purged the line.
bool StartInstrument(plat::CChildProcess& child, const ScratchDir& dir, std::uint64_t lines, int rate) {
    const std::vector<std::string> argv = {kBin + "/quillon-instrument", "--ports", (dir.path / "ports").string(),
                                           "--com", "4", "--rate", rate > 0 ? std::to_string(rate) : "max",
                                           "--seed", "3", "--unplug-after", std::to_string(lines)};
    if (!child.Start({argv, {}, {}, {}, false})) return false;
    return child.ReadLine(std::chrono::seconds(30)) && child.ReadLine(std::chrono::seconds(30));
}

struct Figures {
    double seconds = 0;     // wall time of the recording
    double cpuSeconds = 0;  // CPU time of the reader over it
    bool ok = false;
};

// quillon-rec on the instrument until the instrument unplugs.
class RecorderRun {
public:
    RecorderRun(std::uint64_t lines, int rate) {
        if (!StartInstrument(m_instrument, m_dir, lines, rate)) return;
        m_start = Clock::now();
        m_started = m_recorder.Start({{kBin + "/quillon-rec", "COM4", "115200"},
                                      m_dir.Env(),
                                      (m_dir.path / "rec").string(),
                                      {},
                                      true});
    }
    Figures Finish() {
        Figures f;
        if (!m_started) return f;
        const auto st = m_recorder.WaitExit(kLimit);
        f.seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        m_instrument.WaitExit(kLimit);
        f.ok = st && st->code == 0;
        if (st) f.cpuSeconds = st->cpuSeconds;
        if (!f.ok) std::fprintf(stderr, "quillon-rec failed: %s\n", m_recorder.Stderr().c_str());
        return f;
    }

private:
    ScratchDir m_dir;
    plat::CChildProcess m_instrument, m_recorder;
    Clock::time_point m_start;
    bool m_started = false;
};

// A child of this program: the window recording the instrument, the window
// at rest, or the bare window at rest. It prints "seconds cpuSeconds".
class ChildRun {
public:
    ChildRun(const std::string& what, std::uint64_t lines, int rate) {
        if (what == "record" && !StartInstrument(m_instrument, m_dir, lines, rate)) return;
        m_started = m_child.Start({{g_self, "--child", what, std::to_string(lines), std::to_string(kIdleSeconds)},
                                   m_dir.Env(),
                                   (m_dir.path / "rec").string(),
                                   {},
                                   false});
    }
    Figures Finish() {
        Figures f;
        if (!m_started) return f;
        const auto line = m_child.ReadLine(kLimit);
        const auto st = m_child.WaitExit(kLimit);
        if (m_instrument.Running()) m_instrument.WaitExit(kLimit);
        f.ok = line && st && st->code == 0 &&
               std::sscanf(line->c_str(), "%lf %lf", &f.seconds, &f.cpuSeconds) == 2;
        if (!f.ok) std::fprintf(stderr, "the window child failed: %s\n", m_child.Stderr().c_str());
        return f;
    }

private:
    ScratchDir m_dir;
    plat::CChildProcess m_instrument, m_child;
    bool m_started = false;
};

void Report(benchmark::State& state, const Figures& f, double value) {
    if (!f.ok) {
        state.SkipWithError("a run failed");
        return;
    }
    state.SetIterationTime(value);
}

// Manual time is each run's wall time (full speed) or CPU time (the rest).
void BM_WindowFullSpeed(benchmark::State& state) {
    for (auto _ : state) {
        ChildRun window("record", kFullLines, 0);
        const Figures f = window.Finish();
        Report(state, f, f.seconds);
    }
}
void BM_RecorderFullSpeed(benchmark::State& state) {
    for (auto _ : state) {
        RecorderRun rec(kFullLines, 0);
        const Figures f = rec.Finish();
        Report(state, f, f.seconds);
    }
}
// Each pair runs side by side, so one benchmark reports both: its own time
// is the window's CPU, the other's CPU (in milliseconds, as the times) goes
// to a counter.
void BM_PacedCpu(benchmark::State& state) {
    for (auto _ : state) {
        ChildRun window("record", kPacedLines, kPacedRate);
        RecorderRun rec(kPacedLines, kPacedRate);
        const Figures w = window.Finish();
        const Figures r = rec.Finish();
        Report(state, w, w.cpuSeconds);
        state.counters["recorder_cpu_ms"] = 1e3 * r.cpuSeconds;
        if (!r.ok) state.SkipWithError("quillon-rec failed");
    }
}
void BM_IdleCpu(benchmark::State& state) {
    for (auto _ : state) {
        ChildRun window("idle", 0, 0);
        ChildRun bare("bare", 0, 0);
        const Figures w = window.Finish();
        const Figures b = bare.Finish();
        Report(state, w, w.cpuSeconds);
        state.counters["bare_cpu_ms"] = 1e3 * b.cpuSeconds;
        if (!b.ok) state.SkipWithError("the bare window failed");
    }
}
BENCHMARK(BM_WindowFullSpeed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecorderFullSpeed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the children ----------------------------------------------------------

// Messages are answered with OK and not shown: the unplug at the end says so.
class SilentPrompter final : public plat::IPrompter {
public:
    int MessageBox(plat::HWND, const std::string&, const std::string&, plat::UINT) override { return plat::IDOK; }
    std::optional<std::string> OpenFile(plat::HWND, const std::string&) override { return std::nullopt; }
};

void Print(Clock::time_point start, double cpuStart) {
    std::printf("%.6f %.6f\n", std::chrono::duration<double>(Clock::now() - start).count(),
                plat::OwnCpuSeconds() - cpuStart);
    std::fflush(stdout);
}

// Lets the window settle (see kSettleSeconds), then measures the time and
// CPU of `seconds` of the event loop and prints them. One run of the loop
// throughout: ending and starting it again is work of its own.
int RestFor(int seconds) {
    Clock::time_point start;
    double cpu = 0;
    QTimer::singleShot(kSettleSeconds * 1000, qApp, [&] {
        start = Clock::now();
        cpu = plat::OwnCpuSeconds();
    });
    QTimer::singleShot((kSettleSeconds + seconds) * 1000, qApp, [&] {
        Print(start, cpu);
        QCoreApplication::quit();
    });
    return QApplication::exec();
}

int Child(int argc, char** argv) {
    plat::PrepareDisplay();  // the display reached as the program reaches it
    QApplication app(argc, argv);
    const std::string what = argv[2];
    const std::uint64_t lines = std::strtoull(argv[3], nullptr, 10);
    const int seconds = std::atoi(argv[4]);
    if (what == "bare") {
        QWidget window;
        window.resize(800, 600);
        window.show();
        return RestFor(seconds);
    }
    SilentPrompter prompter;
    plat::SetPrompter(&prompter);
    CLoggerDlg dlg;
    if (!dlg.Create()) return 1;
    if (what == "idle") return RestFor(seconds);

    for (int i = 0; i < dlg.ComboGetCount(res::IDC_PORT_LIST); ++i)
        if (dlg.ComboGetLBText(res::IDC_PORT_LIST, i) == "COM4") dlg.ComboSetCurSel(res::IDC_PORT_LIST, i);
    const auto start = Clock::now();
    const double cpu = plat::OwnCpuSeconds();
    dlg.OnConnect();
    if (!dlg.m_comm->IsOpen()) return 1;
    // Every line counted (the first one included, which is dropped).
    while (dlg.m_recording->RecordCount() < lines) {
        if (Clock::now() - start > kLimit) return 1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    Print(start, cpu);
    dlg.OnConnect();  // disconnect: the record file is kept
    return 0;
}

void PrintGoals(const std::map<std::string, double>& t) {
    std::printf("\n");
    // Lines per second: the same line count over each one's time.
    PrintGoal("window full speed: window lines/s / quillon-rec lines/s", MedianOf(t, "BM_RecorderFullSpeed"),
              MedianOf(t, "BM_WindowFullSpeed"), 0.5, false);
    const double windowPaced = MedianOf(t, "BM_PacedCpu");
    const double recPaced = MedianCounterOf(t, "BM_PacedCpu", "recorder_cpu_ms");
    PrintGoal("window at 1000 lines/s: window CPU / quillon-rec CPU", windowPaced, recPaced, 2.0);
    // The medians are in milliseconds.
    const double seconds = static_cast<double>(kPacedLines) / kPacedRate;
    std::printf("  1000 lines/s: window %.2f%% of a core, quillon-rec %.2f%%\n", 0.1 * windowPaced / seconds,
                0.1 * recPaced / seconds);
    const double idle = MedianOf(t, "BM_IdleCpu");
    const double bare = MedianCounterOf(t, "BM_IdleCpu", "bare_cpu_ms");
    PrintGoal("window idle: window CPU / do-nothing window CPU", idle, bare, 3.0);
    std::printf("  over %d s: window %.4f%% of a core, do-nothing window %.4f%%\n", kIdleSeconds,
                0.1 * idle / kIdleSeconds, 0.1 * bare / kIdleSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "--child") return Child(argc, argv);
    g_self = fs::canonical("/proc/self/exe").string();
    PrintGoals(RunInterleaved(argc, argv, 5));
    return 0;
}
