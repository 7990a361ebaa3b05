// quillon-rec run as a program, about the record file's name: two recorders
// started in the same second in one folder each keep a file of their own,
// and whatever stands at a record file's name (a link to another user's
// file, a FIFO) is passed over untouched.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "TempDir.h"
#include "Wait.h"
#include "platform/tools/Process.h"
#include "reading/ReadingText.h"
#include "records/RecordFileCreate.h"
#include "records/RecordFormat.h"
#include "records/RecordLoader.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = QUILLON_BIN_DIR;

// The local time of `t`, as the recorder's clock gives it. A test that
// blocks the names of a row of seconds counts them from one reading of the
// clock: read again for each, a slow machine would leave gaps in the row.
plat::SYSTEMTIME LocalTimeAt(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    plat::SYSTEMTIME st;
    st.wYear = local.tm_year + 1900;
    st.wMonth = local.tm_mon + 1;
    st.wDay = local.tm_mday;
    st.wHour = local.tm_hour;
    st.wMinute = local.tm_min;
    st.wSecond = local.tm_sec;
    return st;
}

// `count` readings on standard input, one per line; their values are
// `first`, `first + 1`, ...
std::string Lines(int first, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(first + i) + ".5 Hz\r\n";
    return text;
}

std::vector<double> Loaded(const fs::path& file, std::uint64_t* skipped = nullptr) {
    std::vector<double> values;
    const LoadOutcome out = LoadRecordFile(file.string(), [&](std::span<const double> v, std::span<const std::int64_t>) {
        values.insert(values.end(), v.begin(), v.end());
    });
    EXPECT_TRUE(out.opened) << file << ": " << out.error;
    if (skipped) *skipped = out.skipped;
    return values;
}

// The readings a recorder keeps of Lines(first, count): all but the first line.
std::vector<double> Kept(int first, int count) {
    std::vector<double> values;
    for (int i = 1; i < count; ++i) values.push_back(first + i + 0.5);
    return values;
}

struct RecorderRun {
    plat::CChildProcess child;
    std::optional<plat::ExitStatus> exit;
    // The file named by "saved PATH", or empty.
    fs::path Saved() const { return m_saved; }
    void Finish() {
        exit = child.WaitExit(kWait);
        ASSERT_TRUE(exit.has_value()) << "did not end\n" << child.Stderr();
        const std::string out = child.Stdout();
        const auto at = out.rfind("saved ");
        ASSERT_NE(at, std::string::npos) << out << child.Stderr();
        m_saved = out.substr(at + 6, out.find('\n', at) - at - 6);
    }

private:
    fs::path m_saved;
};

void StartRecorder(RecorderRun& run, const fs::path& cwd, const fs::path& input) {
    std::string reason;
    ASSERT_TRUE(run.child.Start({{kBin + "/quillon-rec", "-"}, {}, cwd.string(), input.string(), false}, &reason))
        << reason;
}

// The YYMMDD_HHMMSS part of a record file's name.
std::string Stem(const fs::path& file) { return file.filename().string().substr(0, 13); }

// Two recorders started in the same second in one folder: both say
// "saved", and each file holds exactly its own recorder's readings. The
// clock decides the name, so the pair is started again (a few times at
// most) until both fall in one second.
TEST(RecRecordNames, TwoRecordersInTheSameSecondEachKeepTheirOwnFile) {
    constexpr int kCount = 3000;
    bool sameSecond = false;
    for (int attempt = 0; attempt < 20 && !sameSecond; ++attempt) {
        TempDir dir;
        fs::create_directory(dir / "rec");
        WriteWholeFile(dir / "a.txt", Lines(1000000, kCount));
        WriteWholeFile(dir / "b.txt", Lines(5000000, kCount));
        RecorderRun a, b;
        StartRecorder(a, dir / "rec", dir / "a.txt");
        StartRecorder(b, dir / "rec", dir / "b.txt");
        a.Finish();
        b.Finish();
        if (HasFatalFailure()) return;
        EXPECT_EQ(a.exit->code, 0) << a.child.Stderr();
        EXPECT_EQ(b.exit->code, 0) << b.child.Stderr();
        ASSERT_NE(a.Saved(), b.Saved());
        EXPECT_EQ(Loaded(a.Saved()), Kept(1000000, kCount)) << a.Saved();
        EXPECT_EQ(Loaded(b.Saved()), Kept(5000000, kCount)) << b.Saved();
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "rec")) names.insert(e.path().filename().string());
        EXPECT_EQ(names.size(), 2u);
        sameSecond = Stem(a.Saved()) == Stem(b.Saved());
        if (sameSecond) {
            const std::string stem = Stem(a.Saved());
            EXPECT_EQ(names, (std::set<std::string>{stem + ".TXT", stem + "_2.TXT"}));
        }
    }
    EXPECT_TRUE(sameSecond) << "the two recorders never started in the same second";
}

// A link to a file outside the folder stands at every record file name the
// recorder could take in the next minute, and a FIFO at the name after it:
// neither is opened, the linked file keeps its lines, and the recording goes
// to the third name.
TEST(RecRecordNames, ALinkAndAFifoAtTheNamesArePassedOver) {
    TempDir dir;
    fs::create_directory(dir / "rec");
    fs::create_directory(dir / "other");
    const fs::path victim = dir / "other" / "notes.TXT";
    const std::string notes = "someone else's notes\r\n";
    WriteWholeFile(victim, notes);
    std::set<std::string> stems;
    const std::time_t now = std::time(nullptr);
    for (long s = -1; s <= 60; ++s) {
        const plat::SYSTEMTIME t = LocalTimeAt(now + s);
        if (!stems.insert(MakeRecordFileName(t).substr(0, 13)).second) continue;
        fs::create_symlink(victim, dir / "rec" / MakeRecordFileName(t));
        ASSERT_EQ(::mkfifo((dir / "rec" / MakeRecordFileName(t, 2)).c_str(), 0600), 0);
    }
    WriteWholeFile(dir / "in.txt", Lines(100, 5));
    RecorderRun run;
    StartRecorder(run, dir / "rec", dir / "in.txt");
    run.Finish();
    if (HasFatalFailure()) return;
    EXPECT_EQ(run.exit->code, 0) << run.child.Stderr();
    const std::string stem = Stem(run.Saved());
    ASSERT_TRUE(stems.count(stem)) << run.Saved();
    EXPECT_EQ(run.Saved().filename(), stem + "_3.TXT");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(run.Saved())));
    EXPECT_EQ(Loaded(run.Saved()), Kept(100, 5));
    EXPECT_EQ(ReadWholeFile(victim), notes);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "rec" / (stem + ".TXT"))));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "rec" / (stem + "_2.TXT"))));
}

// Another user of a shared folder has taken every numbered name of the
// seconds around the start (empty files, as a blocker would make them): the
// recorder takes the next free second's name instead of failing, says so,
// and keeps every reading.
TEST(RecRecordNames, EveryNameOfTheSecondsTakenGoesToTheNextSecond) {
    TempDir dir;
    fs::create_directory(dir / "rec");
    // Seconds without a gap from one before now, until the row reaches kAhead
    // seconds past the moment the recorder is started: making a thousand
    // files a second takes a while on a loaded machine. The recorder then has
    // kAhead seconds to read its clock, and the free second after the row is
    // within those it looks ahead of its own.
    constexpr int kAhead = kRecordNameSecondsAhead - 2;
    const std::time_t first = std::time(nullptr) - 1;
    std::set<std::string> stems;
    std::time_t last = first - 1;
    while (last < std::time(nullptr) + kAhead) {
        const plat::SYSTEMTIME t = LocalTimeAt(++last);
        stems.insert(MakeRecordFileName(t).substr(0, 13));
        for (unsigned n = 1; n <= kMaxRecordFileNumber; ++n) WriteWholeFile(dir / "rec" / MakeRecordFileName(t, n), "");
    }
    // Names are looked for within the day of the recorder's second only.
    if (LocalTimeAt(first).wDay != LocalTimeAt(last + 1).wDay) GTEST_SKIP() << "the row of seconds meets midnight";
    WriteWholeFile(dir / "in.txt", Lines(100, 5));
    RecorderRun run;
    StartRecorder(run, dir / "rec", dir / "in.txt");
    run.Finish();
    if (HasFatalFailure()) return;
    EXPECT_EQ(run.exit->code, 0) << run.child.Stderr();
    EXPECT_EQ(run.Saved().filename(), MakeRecordFileName(LocalTimeAt(last + 1)));
    EXPECT_EQ(Loaded(run.Saved()), Kept(100, 5));
    std::size_t empty = 0;
    for (const auto& e : fs::directory_iterator(dir / "rec")) empty += fs::file_size(e.path()) == 0;
    EXPECT_EQ(empty, stems.size() * kMaxRecordFileNumber);
    // The note names the recorder's own second, one of the row.
    const std::string err = run.child.Stderr();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(err, m,
                                  std::regex(R"(quillon-rec: every name from (\d{6}_\d{6})\.TXT to \1_999\.TXT is taken; )"
                                             R"(the record file is (.*)\n)")))
        << err;
    EXPECT_TRUE(stems.count(m[1])) << err;
    EXPECT_EQ(m[2], run.Saved().string()) << err;
}

}  // namespace
