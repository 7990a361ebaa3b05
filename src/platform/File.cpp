#include "platform/File.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

void SetReason(std::string* reason, int err) {
    if (reason) *reason = std::strerror(err);
}

std::string FullPath(const std::string& name) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.c_str(), nullptr), &std::free);
    if (real) return real.get();
    std::error_code ec;
    auto abs = std::filesystem::absolute(name, ec);
    return ec ? name : abs.lexically_normal().string();
}

}  // namespace

CFile::~CFile() { Close(); }

CFile::CFile(CFile&& other) noexcept : m_hFile(other.m_hFile), m_path(std::move(other.m_path)) { other.m_hFile = 0; }

CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_hFile = other.m_hFile;
        m_path = std::move(other.m_path);
        other.m_hFile = 0;
    }
    return *this;
}

// Read access too: a file that lost its name can still be copied from its descriptor.
bool CFile::Open(const std::string& name, std::string* reason) { return Create(name, O_TRUNC, reason); }

bool CFile::OpenNew(const std::string& name, std::string* reason) { return Create(name, O_EXCL, reason); }

bool CFile::Create(const std::string& name, int flags, std::string* reason) {
    Close();
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetReason(reason, errno);
        return false;
    }
    // Handle 0 means "no file": when standard input was closed the new file
    // gets descriptor 0, so move it to another number.
    if (fd == 0) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
        const int err = errno;
        ::close(fd);
        if (moved < 0) {
            SetReason(reason, err);
            return false;
        }
        fd = moved;
    }
    m_hFile = fd;
    m_path = FullPath(name);
    return true;
}

bool CFile::Write(std::string_view bytes, std::string* reason) {
    if (!IsOpen()) {
        SetReason(reason, EBADF);
        return false;
    }
    // A write that fails half-way is cut back to where this one began, so a
    // full disk leaves no partial line that would load as a reading. That
    // place is asked only then: the offset now, less what went through.
    const auto cutBack = [&](int err, std::size_t written) {
        const off_t now = ::lseek(m_hFile, 0, SEEK_CUR);
        const off_t start = now - static_cast<off_t>(written);
        if (now >= 0 && start >= 0 && ::ftruncate(m_hFile, start) == 0) ::lseek(m_hFile, start, SEEK_SET);
        SetReason(reason, err);
        return false;
    };
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_hFile, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return cutBack(errno, bytes.size() - left);
        }
        if (n == 0) return cutBack(EIO, bytes.size() - left);  // a regular file never takes nothing; do not spin on it
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CFile::Flush(std::string* reason) {
    if (!IsOpen()) {
        SetReason(reason, EBADF);
        return false;
    }
    if (::fsync(m_hFile) == 0) return true;
    // Files that cannot be synced (special files, some file systems) have
    // nothing held back either: every write went straight to the system.
    if (errno == EINVAL || errno == EROFS) return true;
    SetReason(reason, errno);
    return false;
}

bool CFile::Close(std::string* reason) {
    if (!IsOpen()) return true;
    const int fd = m_hFile;
    m_hFile = 0;
    // On Linux the descriptor is gone even when close reports EINTR: never retry.
    if (::close(fd) == 0 || errno == EINTR) return true;
    SetReason(reason, errno);
    return false;
}

bool CFile::Remove(const std::string& path, std::string* reason) {
    if (::unlink(path.c_str()) == 0) return true;
    SetReason(reason, errno);
    return false;
}

bool CFile::HasName() const {
    struct stat st {};
    // Without an answer there is no sign of a loss.
    return !IsOpen() || ::fstat(m_hFile, &st) != 0 || st.st_nlink > 0;
}

bool CFile::CopyTo(CFile& target, std::string* reason) const {
    if (!IsOpen()) {
        SetReason(reason, EBADF);
        return false;
    }
    std::string block(1 << 16, '\0');
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(m_hFile, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetReason(reason, errno);
            return false;
        }
        if (n == 0) return true;
        if (!target.Write(std::string_view(block.data(), static_cast<std::size_t>(n)), reason)) return false;
        at += n;
    }
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

}  // namespace plat
