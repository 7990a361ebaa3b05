#include "app/PortStatus.h"

#include <algorithm>

#include "app/LoggerDlg.h"
#include "serial/PortId.h"

namespace portstatus {

std::string Recording(const PortId& port, std::uint32_t baud) {
    // A network port has no baud rate (a device server sets its line itself).
    if (port.IsNetwork()) return "Recording " + port.Label();
    return "Recording " + port.Label() + " at " + std::to_string(baud) + " bps";
}

std::string Gpib(const PortId& port, std::uint32_t baud, unsigned address, const std::string& adapterVersion) {
    std::string text = "Recording GPIB address " + std::to_string(address) + " through the adapter on " + port.Label();
    if (!port.IsNetwork()) text += " at " + std::to_string(baud) + " bps";
    // A tooltip does not wrap: the adapter's words on a line of their own.
    text += adapterVersion.empty() ? "\nThe adapter gave no answer to ++ver" : "\nAdapter: " + adapterVersion;
    return text;
}

std::string Waiting(const std::string& portName) { return "Waiting for " + portName + " to come back"; }

std::string Idle() { return "Not connected"; }

}  // namespace portstatus

namespace {
constexpr int kPortStatusTip = 1;  // the key of the Rx lamp's tooltip area
}  // namespace

// The "Rx" label (112, 5, 13 x 8 units) and the lamp just right of it.
plat::RECT CLoggerDlg::PortStatusArea() const {
    const plat::RECT label = MapDialogRect(plat::RECT{112, 5, 112 + 13, 5 + 8});
    const plat::RECT lamp = LampArea(RxLampPos());
    return plat::RECT{std::min(label.left, lamp.left), std::min(label.top, lamp.top), std::max(label.right, lamp.right),
                      std::max(label.bottom, lamp.bottom)};
}

void CLoggerDlg::ShowPortStatus(const std::string& text) {
    m_szPortStatus = text;
    if (Shown()) SetAreaToolTip(kPortStatusTip, PortStatusArea(), text);
}
