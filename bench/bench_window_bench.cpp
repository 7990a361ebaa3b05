// The window recording a bench of 8 instruments against the window recording one.
//
//  - 10 readings/s each: the CPU time of the window following 8 fake
//    instruments at 10 lines/s each in the All instruments view, over that
//    of the window following one at 10 lines/s (the chart), for the same
//    kPacedLines lines an instrument. Goal: at most 3 times, the drawing of
//    a frame being shared.
//  - Full speed: 8 instruments sending kFullLines lines each as fast as the
//    window takes them. Every line must be counted; the instrument strip
//    (and the Records readout of the shown instrument) is looked at every
//    10 ms, and each instrument's shown count must change at least 5 times
//    a second. The figure is the slowest instrument's changes a second over
//    those 5.
//
// Each window runs in a child process (this program, started again with
// --child), so its start-up is not counted. Medians of repetitions in
// random interleaved order. QT_QPA_PLATFORM as in window_bench ("offscreen"
// when unset).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "ScratchDir.h"
#include "app/LoggerDlg.h"
#include "platform/Application.h"
#include "platform/Prompter.h"
#include "platform/tools/Process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kInstruments = 8;
constexpr std::uint64_t kPacedLines = 150;  // 15 s at 10 lines/s
constexpr int kPacedRate = 10;
constexpr std::uint64_t kFullLines = 200000;
constexpr auto kLimit = std::chrono::minutes(5);
const std::string kBin = QUILLON_BIN_DIR;
std::string g_self;

// What the window child and its instruments are pointed at.
std::vector<std::pair<std::string, std::string>> Env(const ScratchDir& dir) {
    return {{"QUILLON_PORTS", (dir.path / "ports").string()},
            {"XDG_RUNTIME_DIR", (dir.path / "runtime").string()},
            {"XDG_CONFIG_HOME", (dir.path / "config").string()},
            {"QT_QPA_PLATFORM", std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen"}};
}

struct Figures {
    double cpuSeconds = 0;
    double slowestUpdatesPerSecond = 0;
    bool ok = false;
};

// The window child with `n` fake instruments as COM1..COMn.
class BenchRun {
public:
    BenchRun(int n, std::uint64_t lines, int rate) {
        for (int k = 1; k <= n; ++k) {
            auto child = std::make_unique<plat::CChildProcess>();
            const std::vector<std::string> argv = {kBin + "/quillon-instrument", "--ports", (m_dir.path / "ports").string(),
                                                   "--com", std::to_string(k), "--rate",
                                                   rate > 0 ? std::to_string(rate) : "max", "--seed", std::to_string(k),
                                                   "--unplug-after", std::to_string(lines)};
            if (!child->Start({argv, {}, {}, {}, false}) || !child->ReadLine(std::chrono::seconds(30)) ||
                !child->ReadLine(std::chrono::seconds(30)))
                return;
            m_instruments.push_back(std::move(child));
        }
        m_started = m_child.Start(
            {{g_self, "--child", std::to_string(n), std::to_string(lines)}, Env(m_dir), (m_dir.path / "rec").string(), {}, false});
    }
    Figures Finish() {
        Figures f;
        if (!m_started) return f;
        const auto line = m_child.ReadLine(kLimit);
        const auto st = m_child.WaitExit(kLimit);
        for (auto& i : m_instruments)
            if (i->Running()) i->WaitExit(kLimit);
        f.ok = line && st && st->code == 0 &&
               std::sscanf(line->c_str(), "%lf %lf", &f.cpuSeconds, &f.slowestUpdatesPerSecond) == 2;
        if (!f.ok) std::fprintf(stderr, "the window child failed: %s\n", m_child.Stderr().c_str());
        return f;
    }

private:
    ScratchDir m_dir;
    std::vector<std::unique_ptr<plat::CChildProcess>> m_instruments;
    plat::CChildProcess m_child;
    bool m_started = false;
};

void BM_OneAt10(benchmark::State& state) {
    for (auto _ : state) {
        BenchRun run(1, kPacedLines, kPacedRate);
        const Figures f = run.Finish();
        if (!f.ok) state.SkipWithError("a run failed");
        state.SetIterationTime(f.cpuSeconds);
    }
}
void BM_EightAt10AllInstruments(benchmark::State& state) {
    for (auto _ : state) {
        BenchRun run(kInstruments, kPacedLines, kPacedRate);
        const Figures f = run.Finish();
        if (!f.ok) state.SkipWithError("a run failed");
        state.SetIterationTime(f.cpuSeconds);
    }
}
void BM_EightFullSpeed(benchmark::State& state) {
    for (auto _ : state) {
        BenchRun run(kInstruments, kFullLines, 0);
        const Figures f = run.Finish();
        if (!f.ok) state.SkipWithError("a run failed (or a line was lost)");
        state.SetIterationTime(f.cpuSeconds);
        state.counters["slowest_updates_per_s"] = f.slowestUpdatesPerSecond;
    }
}
BENCHMARK(BM_OneAt10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightAt10AllInstruments)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightFullSpeed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the child ---------------------------------------------------------------

class SilentPrompter final : public plat::IPrompter {
public:
    int MessageBox(plat::HWND, const std::string&, const std::string&, plat::UINT) override { return plat::IDOK; }
    std::optional<std::string> OpenFile(plat::HWND, const std::string&) override { return std::nullopt; }
};

void ChoosePort(CLoggerDlg& dlg, int k) {
    const std::string name = "COM" + std::to_string(k);
    for (int i = 0; i < dlg.ComboGetCount(res::IDC_PORT_LIST); ++i)
        if (dlg.ComboGetLBText(res::IDC_PORT_LIST, i) == name) dlg.ComboSetCurSel(res::IDC_PORT_LIST, i);
}

int Child(int argc, char** argv) {
    plat::PrepareDisplay();
    QApplication app(argc, argv);
    const int n = std::atoi(argv[2]);
    const std::uint64_t lines = std::strtoull(argv[3], nullptr, 10);
    SilentPrompter prompter;
    plat::SetPrompter(&prompter);
    CLoggerDlg dlg;
    if (!dlg.Create()) return 1;
    ChoosePort(dlg, 1);
    for (int k = 2; k <= n; ++k) {
        dlg.OnAddInstrument();
        ChoosePort(dlg, k);
    }
    if (n > 1) {
        dlg.SelectInstrument(0);
        dlg.ShowAllInstruments(true);
    }
    // What each instrument shows of its count: its strip cell, and the
    // shown one's Records readout too; each change is an update seen.
    std::vector<std::string> last(std::size_t(n) + 1);
    std::vector<int> changes(std::size_t(n) + 1, 0);
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const auto& cells = dlg.m_strip.Cells();
        for (std::size_t i = 0; i < cells.size() && i < std::size_t(n); ++i)
            if (cells[i].records != last[i]) {
                last[i] = cells[i].records;
                ++changes[i];
            }
        const std::string records = dlg.GetDlgItemText(res::IDC_RECORDS);
        if (records != last[std::size_t(n)]) {
            last[std::size_t(n)] = records;
            ++changes[std::size_t(n)];
        }
    });
    look.start();

    const auto start = Clock::now();
    const double cpu = plat::OwnCpuSeconds();
    dlg.OnConnectAll();
    auto counted = [&] {
        for (std::size_t i = 0; i < dlg.InstrumentCount(); ++i)
            if (dlg.Instrument(i).acq.Recording().RecordCount() < lines) return false;
        return true;
    };
    while (!counted()) {
        if (Clock::now() - start > kLimit) return 1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double used = plat::OwnCpuSeconds() - cpu;
    look.stop();
    // Nothing lost: every line counted, not one more.
    for (std::size_t i = 0; i < dlg.InstrumentCount(); ++i)
        if (dlg.Instrument(i).acq.Recording().RecordCount() != lines) return 1;
    int slowest = changes[std::size_t(n)];
    for (int i = 0; i < n; ++i)
        if (n > 1) slowest = std::min(slowest, changes[std::size_t(i)]);
    std::printf("%.6f %.3f\n", used, slowest / seconds);
    std::fflush(stdout);
    dlg.OnDisconnectAll();
    return 0;
}

void PrintGoals(const std::map<std::string, double>& t) {
    std::printf("\n");
    const double one = MedianOf(t, "BM_OneAt10"), eight = MedianOf(t, "BM_EightAt10AllInstruments");
    PrintGoal("8 instruments at 10/s, All instruments view: window CPU / one instrument at 10/s", eight, one, 3.0);
    std::printf("  over %.0f s: one %.3f%% of a core, eight %.3f%%\n", double(kPacedLines) / kPacedRate,
                0.1 * one / (double(kPacedLines) / kPacedRate), 0.1 * eight / (double(kPacedLines) / kPacedRate));
    const double updates = MedianCounterOf(t, "BM_EightFullSpeed", "slowest_updates_per_s");
    PrintGoal("8 instruments at full speed, nothing lost: slowest instrument's updates/s / 5", updates, 5.0, 1.0, false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--child") return Child(argc, argv);
    g_self = fs::canonical("/proc/self/exe").string();
    PrintGoals(RunInterleaved(argc, argv, 5));
    return 0;
}
