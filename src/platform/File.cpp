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

// The folder's full path (links resolved) with the file's name in it.
std::string FullPath(const std::string& folder, const std::string& name) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (real) return (std::filesystem::path(real.get()) / name).string();
    std::error_code ec;
    const std::filesystem::path given = folder == "." ? std::filesystem::path(name) : std::filesystem::path(folder) / name;
    auto abs = std::filesystem::absolute(given, ec);
    return ec ? given.string() : abs.lexically_normal().string();
}

}  // namespace

CFile::~CFile() { Close(); }

CFile::CFile(CFile&& other) noexcept
    : m_hFile(other.m_hFile), m_path(std::move(other.m_path)), m_dirFd(other.m_dirFd), m_name(std::move(other.m_name)) {
    other.m_hFile = 0;
    other.m_dirFd = -1;
}

CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_hFile = other.m_hFile;
        m_path = std::move(other.m_path);
        m_dirFd = other.m_dirFd;
        m_name = std::move(other.m_name);
        other.m_hFile = 0;
        other.m_dirFd = -1;
    }
    return *this;
}

// Read access too: a file that lost its name can still be copied from its descriptor.
bool CFile::Open(const std::string& name, std::string* reason) { return Create(name, O_TRUNC, reason); }

bool CFile::OpenNew(const std::string& name, std::string* reason, bool* taken) {
    if (taken) *taken = false;
    // O_EXCL: a name that stands for anything already fails, a link included
    // (whose target is never touched); O_NOFOLLOW says so twice.
    int err = 0;
    if (Create(name, O_EXCL | O_NOFOLLOW, reason, &err)) return true;
    if (taken) *taken = err == EEXIST || err == ELOOP;
    return false;
}

bool CFile::Create(const std::string& name, int flags, std::string* reason, int* errOut) {
    Close();
    const auto fail = [&](int err) {
        if (errOut) *errOut = err;
        SetReason(reason, err);
        return false;
    };
    // The folder is opened first and the file made in it, so the file can
    // later be removed from this folder by its name alone.
    const std::filesystem::path given(name);
    const std::string base = given.filename().string();
    const std::string folder = given.has_parent_path() ? given.parent_path().string() : std::string(".");
    if (name.empty()) return fail(ENOENT);
    if (base.empty() || base == "." || base == "..") return fail(EISDIR);
    const int dirFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return fail(errno);
    int fd;
    do {
        fd = ::openat(dirFd, base.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        ::close(dirFd);
        return fail(err);
    }
    // Handle 0 means "no file": when standard input was closed the new file
    // gets descriptor 0, so move it to another number.
    if (fd == 0) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
        const int err = errno;
        ::close(fd);
        if (moved < 0) {
            ::close(dirFd);
            return fail(err);
        }
        fd = moved;
    }
    m_hFile = fd;
    m_dirFd = dirFd;
    m_name = base;
    m_path = FullPath(folder, base);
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

void CFile::CloseFolder() {
    if (m_dirFd >= 0) ::close(m_dirFd);
    m_dirFd = -1;
}

bool CFile::Close(std::string* reason) {
    CloseFolder();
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

bool CFile::CloseAndRemove(std::string* reason) {
    if (!IsOpen() || m_dirFd < 0) {
        Close();
        SetReason(reason, EBADF);
        return false;
    }
    // Between the look and the removal only someone who may change the
    // folder could swap the name, and they could remove the file anyway;
    // what the look guards against is a file that was moved or removed and
    // something else put at its name since.
    struct stat own {};
    struct stat atName {};
    int err = 0;
    bool gone = false;
    if (::fstat(m_hFile, &own) != 0) {
        err = errno;
    } else if (::fstatat(m_dirFd, m_name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0) {
        err = errno;
        gone = err == ENOENT;
    } else if (own.st_dev != atName.st_dev || own.st_ino != atName.st_ino) {
        if (reason) *reason = "another file stands at its name now and is left alone";
        Close();
        return false;
    } else if (::unlinkat(m_dirFd, m_name.c_str(), 0) != 0) {
        err = errno;
        gone = err == ENOENT;
    } else {
        gone = true;
    }
    Close();
    if (gone) return true;
    SetReason(reason, err);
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
