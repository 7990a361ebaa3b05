/*
 * Sorts the descriptor once, in the constructor, and TryWrite then follows the flags set there: a
 * per-call flag for a socket, a description of our own for a pipe or terminal, a poll before each
 * write where that could not be opened, and a plain write otherwise. A full output comes back as 0
 * and a lost one as -1, so a caller can sleep in WaitWritable after a 0 and offer the rest again.
 */
#include "platform/tools/NonBlockingOutput.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

CNonBlockingOutput::CNonBlockingOutput(int fd) : m_fd(fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return;
    m_terminal = isatty(fd) == 1;
    if (S_ISSOCK(st.st_mode)) {
        m_socket = true;
        return;
    }
    if (!S_ISFIFO(st.st_mode) && !m_terminal) return;  // a file: it never holds us for long
    // Opening through /proc makes a new open file description; dup would share its flags with the
    // original.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
        m_fd = own;
        m_own = true;
    } else {
        m_askFirst = true;
    }
}

CNonBlockingOutput::~CNonBlockingOutput() {
    if (m_own) ::close(m_fd);
}

bool CNonBlockingOutput::WaitWritable(int timeoutMs) const {
    pollfd p{m_fd, POLLOUT, 0};
    int rc;
    do rc = ::poll(&p, 1, timeoutMs);
    while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & POLLOUT) != 0;
}

long CNonBlockingOutput::TryWrite(const char* data, std::size_t size) {
    if (m_fd < 0) return -1;
    if (size == 0) return 0;
    ssize_t n;
    if (m_socket) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error, hence -1, instead of a SIGPIPE.
        do n = ::send(m_fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
    } else {
        // Without a description of our own, a pipe takes a write of up to
        // PIPE_BUF bytes whole once poll says it has room.
        if (m_askFirst) {
            if (!WaitWritable(0)) return 0;
            size = std::min<std::size_t>(size, PIPE_BUF);
        }
        do n = ::write(m_fd, data, size);
        while (n < 0 && errno == EINTR);
    }
    if (n >= 0) return static_cast<long>(n);
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

}  // namespace plat
