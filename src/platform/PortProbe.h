// Whether a serial device is there, found without disturbing anyone who uses it.
#pragma once
#include <string>

namespace plat {

enum class PortPresence {
    Present,       // opens and answers a line-settings query
    Busy,          // held by another program (which proves it is there)
    NoPermission,  // there, but this user may not open it
    Absent,        // missing, a dangling link, no tty, or a legacy UART slot with no chip
};

// Opens path read-only and non-blocking, asks for its line settings and closes
// at once. Takes no lock and changes no setting, so a port this program has
// open is not disturbed.
PortPresence ProbeTty(const std::string& path);

}  // namespace plat
