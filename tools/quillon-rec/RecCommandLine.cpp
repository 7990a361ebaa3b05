#include "RecCommandLine.h"

#include <filesystem>
#include <system_error>

#include "OptionText.h"
#include "RecSession.h"
#include "acquisition/InstrumentName.h"
#include "platform/PortNames.h"

namespace {

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// COMn, a device path or -: a PORT (else it may be a BAUD).
bool LooksLikePort(const std::string& a) {
    return a == "-" || plat::ParseComName(a) > 0 || a.find('/') != std::string::npos;
}

// What a port is, to tell one that is given twice: the device it opens
// (links followed), else its name.
std::string PortKey(const RecArgs& a) {
    if (a.fromStdin) return "-";
    if (a.port.devicePath.empty()) return a.port.Name();
    std::error_code ec;
    const auto real = std::filesystem::weakly_canonical(a.port.devicePath, ec);
    return ec ? a.port.devicePath : real.string();
}

std::string PortText(const RecArgs& a) { return a.fromStdin ? std::string("- (standard input)") : a.port.Label(); }

// Two instruments on GPIB on one port: their adapter's. Each has an
// address of its own there, and the adapter's line has one baud rate.
bool CheckSharedAdapter(const RecInstrumentArgs& in, const RecInstrumentArgs& other, std::string& error) {
    if (!in.args.gpib || !other.args.gpib) return true;
    // From the command line the message names the instrument; a session file's place does.
    const std::string who = in.where.empty() ? "the instrument '" + in.name + "': " : in.where;
    const std::string adapter = "the GPIB adapter on " + PortText(in.args);
    if (*in.args.gpib == *other.args.gpib) {
        error = who + "GPIB address " + std::to_string(*in.args.gpib) + " on " + adapter +
                " is the instrument '" + other.name + "''s already; each instrument behind one adapter has an "
                "address of its own";
        return false;
    }
    if (!in.args.port.IsNetwork() && in.args.baud != other.args.baud) {
        error = who + "BAUD " + std::to_string(in.args.baud) + " for " + adapter + ", which is at " +
                std::to_string(other.args.baud) + " for the instrument '" + other.name +
                "'; the instruments behind one adapter share its line: give them the same BAUD";
        return false;
    }
    return true;
}

// The checks across instruments.
bool CheckInstruments(std::vector<RecInstrumentArgs>& all, std::string& error) {
    if (all.empty()) {
        error = "no PORT given";
        return false;
    }
    if (all.size() > kMaxInstruments) {
        error = std::to_string(all.size()) + " instruments given; one quillon-rec records at most " +
                std::to_string(kMaxInstruments);
        return false;
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        RecInstrumentArgs& in = all[i];
        in.name = in.args.name.empty() ? DefaultInstrumentName(in.args.port, in.args.fromStdin) : in.args.name;
        if (all.size() > 1 && (in.args.fromStdin || in.args.ask)) {
            error = in.where + (in.args.fromStdin ? "standard input (-)" : std::string("--ask")) +
                    " goes with one instrument alone, not with " + std::to_string(all.size() - 1) + " more";
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            const RecInstrumentArgs& other = all[j];
            if (PortKey(other.args) == PortKey(in.args)) {
                // Several instruments on GPIB share the adapter on their port,
                // each at an address of its own, on the adapter's one line.
                if (!CheckSharedAdapter(in, other, error)) return false;
                if (in.args.gpib && other.args.gpib) continue;
                error = in.portWhere + PortText(in.args) + " is the port of the instrument '" + other.name +
                        "' already; an instrument is recorded once" +
                        (in.args.gpib || other.args.gpib
                             ? std::string(" (only instruments on GPIB, each with a --gpib address of its own, "
                                           "share the port of their adapter)")
                             : std::string());
                return false;
            }
            if (other.name == in.name) {
                error = in.where + "two instruments are named '" + in.name + "'" +
                        (in.args.name.empty() ? " (their ports' name)" : "") +
                        "; give each a --name of its own (it names the record files)";
                return false;
            }
        }
        if (in.args.name.empty() && all.size() > 1) {
            if (const auto bad = InstrumentNameProblem(in.name)) {
                error = in.where + PortText(in.args) + ": give it a --name (" + *bad + ")";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::optional<RecCommandLine> ParseRecCommandLine(const std::vector<std::string>& given, std::string& error) {
    const auto expanded = ExpandOptionText(
        given, [](const std::string& name) { return name == "--session" || RecOptionKindOf(name) == RecOptionKind::Value; },
        error);
    if (!expanded) return std::nullopt;
    const std::vector<std::string>& args = *expanded;
    RecCommandLine line;
    // --help and --version answer whatever else stands beside them.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            line.help = true;
            return line;
        }
        if (a == "--version") {
            line.version = true;
            return line;
        }
    }
    RecArgs common;  // the options before the first PORT
    std::vector<RecInstrumentArgs> fromLine;
    bool baudTaken = false;    // the current instrument has its BAUD
    bool optionsEnded = false;  // after "--" every argument is positional
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        RecArgs& target = fromLine.empty() ? common : fromLine.back().args;
        if (optionsEnded || a == "-" || a.size() < 2 || a[0] != '-') {
            // What follows a PORT and is no port is its BAUD (a port is
            // never a number).
            if (!fromLine.empty() && !baudTaken && !LooksLikePort(a)) {
                if (!ParseRecBaud(target, a, error)) return std::nullopt;
                baudTaken = true;
                continue;
            }
            if (AllDigits(a)) {
                error = "'" + a + "' is no PORT" +
                        (fromLine.empty() ? std::string(" (a BAUD follows its PORT)")
                                          : ", and " + fromLine.back().portText + " has its BAUD already");
                return std::nullopt;
            }
            RecInstrumentArgs in;
            in.args = common;
            in.portText = a;
            fromLine.push_back(std::move(in));
            baudTaken = false;
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const auto eq = a.find('=');
        const std::string name = a.substr(0, eq);
        const bool session = name == "--session";
        const RecOptionKind kind = session ? RecOptionKind::Value : RecOptionKindOf(name);
        if (kind == RecOptionKind::Unknown) {
            error = "unknown option '" + name + "'";
            return std::nullopt;
        }
        std::string value;
        if (kind == RecOptionKind::Value) {
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = "option " + name + " needs a value";
                return std::nullopt;
            }
        } else if (eq != std::string::npos) {
            error = "option " + name + " takes no value";
            return std::nullopt;
        }
        if (session) {
            if (!fromLine.empty() || !line.sessionFile.empty()) {
                error = "--session stands once, before the first PORT";
                return std::nullopt;
            }
            line.sessionFile = value;
            continue;
        }
        if (!ApplyRecOption(target, name, value, error)) return std::nullopt;
    }
    if (!line.sessionFile.empty()) {
        // The options of the command line come first; each section's own keys follow them.
        auto fromFile = ReadRecSession(line.sessionFile, common, error);
        if (!fromFile) return std::nullopt;
        line.instruments = std::move(*fromFile);
    }
    for (auto& in : fromLine) {
        if (!ParseRecPort(in.args, in.portText, error)) return std::nullopt;
        line.instruments.push_back(std::move(in));
    }
    if (!CheckInstruments(line.instruments, error)) return std::nullopt;
    return line;
}
