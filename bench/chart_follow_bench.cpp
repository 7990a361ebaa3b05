// What a new reading costs the window while it follows an instrument at 10
// readings a second, against one whole repaint of its chart at the same
// size, both measured in the same window process one after the other.
//
// A child of this program (started again with --child) runs the real
// window, connects to the fake instrument sending 10 lines/s, lets Auto Y
// settle over kWarmReadings readings, then counts its own CPU time over
// kMeasuredReadings readings (the serial worker, the record file, the
// readouts and the chart's paints all included). Then it paints the whole
// chart kRepaints times into a surface of its size (the kept chart
// forgotten before each) and counts the CPU per paint. The
// goal: a reading costs at most 0.35 of a whole repaint. Medians of
// kRuns children. QT_QPA_PLATFORM as the window benchmark (offscreen when
// unset; under xvfb-run with xcb the X server's share shows too).
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "ScratchDir.h"
#include "app/LoggerDlg.h"
#include "platform/Gdi.h"
#include "platform/Prompter.h"
#include "platform/qt/DialogImpl.h"
#include "platform/tools/Process.h"
#include "res/Resource.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 10;
constexpr std::uint64_t kWarmReadings = 20;
constexpr std::uint64_t kMeasuredReadings = 60;
constexpr int kRepaints = 200;
constexpr int kRuns = 5;
constexpr auto kLimit = std::chrono::minutes(3);
const std::string kBin = QUILLON_BIN_DIR;


class SilentPrompter final : public plat::IPrompter {
public:
    int MessageBox(plat::HWND, const std::string&, const std::string&, plat::UINT) override { return plat::IDOK; }
    std::optional<std::string> OpenFile(plat::HWND, const std::string&) override { return std::nullopt; }
};

// The dialog with its chart's widget reachable.
class FollowDlg : public CLoggerDlg {
public:
    QWidget* Chart() const {
        const plat::qt::ControlRec* rec = impl().Find(res::IDC_CHART);
        return rec ? rec->widget.data() : nullptr;
    }
};

bool WaitForCount(FollowDlg& dlg, std::uint64_t count, Clock::time_point start) {
    while (dlg.m_recording.RecordCount() < count) {
        if (Clock::now() - start > kLimit) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Prints "cpu-per-reading cpu-per-repaint" in seconds.
int Child(int argc, char** argv) {
    QApplication app(argc, argv);
    SilentPrompter prompter;
    plat::SetPrompter(&prompter);
    FollowDlg dlg;
    if (!dlg.Create() || !dlg.Chart()) return 1;
    for (int i = 0; i < dlg.ComboGetCount(res::IDC_PORT_LIST); ++i)
        if (dlg.ComboGetLBText(res::IDC_PORT_LIST, i) == "COM4") dlg.ComboSetCurSel(res::IDC_PORT_LIST, i);
    const auto start = Clock::now();
    dlg.OnConnect();
    if (!dlg.m_comm.IsOpen()) return 1;
    if (!WaitForCount(dlg, kWarmReadings, start)) return 1;
    const double cpu0 = plat::OwnCpuSeconds();
    if (!WaitForCount(dlg, kWarmReadings + kMeasuredReadings, start)) return 1;
    const double perReading = (plat::OwnCpuSeconds() - cpu0) / kMeasuredReadings;
    dlg.OnConnect();  // disconnect: nothing more arrives while the repaints are counted

    // The chart's whole paint into a surface of its size, as its widget's
    // paint gets it.
    auto target = plat::CreateImageDC(dlg.m_chart.PlotWidth(), dlg.m_chart.PlotHeight());
    const double cpu1 = plat::OwnCpuSeconds();
    for (int i = 0; i < kRepaints; ++i) {
        dlg.m_chart.RedrawWhole();
        dlg.m_chart.DrawItem(*target);
    }
    const double perRepaint = (plat::OwnCpuSeconds() - cpu1) / kRepaints;
    std::printf("%.9f %.9f\n", perReading, perRepaint);
    std::fflush(stdout);
    return 0;
}

struct Run {
    double perReading = 0, perRepaint = 0;
    bool ok = false;
};

Run RunOnce(const std::string& self) {
    Run r;
    ScratchDir dir;
    plat::CChildProcess instrument, window;
    const std::vector<std::string> argv = {kBin + "/quillon-instrument", "--ports", (dir.path / "ports").string(),
                                           "--com", "4", "--rate", std::to_string(kRate), "--seed", "3",
                                           "--unplug-after", std::to_string(kWarmReadings + kMeasuredReadings + 20)};
    if (!instrument.Start({argv, {}, {}, {}, false}) || !instrument.ReadLine(std::chrono::seconds(30)) ||
        !instrument.ReadLine(std::chrono::seconds(30)))
        return r;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (!window.Start({{self, "--child"},
                       {{"QUILLON_PORTS", (dir.path / "ports").string()},
                        {"XDG_RUNTIME_DIR", (dir.path / "runtime").string()},
                        {"XDG_CONFIG_HOME", (dir.path / "config").string()},
                        {"QT_QPA_PLATFORM", qpa ? qpa : "offscreen"}},
                       (dir.path / "rec").string(),
                       {},
                       false}))
        return r;
    const auto line = window.ReadLine(kLimit);
    const auto st = window.WaitExit(kLimit);
    r.ok = line && st && st->code == 0 && std::sscanf(line->c_str(), "%lf %lf", &r.perReading, &r.perRepaint) == 2;
    if (!r.ok) std::fprintf(stderr, "the window child failed: %s\n", window.Stderr().c_str());
    return r;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--child") return Child(argc, argv);
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::vector<double> ratios, readings, repaints;
    for (int i = 0; i < kRuns; ++i) {
        const Run r = RunOnce(self);
        if (!r.ok || !(r.perRepaint > 0)) continue;
        ratios.push_back(r.perReading / r.perRepaint);
        readings.push_back(r.perReading);
        repaints.push_back(r.perRepaint);
        std::printf("run %d: %.1f us a reading, %.1f us a whole repaint, ratio %.3f\n", i + 1, 1e6 * r.perReading,
                    1e6 * r.perRepaint, r.perReading / r.perRepaint);
    }
    std::printf("\n");
    PrintGoal("following at 10 readings/s: window CPU per reading / CPU of one whole chart repaint", Median(ratios),
              1.0, 0.35);
    std::printf("  medians of %zu runs: %.1f us a reading (%.3f%% of a core at 10/s), %.1f us a whole repaint\n",
                ratios.size(), 1e6 * Median(readings), Median(readings) * kRate * 100.0, 1e6 * Median(repaints));
    return ratios.empty() ? 1 : 0;
}
