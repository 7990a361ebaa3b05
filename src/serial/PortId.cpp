#include "serial/PortId.h"

#include "platform/PortNames.h"

PortId ResolvePort(std::string_view text) {
    PortId id;
    if (!text.empty() && text.front() == '/') {
        id.devicePath = std::string(text);
        return id;
    }
    id.number = plat::ParseComName(text);
    if (id.number != 0) id.devicePath = plat::ComDevicePath(id.number);
    return id;
}
