// What udev knows about a tty: the adapter's maker, model and serial number.
#pragma once
#include <string>

namespace plat {

// Whether the udev daemon runs here (containers often have none).
bool UdevRunning();

// "FTDI FT232R USB UART, serial A600eXYZ" for the device behind path (links
// followed); "" when nothing is known (a pty, no udev, no USB parent).
std::string DescribeTty(const std::string& path);

// The adapter's USB serial number for the device behind path; "" when it has
// none or nothing is known.
std::string TtySerialNumber(const std::string& path);

}  // namespace plat
