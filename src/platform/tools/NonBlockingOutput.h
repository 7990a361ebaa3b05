// A tool's standard output written without ever waiting for its reader. The
// descriptor's own flags are shared with every process that holds it (the
// shell's terminal, the other end of a pipeline), so they stay as they are:
// a pipe, FIFO or terminal is opened a second time, non-blocking, for us
// alone; a socket is sent to with MSG_DONTWAIT; a file or a device that
// takes bytes at once is written as it is.
#pragma once
#include <cstddef>

namespace plat {

class CNonBlockingOutput {
public:
    explicit CNonBlockingOutput(int fd);
    ~CNonBlockingOutput();
    CNonBlockingOutput(const CNonBlockingOutput&) = delete;
    CNonBlockingOutput& operator=(const CNonBlockingOutput&) = delete;

    // Writes what the output takes now: the count (0 when its reader is
    // behind), or -1 when the output is gone (no reader, an error).
    long TryWrite(const char* data, std::size_t size);
    // Waits at most timeoutMs until the output can take bytes.
    bool WaitWritable(int timeoutMs) const;
    bool IsTerminal() const { return m_terminal; }

private:
    int m_fd = -1;
    bool m_own = false;        // m_fd is our private description
    bool m_socket = false;
    bool m_askFirst = false;   // no private description: write only what poll says fits
    bool m_terminal = false;
};

}  // namespace plat
