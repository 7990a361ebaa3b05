// The version block: the program's version comes from the build's project version.
#pragma once

namespace res {

const char* FileVersion();     // "1.0.0.1"
const char* ProductName();     // "Quillon"

}  // namespace res
