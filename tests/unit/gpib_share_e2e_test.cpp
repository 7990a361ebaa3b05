// Several instruments of one quillon-rec behind one GPIB adapter: the fake
// instrument plays a Prologix-style adapter on a pty (linked as COM4) with
// instruments at some addresses, each answering near its own address in
// volts, and logs what it heard and answered. One owner of the port sends
// the instruments' commands: the address is switched only when it must be,
// no message goes while a read is under way ("! busy" in the log), each
// answer reaches its own instrument's file; an empty address beside a live
// one, the same address twice, and the adapter unplugged and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "TempDir.h"
#include "Wait.h"
#include "platform/tools/Process.h"
#include "platform/tools/Pty.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QUILLON_BIN_DIR;

std::vector<std::string> Lines(const std::string& text, const std::string& eol = "\n") {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(eol, start)) != std::string::npos; start = at + eol.size())
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::size_t FirstNumber(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return 0;
    return std::stoul(m[1]);
}

// One instrument's record file: its readings in order, and its markers.
struct RecordFile {
    std::vector<double> values;
    std::vector<std::int64_t> ms;  // each reading's time of day in milliseconds
    std::size_t lost = 0, back = 0;
    std::size_t readingsAfterBack = 0;
};

class GpibShare : public ::testing::Test {
protected:
    TempDir dir;
    fs::path ports = dir / "ports";
    fs::path rec = dir / "rec";
    fs::path log = dir / "adapter.log";
    plat::CChildProcess adapter;
    plat::CChildProcess recorder;

    void SetUp() override {
        fs::create_directories(ports);
        fs::create_directories(rec);
    }
    std::string where = "COM4";  // the adapter's port, or its tcp:// address
    void StartAdapter(std::vector<std::string> args, bool tcp = false) {
        std::vector<std::string> argv = {kBin + "/quillon-instrument", "--log", log.string()};
        if (tcp)
            argv.insert(argv.end(), {"--tcp", "0"});
        else
            argv.insert(argv.end(), {"--ports", ports.string(), "--com", "4"});
        argv.insert(argv.end(), args.begin(), args.end());
        std::string reason;
        ASSERT_TRUE(adapter.Start({argv, {}, {}, {}, false}, &reason)) << reason;
        const auto first = adapter.ReadLine(kWait);
        ASSERT_TRUE(first && adapter.ReadLine(kWait)) << adapter.Stderr();
        if (tcp) where = *first;
    }
    void StartRecorder(std::vector<std::string> args) {
        std::vector<std::string> argv = {kBin + "/quillon-rec"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string reason;
        ASSERT_TRUE(recorder.Start({argv, {{"QUILLON_PORTS", ports.string()}, {"XDG_CONFIG_HOME", (dir / "config").string()}},
                                    rec.string(), {}, false},
                                   &reason))
            << reason;
    }
    // Until each named instrument has printed n readings ("NAME COUNT VALUE").
    void TakeReadings(const std::vector<std::string>& names, std::size_t n) {
        std::map<std::string, std::size_t> got;
        auto done = [&] {
            return std::all_of(names.begin(), names.end(), [&](const std::string& name) { return got[name] >= n; });
        };
        while (!done()) {
            const auto line = recorder.ReadLine(kWait);
            if (!line) break;
            ++got[line->substr(0, line->find(' '))];
        }
        for (const std::string& name : names) EXPECT_GE(got[name], n) << name << "\n" << recorder.Stderr();
    }
    void Stop() {
        recorder.Signal(SIGINT);
        auto st = recorder.WaitExit(kWait);
        EXPECT_TRUE(st && st->code == 0) << recorder.Stderr();
    }
    // The record file of the instrument named `name` (`required`: it must be
    // there; a recording with no reading leaves none).
    RecordFile File(const std::string& name, bool required = true) {
        RecordFile f;
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(rec)) {
            const std::string file = e.path().filename().string();
            if (e.path().extension() != ".TXT" || file.rfind(name + "_", 0) != 0) continue;
            ++files;
            const auto lines = Lines(ReadWholeFile(e.path()), "\r\n");
            for (std::size_t i = 1; i < lines.size(); ++i) {
                const std::string& l = lines[i];
                if (l.empty()) continue;
                if (l[0] == ';') {
                    f.lost += l.find("port lost") != std::string::npos;
                    f.back += l.find("port back") != std::string::npos;
                    continue;
                }
                f.values.push_back(std::stod(l.substr(13)));
                f.ms.push_back(((std::stoll(l.substr(0, 2)) * 60 + std::stoll(l.substr(3, 2))) * 60 +
                                std::stoll(l.substr(6, 2))) * 1000 + std::stoll(l.substr(9, 3)));
                if (f.back > 0) ++f.readingsAfterBack;
            }
        }
        if (required || files > 0) {
            EXPECT_EQ(files, 1u) << name;
        }
        return f;
    }
    // What the adapter's instrument at `address` answered, in order ("< ADDR TEXT").
    std::vector<double> Answers(unsigned address) {
        std::vector<double> out;
        std::smatch m;
        for (const std::string& line : Lines(ReadWholeFile(log)))
            if (std::regex_match(line, m, std::regex(R"(< (\d+) (\S+))")) && std::stoul(m[1]) == address)
                out.push_back(std::stod(m[2]));
        return out;
    }
};

// The same two instruments from the command line and from a session
// file, and behind the adapter's Ethernet model.
struct TwoOnOne {
    const char* name;
    bool session;
    bool tcp;
};

class GpibShareTwo : public GpibShare, public ::testing::WithParamInterface<TwoOnOne> {};

TEST_P(GpibShareTwo, EachInstrumentGetsOnlyItsOwnAnswersOneReadAtATime) {
    // Each read takes a while, so a message sent during another's read shows.
    StartAdapter({"--gpib-adapter", "5,9", "--reply-delay", "0.02"}, GetParam().tcp);
    if (GetParam().session) {
        std::ofstream(dir / "bench.ini") << "[volts5]\nport = " << where
                                         << "\nbaud = 115200\ngpib = 5\nquery = READ?\ninterval = 0\n"
                                            "\n[volts9]\nport = "
                                         << where
                                         << "\nbaud = 115200\ngpib = 9\n"
                                            "query = MEAS:VOLT:DC? 10,+0.001\ninterval = 0\n";
        StartRecorder({"--session", (dir / "bench.ini").string()});
    } else {
        StartRecorder({where, "115200", "--gpib", "5", "--query", "READ?", "--interval", "0", "--name", "volts5",
                       where, "115200", "--gpib", "9", "--query", "MEAS:VOLT:DC? 10,+0.001", "--interval", "0",
                       "--name", "volts9"});
    }
    TakeReadings({"volts5", "volts9"}, 10);
    Stop();
    const std::string text = ReadWholeFile(log);
    // Neither a message during a read nor a '+' without its ESC; the
    // command with its '+' and comma arrived whole.
    EXPECT_EQ(Count(text, "! "), 0u) << text;
    EXPECT_GE(Count(text, "> 9 MEAS:VOLT:DC? 10,+0.001\n"), 10u) << text;
    // The set-up once, then every message for the current address: ++addr
    // only where the address changes, and it did change.
    const auto heard = Lines(text);
    EXPECT_EQ(Count(text, "+ ++ifc"), 1u);
    std::optional<unsigned> current;
    std::size_t switches = 0;
    std::smatch m;
    for (const std::string& line : heard) {
        if (std::regex_match(line, m, std::regex(R"(\+ \+\+addr (\d+))"))) {
            EXPECT_NE(current, std::optional<unsigned>(std::stoul(m[1]))) << "an ++addr that changes nothing";
            current = std::stoul(m[1]);
            ++switches;
        } else if (std::regex_match(line, m, std::regex(R"([<>] (\d+) .*)"))) {
            EXPECT_EQ(current, std::optional<unsigned>(std::stoul(m[1]))) << line;
        }
    }
    EXPECT_GE(switches, 4u);
    // Each file holds its own instrument's answers, in the order given, and nothing else.
    for (const auto& [name, address] : std::vector<std::pair<std::string, unsigned>>{{"volts5", 5}, {"volts9", 9}}) {
        SCOPED_TRACE(name);
        const RecordFile f = File(name);
        const std::vector<double> answers = Answers(address);
        ASSERT_GE(f.values.size(), 10u);
        ASSERT_LE(f.values.size(), answers.size());
        for (std::size_t i = 0; i < f.values.size(); ++i) {
            EXPECT_EQ(f.values[i], answers[i]) << i;
            EXPECT_NEAR(f.values[i], address, 0.5) << i;
        }
    }
    const std::string err = recorder.Stderr();
    EXPECT_EQ(Count(err, "through the adapter it shares with other instruments; it says: Quillon fake GPIB-USB adapter"),
              2u)
        << err;
    EXPECT_EQ(Count(err, "unanswered"), 0u) << err;
}

INSTANTIATE_TEST_SUITE_P(Ways, GpibShareTwo,
                         ::testing::Values(TwoOnOne{"CommandLine", false, false}, TwoOnOne{"SessionFile", true, false},
                                           TwoOnOne{"EthernetModel", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An address with no instrument: its reads end only at the adapter's read
// timeout, and the live instrument's queries wait for them. The live one's
// timeout runs from when its query went out, so it loses no answer, keeps
// to its ticks while the empty one is asked less and less often, and says
// it fell behind; the empty one reports its unanswered queries.
TEST_F(GpibShare, AnEmptyAddressBesideALiveOneIsUnansweredAndTheLiveOneGoesOn) {
    StartAdapter({"--gpib-adapter", "5"});
    StartRecorder({"COM4", "--gpib", "5", "--query", "READ?", "--interval", "0.1", "--timeout", "0.3", "--name", "live",
                   "COM4", "--gpib", "7", "--query", "READ?", "--interval", "0.1", "--timeout", "0.3", "--name",
                   "empty"});
    TakeReadings({"live"}, 25);
    Stop();
    const std::string err = recorder.Stderr();
    EXPECT_NE(err.find("empty: no answer to READ? within 0.3 s"), std::string::npos) << err;
    EXPECT_GE(FirstNumber(err, R"(empty: (\d+) quer(?:y|ies) unanswered)"), 1u) << err;
    EXPECT_EQ(err.find("live: no answer"), std::string::npos) << err;
    EXPECT_EQ(FirstNumber(err, R"(live: (\d+) quer(?:y|ies) unanswered)"), 0u) << err;
    EXPECT_NE(err.find("live: falls behind its interval of 0.1 s"), std::string::npos) << err;
    EXPECT_GE(FirstNumber(err, R"(live: (\d+) quer(?:y|ies) went to the instrument an interval or more after)"), 1u)
        << err;
    EXPECT_NE(err.find("empty: no line arrived"), std::string::npos) << err;
    const std::string text = ReadWholeFile(log);
    EXPECT_EQ(Count(text, "! busy"), 0u) << text;
    // The empty address is asked less and less often: most reads are the live one's.
    EXPECT_GE(Count(text, "> 5 READ?"), 3 * Count(text, "> 7 READ?")) << text;
    // The live one's readings keep near its ticks: most come a tick apart,
    // not a read timeout apart.
    const RecordFile live = File("live");
    ASSERT_GE(live.values.size(), 25u);
    std::vector<std::int64_t> gaps;
    for (std::size_t i = 1; i < live.ms.size(); ++i) gaps.push_back(live.ms[i] - live.ms[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    EXPECT_LT(gaps[gaps.size() / 2], 250) << "the median spacing of the live instrument's readings";
}

struct Refusal {
    std::string name;
    std::vector<std::string> args;
    std::string session;  // a session file's text, when it takes part
    std::vector<std::string> said;
};

// Two instruments that cannot share a port: exit 2 naming both and the
// reason (a session file's place too), before the port is opened.
TEST_F(GpibShare, TheSameAddressTwiceOrAPortThatIsNotAnAdaptersIsRefused) {
    plat::CPty pty;
    std::string reason;
    ASSERT_TRUE(pty.Open(&reason)) << reason;
    fs::create_symlink(pty.SlaveName(), ports / "com4");
    const std::string q = "--query";
    const std::vector<Refusal> cases = {
        {"AddressTwice",
         {"COM4", "--gpib", "5", q, "READ?", "--name", "a", "COM4", "--gpib", "5", q, "READ?", "--name", "b"},
         {},
         {"the instrument 'b': GPIB address 5 on the GPIB adapter on COM4", "is the instrument 'a''s already"}},
        {"AddressTwiceInASession",
         {"--session", "BENCH"},
         "[a]\nport = COM4\ngpib = 5\nquery = READ?\n\n[b]\nport = COM4\ngpib = 5\nquery = READ?\n",
         {"BENCH:6: [b]: GPIB address 5 on the GPIB adapter on COM4", "is the instrument 'a''s already"}},
        {"AddressTwiceSessionAndLine",
         {"--session", "BENCH", "COM4", "--gpib", "5", q, "READ?", "--name", "b"},
         "[a]\nport = COM4\ngpib = 5\nquery = READ?\n",
         {"the instrument 'b': GPIB address 5", "is the instrument 'a''s already"}},
        {"OneNotOnGpib",
         {"COM4", "--gpib", "5", q, "READ?", "--name", "a", "COM4", "--name", "b"},
         {},
         {"is the port of the instrument 'a' already", "only instruments on GPIB"}},
        {"TwoBauds",
         {"COM4", "9600", "--gpib", "5", q, "READ?", "--name", "a", "COM4", "115200", "--gpib", "6", q, "READ?", "--name", "b"},
         {},
         {"the instrument 'b': BAUD 115200 for the GPIB adapter on COM4", "at 9600 for the instrument 'a'",
          "give them the same BAUD"}},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {kBin + "/quillon-rec"};
        for (std::string a : c.args) argv.push_back(a == "BENCH" ? (dir / "bench.ini").string() : a);
        if (!c.session.empty()) std::ofstream(dir / "bench.ini") << c.session;
        plat::CChildProcess child;
        ASSERT_TRUE(child.Start({argv, {{"QUILLON_PORTS", ports.string()}}, rec.string(), {}, false}, &reason));
        auto st = child.WaitExit(kWait);
        ASSERT_TRUE(st);
        EXPECT_EQ(st->code, 2);
        std::string err = child.Stderr();
        const std::string path = (dir / "bench.ini").string();
        for (std::size_t at; (at = err.find(path)) != std::string::npos;) err.replace(at, path.size(), "BENCH");
        for (const std::string& s : c.said) EXPECT_NE(err.find(s), std::string::npos) << s << "\n" << err;
        EXPECT_EQ(pty.WaitForReaderFlush(-1, 0), plat::PtyWait::TimedOut);
        EXPECT_TRUE(fs::is_empty(rec));
    }
}

// The adapter unplugged: lost for both instruments at once; with
// --reconnect both come back on it, each file marked, each going on with
// its own readings.
TEST_F(GpibShare, AnUnpluggedAdapterIsLostForAllItsInstrumentsAndComesBackForAll) {
    StartAdapter({"--gpib-adapter", "5,9", "--unplug-after", "16", "--replug", "1", "--away", "300"});
    StartRecorder({"--reconnect", "COM4", "--gpib", "5", "--query", "READ?", "--interval", "0.02", "--name", "a", "COM4",
                   "--gpib", "9", "--query", "READ?", "--interval", "0.02", "--name", "b"});
    ASSERT_TRUE(recorder.WaitForStderr("a: port lost #1: the port hung up (unplugged)", kWait)) << recorder.Stderr();
    ASSERT_TRUE(recorder.WaitForStderr("b: port lost #1: the port hung up (unplugged)", kWait)) << recorder.Stderr();
    ASSERT_TRUE(recorder.WaitForStderr("a: port back #1", kWait)) << recorder.Stderr();
    ASSERT_TRUE(recorder.WaitForStderr("b: port back #1", kWait)) << recorder.Stderr();
    // The second round's 16 answers, then the adapter goes for good.
    ASSERT_TRUE(recorder.WaitForStderr("a: port lost #2", kWait)) << recorder.Stderr();
    ASSERT_TRUE(recorder.WaitForStderr("b: port lost #2", kWait)) << recorder.Stderr();
    Stop();
    const std::string err = recorder.Stderr();
    // Set up again after the return, and asked again.
    EXPECT_EQ(Count(err, "it says: Quillon fake GPIB-USB adapter"), 4u) << err;
    EXPECT_EQ(Count(ReadWholeFile(log), "+ ++ifc"), 2u);
    for (const auto& [name, address] : std::vector<std::pair<std::string, unsigned>>{{"a", 5}, {"b", 9}}) {
        SCOPED_TRACE(name);
        const RecordFile f = File(name);
        EXPECT_EQ(f.lost, 2u);
        EXPECT_EQ(f.back, 1u);
        EXPECT_GE(f.readingsAfterBack, 1u);
        for (const double v : f.values) EXPECT_NEAR(v, address, 0.5);
    }
}

// Without --reconnect the lost adapter ends both recordings, each file kept.
TEST_F(GpibShare, WithoutReconnectTheLostAdapterEndsEveryInstrumentOnIt) {
    StartAdapter({"--gpib-adapter", "5,9", "--unplug-after", "12"});
    StartRecorder({"COM4", "--gpib", "5", "--query", "READ?", "--interval", "0", "--name", "a", "COM4", "--gpib", "9",
                   "--query", "READ?", "--interval", "0", "--name", "b"});
    auto st = recorder.WaitExit(kWait);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->code, 0) << recorder.Stderr();
    const std::string err = recorder.Stderr();
    EXPECT_NE(err.find("a: the port hung up (unplugged)"), std::string::npos) << err;
    EXPECT_NE(err.find("b: the port hung up (unplugged)"), std::string::npos) << err;
    // Every answer the adapter gave before it went is in its instrument's
    // file. On a loaded machine one instrument's first query may come only
    // after the other took all of them: its file, with no reading, is gone.
    std::size_t readings = 0;
    for (const auto& [name, address] : std::vector<std::pair<std::string, unsigned>>{{"a", 5}, {"b", 9}}) {
        const RecordFile f = File(name, false);
        readings += f.values.size();
        for (const double v : f.values) EXPECT_NEAR(v, address, 0.5) << name;
    }
    EXPECT_EQ(readings, 12u);
}

}  // namespace
