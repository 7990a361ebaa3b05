#include "platform/PortProbe.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace plat {
namespace {

// /dev/ttyS* of the 8250 driver: the kernel makes these nodes whether or not a
// UART is fitted behind them.
bool IsLegacyUartNode(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    return major(st.st_rdev) == 4 && minor(st.st_rdev) >= 64;
}

}  // namespace

PortPresence ProbeTty(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case EBUSY: return PortPresence::Busy;
        case EACCES:
        case EPERM: return PortPresence::NoPermission;
        default: return PortPresence::Absent;  // ENOENT, ENXIO, EIO (no UART), ...
        }
    }
    PortPresence result = PortPresence::Present;
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        result = PortPresence::Absent;
    } else if (IsLegacyUartNode(fd)) {
        serial_struct ss{};
        if (ioctl(fd, TIOCGSERIAL, &ss) == 0 && ss.type == PORT_UNKNOWN) result = PortPresence::Absent;
    }
    ::close(fd);
    return result;
}

}  // namespace plat
