// COM port names on Linux. COMn is the entry "comN" of the port folder when
// there is one (a symlink to any tty, a pty included), otherwise a fixed table:
// COM1-4 = /dev/ttyS0-3, COM5-8 = /dev/ttyUSB0-3, COM9-10 = /dev/ttyACM0-1.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// $QUILLON_PORTS when set and not empty, otherwise ~/.config/quillon/ports.
std::string PortFolder();

// The port number of "\\.\COMn" or "COMn" (any letter case); 0 when the text
// is no COM name.
unsigned ParseComName(std::string_view name);

// The device path of COMn: the folder entry when it exists (even a dangling
// link: the user has pinned the number), else the table; empty when neither
// names a device.
std::string ComDevicePath(unsigned n);

}  // namespace plat
