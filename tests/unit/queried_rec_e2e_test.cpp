// quillon-rec asking the real fake instrument (style scpi), both as child
// processes on a pty linked in a temp port folder: set-up first and in
// order, one query in flight, timeouts counted and followed by the next
// query, every answer recorded in order; and refusals before the port is
// opened. The instrument's log says what it heard and answered.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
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

class QueriedRec : public ::testing::Test {
protected:
    TempDir dir;
    fs::path ports = dir / "ports";
    fs::path rec = dir / "rec";
    fs::path config = dir / "config";
    fs::path log = dir / "heard.log";
    plat::CChildProcess instrument;
    plat::CChildProcess recorder;

    void SetUp() override {
        fs::create_directories(ports);
        fs::create_directories(rec);
        fs::create_directories(config / "quillon");
        WriteWholeFile(config / "quillon" / "instruments.ini",
                       "[Bench]\nsend = SYST:REM\nsend = *RST\nquery = READ?\ninterval = 0\ntimeout = 5\n"
                       "[Broken]\nquery = READ?\x1b\n"
                       "[Bad key]\nqeury = READ?\n");
    }

    void StartInstrument(std::vector<std::string> args) {
        std::vector<std::string> argv = {kBin + "/quillon-instrument", "--ports", ports.string(), "--com", "4",
                                         "--style", "scpi", "--log", log.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string reason;
        ASSERT_TRUE(instrument.Start({argv, {}, {}, {}, false}, &reason)) << reason;
        ASSERT_TRUE(instrument.ReadLine(kWait) && instrument.ReadLine(kWait)) << instrument.Stderr();
    }
    void StartRecorder(std::vector<std::string> args) { StartRecorder(recorder, std::move(args)); }
    void StartRecorder(plat::CChildProcess& child, std::vector<std::string> args) {
        std::vector<std::string> argv = {kBin + "/quillon-rec"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string reason;
        ASSERT_TRUE(child.Start(
            {argv, {{"QUILLON_PORTS", ports.string()}, {"XDG_CONFIG_HOME", config.string()}}, rec.string(), {}, false},
            &reason))
            << reason;
    }
    // Waits for n printed readings, then stops the recorder.
    std::vector<std::string> TakeReadingsAndStop(std::size_t n) { return TakeReadingsAndStop(recorder, n); }
    static std::vector<std::string> TakeReadingsAndStop(plat::CChildProcess& recorder, std::size_t n) {
        std::vector<std::string> printed;
        while (printed.size() < n) {
            auto line = recorder.ReadLine(kWait);
            if (!line) break;
            printed.push_back(*line);
        }
        EXPECT_EQ(printed.size(), n) << recorder.Stderr();
        recorder.Signal(SIGINT);
        auto st = recorder.WaitExit(kWait);
        EXPECT_TRUE(st && st->code == 0) << recorder.Stderr();
        return printed;
    }
    std::vector<std::string> RecordValues() {
        std::vector<std::string> values;
        for (const auto& e : fs::directory_iterator(rec)) {
            if (e.path().extension() != ".TXT") continue;
            auto lines = Lines(ReadWholeFile(e.path()), "\r\n");
            for (std::size_t i = 1; i < lines.size(); ++i) values.push_back(lines[i].substr(13));
        }
        return values;
    }
};

TEST_F(QueriedRec, SetUpFirstInOrderThenOneQueryAtATimeAndEveryAnswerRecorded) {
    StartInstrument({"--reply-delay", "0.02"});
    StartRecorder({"COM4", "--device", "Bench", "--send", "*RST", "--send", "SYST:REM", "--cmd-eol", "crlf"});
    const auto printed = TakeReadingsAndStop(12);
    const auto heard = Lines(ReadWholeFile(log));
    ASSERT_GE(heard.size(), 2u + 2 * 12);
    // --send replaces the profile's set-up, in the order given.
    EXPECT_EQ(heard[0], "> *RST");
    EXPECT_EQ(heard[1], "> SYST:REM");
    std::vector<std::string> answers;
    for (std::size_t i = 2; i < heard.size(); ++i) {
        // A query, then its answer, and never a command before the answer.
        if (i % 2 == 0) {
            EXPECT_EQ(heard[i], "> READ?") << i;
        } else {
            ASSERT_EQ(heard[i].rfind("< ", 0), 0u) << heard[i];
            answers.push_back(heard[i].substr(2));
        }
    }
    EXPECT_EQ(Count(ReadWholeFile(log), "! busy"), 0u);
    // Every answer is a record, from the first on, in order.
    const auto values = RecordValues();
    ASSERT_GE(answers.size(), 12u);
    ASSERT_GE(values.size(), 12u);
    ASSERT_LE(values.size(), answers.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(std::stod(values[i]), std::stod(answers[i])) << i;
        if (i < printed.size()) {
            EXPECT_EQ(printed[i], std::to_string(i + 1) + " " + values[i]);
        }
    }
    EXPECT_EQ(recorder.Stderr().find("unanswered"), std::string::npos) << recorder.Stderr();
}

TEST_F(QueriedRec, AnUnansweredQueryTimesOutIsCountedAndTheNextFollows) {
    StartInstrument({"--ignore-every", "3"});
    StartRecorder({"COM4", "--query", "READ?", "--interval", "0.05", "--timeout", "1"});
    TakeReadingsAndStop(8);
    const std::string logText = ReadWholeFile(log);
    const auto heard = Lines(logText);
    const std::size_t ignored = Count(logText, "- READ?");
    ASSERT_GE(ignored, 3u);
    for (std::size_t i = 0; i + 1 < heard.size(); ++i)
        if (heard[i] == "- READ?") {
            EXPECT_EQ(heard[i + 1], "> READ?") << "after the timeout the next query follows";
        }
    EXPECT_EQ(Count(logText, "! busy"), 0u);
    // Each ignored query is counted (the last may have been in flight at the stop).
    const std::string err = recorder.Stderr();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(err, m, std::regex(R"(quillon-rec: (\d+) queries unanswered\n)"))) << err;
    const std::size_t counted = std::stoul(m[1]);
    EXPECT_TRUE(counted == ignored || counted + 1 == ignored) << counted << " of " << ignored;
    // Each one began a run of its own (an answer came between): said once each.
    EXPECT_EQ(Count(err, "no answer to READ? within 1 s"), counted) << err;
    EXPECT_EQ(RecordValues().size(), Count(logText, "< "));
}

struct Refused {
    std::vector<std::string> args;
    std::string message;
};

TEST_F(QueriedRec, AProfileOrFlagThatCannotBeUsedExits2BeforeThePortIsOpened) {
    plat::CPty pty;
    std::string reason;
    ASSERT_TRUE(pty.Open(&reason)) << reason;
    fs::create_symlink(pty.SlaveName(), ports / "com4");
    const std::string file = (config / "quillon" / "instruments.ini").string();
    const std::vector<Refused> cases = {
        {{"COM4", "--device", "No Such"}, "no instrument profile 'No Such'; there are 'Agilent 53131A'"},
        {{"COM4", "--device", "Broken"}, file + ", [Broken], query: a control character (0x1B)"},
        {{"--device", "Bad key", "COM4"}, ", [Bad key], qeury: unknown key"},
        {{"COM4", "--send", "SYST:REM\r*RST"}, "--send: a control character (0x0D) stands at position 9"},
        {{"COM4", "--query", "M\xc3\x84S?"}, "--query: a non-ASCII byte (0xC3)"},
        {{"COM4", "--send", ""}, "--send: the command is empty"},
        {{"COM4", "--interval", "2"}, "--interval and --timeout need a query"},
        {{"COM4", "--query", "READ?", "--timeout", "0"}, "--timeout '0' is no number of seconds"},
        {{"COM4", "--query", "READ?", "--interval", "-1"}, "--interval '-1' is no number of seconds"},
        {{"COM4", "--cmd-eol", "nl"}, "--cmd-eol takes lf, crlf or cr"},
        {{"-", "--query", "READ?"}, "commands cannot be sent to standard input"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.message);
        plat::CChildProcess child;
        std::vector<std::string> argv = {kBin + "/quillon-rec"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ASSERT_TRUE(child.Start(
            {argv, {{"QUILLON_PORTS", ports.string()}, {"XDG_CONFIG_HOME", config.string()}}, rec.string(), {}, false},
            &reason));
        auto st = child.WaitExit(kWait);
        ASSERT_TRUE(st);
        EXPECT_EQ(st->code, 2);
        EXPECT_NE(child.Stderr().find(c.message), std::string::npos) << child.Stderr();
        // Nobody opened and set up the line, and no record file was made.
        EXPECT_EQ(pty.WaitForReaderFlush(-1, 0), plat::PtyWait::TimedOut);
        EXPECT_TRUE(fs::is_empty(rec));
    }
}

TEST_F(QueriedRec, ATalkOnlyInstrumentIsSentNothing) {
    for (std::vector<std::string> args : {std::vector<std::string>{"COM4"}, {"COM4", "--device", "HP/Agilent 34401A"}}) {
        plat::CPty pty;
        std::string reason;
        ASSERT_TRUE(pty.Open(&reason)) << reason;
        fs::remove(ports / "com4");
        fs::create_symlink(pty.SlaveName(), ports / "com4");
        plat::CChildProcess child;
        StartRecorder(child, args);
        ASSERT_EQ(pty.WaitForReaderFlush(-1, kWaitMs), plat::PtyWait::Ready);
        ASSERT_EQ(pty.Write("+1.0\r\n+2.0\r\n+3.0\r\n", -1, kWaitMs), plat::PtyWait::Ready);
        TakeReadingsAndStop(child, 2);  // the first line dropped, as always
        std::string got;
        EXPECT_EQ(pty.Read(got, -1, 0), plat::PtyWait::TimedOut);
        EXPECT_EQ(got, "");
        for (const auto& e : fs::directory_iterator(rec)) fs::remove(e.path());
    }
}

}  // namespace
