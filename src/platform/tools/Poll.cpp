/*
 * Wraps poll(2) so that a signal handler's interruption is never reported as an event or an error:
 * both functions go back to waiting or reading on EINTR.
 */
#include "platform/tools/Poll.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace plat {

int WaitReadable(std::initializer_list<int> fds, int timeoutMs) {
    std::vector<pollfd> p;
    // Maps places in p back to places in the caller's list: for {-1, 5}, p[0] is descriptor 5 and
    // index[0] is 1.
    std::vector<int> index;
    int i = 0;
    for (int fd : fds) {
        if (fd >= 0) {
            p.push_back({fd, POLLIN, 0});
            index.push_back(i);
        }
        ++i;
    }
    for (;;) {
        int r = poll(p.data(), p.size(), timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        // When several are ready, the one listed first wins, so the order of the list is a
        // priority.
        for (size_t k = 0; k < p.size(); ++k)
            if (p[k].revents) return index[k];
        return -1;
    }
}

long ReadIfReady(int fd, std::uint8_t* dst, std::size_t max, std::string* reason) {
    if (max == 0) return 0;
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        if (reason) *reason = std::strerror(errno);
        return -1;
    }
    if (r == 0) return 0;
    ssize_t n;
    do {
        n = read(fd, dst, max);
    } while (n < 0 && errno == EINTR);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && errno == EAGAIN) return 0;
    if (n < 0) {
        if (reason) *reason = std::strerror(errno);
        return -1;
    }
    // Zero bytes after a positive poll is the end of the input.
    if (reason) reason->clear();
    return -1;
}

}  // namespace plat
