#include "platform/DeviceIdentity.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/UdevInfo.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

std::string Folder(const char* var, const char* fallback) {
    if (const char* v = std::getenv(var); v && *v) return v;
    return fallback;
}

// Where a path leads, links followed; empty when nowhere.
std::string Target(const fs::path& p) {
    std::error_code ec;
    const fs::path t = fs::canonical(p, ec);
    return ec ? std::string() : t.string();
}

// The first link of `folder` (in name order, so the choice is the same each
// time) that leads to `device`; empty when none does.
std::string LinkTo(const std::string& folder, const std::string& device) {
    if (device.empty()) return {};
    std::error_code ec;
    std::vector<fs::path> links;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        links.push_back(it->path());
    std::sort(links.begin(), links.end());
    for (const auto& l : links)
        if (Target(l) == device) return l.string();
    return {};
}

bool InFolder(const std::string& path, const std::string& folder) {
    std::error_code ec;
    const fs::path a = fs::absolute(path, ec).lexically_normal().parent_path();
    fs::path b = fs::absolute(folder, ec).lexically_normal();
    if (!b.has_filename()) b = b.parent_path();  // a trailing '/'
    return a == b;
}

}  // namespace

std::string SerialByIdFolder() { return Folder("QUILLON_SERIAL_BY_ID", "/dev/serial/by-id"); }
std::string SerialByPathFolder() { return Folder("QUILLON_SERIAL_BY_PATH", "/dev/serial/by-path"); }

DeviceIdentity IdentifyDevice(const std::string& openedPath, bool inPortFolder) {
    DeviceIdentity id;
    id.device = Target(openedPath);
    if (id.device.empty()) id.device = openedPath;
    const std::string byPath = LinkTo(SerialByPathFolder(), id.device);
    if (InFolder(openedPath, SerialByIdFolder())) {
        id.kind = DeviceIdentity::Kind::ById;
        id.name = openedPath;
    } else if (std::string link = LinkTo(SerialByIdFolder(), id.device); !link.empty()) {
        id.kind = DeviceIdentity::Kind::ById;
        id.name = link;
    } else if (inPortFolder) {
        id.kind = DeviceIdentity::Kind::PortFolder;
        id.name = openedPath;
    } else if (!byPath.empty()) {
        id.kind = DeviceIdentity::Kind::ByPath;
        id.name = byPath;
    } else {
        id.name = openedPath;
    }
    if (id.kind == DeviceIdentity::Kind::ById && TtySerialNumber(id.device).empty()) id.byPath = byPath;
    return id;
}

DeviceReturn FindReturn(const DeviceIdentity& id) {
    DeviceReturn r;
    r.device = Target(id.name);
    if (r.device.empty()) return r;
    r.state = DeviceReturn::State::Here;
    if (id.byPath.empty()) return r;
    // Udev makes both links for the same arrival; a device with no by-path
    // link at all (yet) is not held against it.
    const std::string socket = LinkTo(SerialByPathFolder(), r.device);
    if (!socket.empty() && socket != id.byPath) {
        r.state = DeviceReturn::State::Elsewhere;
        r.why = id.name + " leads to " + r.device + " in another socket (" + fs::path(socket).filename().string() +
                ", not " + fs::path(id.byPath).filename().string() +
                "): another adapter of the same kind, which has no serial number to tell them apart";
    }
    return r;
}

}  // namespace plat
