// What a new reading costs the window while it follows an instrument at 10
// readings a second, against one whole repaint of its chart at the same
// size, both measured in the same window process one after the other.
//
// A child of this program (started again with --child) runs the real
// window, connects to the fake instrument sending 10 lines/s, lets Auto Y
// settle over kWarmReadings readings, then counts its own CPU time over
// kMeasuredReadings readings (the serial worker, the record file, the
// readouts and the chart's paints all included). Then it paints the whole
// chart kRepaints times in a row into a surface of its size (the kept chart
// forgotten before each) and counts the CPU per paint: the goal, a reading
// costs at most 0.35 of such a repaint. Then it shows the whole chart
// kPacedRepaints times at the readings' pace (a timer, the widget painted
// whole and pushed to the display), which counts a wake from rest as a
// reading does. Last come the floors of a reading: the window's thread
// woken at that pace by another thread's post with nothing to do (as the
// serial worker posts a notification), and one pixel of the chart pushed
// to the display at that pace. Each reading's wakes and CPU are told by
// thread. Medians of kRuns children.
//
// The window runs offscreen first; then, where Xvfb is installed, on an X
// server this program starts, whose CPU is counted over the same readings,
// the paced whole charts and the paced single pixels (each measure closed
// by a round trip to the server, so it has handled all it was sent).
#include <QApplication>
#include <QTimer>
#include <QWidget>
#ifdef QUILLON_BENCH_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#endif
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "MedianTimes.h"
#include "ScratchDir.h"
#include "app/LoggerDlg.h"
#include "platform/Application.h"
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
constexpr int kPacedRepaints = 30;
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

// Each thread's wakes (voluntary context switches: waits that ended) and CPU
// nanoseconds so far, by thread id: where a reading's cost goes.
struct ThreadUse {
    long wakes = 0;
    double cpuNs = 0;
};
std::map<std::string, ThreadUse> ThreadUses() {
    std::map<std::string, ThreadUse> uses;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status"), sched(task.path() / "schedstat");
        ThreadUse& u = uses[task.path().filename().string()];
        sched >> u.cpuNs;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakes = std::atol(line.c_str() + 24);
    }
    return uses;
}

// "main 2.40 wakes 431 us, 1234 1.00 wakes 120 us" for each thread that woke.
std::string PerReading(const std::map<std::string, ThreadUse>& before, const std::map<std::string, ThreadUse>& after,
                       std::uint64_t readings) {
    const std::string self = std::to_string(getpid());
    std::string text;
    for (const auto& [tid, u] : after) {
        const auto b = before.find(tid);
        const ThreadUse was = b == before.end() ? ThreadUse{} : b->second;
        if (u.wakes == was.wakes) continue;
        char buf[128];
        std::snprintf(buf, sizeof buf, "%s%s %.2f wakes %.0f us", text.empty() ? "" : ", ",
                      tid == self ? "main" : ("thread " + tid).c_str(), double(u.wakes - was.wakes) / readings,
                      (u.cpuNs - was.cpuNs) / 1e3 / readings);
        text += buf;
    }
    return text;
}

bool WaitForCount(FollowDlg& dlg, std::uint64_t count, Clock::time_point start) {
    while (dlg.m_recording->RecordCount() < count) {
        if (Clock::now() - start > kLimit) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The X server's CPU seconds so far, once it has handled all we sent it;
// 0 without an X server of our own.
double XServerCpu(int pid) {
    if (pid <= 0) return 0;
#ifdef QUILLON_BENCH_XCB
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* c = x11->connection();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
#endif
    return plat::ProcessCpuSeconds(pid).value_or(0);
}

// Prints "cpu-per-reading cpu-per-repaint cpu-per-paced-repaint x-per-reading
// x-per-paced-repaint" in seconds.
int Child(int argc, char** argv) {
    const char* xPid = std::getenv("QUILLON_BENCH_XSERVER_PID");
    const int xServer = xPid ? std::atoi(xPid) : 0;
    plat::PrepareDisplay();  // the display reached as the program reaches it
    QApplication app(argc, argv);
    SilentPrompter prompter;
    plat::SetPrompter(&prompter);
    FollowDlg dlg;
    if (!dlg.Create() || !dlg.Chart()) return 1;
    for (int i = 0; i < dlg.ComboGetCount(res::IDC_PORT_LIST); ++i)
        if (dlg.ComboGetLBText(res::IDC_PORT_LIST, i) == "COM4") dlg.ComboSetCurSel(res::IDC_PORT_LIST, i);
    const auto start = Clock::now();
    dlg.OnConnect();
    if (!dlg.m_comm->IsOpen()) return 1;
    if (!WaitForCount(dlg, kWarmReadings, start)) return 1;
    const double x0 = XServerCpu(xServer);
    const auto uses0 = ThreadUses();
    const double cpu0 = plat::OwnCpuSeconds();
    if (!WaitForCount(dlg, kWarmReadings + kMeasuredReadings, start)) return 1;
    const double perReading = (plat::OwnCpuSeconds() - cpu0) / kMeasuredReadings;
    const std::string wakeText = " " + PerReading(uses0, ThreadUses(), kMeasuredReadings);
    const double xPerReading = (XServerCpu(xServer) - x0) / kMeasuredReadings;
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

    // Whole repaints of the chart's widget at the readings' pace, pushed to
    // the display as a reading's changes are: what the window and the X
    // server spend to show a whole new chart each time, their wakes from
    // rest included (on this machine a wake costs more than the pixels).
    QWidget* chart = dlg.Chart();
    int paced = 0;
    QTimer pace;
    pace.setInterval(1000 / kRate);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        dlg.m_chart.RedrawWhole();
        chart->repaint();
        if (++paced == kPacedRepaints) pace.stop();
    });
    const double x1 = XServerCpu(xServer);
    const double cpu2 = plat::OwnCpuSeconds();
    pace.start();
    while (paced < kPacedRepaints) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double perPaced = (plat::OwnCpuSeconds() - cpu2) / kPacedRepaints;
    const double xPerPaced = (XServerCpu(xServer) - x1) / kPacedRepaints;

    // The least a reading can cost: the window's thread woken at the
    // readings' pace by another thread's post, as the serial worker posts a
    // notification, with nothing to do and nothing drawn. The process's
    // CPU over it, the poster's own wakes included.
    int bare = 0;
    const double cpu3 = plat::OwnCpuSeconds();
    std::thread poster([&] {
        for (int i = 0; i < kPacedRepaints; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kRate));
            QMetaObject::invokeMethod(qApp, [&] { ++bare; }, Qt::QueuedConnection);
        }
    });
    while (bare < kPacedRepaints) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    poster.join();
    const double perBare = (plat::OwnCpuSeconds() - cpu3) / kPacedRepaints;

    // The least a reading costs the X server: one pixel of the chart shown
    // at the readings' pace, so one push a reading.
    int pixels = 0;
    QTimer pixelPace;
    pixelPace.setInterval(1000 / kRate);
    QObject::connect(&pixelPace, &QTimer::timeout, [&] {
        chart->repaint(0, chart->height() / 2, 1, 1);
        if (++pixels == kPacedRepaints) pixelPace.stop();
    });
    const double x4 = XServerCpu(xServer);
    pixelPace.start();
    while (pixels < kPacedRepaints) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double xPerPixel = (XServerCpu(xServer) - x4) / kPacedRepaints;
    std::printf("%.9f %.9f %.9f %.9f %.9f %.9f %.9f%s\n", perReading, perRepaint, perPaced, xPerReading, xPerPaced,
                perBare, xPerPixel, wakeText.c_str());
    std::fflush(stdout);
    return 0;
}

struct Run {
    double perReading = 0, perRepaint = 0, perPaced = 0, xPerReading = 0, xPerPaced = 0, perBare = 0, xPerPixel = 0;
    std::string wakes;  // each thread's wakes per reading
    bool ok = false;
};

// An X server of our own on a free display, for the runs that count its CPU.
struct XServer {
    plat::CChildProcess proc;
    std::string display;
    bool Start() {
        if (!proc.Start({{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                         {}, {}, {}, false}))
            return false;
        const auto number = proc.ReadLine(std::chrono::seconds(30));
        if (!number || number->empty()) return false;
        display = ":" + *number;
        return true;
    }
};

Run RunOnce(const std::string& self, const XServer* x) {
    Run r;
    ScratchDir dir;
    plat::CChildProcess instrument, window;
    const std::vector<std::string> argv = {kBin + "/quillon-instrument", "--ports", (dir.path / "ports").string(),
                                           "--com", "4", "--rate", std::to_string(kRate), "--seed", "3",
                                           "--unplug-after", std::to_string(kWarmReadings + kMeasuredReadings + 20)};
    if (!instrument.Start({argv, {}, {}, {}, false}) || !instrument.ReadLine(std::chrono::seconds(30)) ||
        !instrument.ReadLine(std::chrono::seconds(30)))
        return r;
    std::vector<std::pair<std::string, std::string>> env = {{"QUILLON_PORTS", (dir.path / "ports").string()},
                                                            {"XDG_RUNTIME_DIR", (dir.path / "runtime").string()},
                                                            {"XDG_CONFIG_HOME", (dir.path / "config").string()},
                                                            {"QT_QPA_PLATFORM", x ? "xcb" : "offscreen"}};
    if (x) {
        env.emplace_back("DISPLAY", x->display);
        env.emplace_back("QUILLON_BENCH_XSERVER_PID", std::to_string(x->proc.Pid()));
    }
    if (!window.Start({{self, "--child"}, env, (dir.path / "rec").string(), {}, false})) return r;
    const auto line = window.ReadLine(kLimit);
    const auto st = window.WaitExit(kLimit);
    int used = 0;
    r.ok = line && st && st->code == 0 &&
           std::sscanf(line->c_str(), "%lf %lf %lf %lf %lf %lf %lf%n", &r.perReading, &r.perRepaint, &r.perPaced,
                       &r.xPerReading, &r.xPerPaced, &r.perBare, &r.xPerPixel, &used) == 7;
    if (r.ok) r.wakes = line->substr(static_cast<std::size_t>(used));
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
    std::vector<double> ratios, paced, readings, repaints, bare, bareRatios;
    for (int i = 0; i < kRuns; ++i) {
        const Run r = RunOnce(self, nullptr);
        if (!r.ok || !(r.perRepaint > 0) || !(r.perPaced > 0) || !(r.perBare > 0)) continue;
        ratios.push_back(r.perReading / r.perRepaint);
        paced.push_back(r.perReading / r.perPaced);
        readings.push_back(r.perReading);
        repaints.push_back(r.perRepaint);
        bare.push_back(r.perBare);
        bareRatios.push_back(r.perBare / r.perRepaint);
        std::printf("run %d: %.1f us a reading, %.1f us a whole repaint, %.1f us a whole repaint at the readings' pace, "
                    "%.1f us a bare posted wake\n  a reading:%s\n",
                    i + 1, 1e6 * r.perReading, 1e6 * r.perRepaint, 1e6 * r.perPaced, 1e6 * r.perBare,
                    r.wakes.c_str());
    }
    std::printf("\n");
    PrintGoal("following at 10 readings/s: window CPU per reading / CPU of one whole chart repaint", Median(ratios),
              1.0, 0.35);
    std::printf("  medians of %zu runs: %.1f us a reading (%.3f%% of a core at 10/s), %.1f us a whole repaint\n",
                ratios.size(), 1e6 * Median(readings), Median(readings) * kRate * 100.0, 1e6 * Median(repaints));
    std::printf("INFO window CPU per reading / CPU of a whole chart repaint shown at the readings' pace = %.3g\n",
                Median(paced));
    std::printf("INFO a bare wake of the window's thread posted at the readings' pace (nothing done, nothing drawn)"
                " / CPU of one whole chart repaint = %.3g\n  (%.1f us: the least a reading costs, against the"
                " goal's %.1f us)\n",
                Median(bareRatios), 1e6 * Median(bare), 0.35 * 1e6 * Median(repaints));
    if (ratios.empty()) return 1;

#ifdef QUILLON_BENCH_XCB
    XServer x;
    if (!fs::exists("/usr/bin/Xvfb") || !x.Start()) {
        std::printf("\n(no Xvfb: the X server's share is not measured)\n");
        return 0;
    }
    std::vector<double> xRatios, xReadings, xRepaints, xWindow, xPixelRatios, xPixels;
    for (int i = 0; i < kRuns; ++i) {
        const Run r = RunOnce(self, &x);
        if (!r.ok || !(r.xPerPaced > 0) || !(r.perPaced > 0)) continue;
        xRatios.push_back(r.xPerReading / r.xPerPaced);
        xReadings.push_back(r.xPerReading);
        xRepaints.push_back(r.xPerPaced);
        xWindow.push_back(r.perReading / r.perPaced);
        xPixelRatios.push_back(r.xPerPixel / r.xPerPaced);
        xPixels.push_back(r.xPerPixel);
        std::printf("X run %d: the server %.1f us a reading, %.1f us a whole chart shown; the window %.1f us a reading, "
                    "%.1f us a whole chart shown\n",
                    i + 1, 1e6 * r.xPerReading, 1e6 * r.xPerPaced, 1e6 * r.perReading, 1e6 * r.perPaced);
    }
    std::printf("\n");
    PrintGoal("following at 10 readings/s on X: X server CPU per reading / X server CPU per whole chart shown at that pace",
              Median(xRatios), 1.0, 0.35);
    std::printf("  medians of %zu runs: the server %.1f us a reading (%.4f%% of a core at 10/s), %.1f us a whole chart\n",
                xRatios.size(), 1e6 * Median(xReadings), Median(xReadings) * kRate * 100.0, 1e6 * Median(xRepaints));
    std::printf("INFO on X: window CPU per reading / window CPU per whole chart shown at that pace = %.3g\n",
                Median(xWindow));
    std::printf("INFO on X: X server CPU per single pixel shown at that pace / X server CPU per whole chart shown = %.3g\n"
                "  (%.1f us: the least a reading that shows anything costs the server)\n",
                Median(xPixelRatios), 1e6 * Median(xPixels));
#endif
    return 0;
}
