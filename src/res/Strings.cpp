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

namespace text {

std::string SavedTo(const std::string& path) { return " Datas have been saved to file \" " + path + " \""; }

std::string SavingCaption(const std::string& fileName) {
    return LoadString(IDS_CAPTION) + "  - Datas being saved to file " + fileName;
}

std::string OpenedCaption(const std::string& fileName) { return LoadString(IDS_CAPTION) + " - " + fileName; }

std::string PortCannotOpen(const std::string& where, const std::string& reason) {
    return "  " + where + " cannot be opened: " + (reason.empty() ? "The port cannot be used." : reason) + "  ";
}

std::string RecordFileFailed(const std::string& path, const std::string& reason) {
    return "  Record file write wrong: " + path + ": " + reason + ". The file is closed and kept on disk.  ";
}

std::string RecordFileMoved(const std::string& lostPath, const std::string& newPath) {
    return "  Record file " + lostPath + " was removed while recording. Its datas are saved to file " + newPath +
           " and recording goes on there.  ";
}

std::string RecordFileLost(const std::string& lostPath, const std::string& reason) {
    return "  Record file " + lostPath + " was removed while recording, and no new file could be made: " + reason +
           ". Recording goes on without a file.  ";
}

std::string BufferFullDetail(unsigned limit) {
    return std::string(kBufferFull) + " (more than " + std::to_string(limit) +
           " bytes without a line end were discarded)";
}

}  // namespace text
}  // namespace res
