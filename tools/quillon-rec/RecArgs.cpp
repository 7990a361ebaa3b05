#include "RecArgs.h"

#include <charconv>
#include <filesystem>

#include "platform/PortNames.h"
#include "platform/SerialPort.h"

const char* const kRecUsage =
    "Usage: quillon-rec PORT [BAUD]\n"
    "Records an instrument's readings as Quillon does while connected: every\n"
    "line becomes a reading, the first line after the start is dropped (it may\n"
    "be the tail of a line sent before we listened), and each reading is\n"
    "written with its local time of arrival to YYMMDD_HHMMSS.TXT in the current\n"
    "folder. Each reading is printed as \"RECORDS VALUE\" (RECORDS counts the\n"
    "dropped first line too, as Quillon's Records readout does).\n"
    "\n"
    "  PORT   COMn (the port folder entry comN, else the fixed table), a device\n"
    "         path such as /dev/ttyUSB0, or - for standard input\n"
    "  BAUD   1200 to 115200 (default 9600), 8 data bits, no parity, 1 stop bit\n"
    "\n"
    "Ends on Ctrl+C, SIGTERM, a hang-up (unplugged adapter) or the end of the\n"
    "input (a last line without a line end counts); what the port holds at the\n"
    "stop is recorded first. The record file is kept when a line was counted\n"
    "and deleted otherwise, and its path is printed as \"saved PATH\". A record\n"
    "file removed while recording goes on in a new one (same naming, in the\n"
    "current folder or, when that is gone, the home folder), which is named.\n"
    "Exit status: 0 after a recording, 1 when the record file cannot be\n"
    "created or not every reading could be written to it (a full disk: the\n"
    "file ends with the last whole line), 2 for bad arguments or a port that\n"
    "cannot be opened.\n";

std::optional<RecArgs> ParseRecArgs(const std::vector<std::string>& args, std::string& error) {
    RecArgs r;
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            r.help = true;
            return r;
        }
    if (args.empty() || args.size() > 2) {
        error = args.empty() ? "no PORT given" : "too many arguments";
        return std::nullopt;
    }
    const std::string& port = args[0];
    if (port == "-") {
        r.fromStdin = true;
    } else if (plat::ParseComName(port) > 0) {
        r.port = ResolvePort(port);
    } else if (port.find('/') != std::string::npos) {
        r.port = ResolvePort(std::filesystem::absolute(port).lexically_normal().string());
    } else {
        error = "PORT '" + port + "' is neither COMn (n from 1), a device path nor -";
        return std::nullopt;
    }
    if (args.size() == 2) {
        const std::string& b = args[1];
        std::uint32_t baud = 0;
        auto [end, ec] = std::from_chars(b.data(), b.data() + b.size(), baud);
        if (ec != std::errc() || end != b.data() + b.size() || baud < 1200 || baud > 115200 ||
            !plat::IsSupportedBaud(baud)) {
            error = "BAUD '" + b + "' is not a baud rate from 1200 to 115200";
            return std::nullopt;
        }
        r.baud = baud;
    }
    return r;
}
