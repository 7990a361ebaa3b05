#include "platform/tools/Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline for poll(2): -1 for no deadline.
int Remaining(bool bounded, Clock::time_point deadline) {
    if (!bounded) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Whole milliseconds, rounded down: 0.9 ms left gives 0. A deadline already past must give 0
    // as well, since poll takes a negative value as no bound.
    return left > 0 ? static_cast<int>(left) : 0;
}

bool MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    // A read on the line returns as soon as one byte is there, with no timer between bytes.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

void SetReason(std::string* reason, const char* what) {
    // Reads errno, so it has to run before any close on the failure path.
    if (reason) *reason = std::string(what) + ": " + std::strerror(errno);
}

// Waits for events on fd or for stopFd. Returns Ready, Stopped, TimedOut or Failed.
PtyWait PollWith(int fd, short events, int stopFd, int timeoutMs) {
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    // Without a stop descriptor only the first entry is handed to poll.
    nfds_t n = stopFd >= 0 ? 2 : 1;
    for (;;) {
        int r = poll(fds, n, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return PtyWait::Failed;
        if (r == 0) return PtyWait::TimedOut;
        // Stop is tested first, so it wins when both are ready and a busy line cannot hold it off.
        // Ready also covers a hang-up or error on fd, which the caller's next read or write brings
        // out.
        if (n == 2 && fds[1].revents) return PtyWait::Stopped;
        return PtyWait::Ready;
    }
}

}  // namespace

CPty::~CPty() { Close(); }

bool CPty::Open(std::string* reason) {
    // Opening again drops the earlier pair, so a reader still on it sees a hang-up.
    Close();
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        SetReason(reason, "posix_openpt");
        return false;
    }
    char name[128] = {};
    int packet = 1;
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        SetReason(reason, "pty set-up");
        close(master);
        return false;
    }
    // From here on each read of the master starts with a status byte, which the reads below rely
    // on.
    if (ioctl(master, TIOCPKT, &packet) != 0) {
        SetReason(reason, "TIOCPKT");
        close(master);
        return false;
    }
    // O_NOCTTY keeps the line from becoming our controlling terminal. This descriptor is polled
    // but never read: a read would take bytes meant for the reader.
    int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave < 0) {
        SetReason(reason, "open slave");
        close(master);
        return false;
    }
    // Raw on both sides: a cooked line discipline would turn CR into LF and
    // hold bytes back until a line end.
    if (!MakeRaw(slave) || !MakeRaw(master)) {
        SetReason(reason, "raw mode");
        close(slave);
        close(master);
        return false;
    }
    // Has to come before the loop below, which ends when a read finds nothing; a blocking master
    // would hang there.
    int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    // Packets from our own set-up are not a reader's: drop them.
    char drop[256];
    while (read(master, drop, sizeof drop) > 0) {
    }
    // The members are set only after every step has succeeded, so a failed Open leaves the object
    // closed.
    m_master = master;
    m_slave = slave;
    m_slaveName = name;
    return true;
}

PtyWait CPty::WaitForReaderFlush(int stopFd, int timeoutMs) {
    if (m_master < 0) return PtyWait::Failed;
    const bool bounded = timeoutMs >= 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(bounded ? timeoutMs : 0);
    for (;;) {
        // Each read gives one packet: a status byte, then data when the status is 0.
        unsigned char packet[512];
        ssize_t n = read(m_master, packet, sizeof packet);
        if (n > 0) {
            // The status is a set of bits, so a purge is found even when it comes together with
            // other events.
            if (packet[0] != TIOCPKT_DATA && (packet[0] & TIOCPKT_FLUSHREAD)) return PtyWait::Ready;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return PtyWait::Failed;
        // Reached only once the packets are used up. POLLPRI is asked for because packet mode
        // announces a status change that way.
        PtyWait w = PollWith(m_master, POLLIN | POLLPRI, stopFd, Remaining(bounded, deadline));
        if (w != PtyWait::Ready) return w;
    }
}

PtyWait CPty::Write(std::string_view bytes, int stopFd, int timeoutMs, std::string* reason) {
    if (m_master < 0) {
        if (reason) *reason = "the line is closed";
        return PtyWait::Failed;
    }
    const bool bounded = timeoutMs >= 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(bounded ? timeoutMs : 0);
    while (!bytes.empty()) {
        ssize_t n = write(m_master, bytes.data(), bytes.size());
        if (n > 0) {
            // The queue may take only part: if 100 of 300 bytes go in, the loop goes on with the
            // other 200. When the call ends with Stopped, TimedOut or Failed, a first part may
            // already be on the line, and the count is not reported.
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            SetReason(reason, "write");
            return PtyWait::Failed;
        }
        // EAGAIN means the queue is full; this sleeps until the reader has made room.
        PtyWait w = PollWith(m_master, POLLOUT, stopFd, Remaining(bounded, deadline));
        if (w != PtyWait::Ready) return w;
    }
    return PtyWait::Ready;
}

PtyWait CPty::Read(std::string& out, int stopFd, int timeoutMs) {
    if (m_master < 0) return PtyWait::Failed;
    const bool bounded = timeoutMs >= 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(bounded ? timeoutMs : 0);
    bool got = false;
    for (;;) {
        unsigned char packet[1024];
        const ssize_t n = read(m_master, packet, sizeof packet);
        // A data packet is the zero status byte and then the bytes, so n of 6 appends 5.
        if (n > 1 && packet[0] == TIOCPKT_DATA) {
            out.append(reinterpret_cast<const char*>(packet) + 1, static_cast<std::size_t>(n - 1));
            got = true;
            continue;  // take what else is there
        }
        if (n > 0) continue;  // a control packet
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return PtyWait::Failed;
        // Tested before the time left, so bytes that were taken are reported as Ready even when
        // the deadline has passed.
        if (got) return PtyWait::Ready;
        const int left = Remaining(bounded, deadline);
        // With timeoutMs 0 the call ends here, before stopFd is looked at.
        if (left == 0) return PtyWait::TimedOut;
        PtyWait w = PollWith(m_master, POLLIN | POLLPRI, stopFd, left);
        if (w != PtyWait::Ready) return w;
    }
}

PtyWait CPty::WaitDrained(int stopFd, int timeoutMs) {
    if (m_slave < 0) return PtyWait::Failed;
    const bool bounded = timeoutMs >= 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(bounded ? timeoutMs : 0);
    // The line must be found empty for a while, not once: a reader's read
    // empties the line discipline's buffer a moment before it lets the
    // pty's own buffer refill it, and a look in between would call a line
    // with kilobytes still on their way drained (they are lost when the
    // line then hangs up).
    constexpr auto kEmptyFor = std::chrono::milliseconds(20);
    std::optional<Clock::time_point> emptySince;
    for (;;) {
        // poll on our own slave descriptor also pushes bytes still on their
        // way through the pty, so "not readable" means the reader took them all.
        pollfd p{m_slave, POLLIN, 0};
        int r = poll(&p, 1, 0);
        if (r < 0 && errno != EINTR) return PtyWait::Failed;
        if (r == 0) {
            const auto now = Clock::now();
            if (!emptySince) emptySince = now;
            if (now - *emptySince >= kEmptyFor) return PtyWait::Ready;
        } else if (r > 0) {
            emptySince.reset();
        }
        int left = Remaining(bounded, deadline);
        if (left == 0) return PtyWait::TimedOut;
        // No event tells us the reader has read, so look again shortly.
        int step = left < 0 || left > 2 ? 2 : left;
        if (stopFd >= 0) {
            pollfd s{stopFd, POLLIN, 0};
            if (poll(&s, 1, step) > 0) return PtyWait::Stopped;
        } else {
            poll(nullptr, 0, step);
        }
    }
}

void CPty::Close() {
    if (m_slave >= 0) close(m_slave);
    if (m_master >= 0) close(m_master);
    // The -1 values make a second Close harmless, which Open and the destructor count on. The
    // slave's name is kept.
    m_slave = -1;
    m_master = -1;
}

}  // namespace plat
