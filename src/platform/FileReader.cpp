#include "platform/FileReader.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace plat {

namespace {

void SetReason(std::string* reason, int err) {
    if (reason) *reason = std::strerror(err);
}

}  // namespace

CFileReader::~CFileReader() { Close(); }

bool CFileReader::Open(const std::string& path, std::string* reason) {
    Close();
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetReason(reason, errno);
        return false;
    }
    // Read once from start to end: the system may read ahead further.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_fd = fd;
    return true;
}

std::ptrdiff_t CFileReader::Read(std::span<char> block, std::string* reason) {
    if (m_fd < 0) {
        SetReason(reason, EBADF);
        return -1;
    }
    std::size_t filled = 0;
    while (filled < block.size()) {
        const ssize_t n = ::read(m_fd, block.data() + filled, block.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // What was read comes first; the next call meets the error again.
            if (filled > 0) break;
            SetReason(reason, errno);
            return -1;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(filled);
}

void CFileReader::Close() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace plat
