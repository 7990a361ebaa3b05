#include "res/Version.h"

#ifndef QUILLON_VERSION
#error "the build defines QUILLON_VERSION from the project version"
#endif

namespace res {

const char* FileVersion() { return QUILLON_VERSION; }
const char* ProductName() { return "Quillon"; }

}  // namespace res
