#include "res/Strings.h"

#include "res/Resource.h"

namespace res {

std::string LoadString(int id) {
    switch (id) {
        case IDS_ABOUTBOX: return "&About Quillon...";
        case IDS_CONNECT: return "Connect";
        case IDS_DISCONNECT: return "Disconnect";
        case IDS_CAPTION: return "Quillon Ver0.3";
        default: return {};
    }
}

}  // namespace res
