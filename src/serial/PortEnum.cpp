#include "serial/PortEnum.h"

#include <filesystem>

#include "platform/PortNames.h"
#include "platform/PortProbe.h"
#include "platform/UdevInfo.h"

namespace {

std::string Describe(const std::string& path, plat::PortPresence presence) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::canonical(path, ec);
    std::string text = ec || target == path ? path : path + " -> " + target.string();
    std::string adapter = plat::DescribeTty(path);
    if (!adapter.empty()) text += " (" + adapter + ")";
    if (presence == plat::PortPresence::Busy) text += ", in use";
    if (presence == plat::PortPresence::NoPermission) text += ", no permission (join the 'dialout' group)";
    return text;
}

}  // namespace

std::vector<PortInfo> EnumeratePorts() {
    std::vector<PortInfo> ports;
    for (unsigned n = 1; n <= 10; ++n) {
        std::string path = plat::ComDevicePath(n);
        if (path.empty()) continue;
        plat::PortPresence presence = plat::ProbeTty(path);
        // A port this user may not open is still listed: connecting then says
        // why, which helps more than a missing entry.
        if (presence == plat::PortPresence::Absent) continue;
        std::string description = Describe(path, presence);
        ports.push_back({PortId{n, std::move(path)}, std::move(description)});
    }
    return ports;
}
