#include "res/Version.h"

#include "res/BuildVersion.h"

namespace res {

const char* FileVersion() { return QUILLON_VERSION; }
const char* ProductName() { return "Quillon"; }

}  // namespace res
