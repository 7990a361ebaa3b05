// Which instrument a port is: the by-id link, the port folder's entry, the
// by-path link or the device, and whether a return is the same adapter. The
// "devices" are plain files in temp folders standing for /dev.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "platform/DeviceIdentity.h"

namespace fs = std::filesystem;
using plat::DeviceIdentity;
using plat::DeviceReturn;

namespace {

struct Rig {
    TempDir dir;
    fs::path dev = dir / "dev", byId = dir / "by-id", byPath = dir / "by-path", ports = dir / "ports";
    ScopedEnv idEnv{"QUILLON_SERIAL_BY_ID", byId.string()};
    ScopedEnv pathEnv{"QUILLON_SERIAL_BY_PATH", byPath.string()};
    Rig() {
        for (const auto& d : {dev, byId, byPath, ports}) fs::create_directories(d);
        for (const char* n : {"ttyUSB0", "ttyUSB1", "ttyUSB2"}) std::ofstream(dev / n) << n;
    }
    fs::path Link(const fs::path& folder, const std::string& name, const std::string& device) {
        const fs::path l = folder / name;
        std::error_code ec;
        fs::remove(l, ec);
        fs::create_symlink(dev / device, l);
        return l;
    }
    void Unlink(const fs::path& l) { fs::remove(l); }
};

TEST(DeviceIdentity, TheMostStableNameIsTaken) {
    Rig rig;
    // By-id first: also when the port was opened through its comN link.
    const fs::path id0 = rig.Link(rig.byId, "usb-FTDI_FT232R_A1-if00-port0", "ttyUSB0");
    const fs::path com = rig.Link(rig.ports, "com5", "ttyUSB0");
    EXPECT_EQ(plat::IdentifyDevice(com.string(), true).name, id0.string());
    EXPECT_EQ(plat::IdentifyDevice((rig.dev / "ttyUSB0").string(), false).kind, DeviceIdentity::Kind::ById);
    // No by-id link: the port folder's entry, else the socket, else the device.
    const fs::path com6 = rig.Link(rig.ports, "com6", "ttyUSB1");
    const auto folder = plat::IdentifyDevice(com6.string(), true);
    EXPECT_EQ(folder.kind, DeviceIdentity::Kind::PortFolder);
    EXPECT_EQ(folder.name, com6.string());
    const fs::path socket = rig.Link(rig.byPath, "pci-0000:00:14.0-usb-0:2:1.0-port0", "ttyUSB1");
    const auto byPath = plat::IdentifyDevice((rig.dev / "ttyUSB1").string(), false);
    EXPECT_EQ(byPath.kind, DeviceIdentity::Kind::ByPath);
    EXPECT_EQ(byPath.name, socket.string());
    const auto plain = plat::IdentifyDevice((rig.dev / "ttyUSB2").string(), false);
    EXPECT_EQ(plain.kind, DeviceIdentity::Kind::DevicePath);
}

// The adapter comes back under another device name: its by-id link finds it.
TEST(DeviceIdentity, AReturnUnderANewDeviceNameIsFound) {
    Rig rig;
    const fs::path link = rig.Link(rig.byId, "usb-FTDI_FT232R_A1-if00-port0", "ttyUSB0");
    const auto id = plat::IdentifyDevice(link.string(), false);
    rig.Unlink(link);
    EXPECT_EQ(plat::FindReturn(id).state, DeviceReturn::State::Absent);
    rig.Link(rig.byId, "usb-FTDI_FT232R_A1-if00-port0", "ttyUSB1");
    const auto back = plat::FindReturn(id);
    EXPECT_EQ(back.state, DeviceReturn::State::Here);
    EXPECT_EQ(back.device, fs::canonical(rig.dev / "ttyUSB1").string());
}

// Two identical adapters without serial numbers share a by-id name; the one
// in another socket is not taken, the one in the instrument's socket is.
TEST(DeviceIdentity, AByIdLinkToAnotherSocketIsNotTaken) {
    Rig rig;
    const fs::path link = rig.Link(rig.byId, "usb-1a86_USB_Serial-if00-port0", "ttyUSB0");
    rig.Link(rig.byPath, "pci-0000:00:14.0-usb-0:1:1.0-port0", "ttyUSB0");
    const auto id = plat::IdentifyDevice(link.string(), false);
    ASSERT_FALSE(id.byPath.empty()) << "a file has no serial number";

    // The instrument's adapter is out; the other one (socket 3) is plugged in.
    rig.Unlink(rig.byPath / "pci-0000:00:14.0-usb-0:1:1.0-port0");
    rig.Link(rig.byPath, "pci-0000:00:14.0-usb-0:3:1.0-port0", "ttyUSB2");
    rig.Link(rig.byId, "usb-1a86_USB_Serial-if00-port0", "ttyUSB2");
    const auto other = plat::FindReturn(id);
    EXPECT_EQ(other.state, DeviceReturn::State::Elsewhere);
    EXPECT_NE(other.why.find("usb-0:3:1.0-port0"), std::string::npos) << other.why;

    // Its own adapter returns to its socket under a new device name.
    rig.Link(rig.byPath, "pci-0000:00:14.0-usb-0:1:1.0-port0", "ttyUSB1");
    rig.Link(rig.byId, "usb-1a86_USB_Serial-if00-port0", "ttyUSB1");
    EXPECT_EQ(plat::FindReturn(id).state, DeviceReturn::State::Here);
}

}  // namespace
