// The window following an instrument against the lightest plotters that do
// the same: ttyplot in an xterm and kst, and against the floor of what a
// reading can cost. Each follows a fake instrument of its own (style plain,
// "23.456", the same seed) at 10, 100 and 1000 readings/s, on an X server of
// its own (Xvfb), its client and that server pinned together to one core
// (taskset), as on a small machine; the instruments share another core.
//
//  - Quillon: the real window in a child of this program (--window), which
//    connects to its instrument and says when the first reading is drawn.
//  - ttyplot: `cat DEV | ttyplot` in an xterm, DEV the instrument's pty,
//    put in raw mode by this program (the client: xterm, cat, ttyplot).
//  - kst: kst2 plotting the file the instrument writes with --echo as it
//    grows (its pty is read and dropped by this program).
//  - The floor: a child (--floor) with a thread waiting on its instrument's
//    line as the serial worker does, which reads each line and posts a wake
//    to the window's thread. "bare": the window's thread does nothing;
//    "pixel": it shows one pixel of a widget, so the X server takes a
//    drawing per reading too. The floor a reading costs: the bare one on
//    the client's side, the pixel one for client and X server together.
//
// All tools of a round run at once when there are cores enough (one each
// and one for the instruments), else one after the other; their order is
// random, as is the order of the rates in each round. Every tool is given
// kWarmSeconds from its start, then the CPU time of its client processes
// and of its Xvfb is counted over the same span: the scheduler's
// nanoseconds of each thread (/proc/PID/task/TID/schedstat), and the clock
// ticks of /proc/PID/stat for a thread that ended meanwhile. A reading's
// cost is that CPU over the readings the instrument sent in the span. The
// figures are the medians over the rounds of the per-round ratios.
//
// Start-up: the window's time from Connect to the first reading drawn,
// against the floor child's time from its port's open to the first line a
// recording can keep (the first line after a reset may be partial, so the
// window drops it: the second line).
//
// The peers come from Debian: bench/peers_setup.sh installs them when
// missing (run first, as root or with sudo). Not for CI: one run takes
// about 8 minutes (--rounds N, 5 by default; --rate R for one rate only).
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>

#include "MedianTimes.h"
#include "ScratchDir.h"
#include "app/LoggerDlg.h"
#include "platform/Application.h"
#include "platform/Prompter.h"
#include "platform/SerialPort.h"
#include "platform/TtyWait.h"
#include "platform/qt/DialogImpl.h"
#include "platform/tools/Process.h"
#include "res/Resource.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const std::string kBin = QUILLON_BIN_DIR;
const std::string kBenchDir = QUILLON_BENCH_DIR;
constexpr int kDefaultRounds = 5;
constexpr double kWarmSeconds = 5;
constexpr auto kStartLimit = 60s;
const std::vector<int> kRates = {10, 100, 1000};
// The span counted at each rate: a few hundred readings at least, so a
// clock tick of /proc/PID/stat is a small part of the least figure.
double MeasureSeconds(int rate) { return rate <= 10 ? 30 : rate <= 100 ? 15 : 10; }

// ---- the children --------------------------------------------------------

class SilentPrompter final : public plat::IPrompter {
public:
    int MessageBox(plat::HWND, const std::string&, const std::string&, plat::UINT) override { return plat::IDOK; }
    std::optional<std::string> OpenFile(plat::HWND, const std::string&) override { return std::nullopt; }
};

class FollowDlg : public CLoggerDlg {
public:
    QWidget* Chart() const {
        const plat::qt::ControlRec* rec = impl().Find(res::IDC_CHART);
        return rec ? rec->widget.data() : nullptr;
    }
};

// Notes the chart's first paint that has a reading to show.
class FirstDrawn final : public QObject {
public:
    FirstDrawn(FollowDlg& dlg, Clock::time_point start) : m_dlg(dlg), m_start(start) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !m_done && m_dlg.m_chart.Store().Count() > 0) {
            m_done = true;
            std::printf("drawn %.6f\n", std::chrono::duration<double>(Clock::now() - m_start).count());
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    FollowDlg& m_dlg;
    Clock::time_point m_start;
    bool m_done = false;
};

// --window COMn: the window connected to COMn, until it is ended.
int WindowChild(int argc, char** argv) {
    plat::PrepareDisplay();
    QApplication app(argc, argv);
    SilentPrompter prompter;
    plat::SetPrompter(&prompter);
    FollowDlg dlg;
    if (!dlg.Create() || !dlg.Chart()) return 1;
    const std::string port = argv[2];
    for (int i = 0; i < dlg.ComboGetCount(res::IDC_PORT_LIST); ++i)
        if (dlg.ComboGetLBText(res::IDC_PORT_LIST, i) == port) dlg.ComboSetCurSel(res::IDC_PORT_LIST, i);
    // Shown and settled first, as a user's window is before Connect.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const auto start = Clock::now();
    FirstDrawn drawn(dlg, start);
    dlg.Chart()->installEventFilter(&drawn);
    dlg.OnConnect();
    if (!dlg.m_comm->IsOpen()) return 1;
    return QApplication::exec();
}

// What the floor's window shows: one pixel, in another colour each time.
class PixelWidget final : public QWidget {
protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(e->rect(), (++m_n & 1) ? Qt::blue : Qt::white);
    }

private:
    unsigned m_n = 0;
};

// --floor LINK bare|pixel: the least a reading can cost (see the top).
int FloorChild(int argc, char** argv) {
    // The display reached as the window reaches it.
    plat::PrepareDisplay();
    QApplication app(argc, argv);
    const bool pixel = std::string(argv[3]) == "pixel";
    PixelWidget w;
    w.resize(480, 300);
    w.show();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    plat::SerialPort port;
    plat::WakeEvent stop;
    int err = 0;
    if (!stop.Create(err)) return 1;
    const auto start = Clock::now();
    if (!port.Open(argv[2]) || !port.SetLine(115200, 8, 0, 0) || !port.Purge(true, false)) return 1;
    std::atomic<int> lines{0};
    std::thread worker([&] {
        unsigned char buf[4096];
        for (;;) {
            const plat::TtyEvents e = plat::WaitTty(port.Fd(), true, stop.Fd());
            if (!e.input) return;
            const long n = plat::ReadTtyNow(port.Fd(), buf, sizeof buf);
            if (n <= 0) continue;
            const int seen = lines += static_cast<int>(std::count(buf, buf + n, '\n'));
            QMetaObject::invokeMethod(
                &w,
                [&, seen] {
                    if (pixel) w.update(w.width() / 2, w.height() / 2, 1, 1);
                    // The first line a recording keeps is the second.
                    static bool told = false;
                    if (!told && seen >= 2) {
                        told = true;
                        std::printf("drawn %.6f\n", std::chrono::duration<double>(Clock::now() - start).count());
                        std::fflush(stdout);
                    }
                },
                Qt::QueuedConnection);
        }
    });
    const int rc = QApplication::exec();
    stop.Signal();
    worker.join();
    return rc;
}

// ---- CPU of processes ----------------------------------------------------

// utime + stime of /proc/PID/stat in seconds (every thread, the gone ones too).
std::optional<double> StatSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto paren = text.rfind(')');
    if (paren == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(paren + 2));
    std::vector<std::string> f;
    for (std::string s; fields >> s;) f.push_back(s);
    // Fields 14 and 15 of the file; f[0] is field 3 (the state).
    if (f.size() < 13) return std::nullopt;
    return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Each thread's nanoseconds on a CPU, by thread id.
std::map<int, double> TaskSeconds(int pid) {
    std::map<int, double> tasks;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double ns = 0;
        if (in >> ns) tasks[std::atoi(task.path().filename().c_str())] = ns / 1e9;
    }
    return tasks;
}

struct ProcSnapshot {
    std::optional<double> stat;
    std::map<int, double> tasks;
};

using Snapshot = std::map<int, ProcSnapshot>;

Snapshot Take(const std::vector<int>& pids) {
    Snapshot s;
    for (int pid : pids) s[pid] = {StatSeconds(pid), TaskSeconds(pid)};
    return s;
}

// The CPU seconds the processes used between two snapshots (a process seen
// in one only is left out: it started or ended within the span): each
// thread's nanoseconds, those of a thread that started within the span
// whole; what a thread that ended within it had used there is only in the
// clock ticks of /proc/PID/stat, so their excess over the rest stands in
// for it when it is more than the ticks' own rounding (Qt's pooled threads
// end idle, 30 s after their last use).
double Used(const Snapshot& before, const Snapshot& after) {
    double total = 0;
    for (const auto& [pid, b] : before) {
        const auto a = after.find(pid);
        if (a == after.end()) continue;
        double ns = 0;
        bool ended = false;
        for (const auto& [tid, s] : b.tasks) {
            const auto now = a->second.tasks.find(tid);
            if (now == a->second.tasks.end()) ended = true;
            else ns += now->second - s;
        }
        for (const auto& [tid, s] : a->second.tasks)
            if (!b.tasks.count(tid)) ns += s;
        const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        if (ended && b.stat && a->second.stat && *a->second.stat - *b.stat > ns + 2 * tick)
            ns = *a->second.stat - *b.stat;
        total += ns;
    }
    return total;
}

// `root` and every process below it.
std::vector<int> ProcessTree(int root) {
    std::map<int, std::vector<int>> children;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const int pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0) continue;
        std::ifstream in(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto paren = text.rfind(')');
        if (paren == std::string::npos) continue;
        std::istringstream fields(text.substr(paren + 2));
        std::string state;
        int ppid = 0;
        fields >> state >> ppid;
        children[ppid].push_back(pid);
    }
    std::vector<int> tree = {root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (int c : children[tree[i]]) tree.push_back(c);
    return tree;
}

// Whether a process of `tree` holds `device` open.
bool HoldsOpen(const std::vector<int>& tree, const std::string& device) {
    for (int pid : tree) {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            std::error_code lec;
            if (fs::read_symlink(fd.path(), lec) == device) return true;
        }
    }
    return false;
}

// ---- the tools -----------------------------------------------------------

std::vector<std::string> Pinned(int core, std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"/usr/bin/taskset", "-c", std::to_string(core)});
    return argv;
}

struct XServer {
    plat::CChildProcess proc;
    std::string display;
    bool Start(int core) {
        if (!proc.Start({Pinned(core, {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
                                       "tcp"}),
                         {}, {}, {}, false}))
            return false;
        const auto number = proc.ReadLine(30s);
        if (!number || number->empty()) return false;
        display = ":" + *number;
        return true;
    }
};

// The fake instrument as comN of `ports`: its pty and link.
struct Instrument {
    plat::CChildProcess proc;
    std::string device, link;
    bool Start(int core, const fs::path& ports, int com, int rate, const std::string& echo = {}) {
        std::vector<std::string> argv = {kBin + "/quillon-instrument", "--ports", ports.string(), "--com",
                                         std::to_string(com), "--rate", std::to_string(rate), "--style", "plain",
                                         "--seed", "3"};
        if (!echo.empty()) argv.insert(argv.end(), {"--echo", echo});
        if (!proc.Start({Pinned(core, argv), {}, {}, {}, false})) return false;
        const auto dev = proc.ReadLine(30s);
        const auto comLine = proc.ReadLine(30s);
        if (!dev || !comLine) return false;
        device = *dev;
        link = comLine->substr(comLine->find(' ') + 1);
        return true;
    }
};

// The instrument's pty opened by this program in raw mode; Flush() tells
// the instrument that its reader is there (it waits for that to send).
struct RawLine {
    int fd = -1;
    bool Open(const std::string& device) {
        fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        if (fd < 0 || tcgetattr(fd, &t) != 0) return false;
        cfmakeraw(&t);
        return tcsetattr(fd, TCSANOW, &t) == 0;
    }
    bool Flush() const { return tcflush(fd, TCIFLUSH) == 0; }
    ~RawLine() {
        if (fd >= 0) close(fd);
    }
};

class Tool {
public:
    explicit Tool(std::string name) : m_name(std::move(name)) {}
    virtual ~Tool() = default;
    const std::string& Name() const { return m_name; }
    // Starts the X server, the instrument and the client; false when one failed.
    bool Start(int core, int instrumentCore, int rate) {
        if (!m_x.Start(core)) return Fail("Xvfb did not start");
        return StartClient(core, instrumentCore, rate);
    }
    // After the start: waits for the client to follow its instrument.
    virtual bool Ready() { return true; }
    virtual std::vector<int> ClientPids() = 0;
    int XPid() const { return m_x.proc.Pid(); }
    std::optional<double> Drawn() const { return m_drawn; }
    std::string Error() const { return m_error; }

protected:
    virtual bool StartClient(int core, int instrumentCore, int rate) = 0;
    bool Fail(const std::string& why) {
        m_error = m_name + ": " + why;
        return false;
    }
    std::vector<std::pair<std::string, std::string>> Env() const {
        fs::permissions(m_dir.path / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        return {{"DISPLAY", m_x.display},
                {"QT_QPA_PLATFORM", "xcb"},
                {"QUILLON_PORTS", (m_dir.path / "ports").string()},
                {"XDG_RUNTIME_DIR", (m_dir.path / "runtime").string()},
                {"XDG_CONFIG_HOME", (m_dir.path / "config").string()},
                {"HOME", m_dir.path.string()}};
    }
    // A child's "drawn SECONDS" line.
    bool ReadDrawn(plat::CChildProcess& child) {
        const auto line = child.ReadLine(kStartLimit);
        double s = 0;
        if (!line || std::sscanf(line->c_str(), "drawn %lf", &s) != 1)
            return Fail("did not draw a reading: " + child.Stderr());
        m_drawn = s;
        return true;
    }

    std::string m_name;
    ScratchDir m_dir;
    XServer m_x;
    Instrument m_instrument;
    std::optional<double> m_drawn;
    std::string m_error;
};

class QuillonTool final : public Tool {
public:
    QuillonTool(std::string self) : Tool("Quillon"), m_self(std::move(self)) {}
    bool Ready() override { return ReadDrawn(m_window); }
    std::vector<int> ClientPids() override { return {m_window.Pid()}; }

private:
    bool StartClient(int core, int instrumentCore, int rate) override {
        if (!m_instrument.Start(instrumentCore, m_dir.path / "ports", 4, rate)) return Fail("no instrument");
        if (!m_window.Start({Pinned(core, {m_self, "--window", "COM4"}), Env(), (m_dir.path / "rec").string(), {},
                             false}))
            return Fail("the window did not start");
        return true;
    }
    std::string m_self;
    plat::CChildProcess m_window;
};

class FloorTool final : public Tool {
public:
    FloorTool(std::string self, bool pixel)
        : Tool(pixel ? "floor (one pixel)" : "floor (bare)"), m_self(std::move(self)), m_pixel(pixel) {}
    bool Ready() override { return ReadDrawn(m_child); }
    std::vector<int> ClientPids() override { return {m_child.Pid()}; }

private:
    bool StartClient(int core, int instrumentCore, int rate) override {
        if (!m_instrument.Start(instrumentCore, m_dir.path / "ports", 5, rate)) return Fail("no instrument");
        if (!m_child.Start({Pinned(core, {m_self, "--floor", m_instrument.link, m_pixel ? "pixel" : "bare"}), Env(),
                            m_dir.path.string(), {}, false}))
            return Fail("the floor's child did not start");
        return true;
    }
    std::string m_self;
    bool m_pixel;
    plat::CChildProcess m_child;
};

class TtyplotTool final : public Tool {
public:
    TtyplotTool() : Tool("ttyplot") {}
    bool Ready() override {
        // The instrument sends once its reader has flushed the line: once
        // cat holds it open.
        const auto until = Clock::now() + kStartLimit;
        while (!HoldsOpen(ProcessTree(m_xterm.Pid()), m_instrument.device)) {
            if (Clock::now() > until || !m_xterm.Running()) return Fail("cat never opened the line");
            std::this_thread::sleep_for(20ms);  // polling another program's state: no event to wait on
        }
        return m_line.Flush() || Fail("the line could not be flushed");
    }
    std::vector<int> ClientPids() override { return ProcessTree(m_xterm.Pid()); }

private:
    bool StartClient(int core, int instrumentCore, int rate) override {
        if (!m_instrument.Start(instrumentCore, m_dir.path / "ports", 6, rate)) return Fail("no instrument");
        if (!m_line.Open(m_instrument.device)) return Fail("its pty could not be made raw");
        const std::string pipe = "cat " + m_instrument.device + " | ttyplot -t quillon-bench";
        if (!m_xterm.Start({Pinned(core, {"/usr/bin/xterm", "-geometry", "80x24+0+0", "-e", "/bin/sh", "-c", pipe}),
                            Env(), m_dir.path.string(), {}, true}))
            return Fail("xterm did not start");
        return true;
    }
    RawLine m_line;
    plat::CChildProcess m_xterm;
};

class KstTool final : public Tool {
public:
    KstTool() : Tool("kst") {}
    ~KstTool() override {
        m_stop = true;
        if (m_drain.joinable()) m_drain.join();
    }
    std::vector<int> ClientPids() override { return ProcessTree(m_kst.Pid()); }

private:
    bool StartClient(int core, int instrumentCore, int rate) override {
        const std::string file = (m_dir.path / "rec" / "readings.txt").string();
        if (!m_instrument.Start(instrumentCore, m_dir.path / "ports", 7, rate, file)) return Fail("no instrument");
        if (!m_line.Open(m_instrument.device) || !m_line.Flush()) return Fail("its pty could not be opened");
        // The pty is read and dropped: kst follows the echo file.
        m_drain = std::thread([this] {
            char buf[4096];
            while (!m_stop) {
                const plat::TtyEvents e = plat::WaitTty(m_line.fd, true, -1, 100);
                if (e.hangUp) return;
                if (e.input) (void)!read(m_line.fd, buf, sizeof buf);
            }
        });
        // kst takes a file that has lines already.
        const auto until = Clock::now() + kStartLimit;
        while (!fs::exists(file) || fs::file_size(file) < 32) {
            if (Clock::now() > until) return Fail("the instrument wrote no lines");
            std::this_thread::sleep_for(20ms);
        }
        if (!m_kst.Start({Pinned(core, {"/usr/bin/kst2", file, "-y", "1"}), Env(), m_dir.path.string(), {}, true}))
            return Fail("kst2 did not start");
        return true;
    }
    RawLine m_line;
    std::atomic<bool> m_stop{false};
    std::thread m_drain;
    plat::CChildProcess m_kst;
};

// ---- rounds --------------------------------------------------------------

struct Figure {
    double client = 0, x = 0;  // CPU seconds a reading
    std::optional<double> drawn;
};

using RoundFigures = std::map<std::string, Figure>;  // by tool name

struct Cores {
    std::vector<int> list;
    Cores() {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &set)) list.push_back(c);
        if (list.empty()) list.push_back(0);
    }
};

struct Setup {
    std::string self;
    bool kst = false;
    Cores cores;
};

std::vector<std::unique_ptr<Tool>> MakeTools(const Setup& s) {
    std::vector<std::unique_ptr<Tool>> tools;
    tools.push_back(std::make_unique<QuillonTool>(s.self));
    tools.push_back(std::make_unique<TtyplotTool>());
    if (s.kst) tools.push_back(std::make_unique<KstTool>());
    tools.push_back(std::make_unique<FloorTool>(s.self, false));
    tools.push_back(std::make_unique<FloorTool>(s.self, true));
    return tools;
}

// Runs `tools` at once at `rate`, each on its core, and measures them over the same span.
bool Measure(std::vector<Tool*> tools, const std::vector<int>& cores, int instrumentCore, int rate,
             RoundFigures& out) {
    for (std::size_t i = 0; i < tools.size(); ++i) {
        if (!tools[i]->Start(cores[i], instrumentCore, rate) || !tools[i]->Ready()) {
            std::fprintf(stderr, "%s\n", tools[i]->Error().c_str());
            return false;
        }
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmSeconds));
    std::vector<std::vector<int>> clients;
    std::vector<Snapshot> c0, x0;
    for (Tool* t : tools) {
        clients.push_back(t->ClientPids());
        c0.push_back(Take(clients.back()));
        x0.push_back(Take({t->XPid()}));
    }
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(MeasureSeconds(rate)));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double readings = seconds * rate;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        Figure& f = out[tools[i]->Name()];
        f.client = Used(c0[i], Take(clients[i])) / readings;
        f.x = Used(x0[i], Take({tools[i]->XPid()})) / readings;
        f.drawn = tools[i]->Drawn();
    }
    return true;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median over the rounds of a per-round value (rounds lacking it left out).
template <class F>
double MedianOver(const std::vector<RoundFigures>& rounds, F value) {
    std::vector<double> v;
    for (const RoundFigures& r : rounds)
        if (const std::optional<double> x = value(r); x && *x > 0) v.push_back(*x);
    return Median(v);
}

std::optional<double> Total(const RoundFigures& r, const std::string& tool) {
    const auto it = r.find(tool);
    if (it == r.end()) return std::nullopt;
    return it->second.client + it->second.x;
}
std::optional<double> Client(const RoundFigures& r, const std::string& tool) {
    const auto it = r.find(tool);
    if (it == r.end()) return std::nullopt;
    return it->second.client;
}
std::optional<double> Ratio(std::optional<double> a, std::optional<double> b) {
    if (!a || !b || !(*b > 0)) return std::nullopt;
    return *a / *b;
}

void PrintRatio(const char* kind, const std::string& what, double ratio, std::optional<double> goal) {
    if (!(ratio > 0)) {
        std::printf("%s %s: not measured\n", kind, what.c_str());
        return;
    }
    const char* build = kShippedBuild ? "" : " (not a Release build: build with -DCMAKE_BUILD_TYPE=Release)";
    if (goal)
        std::printf("GOAL %s = %.3g (goal <= %g) %s%s\n", what.c_str(), ratio, *goal, ratio <= *goal ? "MET" : "NOT MET",
                    build);
    else
        std::printf("INFO %s = %.3g\n", what.c_str(), ratio);
}

void Report(const std::map<int, std::vector<RoundFigures>>& byRate, bool kst) {
    const std::string q = "Quillon", tp = "ttyplot", k = "kst", bare = "floor (bare)", pixel = "floor (one pixel)";
    // The goals: at 10 and 100 readings/s no dearer than ttyplot, at 10/s
    // within twice the floor, at 100/s 0.8 of kst; at 1000/s no worse than
    // the 0.44 of ttyplot measured before the readouts drew their own text.
    const std::map<int, double> vsTtyplot = {{10, 1.0}, {100, 1.0}, {1000, 0.44}};
    for (const auto& [rate, rounds] : byRate) {
        std::printf("\n%d readings/s, medians of %zu rounds (us a reading, client + X server):\n", rate, rounds.size());
        for (const std::string& tool : {q, tp, k, bare, pixel}) {
            const double c = MedianOver(rounds, [&](const RoundFigures& r) { return Client(r, tool); });
            if (!(c > 0)) continue;
            const double x = MedianOver(rounds, [&](const RoundFigures& r) -> std::optional<double> {
                const auto it = r.find(tool);
                return it == r.end() ? std::nullopt : std::optional(it->second.x);
            });
            std::printf("  %-18s %8.1f + %7.1f  (%.3f%% of a core)\n", tool.c_str(), 1e6 * c, 1e6 * x,
                        (c + x) * rate * 100.0);
        }
        const std::string at = std::to_string(rate) + " readings/s: ";
        PrintRatio("GOAL", at + "Quillon / ttyplot, client + X server",
                   MedianOver(rounds, [&](const RoundFigures& r) { return Ratio(Total(r, q), Total(r, tp)); }),
                   vsTtyplot.count(rate) ? std::optional(vsTtyplot.at(rate)) : std::nullopt);
        PrintRatio("INFO", at + "Quillon / ttyplot, client only",
                   MedianOver(rounds, [&](const RoundFigures& r) { return Ratio(Client(r, q), Client(r, tp)); }),
                   std::nullopt);
        if (kst) {
            PrintRatio("GOAL", at + "Quillon / kst, client + X server",
                       MedianOver(rounds, [&](const RoundFigures& r) { return Ratio(Total(r, q), Total(r, k)); }),
                       rate == 100 ? std::optional(0.8) : std::nullopt);
            PrintRatio("INFO", at + "Quillon / kst, client only",
                       MedianOver(rounds, [&](const RoundFigures& r) { return Ratio(Client(r, q), Client(r, k)); }),
                       std::nullopt);
        }
        PrintRatio("GOAL", at + "Quillon / the floor (a line's wake, a posted wake, one pixel), client + X server",
                   MedianOver(rounds, [&](const RoundFigures& r) { return Ratio(Total(r, q), Total(r, pixel)); }),
                   rate == 10 ? std::optional(2.0) : std::nullopt);
        PrintRatio("INFO", at + "Quillon / the floor (a line's wake, a posted wake), client only",
                   MedianOver(rounds, [&](const RoundFigures& r) { return Ratio(Client(r, q), Client(r, bare)); }),
                   std::nullopt);
        const double drawn = MedianOver(rounds, [&](const RoundFigures& r) -> std::optional<double> {
            const auto it = r.find(q);
            return it == r.end() ? std::nullopt : it->second.drawn;
        });
        const double second = MedianOver(rounds, [&](const RoundFigures& r) -> std::optional<double> {
            const auto it = r.find(bare);
            return it == r.end() ? std::nullopt : it->second.drawn;
        });
        // Before the readouts drew their own text the window took 0.41 s at 10/s.
        PrintRatio(rate == 10 ? "GOAL" : "INFO",
                   at + "Connect to the first reading drawn / the line's open to its second line", drawn / second,
                   rate == 10 ? std::optional(0.41 / 0.2) : std::nullopt);
        std::printf("  (%.3f s against %.3f s)\n", drawn, second);
    }
}

int Main(int argc, char** argv) {
    int rounds = kDefaultRounds;
    std::vector<int> rates = kRates;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--rate") rates = {std::max(1, std::atoi(argv[i + 1]))};
    }
    Setup s;
    s.self = fs::canonical("/proc/self/exe").string();
    const auto have = [](const char* p) { return fs::exists(p); };
    if (!have("/usr/bin/ttyplot") || !have("/usr/bin/xterm") || !have("/usr/bin/Xvfb") || !have("/usr/bin/kst2")) {
        const std::string cmd = "/bin/sh " + kBenchDir + "/peers_setup.sh";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "the set-up did not finish: %s\n", cmd.c_str());
    }
    if (!have("/usr/bin/ttyplot") || !have("/usr/bin/xterm") || !have("/usr/bin/Xvfb") || !have("/usr/bin/taskset")) {
        std::fprintf(stderr, "ttyplot, xterm, Xvfb and taskset are needed (bench/peers_setup.sh)\n");
        return 1;
    }
    s.kst = have("/usr/bin/kst2");
    if (!s.kst) std::printf("(kst is not installed: measured against ttyplot and the floor only)\n");

    const std::size_t toolCount = MakeTools(s).size();
    const bool together = s.cores.list.size() >= toolCount + 1;
    std::printf("%ld cores, %zu usable; the tools run %s\n", sysconf(_SC_NPROCESSORS_ONLN), s.cores.list.size(),
                together ? "at once, each on a core of its own" : "one after the other on one core");
    std::mt19937 rng(std::random_device{}());
    std::map<int, std::vector<RoundFigures>> byRate;
    for (int round = 1; round <= rounds; ++round) {
        std::shuffle(rates.begin(), rates.end(), rng);
        for (int rate : rates) {
            auto tools = MakeTools(s);
            std::vector<Tool*> order;
            for (auto& t : tools) order.push_back(t.get());
            std::shuffle(order.begin(), order.end(), rng);
            // The last cores: the instruments on one, each tool on one after it.
            const auto& c = s.cores.list;
            const int instrumentCore = c[c.size() >= 2 ? c.size() - 1 - (together ? toolCount : 1) : 0];
            RoundFigures figures;
            bool ok = true;
            if (together) {
                std::vector<int> cores(c.end() - static_cast<long>(toolCount), c.end());
                ok = Measure(order, cores, instrumentCore, rate, figures);
            } else {
                for (Tool* t : order) ok = ok && Measure({t}, {c.back()}, instrumentCore, rate, figures);
            }
            if (!ok) {
                std::printf("round %d at %d/s failed\n", round, rate);
                continue;
            }
            std::printf("round %d, %d/s:", round, rate);
            for (const auto& [name, f] : figures)
                std::printf("  %s %.1f+%.1f us", name.c_str(), 1e6 * f.client, 1e6 * f.x);
            std::printf("\n");
            std::fflush(stdout);
            byRate[rate].push_back(std::move(figures));
        }
    }
    Report(byRate, s.kst);
    return byRate.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--window") return WindowChild(argc, argv);
    if (argc >= 4 && std::string(argv[1]) == "--floor") return FloorChild(argc, argv);
    return Main(argc, argv);
}
