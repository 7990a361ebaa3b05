#include "platform/Credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

bool ReadCredentialsFile(const std::string& path, Credentials& out, std::string& error) {
    // Not blocking: a FIFO at the name must not hold us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = "cannot read the credentials file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "the credentials file " + path + " is not a regular file";
        return false;
    }
    if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        error = "the credentials file " + path +
                " can be read by other users; make it private first (chmod 600 " + path + ")";
        return false;
    }
    std::string text;
    char buf[512];
    while (text.size() < 4096) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read the credentials file " + path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    const auto end = text.find_first_of("\r\n");
    const std::string line = text.substr(0, end);
    const auto colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
        error = "the credentials file " + path + " does not start with a user:password line";
        return false;
    }
    out.user = line.substr(0, colon);
    out.password = line.substr(colon + 1);
    return true;
}

}  // namespace plat
