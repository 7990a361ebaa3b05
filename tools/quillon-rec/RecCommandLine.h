// The whole command line of quillon-rec: one instrument or several,
//   quillon-rec [OPTION]... PORT [BAUD] [OPTION]... [PORT [BAUD] [OPTION]...]...
// Options before the first PORT apply to every instrument, options after a
// PORT [BAUD] to that instrument alone, so one instrument's command line
// means what it always meant. --session FILE adds the instruments of an INI
// file (RecSession.h) before those of the command line.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "RecArgs.h"

// Instruments one process records at most.
inline constexpr std::size_t kMaxInstruments = 8;

struct RecInstrumentArgs {
    RecArgs args;
    std::string name;   // --name, or the port's name when none is given
    // In a session file: "FILE:LINE: [NAME]: " of its section, and
    // "FILE:LINE: " of its port, for messages; empty from the command line.
    std::string where;
    std::string portWhere;
    // PORT as written: read once the instrument's options are all known
    // (behind --gpib a network port has the adapter's port number).
    std::string portText;
};

struct RecCommandLine {
    bool help = false;
    bool version = false;
    std::string sessionFile;  // --session, empty: none
    std::vector<RecInstrumentArgs> instruments;
};

// Parses argv without the program name (--options texts expanded) and reads
// the session file it names; nothing with `error` set when something is
// wrong. Every instrument is checked against the others: at most
// kMaxInstruments, names of their own, no port twice (the message names the
// other instrument) unless both are on GPIB behind the adapter on that port
// with addresses of their own and one BAUD, standard input and --ask with
// one instrument alone.
std::optional<RecCommandLine> ParseRecCommandLine(const std::vector<std::string>& args, std::string& error);
