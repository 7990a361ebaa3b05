// A pseudo-terminal that plays the instrument's end of a serial line. The
// master is in packet mode, so a reader's purge of its input shows up here as
// a control packet: that is how we know a reader has set the line up and is
// listening. We keep a slave descriptor of our own open, so the line outlives
// readers that close and reopen it; closing the master is an unplug.
#pragma once
#include <string>
#include <string_view>

namespace plat {

enum class PtyWait { Ready, Stopped, TimedOut, Failed };

class CPty {
public:
    CPty() = default;
    ~CPty();
    CPty(const CPty&) = delete;
    CPty& operator=(const CPty&) = delete;

    // Creates the pair, raw on both sides. False with the reason on failure.
    bool Open(std::string* reason = nullptr);
    bool IsOpen() const { return m_master >= 0; }
    // Device path a reader opens, e.g. /dev/pts/7.
    const std::string& SlaveName() const { return m_slaveName; }

    // Each wait below ends early with Stopped when stopFd (if not -1) becomes
    // readable; timeoutMs < 0 waits without a bound.

    // Waits for a reader's purge of its input, the last step of its set-up.
    PtyWait WaitForReaderFlush(int stopFd, int timeoutMs);
    // Writes every byte; while the reader's queue is full it waits, so
    // nothing is ever dropped.
    PtyWait Write(std::string_view bytes, int stopFd, int timeoutMs = -1, std::string* reason = nullptr);
    // Waits for bytes the reader wrote (its commands) and appends them to
    // `out`; a reader's control packets (purges) are passed over. Ready once
    // some came; with timeoutMs 0 it only takes what is there (TimedOut: none).
    PtyWait Read(std::string& out, int stopFd, int timeoutMs);
    // Waits until a reader has taken every byte written so far.
    PtyWait WaitDrained(int stopFd, int timeoutMs);
    // Closes both ends: a reader sees a hang-up.
    void Close();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slaveName;
};

}  // namespace plat
