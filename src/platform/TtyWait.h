// The serial worker's wait: poll(2) on the tty and on a wake descriptor, with
// no timeout, so the worker sleeps until the line or its owner has news.
#pragma once

namespace plat {

// An eventfd that another thread signals to end a wait.
class WakeEvent {
public:
    WakeEvent() = default;
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    // Makes the descriptor; false with errno in err when the system has none to give.
    bool Create(int& err);
    bool IsValid() const { return m_fd >= 0; }
    void Signal();
    // Takes back every signal given so far.
    void Clear();
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

struct TtyEvents {
    bool input = false;    // bytes are waiting (only when asked for)
    bool hangUp = false;   // the line hung up, failed or is gone
    bool woken = false;    // the wake descriptor was signalled
    int err = 0;           // errno when the wait itself failed (all flags false)
};

// Whether poll can watch fd; false with errno in err (EBADF for a descriptor
// that is not open).
bool IsPollable(int fd, int& err);

// Blocks until the tty reports input (when wantInput), a hang-up or an error,
// or until wakeFd is signalled; with timeoutMs >= 0 at most that long (then
// every flag is false). An interrupted wait is resumed.
TtyEvents WaitTty(int ttyFd, bool wantInput, int wakeFd, int timeoutMs = -1);

// Reads what the tty holds, at most max bytes, without blocking: the count,
// 0 when nothing waits, -1 on an error.
long ReadTtyNow(int ttyFd, unsigned char* dst, unsigned long max);

}  // namespace plat
