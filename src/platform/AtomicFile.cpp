#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

bool Fail(std::string* reason, int err) {
    if (reason) *reason = std::strerror(err);
    return false;
}

// "/folder/.name.XXXXXX.tmp" beside the target: the rename stays within one
// file system, and the dot keeps it out of a plain listing while it lives.
std::string TempName(const std::string& target, unsigned long tag) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%06lx.tmp", tag & 0xFFFFFFul);
    return folder + "." + name + suffix;
}

}  // namespace

CAtomicFile::~CAtomicFile() { Abandon(); }

bool CAtomicFile::Open(const std::string& target, std::string* reason) {
    Abandon();
    if (target.empty() || target.back() == '/') return Fail(reason, EISDIR);
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = TempName(target, static_cast<unsigned long>(gen()));
        // A fresh file of our own: never an existing one, never through a link.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            return Fail(reason, errno);
        }
        m_fd = fd;
        m_temp = temp;
        m_target = target;
        // A replaced file keeps its permissions.
        struct stat st{};
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::fchmod(fd, st.st_mode & 07777);
        return true;
    }
    return Fail(reason, EEXIST);
}

bool CAtomicFile::Write(std::string_view bytes, std::string* reason) {
    if (m_fd < 0) return Fail(reason, EBADF);
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            Abandon();
            return Fail(reason, err);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool CAtomicFile::Commit(std::string* reason) {
    if (m_fd < 0) return Fail(reason, EBADF);
    // A full disk or a late I/O error may show only here.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int err = errno;
        Abandon();
        return Fail(reason, err);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int err = errno;
        Abandon();
        return Fail(reason, err);
    }
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int err = errno;
        Abandon();
        return Fail(reason, err);
    }
    m_temp.clear();
    m_target.clear();
    return true;
}

void CAtomicFile::Abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    m_target.clear();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* reason) {
    CAtomicFile file;
    return file.Open(path, reason) && file.Write(bytes, reason) && file.Commit(reason);
}

}  // namespace plat
