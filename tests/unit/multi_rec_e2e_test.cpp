// Several instruments in one quillon-rec: real fake instruments and ptys the
// test plays itself, each linked as a comN of a temp port folder, and the
// real recorder as a child process. Each instrument's file must hold exactly
// its own readings, on one clock, whatever happens to the others.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "TempDir.h"
#include "Wait.h"
#include "acquisition/SessionFile.h"
#include "platform/tools/Process.h"
#include "platform/tools/Pty.h"
#include "platform/tools/Signals.h"
#include "reading/ReadingText.h"
#include "records/RecordFormat.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QUILLON_BIN_DIR;

std::vector<std::string> Split(const std::string& text, const std::string& sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + sep.size())
        parts.push_back(text.substr(start, at - start));
    if (start < text.size()) parts.push_back(text.substr(start));
    return parts;
}

// The readings due for these lines of a talk-only instrument: the first line
// dropped, then each line that gives a reading, in the record line's text.
std::vector<std::string> ExpectedValues(const std::vector<std::string>& lines, bool dropFirst = true) {
    std::vector<std::string> values;
    bool first = dropFirst;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        if (first) {
            first = false;
            continue;
        }
        if (line.size() <= 2) continue;
        if (auto reading = ParseReading(line)) values.push_back(FormatReading(*reading));
    }
    return values;
}

struct RecordLine {
    int msOfDay = 0;
    std::string value;
};

// The reading lines of a record file (its header checked), comments passed over.
std::vector<RecordLine> ReadRecord(const fs::path& file) {
    const std::string text = ReadWholeFile(file);
    EXPECT_EQ(text.rfind(kRecordHeader, 0), 0u) << file << ":\n" << text;
    std::vector<RecordLine> out;
    const std::regex layout(R"((\d\d):(\d\d):(\d\d) (\d{3}) (-?\d+\.\d{6,}))");
    for (const std::string& line : Split(text.substr(std::string(kRecordHeader).size()), "\r\n")) {
        if (line.empty() || line[0] == ';') continue;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, layout)) << file << ": " << line;
        if (m.empty()) continue;
        const int ms = ((std::stoi(m[1]) * 60 + std::stoi(m[2])) * 60 + std::stoi(m[3])) * 1000 + std::stoi(m[4]);
        out.push_back({ms, m[5]});
    }
    return out;
}

std::vector<std::string> Values(const std::vector<RecordLine>& lines) {
    std::vector<std::string> v;
    for (const auto& l : lines) v.push_back(l.value);
    return v;
}

// A line the test plays the instrument on, linked as comN.
class HeldLine {
public:
    HeldLine(const fs::path& ports, int n) {
        std::string reason;
        EXPECT_TRUE(m_pty.Open(&reason)) << reason;
        fs::create_symlink(m_pty.SlaveName(), ports / ("com" + std::to_string(n)));
        // Opened before the recorder takes the line for its own: its settings stay readable.
        m_slave = ::open(m_pty.SlaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(m_slave, 0);
    }
    ~HeldLine() {
        if (m_slave >= 0) ::close(m_slave);
    }
    HeldLine(const HeldLine&) = delete;
    HeldLine& operator=(const HeldLine&) = delete;
    // The line's speed as the reader set it.
    speed_t Speed() const {
        termios t{};
        return m_slave >= 0 && tcgetattr(m_slave, &t) == 0 ? cfgetospeed(&t) : B0;
    }
    // Whether a reader has set the line up, without waiting.
    bool ReaderCame() { return m_pty.WaitForReaderFlush(-1, 0) == plat::PtyWait::Ready; }
    bool WaitForReader() { return m_pty.WaitForReaderFlush(-1, kWaitMs) == plat::PtyWait::Ready; }
    bool Send(const std::string& bytes) { return m_pty.Write(bytes, -1, kWaitMs) == plat::PtyWait::Ready; }
    // Waits until the commands heard so far hold `command` (with its line end).
    bool Hear(const std::string& command) {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (m_heard.find(command) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            m_pty.Read(m_heard, -1, 200);
        }
        m_heard.erase(0, m_heard.find(command) + command.size());
        return true;
    }
    // What the reader has sent and the test has not heard yet.
    std::string Unheard() {
        m_pty.Read(m_heard, -1, 0);
        return m_heard;
    }
    void Unplug() { m_pty.Close(); }
    const std::string& Device() const { return m_pty.SlaveName(); }

private:
    plat::CPty m_pty;
    int m_slave = -1;
    std::string m_heard;
};

class Bench {
public:
    Bench() {
        for (const auto& d : {m_ports, m_rec, m_config}) fs::create_directories(d);
    }

    // The fake instrument as comN, echoing what it sends to a file of its own.
    plat::CChildProcess& StartInstrument(int n, std::vector<std::string> args) {
        auto child = std::make_unique<plat::CChildProcess>();
        std::vector<std::string> argv = {kBin + "/quillon-instrument", "--ports", m_ports.string(), "--com",
                                         std::to_string(n), "--echo", Sent(n).string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string reason;
        EXPECT_TRUE(child->Start({argv, {}, {}, {}, false}, &reason)) << reason;
        EXPECT_TRUE(child->ReadLine(kWait) && child->ReadLine(kWait)) << child->Stderr();
        m_instruments.push_back(std::move(child));
        return *m_instruments.back();
    }
    fs::path Sent(int n) const { return m_dir / ("sent" + std::to_string(n) + ".bin"); }
    std::vector<std::string> SentLines(int n, const std::string& eol = "\r\n") const {
        return Split(ReadWholeFile(Sent(n)), eol);
    }

    void StartRecorder(std::vector<std::string> args) { StartRecorder(recorder, std::move(args)); }
    void StartRecorder(plat::CChildProcess& child, std::vector<std::string> args) {
        std::vector<std::string> argv = {kBin + "/quillon-rec"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string reason;
        ASSERT_TRUE(child.Start(
            {argv, {{"QUILLON_PORTS", m_ports.string()}, {"XDG_CONFIG_HOME", m_config.string()}}, m_rec.string(), {}, false},
            &reason))
            << reason;
    }
    plat::ExitStatus Exit() {
        auto st = recorder.WaitExit(kWait);
        EXPECT_TRUE(st.has_value()) << "did not end\n" << recorder.Stderr();
        return st.value_or(plat::ExitStatus{});
    }
    // Waits until `name` has printed `count` readings in all ("NAME RECORDS VALUE").
    bool Printed(const std::string& name, std::size_t count) {
        while (m_printed[name] < count) {
            const auto line = recorder.ReadLine(kWait);
            if (!line) return false;
            ++m_printed[line->substr(0, line->find(' '))];
        }
        return true;
    }

    // The one record file of an instrument called `name` (NAME_YYMMDD_HHMMSS.TXT).
    fs::path RecordFileOf(const std::string& name) const {
        std::vector<fs::path> found;
        const std::regex pattern(std::regex_replace(name, std::regex(R"([.])"), R"(\.)") + R"(_\d{6}_\d{6}\.TXT)");
        for (const auto& e : fs::directory_iterator(m_rec))
            if (std::regex_match(e.path().filename().string(), pattern)) found.push_back(e.path());
        EXPECT_EQ(found.size(), 1u) << name << " in " << Listing();
        return found.empty() ? fs::path() : found.front();
    }
    std::vector<fs::path> Files(const std::string& extension) const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(m_rec))
            if (e.path().extension() == extension) files.push_back(e.path());
        return files;
    }
    std::string Listing() const {
        std::string text;
        for (const auto& e : fs::directory_iterator(m_rec)) text += e.path().filename().string() + " ";
        return text;
    }
    // The session file, read back.
    Session SessionOfRun() const {
        const auto files = Files(".INI");
        EXPECT_EQ(files.size(), 1u) << Listing();
        if (files.empty()) return {};
        EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(SESSION_\d{6}_\d{6}\.INI)")));
        std::string error;
        const auto s = ParseSessionFile(ReadWholeFile(files[0]), m_rec.string(), error);
        EXPECT_TRUE(s) << error;
        return s.value_or(Session{});
    }

    const fs::path& Ports() const { return m_ports; }
    const fs::path& Rec() const { return m_rec; }
    const fs::path& Dir() const { return m_dir.path(); }

    // First, so the children below are gone before the folder is removed.
private:
    TempDir m_dir;
    fs::path m_ports = m_dir / "ports", m_rec = m_dir / "rec", m_config = m_dir / "config";
    std::vector<std::unique_ptr<plat::CChildProcess>> m_instruments;
    std::map<std::string, std::size_t> m_printed;

public:
    plat::CChildProcess recorder;
};

// Three instruments of three kinds at full speed: each one's file holds
// exactly the readings it sent, nothing of the others', and the session file
// lists the three files.
TEST(MultiRec, EachFileHoldsExactlyItsOwnReadings) {
    Bench bench;
    const struct {
        int com;
        std::vector<std::string> args;
        std::size_t lines;
        std::string eol;
    } kinds[] = {
        {1, {"--style", "counter", "--seed", "1"}, 300, "\r\n"},
        {2, {"--style", "dmm", "--seed", "2"}, 200, "\r\n"},
        {3, {"--style", "plain", "--seed", "3", "--eol", "lf"}, 250, "\n"},
    };
    for (const auto& k : kinds) {
        auto args = k.args;
        args.insert(args.end(), {"--rate", "max", "--unplug-after", std::to_string(k.lines)});
        bench.StartInstrument(k.com, args);
    }
    bench.StartRecorder({"COM1", "115200", "COM2", "115200", "COM3", "115200"});
    const auto st = bench.Exit();
    EXPECT_EQ(st.code, 0) << bench.recorder.Stderr();

    const Session session = bench.SessionOfRun();
    ASSERT_EQ(session.instruments.size(), 3u);
    std::map<std::string, std::size_t> printed;
    for (const std::string& line : Split(bench.recorder.Stdout(), "\n"))
        if (line.rfind("saved ", 0) != 0) ++printed[line.substr(0, line.find(' '))];
    for (const auto& k : kinds) {
        const std::string name = "COM" + std::to_string(k.com);
        const auto sent = bench.SentLines(k.com, k.eol);
        ASSERT_EQ(sent.size(), k.lines) << name;
        const fs::path file = bench.RecordFileOf(name);
        const auto want = ExpectedValues(sent);
        EXPECT_EQ(Values(ReadRecord(file)), want) << name;
        EXPECT_EQ(printed[name], want.size()) << name;
        EXPECT_NE(bench.recorder.Stdout().find("saved " + fs::canonical(file).string() + "\n"), std::string::npos);
        const SessionInstrument& in = session.instruments[static_cast<std::size_t>(k.com - 1)];
        EXPECT_EQ(in.name, name);
        EXPECT_EQ(in.port, name);
        EXPECT_EQ(in.baud, 115200u);
        ASSERT_EQ(in.files.size(), 1u);
        EXPECT_EQ(fs::path(in.files[0]).filename(), file.filename());
        EXPECT_EQ(in.state, "ended: the port hung up (unplugged)");
        // Each instrument's messages carry its name.
        EXPECT_NE(bench.recorder.Stderr().find("quillon-rec: " + name + ": the port hung up (unplugged); " +
                                               std::to_string(k.lines) + " lines counted"),
                  std::string::npos)
            << bench.recorder.Stderr();
    }
}

// Lines sent to two instruments at the same moment are recorded at the same
// time: one clock, and neither instrument waits for the other.
TEST(MultiRec, LinesSentTogetherGetTheSameRecordTime) {
    Bench bench;
    HeldLine a(bench.Ports(), 1), b(bench.Ports(), 2);
    bench.StartRecorder({"COM1", "--name", "a", "COM2", "--name", "b"});
    ASSERT_TRUE(a.WaitForReader() && b.WaitForReader()) << bench.recorder.Stderr();
    // The first lines are dropped; a first reading each shows both are read.
    ASSERT_TRUE(a.Send("first\r\n100.5\r\n") && b.Send("first\r\n200.5\r\n"));
    ASSERT_TRUE(bench.Printed("a", 1) && bench.Printed("b", 1)) << bench.recorder.Stderr();
    constexpr std::size_t kPairs = 10;
    for (std::size_t i = 1; i <= kPairs; ++i) {
        const std::string value = std::to_string(1000 + i) + ".25";
        ASSERT_TRUE(a.Send(value + "\r\n") && b.Send(value + "\r\n"));
        // Each pair recorded before the next is sent.
        ASSERT_TRUE(bench.Printed("a", 1 + i) && bench.Printed("b", 1 + i)) << bench.recorder.Stderr();
    }
    ASSERT_TRUE(bench.recorder.Signal(plat::SignalTerminate()));
    EXPECT_EQ(bench.Exit().code, 0) << bench.recorder.Stderr();
    const auto ra = ReadRecord(bench.RecordFileOf("a")), rb = ReadRecord(bench.RecordFileOf("b"));
    ASSERT_EQ(ra.size(), kPairs + 1u);
    ASSERT_EQ(rb.size(), kPairs + 1u);
    int worst = 0;
    for (std::size_t i = 1; i <= kPairs; ++i) {
        EXPECT_EQ(ra[i].value, rb[i].value);
        worst = std::max(worst, std::abs(ra[i].msOfDay - rb[i].msOfDay));
    }
    EXPECT_LE(worst, 10) << "ms apart at worst";
}

// An instrument whose port ends (no --reconnect) ends alone, its file kept
// at once; one with --reconnect of its own waits for its port and goes on in
// its file; the third is recorded throughout.
TEST(MultiRec, OneUnpluggedWhileTheOthersGoOn) {
    Bench bench;
    bench.StartInstrument(1, {"--style", "counter", "--rate", "max", "--unplug-after", "20"});
    plat::CChildProcess& second =
        bench.StartInstrument(2, {"--style", "dmm", "--rate", "max", "--unplug-after", "15", "--replug", "1",
                                  "--away", "200"});
    HeldLine third(bench.Ports(), 3);
    bench.StartRecorder({"COM1", "COM2", "--reconnect", "COM3"});
    ASSERT_TRUE(third.WaitForReader()) << bench.recorder.Stderr();
    ASSERT_TRUE(third.Send("first\r\n1.5\r\n"));

    // COM1 ends alone and its file is saved while the others record.
    ASSERT_TRUE(bench.recorder.WaitForStderr("quillon-rec: COM1: the port hung up (unplugged); 20 lines counted", kWait))
        << bench.recorder.Stderr();
    ASSERT_TRUE(bench.recorder.WaitForStderr("quillon-rec: COM2: port back #1", kWait)) << bench.recorder.Stderr();
    ASSERT_TRUE(second.WaitExit(kWait));
    ASSERT_TRUE(bench.recorder.WaitForStderr("quillon-rec: COM2: port lost #2", kWait)) << bench.recorder.Stderr();
    ASSERT_TRUE(third.Send("2.5\r\n3.5\r\n"));
    ASSERT_TRUE(bench.Printed("COM3", 3)) << bench.recorder.Stderr();
    ASSERT_TRUE(bench.recorder.Signal(plat::SignalTerminate()));
    EXPECT_EQ(bench.Exit().code, 0) << bench.recorder.Stderr();

    const fs::path one = bench.RecordFileOf("COM1"), two = bench.RecordFileOf("COM2"), three = bench.RecordFileOf("COM3");
    EXPECT_EQ(Values(ReadRecord(one)), ExpectedValues(bench.SentLines(1)));
    // COM2: each round but its first line, with the absence marked between.
    const auto sent2 = bench.SentLines(2);
    ASSERT_EQ(sent2.size(), 30u);
    auto want2 = ExpectedValues({sent2.begin(), sent2.begin() + 15});
    const auto round2 = ExpectedValues({sent2.begin() + 15, sent2.end()});
    want2.insert(want2.end(), round2.begin(), round2.end());
    EXPECT_EQ(Values(ReadRecord(two)), want2);
    const std::string text2 = ReadWholeFile(two);
    EXPECT_NE(text2.find("port lost"), std::string::npos) << text2;
    EXPECT_NE(text2.find("port back"), std::string::npos) << text2;
    EXPECT_EQ(Values(ReadRecord(three)), (std::vector<std::string>{"1.500000", "2.500000", "3.500000"}));
    EXPECT_EQ(ReadWholeFile(one).find("port lost"), std::string::npos) << "COM1 waited for nothing";

    // COM1's file was saved before COM3's last readings were printed.
    const std::string out = bench.recorder.Stdout();
    const auto saved = out.find("saved " + fs::canonical(one).string() + "\n");
    ASSERT_NE(saved, std::string::npos) << out;
    EXPECT_LT(saved, out.find("COM3 4 3.500000\n")) << out;
    const Session session = bench.SessionOfRun();
    ASSERT_EQ(session.instruments.size(), 3u);
    EXPECT_EQ(session.instruments[0].state, "ended: the port hung up (unplugged)");
    EXPECT_EQ(session.instruments[1].state, "ended: stopped by SIGTERM while waiting for COM2");
    EXPECT_EQ(session.instruments[2].state, "ended: stopped by SIGTERM");
}

// Options before the first PORT are every instrument's, those after a PORT
// its own; a session file gives the same bench as the command line.
class PerInstrument : public ::testing::TestWithParam<bool> {};

TEST_P(PerInstrument, OptionsGoToTheirInstrument) {
    Bench bench;
    HeldLine counter(bench.Ports(), 1), dmm(bench.Ports(), 2);
    if (GetParam()) {
        const fs::path file = bench.Dir() / "bench.ini";
        WriteWholeFile(file,
                       "; the counter talks, the multimeter is asked\n"
                       "[counter]\nport = COM1\nbaud = 115200\nshort = read\n\n"
                       "[dmm]\nport = COM2\nbaud = 19200\nquery = READ?\ninterval = 0.05\ntimeout = 10\n");
        bench.StartRecorder({"--cmd-eol", "crlf", "--session", file.string()});
    } else {
        bench.StartRecorder({"--cmd-eol", "crlf", "COM1", "115200", "--name", "counter", "--short", "read", "COM2",
                             "19200", "--name", "dmm", "--query", "READ?", "--interval", "0.05", "--timeout", "10"});
    }
    ASSERT_TRUE(counter.WaitForReader() && dmm.WaitForReader()) << bench.recorder.Stderr();
    // A reader purges a line before it sets its speed, so the purge seen
    // above does not mean the speed is set yet; every port is set up before
    // the first "recording" is said.
    const auto said = [&](const std::string& name, int com, const std::string& baud) {
        const std::string n = std::to_string(com);
        return bench.recorder.WaitForStderr("quillon-rec: " + name + ": recording COM" + n + " (" +
                                                (bench.Ports() / ("com" + n)).string() + ") at " + baud + " baud",
                                            kWait);
    };
    ASSERT_TRUE(said("counter", 1, "115200") && said("dmm", 2, "19200")) << bench.recorder.Stderr();
    EXPECT_EQ(counter.Speed(), static_cast<speed_t>(B115200));
    EXPECT_EQ(dmm.Speed(), static_cast<speed_t>(B19200));
    // The counter's first line is dropped and its short line read; the
    // multimeter answers each query on a purged line: nothing is dropped.
    ASSERT_TRUE(counter.Send("first\r\n1.25\r\n7\r\n2.25\r\n"));
    for (const char* answer : {"+1.5E+00", "-2.5E-03", "+3.0E+01"}) {
        ASSERT_TRUE(dmm.Hear("READ?\r\n")) << bench.recorder.Stderr();
        ASSERT_TRUE(dmm.Send(std::string(answer) + "\r\n"));
    }
    ASSERT_TRUE(bench.Printed("counter", 3) && bench.Printed("dmm", 3)) << bench.recorder.Stderr();
    ASSERT_TRUE(bench.recorder.Signal(plat::SignalTerminate()));
    EXPECT_EQ(bench.Exit().code, 0) << bench.recorder.Stderr();
    EXPECT_EQ(counter.Unheard(), "") << "a talking instrument is sent nothing";
    EXPECT_EQ(Values(ReadRecord(bench.RecordFileOf("counter"))),
              (std::vector<std::string>{"1.250000", "7.000000", "2.250000"}));
    EXPECT_EQ(Values(ReadRecord(bench.RecordFileOf("dmm"))),
              (std::vector<std::string>{"1.500000", "-0.002500", "30.000000"}));
    const std::string out = bench.recorder.Stdout();
    for (const char* line : {"counter 2 1.250000\n", "counter 3 7.000000\n", "dmm 1 1.500000\n", "dmm 3 30.000000\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    const Session session = bench.SessionOfRun();
    ASSERT_EQ(session.instruments.size(), 2u);
    EXPECT_EQ(session.instruments[0].name, "counter");
    EXPECT_EQ(session.instruments[1].name, "dmm");
    EXPECT_EQ(session.instruments[1].baud, 19200u);
}

INSTANTIATE_TEST_SUITE_P(From, PerInstrument, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SessionFile" : "CommandLine"; });

struct BadSession {
    const char* name;
    std::string text;  // PORTS stands for the port folder
    const char* says;  // BENCH stands for the session file's path
};

class SessionRefused : public ::testing::TestWithParam<BadSession> {};

// Each kind of mistake in a session file: status 2, the file, the line and
// the reason, and nothing recorded (no port is even set up).
TEST_P(SessionRefused, SaysWhereAndRecordsNothing) {
    Bench bench;
    HeldLine one(bench.Ports(), 1), two(bench.Ports(), 2);
    const fs::path file = bench.Dir() / "bench.ini";
    WriteWholeFile(file, std::regex_replace(GetParam().text, std::regex("PORTS"), bench.Ports().string()));
    bench.StartRecorder({"--session", file.string()});
    EXPECT_EQ(bench.Exit().code, 2);
    const std::string says = std::regex_replace(
        std::regex_replace(std::string(GetParam().says), std::regex("BENCH"), file.string()), std::regex("PORTS"),
        bench.Ports().string());
    EXPECT_NE(bench.recorder.Stderr().find("quillon-rec: " + says), std::string::npos) << bench.recorder.Stderr();
    EXPECT_TRUE(fs::is_empty(bench.Rec())) << bench.Listing();
    EXPECT_FALSE(one.ReaderCame());
    EXPECT_FALSE(two.ReaderCame());
}

std::string NineSections() {
    std::string text;
    for (int i = 1; i <= 9; ++i) text += "[i" + std::to_string(i) + "]\nport = COM" + std::to_string(i) + "\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionRefused,
    ::testing::Values(
        BadSession{"UnknownKey", "[a]\nport = COM1\nrate = 5\n", "BENCH:3: unknown key 'rate' (the keys are port, baud"},
        BadSession{"OptionOfNoInstrument", "[a]\nport = COM1\nask = *IDN?\n", "BENCH:3: unknown key 'ask'"},
        BadSession{"DuplicatePort", "[a]\nport = COM1\n\n[b]\nport = COM1\n",
                   "BENCH:5: COM1 (PORTS/com1) is the port of the instrument 'a' already"},
        BadSession{"SamePortByItsPath", "[a]\nport = COM1\n[b]\nport = PORTS/com1\n",
                   "BENCH:4: PORTS/com1 is the port of the instrument 'a' already"},
        BadSession{"MissingPort", "[a]\nport = COM1\n[b]\nbaud = 9600\n", "BENCH:3: [b] has no port"},
        BadSession{"EmptyPort", "[a]\nport =\n", "BENCH:2: port has no value"},
        BadSession{"NoPortText", "[a]\nport = printer\n", "BENCH:2: PORT 'printer' is neither COMn"},
        BadSession{"BadBaud", "[a]\nport = COM1\nbaud = 300\n", "BENCH:3: BAUD '300' is not a baud rate"},
        BadSession{"BadRotate", "[a]\nport = COM1\nrotate = weekly\n", "BENCH:3: --rotate takes daily or a size"},
        BadSession{"BadFlag", "[a]\nport = COM1\nreconnect = sometimes\n",
                   "BENCH:3: reconnect takes yes or no, not 'sometimes'"},
        BadSession{"BadInterval", "[a]\nport = COM1\nquery = READ?\ninterval = soon\n",
                   "BENCH:4: --interval 'soon' is no number of seconds"},
        BadSession{"IntervalWithoutQuery", "[a]\nport = COM1\ninterval = 2\n",
                   "BENCH:1: [a]: --interval and --timeout need a query"},
        BadSession{"BadFormat", "[a]\nport = COM1\nmqtt = mqtt://x/lab\nmqtt-format = xml\n",
                   "BENCH:4: --mqtt-format 'xml' is neither json nor influx"},
        BadSession{"BadBroker", "[a]\nport = COM1\nmqtt = http://x/lab\n", "BENCH:1: [a]: "},
        BadSession{"KeyTwice", "[a]\nport = COM1\nbaud = 9600\nbaud = 19200\n", "BENCH:4: baud is given twice in [a]"},
        BadSession{"SectionTwice", "[a]\nport = COM1\n[a]\nport = COM2\n", "BENCH:3: [a] stands twice (first on line 1)"},
        BadSession{"KeyBeforeAnySection", "port = COM1\n[a]\nport = COM1\n",
                   "BENCH:1: 'port' stands before any [instrument] section"},
        BadSession{"NoName", "[a b]\nport = COM1\n", "BENCH:1: [a b]: an instrument's name has letters"},
        BadSession{"NoIniLine", "[a]\nport = COM1\nthis is no ini line\n",
                   "BENCH:3: neither a [section], a key = value line, nor a comment"},
        BadSession{"IndentedValue", "[a]\nsend = *RST\n  *CLS\nport = COM1\n", "BENCH:3: an indented line without a key"},
        BadSession{"NoSection", "; nothing here\n", "BENCH: no [instrument] section with a port"},
        BadSession{"NineInstruments", NineSections(), "9 instruments given; one quillon-rec records at most 8"}),
    [](const auto& info) { return std::string(info.param.name); });

// The README's session file, as it stands there, records its bench (the
// counter's by-id link a pty of the test's, the thermometer COM4).
TEST(MultiRec, TheReadmeSessionFileRecordsItsBench) {
    const std::string readme = ReadWholeFile(fs::path(QUILLON_TEST_DATA) / ".." / ".." / "README.md");
    const auto start = readme.find("    ; bench.ini:");
    ASSERT_NE(start, std::string::npos);
    const auto end = readme.find("\n\n    quillon-rec ", start);
    ASSERT_NE(end, std::string::npos);
    std::string text;
    for (const std::string& line : Split(readme.substr(start, end - start), "\n"))
        text += (line.rfind("    ", 0) == 0 ? line.substr(4) : line) + "\n";
    Bench bench;
    HeldLine counter(bench.Ports(), 9), thermo(bench.Ports(), 4);
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";
    ASSERT_NE(text.find(byId), std::string::npos) << text;
    text.replace(text.find(byId), byId.size(), (bench.Ports() / "com9").string());
    const fs::path file = bench.Dir() / "bench.ini";
    WriteWholeFile(file, text);
    bench.StartRecorder({"--session", file.string()});
    ASSERT_TRUE(counter.WaitForReader() && thermo.WaitForReader()) << bench.recorder.Stderr();
    ASSERT_TRUE(thermo.Hear("MEAS:TEMP?\n")) << bench.recorder.Stderr();
    ASSERT_TRUE(thermo.Send("+23.125\r\n"));
    ASSERT_TRUE(counter.Send("first\r\n+10000000.25\r\n"));
    ASSERT_TRUE(bench.Printed("thermo", 1) && bench.Printed("counter", 1)) << bench.recorder.Stderr();
    ASSERT_TRUE(bench.recorder.Signal(plat::SignalTerminate()));
    EXPECT_EQ(bench.Exit().code, 0) << bench.recorder.Stderr();
    EXPECT_EQ(Values(ReadRecord(bench.RecordFileOf("thermo"))), std::vector<std::string>{"23.125000"});
    EXPECT_EQ(Values(ReadRecord(bench.RecordFileOf("counter"))), std::vector<std::string>{"10000000.250000"});
}

TEST(MultiRec, AMissingSessionFileIsSaid) {
    Bench bench;
    bench.StartRecorder({"--session", (bench.Dir() / "none.ini").string()});
    EXPECT_EQ(bench.Exit().code, 2);
    EXPECT_NE(bench.recorder.Stderr().find("none.ini: cannot be read ("), std::string::npos)
        << bench.recorder.Stderr();
}

struct BadLine {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

class CommandLineRefused : public ::testing::TestWithParam<BadLine> {};

// What cannot go together on one command line: status 2, the reason, no
// file, no port set up. COM5 is pinned to a device that does not exist: one
// port that cannot be opened records nothing of the others either.
TEST_P(CommandLineRefused, SaysWhyAndRecordsNothing) {
    Bench bench;
    HeldLine one(bench.Ports(), 1), two(bench.Ports(), 2);
    fs::create_symlink("/dev/quillon-no-such-tty", bench.Ports() / "com5");
    const fs::path file = bench.Dir() / "bench.ini";
    WriteWholeFile(file, "[x]\nport = COM2\n");
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) args.push_back(a == "BENCH" ? file.string() : a);
    bench.StartRecorder(args);
    EXPECT_EQ(bench.Exit().code, 2);
    EXPECT_NE(bench.recorder.Stderr().find(GetParam().says), std::string::npos) << bench.recorder.Stderr();
    EXPECT_TRUE(fs::is_empty(bench.Rec())) << bench.Listing();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRefused,
    ::testing::Values(
        BadLine{"SamePortTwice", {"COM1", "COM2", "COM1"}, "COM1 (" },
        BadLine{"SamePortTwiceNamed", {"COM1", "--name", "a", "COM1"}, "is the port of the instrument 'a' already"},
        BadLine{"SameNameTwice", {"COM1", "--name", "x", "COM2", "--name", "x"}, "two instruments are named 'x'"},
        BadLine{"NameForAll", {"--name", "x", "COM1", "COM2"}, "two instruments are named 'x'"},
        BadLine{"SessionNameAgain", {"--session", "BENCH", "COM1", "--name", "x"}, "two instruments are named 'x'"},
        BadLine{"SessionPortAgain", {"--session", "BENCH", "COM2"}, "is the port of the instrument 'x' already"},
        BadLine{"StandardInputWithOthers", {"-", "COM1"}, "standard input (-) goes with one instrument alone"},
        BadLine{"AskSeveral", {"COM1", "COM2", "--ask", "*IDN?"}, "--ask goes with one instrument alone"},
        BadLine{"SessionAfterAPort", {"COM1", "--session", "BENCH"}, "--session stands once, before the first PORT"},
        BadLine{"OnePortMissing", {"COM1", "COM5", "COM2"}, "(is the adapter plugged in?); nothing is recorded"}),
    [](const auto& info) { return std::string(info.param.name); });

// One port that cannot be opened: the ports opened before it are closed
// again unused, and nothing is recorded.
TEST(MultiRec, APortThatCannotBeOpenedEndsTheStart) {
    Bench bench;
    HeldLine one(bench.Ports(), 1);
    fs::create_symlink("/dev/quillon-no-such-tty", bench.Ports() / "com5");
    bench.StartRecorder({"COM1", "COM5"});
    EXPECT_EQ(bench.Exit().code, 2);
    EXPECT_NE(bench.recorder.Stderr().find("; nothing is recorded"), std::string::npos) << bench.recorder.Stderr();
    EXPECT_TRUE(one.ReaderCame()) << "COM1 was opened first";
    EXPECT_TRUE(fs::is_empty(bench.Rec())) << bench.Listing();
    // The port is free again at once.
    plat::CChildProcess again;
    bench.StartRecorder(again, {"COM1"});
    ASSERT_TRUE(again.WaitForStderr("recording COM1", kWait)) << again.Stderr();
    ASSERT_TRUE(again.Signal(plat::SignalTerminate()));
    EXPECT_TRUE(again.WaitExit(kWait));
}

}  // namespace
