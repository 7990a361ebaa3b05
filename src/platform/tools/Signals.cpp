/*
 * Turns stop signals into bytes on a non-blocking pipe whose read end Fd gives out. A handler has
 * no object to work on, so the pipe, the first signal and the saved handlers are globals, and
 * g_inUse lets one CStopSignals own them at a time. A second one stays inactive: its Fd is -1 and
 * its destructor changes nothing.
 */
#include "platform/tools/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace plat {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = sizeof kStopSignals / sizeof kStopSignals[0];

// The handler may only touch these: an atomic and a write(2) to the pipe.
std::atomic<int> g_received{0};
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_inUse{false};
struct sigaction g_old[kCount];
struct sigaction g_oldPipe;

void OnStop(int sig) {
    int saved = errno;
    int expected = 0;
    // Only the change from 0 succeeds, so SIGTERM after SIGINT still leaves SIGINT.
    g_received.compare_exchange_strong(expected, sig);
    char one = 1;
    // A full pipe already says "stop"; the result does not matter.
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &one, 1);
    // The interrupted code may be about to read errno, which write can change.
    errno = saved;
}

}  // namespace

CStopSignals::CStopSignals() {
    if (g_inUse.exchange(true)) return;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_inUse = false;
        return;
    }
    // Cleared before the handlers go in, so a signal arriving during set-up is kept.
    g_received = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    // Restarts many interrupted calls, but not poll, which still returns EINTR.
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < kCount; ++i) sigaction(kStopSignals[i], &sa, &g_old[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &g_oldPipe);
    m_active = true;
}

CStopSignals::~CStopSignals() {
    if (!m_active) return;
    // The old handlers return before the pipe closes; otherwise OnStop could write to a closed or
    // reused descriptor.
    for (int i = 0; i < kCount; ++i) sigaction(kStopSignals[i], &g_old[i], nullptr);
    sigaction(SIGPIPE, &g_oldPipe, nullptr);
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_inUse = false;
}

int CStopSignals::Fd() const { return m_active ? g_pipe[0] : -1; }

int CStopSignals::Received() const { return g_received.load(); }

std::string CStopSignals::Name(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
    }
}

int SignalInterrupt() { return SIGINT; }
int SignalTerminate() { return SIGTERM; }
int SignalKill() { return SIGKILL; }

}  // namespace plat
