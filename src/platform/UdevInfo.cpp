/*
 * Turns a device path into readable text about the USB adapter behind it. The path is resolved to
 * a device number, libudev finds the device by that number, and the texts come from its properties
 * or, failing those, from its USB parent in sysfs. Each lookup opens and releases its own udev
 * context, so calls share no state. A failed step gives an empty string.
 */
#include "platform/UdevInfo.h"

#include <libudev.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

struct UdevUnref {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

// libudev returns null for a missing value, which std::string must not be built from.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// The udev database names it best; without a daemon sysfs still has the USB
// descriptor strings.
std::string First(udev_device* tty, udev_device* usb, const char* prop1, const char* prop2, const char* attr) {
    std::string v = Text(udev_device_get_property_value(tty, prop1));
    if (v.empty()) v = Text(udev_device_get_property_value(tty, prop2));
    if (v.empty() && usb) v = Text(udev_device_get_sysattr_value(usb, attr));
    // Names come with underscores for spaces: "USB_UART" becomes "USB UART".
    for (char& c : v)
        if (c == '_') c = ' ';
    return v;
}

}  // namespace

bool UdevRunning() { return ::access("/run/udev/control", F_OK) == 0; }

namespace {
// Members are destroyed in reverse order, so tty is released before its context u.
struct TtyDevice {
    std::unique_ptr<udev, UdevUnref> u;
    std::unique_ptr<udev_device, UdevUnref> tty;
};
TtyDevice OpenTty(const std::string& path) {
    TtyDevice d;
    struct stat st {};
    // stat follows links, and st_rdev is the number of the device itself; a regular file has none
    // to look up.
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return d;
    d.u.reset(udev_new());
    if (d.u) d.tty.reset(udev_device_new_from_devnum(d.u.get(), 'c', st.st_rdev));
    return d;
}
}  // namespace

std::string TtySerialNumber(const std::string& path) {
    TtyDevice d = OpenTty(path);
    if (!d.tty) return {};
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(d.tty.get(), "usb", "usb_device");
    // There is only one property to ask for, so it fills both places.
    return First(d.tty.get(), usb, "ID_SERIAL_SHORT", "ID_SERIAL_SHORT", "serial");
}

std::string DescribeTty(const std::string& path) {
    TtyDevice d = OpenTty(path);
    if (!d.tty) return {};
    auto& tty = d.tty;
    // Borrowed from tty: not unreferenced here.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_device");

    std::string vendor = First(tty.get(), usb, "ID_VENDOR_FROM_DATABASE", "ID_VENDOR", "manufacturer");
    std::string model = First(tty.get(), usb, "ID_MODEL_FROM_DATABASE", "ID_MODEL", "product");
    std::string serial = First(tty.get(), usb, "ID_SERIAL_SHORT", "ID_SERIAL_SHORT", "serial");

    std::string text = vendor;
    // Separators appear only after earlier text: "FTDI" and serial "A1" without a model give
    // "FTDI, serial A1", the serial alone "serial A1".
    if (!model.empty()) text += (text.empty() ? "" : " ") + model;
    if (!serial.empty()) text += (text.empty() ? "serial " : ", serial ") + serial;
    return text;
}

}  // namespace plat
