#include "platform/PortNames.h"

#include <cstdlib>
#include <filesystem>

#include "platform/File.h"

namespace plat {

std::string PortFolder() {
    if (const char* folder = std::getenv("QUILLON_PORTS"); folder && *folder) return folder;
    return (std::filesystem::path(HomeFolder()) / ".config" / "quillon" / "ports").string();
}

unsigned ParseComName(std::string_view name) {
    if (name.starts_with("\\\\.\\")) name.remove_prefix(4);
    if (name.size() < 4) return 0;
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    if (lower(name[0]) != 'c' || lower(name[1]) != 'o' || lower(name[2]) != 'm') return 0;
    unsigned n = 0;
    for (char c : name.substr(3)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<unsigned>(c - '0');
        if (n > 99999) return 0;  // no such port, and no overflow
    }
    return n;
}

std::string ComDevicePath(unsigned n) {
    if (n == 0) return {};
    std::filesystem::path entry = std::filesystem::path(PortFolder()) / ("com" + std::to_string(n));
    std::error_code ec;
    if (std::filesystem::is_symlink(entry, ec) || std::filesystem::exists(entry, ec)) return entry.string();
    if (n <= 4) return "/dev/ttyS" + std::to_string(n - 1);
    if (n <= 8) return "/dev/ttyUSB" + std::to_string(n - 5);
    if (n <= 10) return "/dev/ttyACM" + std::to_string(n - 9);
    return {};
}

}  // namespace plat
