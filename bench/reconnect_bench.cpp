// Reconnect latency: from the moment the fake instrument's port is back
// (its pty made and linked again) to the first reading recorded after the
// return, with the recorder's own parts (serial link, device watcher, the
// wait for the same instrument, the recording) run as quillon-rec runs them.
// The yardstick, measured at each of the same returns: the time the fake
// instrument itself takes to reopen its pty and link it. Goal: under 1 s.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "MedianTimes.h"
#include "platform/DeviceWatch.h"
#include "platform/Messages.h"
#include "platform/TtyWait.h"
#include "platform/tools/Poll.h"
#include "platform/tools/Process.h"
#include "records/Recording.h"
#include "serial/Reconnect.h"
#include "serial/SerialLink.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Given to the instrument as its --replug count and also the number of latencies the main loop
// waits for, so the two cannot drift apart.
constexpr int kReturns = 15;
constexpr auto kWait = std::chrono::seconds(30);

// Takes a copy because it sorts. 15 values give the eighth; an even count gives the upper of the
// middle two, and an empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The messages the serial worker and the device watcher post.
struct Inbox {
    plat::WakeEvent wake;
    std::mutex lock;
    // Guarded by lock. Messages of one kind that come before the main loop looks merge into one
    // flag.
    bool receive = false, removed = false, arrived = false;
    plat::HWND hwnd = 0;
    Inbox() {
        int err = 0;
        wake.Create(err);
        hwnd = plat::RegisterWindow([this](plat::UINT msg, plat::WPARAM w, plat::LPARAM) {
            std::lock_guard g(lock);
            if (msg == WM_COMM_RECEIVE) receive = true;
            // Every device change other than an arrival counts as a removal; the main loop asks
            // the link whether its own port is really gone.
            if (msg == plat::WM_DEVICECHANGE) (w == plat::DBT_DEVICEARRIVAL ? arrived : removed) = true;
            wake.Signal();
        });
    }
    // The handler holds this, so it must be unregistered before the members go.
    ~Inbox() { plat::UnregisterWindow(hwnd); }
};

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("quillon-reconnect-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir / "ports");
    ::setenv("QUILLON_PORTS", (dir / "ports").c_str(), 1);
    fs::current_path(dir);

    plat::CChildProcess instrument;
    std::string reason;
    // The port is opened only after the instrument has printed two lines; a failed start or a
    // missing line ends the run.
    if (!instrument.Start({{std::string(QUILLON_BIN_DIR) + "/quillon-instrument", "--ports", (dir / "ports").string(),
                            "--com", "4", "--rate", "max", "--unplug-after", "20", "--replug",
                            std::to_string(kReturns), "--away", "100"},
                           {}, {}, {}, false},
                          &reason) ||
        !instrument.ReadLine(kWait) || !instrument.ReadLine(kWait)) {
        std::fprintf(stderr, "the fake instrument did not start: %s %s\n", reason.c_str(), instrument.Stderr().c_str());
        return 1;
    }

    Inbox inbox;
    CSerialLink link;
    link.SetNotifyWindow(inbox.hwnd);
    const PortId port = ResolvePort("COM4");
    if (!link.OpenPort(port) || !link.SetupBuffers() || !link.ConfigureLine(115200, 8, NOPARITY, ONESTOPBIT)) {
        std::fprintf(stderr, "cannot open COM4: %s\n", link.LastErrorText().c_str());
        return 1;
    }
    CRecording rec;
    if (!rec.Start(plat::GetLocalTime())) return 1;
    CPortReturn back;
    back.Remember(port, 115200);
    plat::DeviceWatch watch;
    // Bound to the link object, which Try reopens in place, so the same reader serves before and
    // after a return.
    const auto read = [&link](std::uint8_t* dst, std::size_t max) { return link.ReadInput(dst, max); };

    std::vector<double> latency, reopen;  // seconds
    Clock::time_point returned{};
    bool waitingForFirst = false;
    // Only the first reading after a return is timed: returned at 5.000 s and a reading at 5.004 s
    // add 0.004; later readings leave at once.
    const auto shown = [&](double, std::uint32_t, std::int64_t) {
        if (!waitingForFirst) return;
        waitingForFirst = false;
        latency.push_back(std::chrono::duration<double>(Clock::now() - returned).count());
    };
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    while (static_cast<int>(latency.size()) < kReturns && Clock::now() < deadline) {
        // While the port is away the wait ends when the next try is due; otherwise it ends after a
        // second at the latest, so the deadline is still checked.
        const int timeout = back.Waiting() ? back.NextTryMs(Clock::now()) : 1000;
        plat::WaitReadable({inbox.wake.Fd()}, timeout);
        // Cleared before the flags are taken: a message that comes in between signals again, so at
        // worst the loop wakes once for nothing.
        inbox.wake.Clear();
        bool receive, removed, arrived;
        {
            std::lock_guard g(inbox.lock);
            receive = std::exchange(inbox.receive, false);
            removed = std::exchange(inbox.removed, false);
            arrived = std::exchange(inbox.arrived, false);
        }
        // The instrument's word of its return: when, and what its own reopening took.
        while (auto line = instrument.ReadLine(std::chrono::milliseconds(0))) {
            long long at = 0, took = 0;
            // The skipped word is not counted, so 2 means that both numbers were read.
            if (std::sscanf(line->c_str(), "replugged %*s at %lld ns, reopen took %lld ns", &at, &took) == 2) {
                // Taken as steady_clock time since its epoch, so the latency only makes sense if
                // the instrument reads the same system clock.
                returned = Clock::time_point(std::chrono::nanoseconds(at));
                reopen.push_back(static_cast<double>(took) * 1e-9);
                waitingForFirst = true;
            }
        }
        if (back.Waiting()) {
            if (back.Try(link, Clock::now(), arrived).result == CPortReturn::Result::Reopened) {
                watch.Stop();
                // The return is marked before Receive, so that the mark comes ahead of the first
                // new reading.
                rec.MarkPortBack(plat::GetLocalTime());
                rec.Receive(read, shown);
            }
            continue;
        }
        // A removal also reads, so that input still waiting is recorded before the port is closed
        // below.
        if (receive || removed) rec.Receive(read, shown);
        if (removed && link.HungUp()) {
            link.ClosePort();
            rec.MarkPortLost(plat::GetLocalTime());
            back.Lost(Clock::now());
            watch.Start(inbox.hwnd);
        }
    }
    // The loop can also end at the deadline with the port away and the watcher still running.
    watch.Stop();
    link.ClosePort();
    std::string path;
    rec.Finish(&path);
    instrument.Signal(15);
    instrument.WaitExit(kWait);
    std::error_code ec;
    // Leaves the scratch directory before it is deleted; a failed delete only sets ec and does not
    // throw.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir, ec);

    const double lat = Median(latency), yard = Median(reopen);
    std::printf("returns measured: %zu of %d\n", latency.size(), kReturns);
    std::printf("median reconnect latency (port back -> first recorded reading): %.3f ms\n", lat * 1e3);
    std::printf("median time the fake instrument takes to reopen its pty: %.3f ms\n", yard * 1e3);
    std::printf("reconnect latency / instrument's own reopen = %.3g (information)\n", yard > 0 ? lat / yard : 0.0);
    PrintGoal("reconnect latency / 1 s", lat, 1.0, 1.0);
    // The status tells whether all returns were measured, not whether the goal was met.
    return static_cast<int>(latency.size()) == kReturns ? 0 : 1;
}
