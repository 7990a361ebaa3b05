#include "platform/SerialLine.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

#include "platform/SerialPort.h"

namespace plat {
namespace {

struct Rate {
    std::uint32_t baud;
    tcflag_t code;  // BOTHER: no constant, the rate goes in c_ospeed
};

constexpr Rate kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {14400, BOTHER},   {19200, B19200},
    {28800, BOTHER},   {38400, B38400},   {56000, BOTHER},   {57600, B57600},   {115200, B115200},
    {128000, BOTHER},  {230400, B230400}, {256000, BOTHER},  {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

const Rate* FindRate(std::uint32_t baud) {
    for (const Rate& r : kRates)
        if (r.baud == baud) return &r;
    return nullptr;
}

}  // namespace

bool IsSupportedBaud(std::uint32_t baud) { return FindRate(baud) != nullptr; }

namespace detail {

int ApplyLine(int fd, std::uint32_t baud, std::uint32_t byteSize, std::uint32_t parity, std::uint32_t stopBits) {
    const Rate* rate = FindRate(baud);
    if (!rate || byteSize < 5 || byteSize > 8 || parity > 4 || (stopBits != 0 && stopBits != 2)) return EINVAL;

    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0) return errno;

    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    t.c_cflag |= kSizes[byteSize - 5];
    switch (parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (stopBits == 2) t.c_cflag |= CSTOPB;

    // Output and input speed both follow the chosen rate.
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= rate->code | (rate->code << IBSHIFT);
    t.c_ospeed = t.c_ispeed = baud;
    if (ioctl(fd, TCSETS2, &t) != 0) return errno;
    return 0;
}

}  // namespace detail
}  // namespace plat
