// A pseudo-terminal for serial tests: the test holds the master (the
// instrument's end) and a slave descriptor of its own, so the line and its
// settings outlive the code under test opening and closing it. Also the few
// POSIX facts the serial tests check: the slave's line settings and the
// calling thread's CPU time; and a scoped environment variable.
#pragma once
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

class PtyPair {
public:
    PtyPair() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
            ptsname_r(m_master, name, sizeof name) != 0)
            throw std::runtime_error("no pty");
        m_slavePath = name;
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (m_slave < 0) throw std::runtime_error("pty slave does not open");
    }
    ~PtyPair() {
        CloseMaster();
        if (m_slave >= 0) ::close(m_slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master; }
    int SlaveFd() const { return m_slave; }

    void LinkAs(const std::filesystem::path& link) const { std::filesystem::create_symlink(m_slavePath, link); }

    bool Write(std::string_view bytes) const {
        while (!bytes.empty()) {
            ssize_t n = ::write(m_master, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // Packet mode: every read from the master then starts with a status byte,
    // and a reader's purge shows up as a control packet.
    bool SetPacketMode() const {
        int on = 1;
        return ioctl(m_master, TIOCPKT, &on) == 0;
    }
    // Waits (bounded) for one read on the master and returns what it got.
    std::string ReadMaster(std::chrono::milliseconds timeout) const {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return {};
        char buf[256];
        ssize_t n = ::read(m_master, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }

    // The other end goes away: the slave hangs up.
    void CloseMaster() {
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

    struct Line {
        bool canonical, crToNl, echo, cs8, parity, twoStopBits;
        speed_t speed;
    };
    Line SlaveLine() const {
        termios t{};
        if (tcgetattr(m_slave, &t) != 0) throw std::runtime_error("tcgetattr");
        return {(t.c_lflag & ICANON) != 0, (t.c_iflag & ICRNL) != 0, (t.c_lflag & ECHO) != 0,
                (t.c_cflag & CSIZE) == CS8,  (t.c_cflag & PARENB) != 0, (t.c_cflag & CSTOPB) != 0,
                cfgetospeed(&t)};
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// CPU time the calling thread has used.
inline double ThisThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = getenv(name)) m_old = old, m_had = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name, m_old;
    bool m_had = false;
};
