// The File menu and the close box on the real dialog: opening record files,
// Save connected and not, and closing with the question while connected.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "WorkflowRig.h"
#include "app/LoggerDlg.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;

// Record files, and the session files of instruments recorded together.
constexpr const char* kFilter = "File type(*.TXT)|*.TXT|Session files(*.INI)|*.INI||";
constexpr const char* kQuestion = "  确定要退出! ";
constexpr plat::UINT kQuestionType = plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2;

// Chooses a File menu item as the user would.
void Menu(TestLoggerDlg& dlg, const char* text) {
    for (QMenuBar* bar : dlg.Window()->findChildren<QMenuBar*>())
        for (QAction* top : bar->actions())
            if (top->menu() && top->text() == "&File")
                for (QAction* a : top->menu()->actions())
                    if (a->text() == text) {
                        a->trigger();
                        return;
                    }
    ADD_FAILURE() << "no File menu item " << text;
}

std::string Saved(const fs::path& file) {
    return " Datas have been saved to file \" " + fs::absolute(file).string() + " \"";
}

const std::string kThreeRecords = std::string(wf::kHeader) +
                                  "15:30:45 007 10000012.000000\r\n"
                                  "15:30:46 011 9999990.250000\r\n"
                                  "15:30:47 015 10000001.500000\r\n";

TEST(FileOpen, LoadsRecordFilesAndSaysWhatWentWrong) {
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nothing: the file does not exist
        bool cancel;
        const char* box;
        const char* reason;  // after the box's text: "\nPATH: reason"
        const char* caption;
        const char* records;
        const char* maximum;
        const char* minimum;
        std::int64_t samples;
    };
    const Case cases[] = {
        {"120118_153045.TXT", kThreeRecords, false, nullptr, nullptr, nullptr, "3", "10000012.000000", "9999990.250000", 3},
        // A later file of the same second.
        {"120118_153045_2.TXT", kThreeRecords, false, nullptr, nullptr, nullptr, "3", "10000012.000000", "9999990.250000", 3},
        // No record loaded: Maximum and Minimum show the store's running
        // extremes as they stood before, from the samples 1 and 2.
        {"header_only.TXT", ReadWholeFile(fs::path(QUILLON_TEST_DATA) / "record_header_only.TXT"), false,
         "  Datas not found in file.  ", nullptr, "Prompt", "0", "2.000000", "1.000000", 0},
        // The last line was cut ("10000001.5" of "10000001.55"): no reading, but counted.
        {"120118_153046.TXT", kThreeRecords + "15:30:48 019 10000001.5", false,
         "  1 line was not a record (time, milliseconds and a value) and was skipped.  ", nullptr, "Prompt", "3",
         "10000012.000000", "9999990.250000", 3},
        {"missing.TXT", std::nullopt, false, " Fail to Open file. ", "No such file or directory", "Warning!", "-", "-",
         "-", 2},
        {"cancelled.TXT", kThreeRecords, true, nullptr, nullptr, nullptr, "-", "-", "-", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerDlgEnv env;
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        env.prompter.Clear();
        // Samples from before, and a Current readout that Open never touches.
        dlg.m_chart.AppendSample(1.0);
        dlg.m_chart.AppendSample(2.0);
        dlg.SetDlgItemText(res::IDC_CURRENT, "7.000000");
        const fs::path folder = env.dir() / "records";
        fs::create_directory(folder);
        if (c.content) WriteWholeFile(folder / c.name, *c.content);
        env.prompter.QueueOpenFile(c.cancel ? std::nullopt : std::optional<std::string>((folder / c.name).string()));

        Menu(dlg, "&Open...");

        EXPECT_EQ(env.prompter.OpenFileFilters(), std::vector<std::string>{kFilter});
        if (c.box) {
            ASSERT_EQ(env.prompter.Boxes().size(), 1u);
            EXPECT_EQ(env.prompter.Boxes()[0].text,
                      c.reason ? std::string(c.box) + "\n" + (folder / c.name).string() + ": " + c.reason : c.box);
            EXPECT_EQ(env.prompter.Boxes()[0].caption, c.caption);
            EXPECT_EQ(env.prompter.Boxes()[0].type, plat::MB_OK);
        } else {
            EXPECT_TRUE(env.prompter.Boxes().empty());
        }
        const bool opened = c.content && !c.cancel;
        EXPECT_EQ(dlg.GetWindowText(), opened ? std::string("Quillon Ver0.3 - ") + c.name : std::string(wf::kCaption));
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), c.records);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), c.maximum);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MINIMUM), c.minimum);
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "7.000000");
        EXPECT_EQ(dlg.m_chart.Store().Count(), c.samples);
        if (opened) {
            EXPECT_EQ(dlg.m_recording->RecordCount(), std::uint32_t(c.samples));
        }
    }
}

// Every loaded record keeps its time of arrival beside its value in the store.
TEST(FileOpen, KeepsEachRecordsArrivalTimeInTheChartsStore) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    WriteWholeFile(env.dir() / "120118_153045.TXT", kThreeRecords);
    env.prompter.QueueOpenFile((env.dir() / "120118_153045.TXT").string());
    Menu(dlg, "&Open...");
    const CPlotStore& store = dlg.m_chart.Store();
    EXPECT_EQ(std::vector<double>(store.Samples().begin(), store.Samples().end()),
              (std::vector<double>{10000012.0, 9999990.25, 10000001.5}));
    constexpr std::int64_t k153045 = (15 * 3600 + 30 * 60 + 45) * 1000;
    EXPECT_EQ(std::vector<std::int64_t>(store.ArrivalTimes().begin(), store.ArrivalTimes().end()),
              (std::vector<std::int64_t>{k153045 + 7, k153045 + 1011, k153045 + 2015}));
}

// A file named on the command line opens once the window is shown, exactly
// as File > Open of the same file would: caption, readouts, chart, messages
// and the current folder. A relative name is taken from the folder Quillon
// was started in.
// A FIFO or a device chosen as a record file (File > Open, or named at
// start) is not read: the window says so at once and stays as it was, never
// waiting for a writer or reading /dev/zero for ever.
TEST(FileOpen, AFifoOrADeviceIsNotARegularFile) {
    for (const bool atStart : {false, true}) {
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(atStart ? "at start, " : "by the menu, ") + (fifo ? "a FIFO" : "/dev/zero"));
            LoggerDlgEnv env;
            const std::string path = fifo ? (env.dir() / "120118_153045.TXT").string() : "/dev/zero";
            if (fifo) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            }
            TestLoggerDlg dlg;
            if (atStart) dlg.m_strOpenAtStart = path;
            ASSERT_TRUE(dlg.Create());
            env.prompter.Clear();
            dlg.m_chart.AppendSample(1.0);
            dlg.m_chart.AppendSample(2.0);
            if (atStart) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return !env.prompter.Boxes().empty(); }, kWaitMs));
            } else {
                env.prompter.QueueOpenFile(path);
                Menu(dlg, "&Open...");
            }
            ASSERT_EQ(env.prompter.Boxes().size(), 1u);
            EXPECT_EQ(env.prompter.Boxes()[0].text, " Fail to Open file. \n" + path + ": not a regular file");
            EXPECT_EQ(env.prompter.Boxes()[0].caption, "Warning!");
            EXPECT_EQ(dlg.GetWindowText(), wf::kCaption);
            EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "-");
        }
    }
}

TEST(FileOpen, AFileNamedAtStartOpensOverTheShownWindowAsFileOpenWould) {
    struct Case {
        const char* given;  // as typed after "quillon", relative to the start folder
        std::optional<std::string> content;
    };
    const Case cases[] = {
        {"records/120118_153045.TXT", kThreeRecords},
        {"records/header_only.TXT", ReadWholeFile(fs::path(QUILLON_TEST_DATA) / "record_header_only.TXT")},
        {"records/missing.TXT", std::nullopt},
        {"records/../records/120118_153045.TXT", kThreeRecords},
    };
    struct Seen {
        std::string caption, records, maximum, minimum;
        std::int64_t samples;
        std::vector<std::string> boxes;
        fs::path cwd;
    };
    // A message names a path in each run's own folder: that folder is left out.
    auto seen = [](const TestLoggerDlg& dlg, const LoggerDlgEnv& env) {
        Seen s{dlg.GetWindowText(), dlg.GetDlgItemText(res::IDC_RECORDS), dlg.GetDlgItemText(res::IDC_MAXIMUM), dlg.GetDlgItemText(res::IDC_MINIMUM),
               dlg.m_chart.Store().Count(), {}, fs::current_path()};
        for (const ScriptedPrompter::Box& b : env.prompter.Boxes()) {
            std::string text = b.text;
            if (const auto at = text.find(env.dir().string()); at != std::string::npos)
                text.replace(at, env.dir().string().size(), "DIR");
            s.boxes.push_back(text + " | " + b.caption);
        }
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Seen atStart, byMenu;
        {
            LoggerDlgEnv env;
            fs::create_directory(env.dir() / "records");
            if (c.content) WriteWholeFile(env.dir() / "records" / fs::path(c.given).filename(), *c.content);
            std::vector<bool> windowShown;
            TestLoggerDlg dlg;
            dlg.m_strOpenAtStart = c.given;
            ASSERT_TRUE(dlg.Create());
            env.prompter.Clear();  // the port warning
            env.prompter.whileShowing = [&](const ScriptedPrompter::Box&) { windowShown.push_back(dlg.Window()->isVisible()); };
            // Nothing happens before the window is up; then the file opens.
            EXPECT_EQ(dlg.GetWindowText(), wf::kCaption);
            EXPECT_EQ(fs::current_path(), env.dir());
            ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetWindowText() != wf::kCaption || !env.prompter.Boxes().empty(); },
                                        kWaitMs));
            QCoreApplication::processEvents();
            atStart = seen(dlg, env);
            // Each dialog runs in a temp folder of its own: the folders below it count.
            atStart.cwd = fs::relative(atStart.cwd, env.dir());
            EXPECT_EQ(windowShown, std::vector<bool>(env.prompter.Boxes().size(), true));
            EXPECT_TRUE(env.prompter.OpenFileFilters().empty());  // nobody was asked for a file
        }
        {
            LoggerDlgEnv env;
            fs::create_directory(env.dir() / "records");
            if (c.content) WriteWholeFile(env.dir() / "records" / fs::path(c.given).filename(), *c.content);
            TestLoggerDlg dlg;
            ASSERT_TRUE(dlg.Create());
            env.prompter.Clear();
            env.prompter.QueueOpenFile(fs::absolute(c.given).lexically_normal().string());
            Menu(dlg, "&Open...");
            byMenu = seen(dlg, env);
            byMenu.cwd = fs::relative(byMenu.cwd, env.dir());
        }
        EXPECT_EQ(atStart.caption, byMenu.caption);
        EXPECT_EQ(atStart.records, byMenu.records);
        EXPECT_EQ(atStart.maximum, byMenu.maximum);
        EXPECT_EQ(atStart.minimum, byMenu.minimum);
        EXPECT_EQ(atStart.samples, byMenu.samples);
        EXPECT_EQ(atStart.boxes, byMenu.boxes);
        EXPECT_EQ(atStart.cwd, fs::path("records"));
        EXPECT_EQ(atStart.cwd, byMenu.cwd);
    }
}

// Opening stops demo mode without touching its button's enabled state;
// demo readings started again follow the loaded samples. The file's folder
// becomes the current one, so the next connection records there.
TEST(FileOpen, StopsTheDemoAndLaterRecordFilesGoToTheChosenFolder) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(16, 0, 0, 0));
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_DEMO);
    ASSERT_TRUE(dlg.m_bDemo);
    dlg.OnTimer(TIMER_DEMO);

    const fs::path folder = env.dir() / "elsewhere";
    fs::create_directory(folder);
    WriteWholeFile(folder / "120118_153045.TXT", kThreeRecords);
    env.prompter.QueueOpenFile((folder / "120118_153045.TXT").string());
    Menu(dlg, "&Open...");

    EXPECT_FALSE(dlg.m_bDemo);
    EXPECT_EQ(dlg.impl().timers.count(TIMER_DEMO), 0u);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_DEMO), "Demo");
    EXPECT_TRUE(dlg.IsDlgItemEnabled(res::IDC_DEMO));
    EXPECT_EQ(dlg.m_chart.Store().Count(), 3);
    EXPECT_EQ(fs::current_path(), folder);

    Click(dlg, res::IDC_DEMO);
    dlg.OnTimer(TIMER_DEMO);
    EXPECT_EQ(dlg.m_chart.Store().Count(), 4);
    Click(dlg, res::IDC_DEMO);

    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    EXPECT_TRUE(fs::exists(folder / "120118_160000.TXT"));
    EXPECT_FALSE(fs::exists(env.dir() / "120118_160000.TXT"));
    Click(dlg, res::IDC_CONNECT);
}

// Whether a recording is empty comes from what its file holds: Clear All
// or a file opened while recording (one without readings too) resets the
// view, and the end still keeps the recording's file with every reading.
TEST(FileClose, AfterClearAllOrAnOpenedFileTheRecordingKeepsItsFile) {
    const std::string kEmpty = wf::kHeader;
    struct Case {
        const char* what;
        const std::string* opened;  // a file opened while recording, or none
        bool clearAll;
        bool lines;  // a line comes after each of them; else the instrument is silent
    };
    const Case cases[] = {{"Clear All, then silence", nullptr, true, false},
                          {"Clear All, then a line", nullptr, true, true},
                          {"a file without readings opened, then silence", &kEmpty, false, false},
                          {"a file with readings opened, then a line", &kThreeRecords, false, true},
                          {"a file opened, then a line, Clear All and a line", &kThreeRecords, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggerDlgEnv env;
        wf::TestClock clock(wf::Time(15, 30, 45, 0));
        wf::HeldPort port(env, 3);
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(port.WaitForReader());
        ASSERT_TRUE(port.Send("1.0\r\n2.0\r\n3.0\r\n"));
        ASSERT_TRUE(wf::WaitRecords(dlg, 3));
        const fs::path file = env.dir() / "120118_153045.TXT";
        const std::string caption = "Quillon Ver0.3  - Datas being saved to file 120118_153045.TXT";
        env.prompter.Clear();
        if (c.opened) {
            const fs::path other = MakeDir(env.dir() / "old") / "120101_080000.TXT";
            WriteWholeFile(other, *c.opened);
            env.prompter.QueueOpenFile(other.string());
            Menu(dlg, "&Open...");
            // The chart and Records show the file alone; the recording goes on unseen.
            const std::int64_t loaded = c.opened == &kEmpty ? 0 : 3;
            EXPECT_EQ(dlg.m_chart.Store().Count(), loaded);
            EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), std::to_string(loaded));
            EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3 - 120101_080000.TXT (recording goes on to 120118_153045.TXT)");
            ASSERT_FALSE(env.prompter.Boxes().empty());
            EXPECT_EQ(env.prompter.Boxes().back().text,
                      "  The chart shows " + other.string() + ". The recording goes on into " +
                          fs::canonical(file).string() +
                          " without being shown; Clear All shows its readings again from then on.  ");
            if (c.lines) {
                ASSERT_TRUE(port.Send("4.0\r\n"));
                ASSERT_TRUE(wf::WaitRecords(dlg, 4));
                EXPECT_EQ(dlg.m_chart.Store().Count(), loaded);
                EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), std::to_string(loaded));
            }
        }
        if (c.clearAll) {
            Click(dlg, res::IDC_CLEAR_ALL);
            EXPECT_EQ(dlg.GetWindowText(), caption);
            if (c.lines) {
                ASSERT_TRUE(port.Send("5.0\r\n"));
                ASSERT_TRUE(wf::WaitRecords(dlg, 1));
                // The chart follows the recording again.
                EXPECT_EQ(dlg.m_chart.Store().Count(), 1);
                EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CURRENT), "5.000000");
            }
        }
        env.prompter.Clear();
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(fs::exists(file));
        ASSERT_EQ(env.prompter.Boxes().size(), 1u);
        EXPECT_EQ(env.prompter.Boxes()[0].text, Saved(file));
        std::string expected = std::string(wf::kHeader) + "15:30:45 000 2.000000\r\n15:30:45 000 3.000000\r\n";
        if (c.opened && c.lines) expected += "15:30:45 000 4.000000\r\n";
        if (c.clearAll && c.lines) expected += "15:30:45 000 5.000000\r\n";
        EXPECT_EQ(ReadWholeFile(file), expected);
    }
}

TEST(FileSave, NamesTheFileBeingWrittenOrSaysThereIsNone) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());

    Menu(dlg, "&Save");
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].text, " Save datas not need. ");
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Prompt");

    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(port.WaitForReader());
    ASSERT_TRUE(port.Send("1.0\r\n2.0\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 2));
    env.prompter.Clear();
    Menu(dlg, "&Save");
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].text, Saved(env.dir() / "120118_153045.TXT"));
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Prompt");

    // Writing goes on into the same file.
    EXPECT_TRUE(dlg.m_recording->IsFileOpen());
    ASSERT_TRUE(port.Send("3.0\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 3));
    EXPECT_EQ(ReadWholeFile(env.dir() / "120118_153045.TXT"),
              std::string(wf::kHeader) + "15:30:45 000 2.000000\r\n15:30:45 000 3.000000\r\n");
}

// Closing while connected asks first. Cancel keeps everything running; OK
// closes the port, keeps a file with lines (saying so) or deletes an empty
// one, and ends the dialog. By the close box and by Exit alike.
TEST(FileClose, WhileConnectedAsksCancelKeepsItRunningAndOkEndsItKeepingTheFile) {
    struct Case {
        const char* how;
        bool lines;
    };
    const Case cases[] = {{"close box", true}, {"close box", false}, {"E&xit", true}, {"E&xit", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.lines ? " with lines" : " without lines"));
        LoggerDlgEnv env;
        wf::TestClock clock(wf::Time(15, 30, 45, 0));
        wf::HeldPort port(env, 3);
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(port.WaitForReader());
        if (c.lines) {
            ASSERT_TRUE(port.Send("1.0\r\n2.0\r\n"));
            ASSERT_TRUE(wf::WaitRecords(dlg, 2));
        }
        auto close = [&] {
            if (std::string(c.how) == "close box")
                dlg.Window()->close();
            else
                Menu(dlg, c.how);
        };

        env.prompter.QueueAnswer(plat::IDCANCEL);
        close();
        ASSERT_EQ(env.prompter.Boxes().size(), 1u);
        EXPECT_EQ(env.prompter.Boxes()[0].text, kQuestion);
        EXPECT_EQ(env.prompter.Boxes()[0].caption, "提示");
        EXPECT_EQ(env.prompter.Boxes()[0].type, kQuestionType);
        EXPECT_FALSE(dlg.impl().ended);
        EXPECT_TRUE(dlg.m_comm->IsOpen());
        EXPECT_TRUE(dlg.m_recording->IsFileOpen());
        ASSERT_TRUE(port.Send("3.0\r\n"));
        ASSERT_TRUE(wf::WaitRecords(dlg, c.lines ? 3 : 1));

        env.prompter.Clear();
        env.prompter.QueueAnswer(plat::IDOK);
        close();
        EXPECT_TRUE(dlg.impl().ended);
        EXPECT_FALSE(dlg.m_comm->IsOpen());
        EXPECT_FALSE(dlg.m_recording->IsFileOpen());
        const fs::path file = env.dir() / "120118_153045.TXT";
        ASSERT_EQ(env.prompter.Boxes().size(), 2u);
        EXPECT_EQ(env.prompter.Boxes()[0].text, kQuestion);
        EXPECT_EQ(env.prompter.Boxes()[1].text, Saved(file));
        // With one line only, that line was the dropped first one: nothing
        // was written, but it counted, so the header-only file stays.
        EXPECT_EQ(ReadWholeFile(file), c.lines ? std::string(wf::kHeader) + "15:30:45 000 2.000000\r\n"
                                                     "15:30:45 000 3.000000\r\n"
                                               : std::string(wf::kHeader));
    }
}

TEST(FileClose, WhileDisconnectedEndsAtOnceWithoutAQuestion) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();
    dlg.Window()->close();
    EXPECT_TRUE(dlg.impl().ended);
    EXPECT_TRUE(env.prompter.Boxes().empty());
}

// Connected but nothing came: OK deletes the header-only file silently.
TEST(FileClose, OkWithNoLineDeletesTheEmptyFileSilently) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort port(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(fs::exists(env.dir() / "120118_153045.TXT"));
    Menu(dlg, "E&xit");
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].text, kQuestion);
    EXPECT_TRUE(dlg.impl().ended);
    EXPECT_TRUE(wf::TxtFiles(env.dir()).empty());
}

}  // namespace
