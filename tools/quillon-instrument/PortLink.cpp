/*
 * Claims a comN name by making a symlink to the device and later gives up that same link. Create
 * walks the candidate numbers, clears dead links and leaves races to the file system, since making
 * a symlink fails when the name exists.
 */
#include "PortLink.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// An entry that is a link to nothing: the pty of an instrument that is gone.
bool IsStale(const fs::path& entry) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(entry, ec)) && !fs::exists(entry, ec);
}

// Looks at the entry itself, so a link whose target is gone still counts as taken.
bool Taken(const fs::path& entry) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(entry, ec));
}

}  // namespace

bool CPortLink::Create(const fs::path& folder, unsigned com, const std::string& target, std::string& error) {
    Remove();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create the port folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // A com of 4 tries com4 alone; 0 tries com1 to com10.
    const unsigned first = com ? com : 1, last = com ? com : 10;
    for (unsigned n = first; n <= last; ++n) {
        const fs::path entry = folder / ("com" + std::to_string(n));
        // A dead link that cannot be removed is still Taken on the next line, so its number is
        // passed over.
        if (IsStale(entry)) fs::remove(entry, ec);
        if (Taken(entry)) continue;
        fs::create_symlink(target, entry, ec);
        if (ec == std::errc::file_exists) continue;  // another instrument was quicker
        if (ec) {
            error = "cannot link " + entry.string() + ": " + ec.message();
            return false;
        }
        m_path = entry;
        m_target = target;
        m_com = n;
        return true;
    }
    if (com)
        error = (folder / ("com" + std::to_string(com))).string() + " is in use (another instrument or a pinned device)";
    else
        error = "com1 to com10 in " + folder.string() + " are all in use";
    return false;
}

// Clearing m_path makes a second call, such as the destructor's, do nothing.
void CPortLink::Remove() {
    if (m_path.empty()) return;
    std::error_code ec;
    // Only our own link: someone may have put another in its place.
    if (fs::is_symlink(fs::symlink_status(m_path, ec)) && fs::read_symlink(m_path, ec) == m_target) fs::remove(m_path, ec);
    m_path.clear();
    m_target.clear();
    m_com = 0;
}
