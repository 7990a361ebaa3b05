// File > Export chart as PNG / Export CSV and Analysis > Statistics on the
// real dialog: the files read back, the window's figures for a known record.
#include <gtest/gtest.h>

#include <fstream>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegion>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>
#include <QApplication>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "SmallFolders.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "app/StatsDlg.h"
#include "platform/Clipboard.h"

namespace {

namespace fs = std::filesystem;

// Chooses a menu item as the user would.
void Menu(TestLoggerDlg& dlg, const char* popup, const char* text) {
    // Both texts are compared whole, mnemonic ampersand and trailing dots included, so "&File" and
    // "&Open..." must be spelled as the menu spells them. Only entries of a top-level popup are
    // looked at; an item inside a nested submenu is not found.
    for (QMenuBar* bar : dlg.Window()->findChildren<QMenuBar*>())
        for (QAction* top : bar->actions())
            if (top->menu() && top->text() == popup)
                for (QAction* a : top->menu()->actions())
                    if (a->text() == text) {
                        // Callers read the prompter's boxes and the exported files as soon as this
                        // helper returns, so they count on the command having run by then. Any
                        // answer the command will ask for has to be queued before the call.
                        a->trigger();
                        return;
                    }
    // ADD_FAILURE marks the test failed but does not leave it, so the caller runs on as if the
    // command had been chosen and later checks may fail too; the first message is the one to read.
    ADD_FAILURE() << "no menu item " << popup << " > " << text;
}

// getline drops the "\n" and gives no extra entry for a final one: "a\nb\n" yields two lines and
// an empty text none. A "\r" would stay at the end of its line, so comparing with plain strings
// also proves that a file ends its lines with "\n" alone.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An empty field in the middle is kept, but one after a trailing comma is lost: "a,,b" gives three
// fields and "a,b," gives two. Quotes have no meaning here, which suits the purely numeric tables
// it is used on.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) out.push_back(f);
    return out;
}

// The value of the line "name value" of a summary.
std::optional<std::string> SummaryValue(const std::string& summary, const std::string& name) {
    // The space added to the name makes the whole name match: "mean" finds "mean 505" but not a
    // line whose name merely starts with "mean". The tests poll this function while figures are
    // being worked out, taking nullopt to mean that the line is not shown yet.
    for (const std::string& line : Lines(summary))
        if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
    return std::nullopt;
}

// Lines hold a time of day and milliseconds but no date, so the tests supply the date through the
// file name: in "120118_153045.TXT" the first six digits are 2012-01-18. The milliseconds and the
// values all differ, so a swapped or repeated line would show.
const std::string kThreeRecords = std::string(wf::kHeader) +
                                  "15:30:45 007 10000012.000000\r\n"
                                  "15:30:46 011 9999990.250000\r\n"
                                  "15:30:47 015 10000001.500000\r\n";

// The answer is queued first because the menu command asks for the file while it runs. Clearing
// afterwards drops the record of this opening, including any message it raised, so a test that
// cares about such a message cannot use this helper.
void OpenFile(LoggerDlgEnv& env, TestLoggerDlg& dlg, const fs::path& file) {
    env.prompter.QueueOpenFile(file.string());
    Menu(dlg, "&File", "&Open...");
    env.prompter.Clear();
}

// The saved picture is checked in three ways: its size against the window's layout, its chart part
// against a grab of the live control, and its label part for the presence of text. A cancelled
// export follows at the end.
TEST(ExportPng, SavesTheChartWithItsLabelsAsShownOnScreen) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const fs::path record = env.dir() / "120118_153045.TXT";
    WriteWholeFile(record, kThreeRecords);
    OpenFile(env, dlg, record);

    const fs::path png = env.dir() / "out" / "chart.png";
    fs::create_directories(png.parent_path());
    env.prompter.QueueSaveFile(png.string());
    Menu(dlg, "&File", "Export chart as &PNG...");

    ASSERT_EQ(env.prompter.SaveFileRequests().size(), 1u);
    EXPECT_EQ(env.prompter.SaveFileRequests()[0].first, "PNG image(*.png)|*.png||");
    EXPECT_TRUE(env.prompter.Boxes().empty());
    QImage saved;
    // Naming the format makes the load fail if the file holds some other image type under a .png
    // name.
    ASSERT_TRUE(saved.load(QString::fromStdString(png.string()), "PNG"));
    // Both images are brought to RGB32 so that pixel() returns plain colours with an opaque alpha;
    // otherwise equal colours could compare unequal because of their storage format.
    saved = saved.convertToFormat(QImage::Format_RGB32);

    // The image spans the chart and its labels: the Y labels at its left,
    // the X labels below it.
    const plat::RECT area = dlg.ChartArea();
    const plat::RECT chart = dlg.GetDlgItemClientPos(res::IDC_CHART);
    const plat::RECT yLabel = dlg.GetDlgItemClientPos(dlg.m_pYLabel[0]);
    ASSERT_EQ(saved.width(), area.right - area.left);
    ASSERT_EQ(saved.height(), area.bottom - area.top);
    // The label may itself form the left edge of the picture, hence "not right of it"; the chart
    // must start strictly further in, since the labels need room beside it.
    EXPECT_LE(area.left, yLabel.left);
    EXPECT_LT(area.left, chart.left);
    EXPECT_GT(area.bottom, chart.bottom);

    // Pixel for pixel the chart control as the screen shows it: inside its
    // rounded window region (the corners outside show the dialog behind).
    QWidget* chartWidget = dlg.Item(res::IDC_CHART);
    const QImage onScreen = chartWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // An empty mask means that the widget has no window region, not that nothing of it is visible,
    // so the whole rectangle is compared in that case.
    const QRegion shown = chartWidget->mask().isEmpty() ? QRegion(chartWidget->rect()) : chartWidget->mask();
    ASSERT_EQ(onScreen.width(), chart.right - chart.left);
    int differing = 0, compared = 0;
    for (int y = 0; y < onScreen.height(); ++y)
        for (int x = 0; x < onScreen.width(); ++x) {
            if (!shown.contains(QPoint(x, y))) continue;
            ++compared;
            // Both boxes are in client coordinates of the window, while the picture starts at the
            // area's corner. With the area's left at 60 and the chart's at 110, for example, chart
            // column 0 is column 50 of the picture.
            if (onScreen.pixel(x, y) != saved.pixel(chart.left - area.left + x, chart.top - area.top + y)) ++differing;
        }
    // Guards the next check: a mask that shut out nearly everything would leave nothing to differ.
    // Rounded corners cost far less than a tenth of the pixels.
    EXPECT_GT(compared, onScreen.width() * onScreen.height() * 9 / 10);
    EXPECT_EQ(differing, 0);
    // And the trace is there: more than the background and grid colours.
    std::set<QRgb> colours;
    for (int y = 0; y < onScreen.height(); ++y)
        for (int x = 0; x < onScreen.width(); ++x) colours.insert(onScreen.pixel(x, y));
    EXPECT_GE(colours.size(), 3u);

    // The label text is in the picture too: the bottom Y label's box is not all one colour.
    std::set<QRgb> labelColours;
    // The label's box is in client coordinates as well, so the area's corner is subtracted to
    // reach the picture's pixels. A box with no text drawn in it would give a single colour.
    for (int y = yLabel.top; y < yLabel.bottom; ++y)
        for (int x = yLabel.left; x < yLabel.right; ++x) labelColours.insert(saved.pixel(x - area.left, y - area.top));
    EXPECT_GE(labelColours.size(), 2u);

    // Cancelled: nothing written, nothing said.
    fs::remove(png);
    // No path is queued this time, which the prompter answers as a cancelled dialog. The earlier
    // file is removed first, so that its existence afterwards could only come from a new write.
    Menu(dlg, "&File", "Export chart as &PNG...");
    EXPECT_FALSE(fs::exists(png));
    EXPECT_TRUE(env.prompter.Boxes().empty());
}

// Each case writes a record file, opens it and exports it through the menu, then compares the CSV
// line by line with the expected text and the expected values with the doubles in the chart's
// store.
TEST(ExportCsv, WritesLocalIsoTimesAndEveryDigit) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"120118_153045.TXT", kThreeRecords,
         {"time,value", "2012-01-18T15:30:45.007,10000012.000000", "2012-01-18T15:30:46.011,9999990.250000",
          "2012-01-18T15:30:47.015,10000001.500000"}},
        // Past midnight the date moves on, and into a new year.
        {"121231_235959.TXT",
         std::string(wf::kHeader) + "23:59:59 999 0.1234567890123\r\n00:00:00 010 -2.5\r\n",
         {"time,value", "2012-12-31T23:59:59.999,0.1234567890123", "2013-01-01T00:00:00.010,-2.500000"}},
        // A name without a date: today's (the clock's) date.
        {"bench.TXT", std::string(wf::kHeader) + "08:00:01 002 3.25\r\n",
         {"time,value", "2026-12-16T08:00:01.002,3.250000"}},
    };
    // Each case has its own environment, clock and dialog, so neither a date nor readings carry
    // over from the case before; the trace names the case in a failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerDlgEnv env;
        // Set for all three cases, though only "bench.TXT" should show it: the two dated names
        // must yield 2012 and 2013 dates in spite of a clock standing in 2026.
        wf::TestClock clock({2026, 12, 16, 19, 0, 0, 0});
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        const fs::path record = env.dir() / c.name;
        WriteWholeFile(record, c.content);
        OpenFile(env, dlg, record);

        const fs::path csv = env.dir() / "readings.csv";
        env.prompter.QueueSaveFile(csv.string());
        Menu(dlg, "&File", "Export &CSV...");
        ASSERT_EQ(env.prompter.SaveFileRequests().size(), 1u);
        EXPECT_EQ(env.prompter.SaveFileRequests()[0].first, "CSV file(*.csv)|*.csv||");
        EXPECT_TRUE(env.prompter.Boxes().empty());
        EXPECT_EQ(Lines(ReadWholeFile(csv)), c.want);
        // Row 0 is the header, so row i belongs to sample i - 1. Equality is exact, without
        // tolerance: the printed digits have to parse back to the very double that is stored, as
        // 0.1234567890123 does.
        for (std::size_t i = 1; i < c.want.size(); ++i)
            EXPECT_EQ(std::strtod(Fields(c.want[i])[1].c_str(), nullptr), dlg.m_chart.Store().Samples()[i - 1]);
    }
}

// The picture holds the chart and its labels and nothing else: where neither
// stands (beside the last X label, over the readouts' column) it is the
// window's background.
TEST(ExportPng, HoldsTheChartAndItsLabelsOnly) {
    // The test gathers the boxes that are allowed to hold something and requires the plain
    // background colour at each pixel of the picture outside them.
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const fs::path record = env.dir() / "120118_153045.TXT";
    WriteWholeFile(record, kThreeRecords);
    OpenFile(env, dlg, record);
    const fs::path png = env.dir() / "chart.png";
    env.prompter.QueueSaveFile(png.string());
    Menu(dlg, "&File", "Export chart as &PNG...");
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(png.string()), "PNG"));
    saved = saved.convertToFormat(QImage::Format_RGB32);

    const plat::RECT area = dlg.ChartArea();
    std::vector<plat::RECT> parts{dlg.GetDlgItemClientPos(res::IDC_CHART)};
    // Hidden labels are left out of the list, so if the export drew one, its text would count as
    // stray pixels.
    for (int id : dlg.m_pYLabel)
        if (dlg.IsDlgItemVisible(id)) parts.push_back(dlg.GetDlgItemClientPos(id));
    for (int id : dlg.m_pXLabel)
        if (dlg.IsDlgItemVisible(id)) parts.push_back(dlg.GetDlgItemClientPos(id));
    const QRgb background = dlg.Window()->palette().color(QPalette::Window).rgb();
    int outside = 0, stray = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            // Right and bottom edges are exclusive: a box from 10 to 20 covers columns 10 to 19.
            // Counting the edge in would excuse a stray line along it.
            const bool inPart = std::any_of(parts.begin(), parts.end(), [&](const plat::RECT& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            if (inPart) continue;
            ++outside;
            if (saved.pixel(x - area.left, y - area.top) != background) ++stray;
        }
    // Without any pixel outside the boxes the stray count would be zero whatever was drawn, so
    // some must exist.
    EXPECT_GT(outside, 0);
    EXPECT_EQ(stray, 0);
}

// Every export is written beside its target and renamed over it once whole:
// on a full disk the old file stays as it was, no temporary is left, and the
// message names the path and the reason.
TEST(Exports, AFullDiskKeepsTheOldFileAndSaysWhereAndWhy) {
    // All three exports are run against a tiny file system that has been filled up, each aimed at
    // a file that already exists there.
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // The folder is declared after the environment and is therefore destroyed before it. Where the
    // small file system cannot be set up, the test is skipped with the reason instead of failing.
    TmpfsFolder disk(env.dir() / "small", 64 * 1024);
    if (!disk.Ready()) GTEST_SKIP() << disk.WhyNot();
    OpenFile(env, dlg, fs::path(QUILLON_TEST_DATA) / "stats_nbs14.TXT");
    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    // The third export comes from the statistics window, which has to have its figures first.
    // qWaitFor keeps the event loop turning between polls, without which a result delivered as an
    // event would never arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return SummaryValue(stats->GetDlgItemText(res::IDC_STATS_SUMMARY), "mean").has_value(); },
                                kWaitMs));
    const struct {
        const char* name;
        std::function<void()> run;
    } exports[] = {
        {"chart.png", [&] { Menu(dlg, "&File", "Export chart as &PNG..."); }},
        {"readings.csv", [&] { Menu(dlg, "&File", "Export &CSV..."); }},
        {"adev.csv", [&] { QTest::mouseClick(stats->impl().Find(res::IDC_STATS_SAVE)->widget.data(), Qt::LeftButton); }},
    };
    // The old contents go in while there is still room; after Fill() even these few bytes might
    // not be written. Each text includes its file name, so a mix-up between targets would be seen.
    for (const auto& e : exports) WriteWholeFile(disk.Dir() / e.name, std::string("old ") + e.name);
    disk.Fill();
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        const fs::path target = disk.Dir() / e.name;
        // Cleared for each export, so that the single box expected below belongs to this one and
        // not to its predecessor.
        env.prompter.Clear();
        env.prompter.QueueSaveFile(target.string());
        e.run();
        ASSERT_EQ(env.prompter.Boxes().size(), 1u);
        // The last words are the system's own text for the error code ENOSPC, passed on to the
        // user unchanged.
        EXPECT_EQ(env.prompter.Boxes()[0].text, " Cannot write \" " + target.string() + " \": No space left on device ");
        EXPECT_EQ(ReadWholeFile(target), std::string("old ") + e.name);
    }
    // A directory lists its entries in no fixed order, hence the sort. The three targets and the
    // filler are the whole list; a temporary file left behind by a failed export would be a fifth
    // name.
    std::vector<std::string> names = disk.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"adev.csv", "chart.png", "filler", "readings.csv"}));
}

// The chart keeps the first 20,000,000 readings; an export of fewer readings
// than the file holds says how many and why. The file of 20,000,010 lines
// opens whole (the loader streams it).
TEST(ExportCsv, SaysHowManyWhenTheChartKeptFewerThanTheFileHolds) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const fs::path record = env.dir() / "120118_153045.TXT";
    {
        // The inner scope closes the stream, and so flushes its last bytes, before the dialog
        // opens the file.
        std::ofstream out(record, std::ios::binary);
        out << wf::kHeader;
        std::string block;
        // A line is 30 bytes, so the file comes to 600,000,300 bytes. Lines are gathered into
        // blocks of about 1 MiB and written together, which spares twenty million small stream
        // writes.
        for (int i = 0; i < 20'000'010; ++i) {
            block += "15:30:45 007 1000000";
            // The digit runs from 0 to 6, so the values vary while the line keeps its width. The
            // size check on the CSV further down depends on that equal width.
            block += static_cast<char>('0' + i % 7);
            block += ".000000\r\n";
            if (block.size() > (1u << 20)) {
                out << block;
                block.clear();
            }
        }
        // Writes the remainder that never reached the block limit; without it the file would be
        // short of its last lines and the count in the message would be wrong.
        out << block;
        ASSERT_TRUE(out.good());
    }
    OpenFile(env, dlg, record);
    // Ten lines more than the chart holds: 20,000,010 in the file and 20,000,000 in the store, the
    // two figures the message must give.
    ASSERT_EQ(dlg.m_chart.Store().Count(), 20'000'000);
    EXPECT_TRUE(dlg.m_chart.Store().IsFull());

    const fs::path csv = env.dir() / "readings.csv";
    env.prompter.Clear();
    env.prompter.QueueSaveFile(csv.string());
    Menu(dlg, "&File", "Export &CSV...");
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].text,
              " Exported 20000000 of 20000010 readings: the chart keeps the first 20000000 readings only. The "
              "record file holds them all. ");
    // The size stands in for reading so large a file back. The header is 11 bytes and a row 40, so
    // 20,000,000 rows make 800,000,011 bytes; one row too many or too few, or a digit lost,
    // changes the sum.
    EXPECT_EQ(fs::file_size(csv), std::string("time,value\n").size() +
                                      20'000'000u * std::string("2012-01-18T15:30:45.007,10000000.000000\n").size());
    // Frees about 1.4 GB before the second half, which uses the same two paths again.
    fs::remove(record);
    fs::remove(csv);

    // A file the chart holds whole exports without a word.
    WriteWholeFile(record, kThreeRecords);
    // The small file has the same name as the large one. The count of the earlier load must not
    // linger, or this export would still report missing readings.
    OpenFile(env, dlg, record);
    env.prompter.Clear();
    env.prompter.QueueSaveFile(csv.string());
    Menu(dlg, "&File", "Export &CSV...");
    EXPECT_TRUE(env.prompter.Boxes().empty());
    // The header and three readings.
    EXPECT_EQ(Lines(ReadWholeFile(csv)).size(), 4u);
}

// The check for readings comes before the question for a file name: one message appears and no
// save dialog is requested.
TEST(ExportCsv, AnEmptyChartHasNothingToExport) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();

    Menu(dlg, "&File", "Export &CSV...");
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].text, " No readings to export. ");
    EXPECT_TRUE(env.prompter.SaveFileRequests().empty());
}

// The clock is moved by hand before each line is sent, so the exported times show the moment each
// reading arrived, including the change of date between the second and the third line.
TEST(ExportCsv, ARecordingCarriesEachReadingsArrivalPastMidnight) {
    LoggerDlgEnv env;
    wf::TestClock clock{wf::Time(23, 59, 58, 0)};
    wf::HeldPort port{env, 3};
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    wf::Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    // Lines are sent only once the reading side is waiting on the port, so the first one meets a
    // reader that is ready for it.
    ASSERT_TRUE(port.WaitForReader());
    const struct {
        plat::SYSTEMTIME at;
        const char* line;
    } sent[] = {{wf::Time(23, 59, 59, 0), "0.5\r\n"},  // the first line after Connect is dropped
                {wf::Time(23, 59, 59, 250), "1.25\r\n"},
                {wf::Time(0, 0, 0, 750, 2012, 1, 19), "2.5\r\n"}};
    // The count includes the first line although it is dropped from the readings: three lines are
    // waited for and two rows are exported.
    std::uint32_t count = 0;
    for (const auto& s : sent) {
        // The order matters: set the time, send, then wait until the line has been taken in.
        // Moving the clock on without the wait could put the next line's time on this one.
        clock.Set(s.at);
        ASSERT_TRUE(port.Send(s.line));
        ASSERT_TRUE(wf::WaitRecords(dlg, ++count));
    }

    env.prompter.Clear();
    const fs::path csv = env.dir() / "recorded.csv";
    env.prompter.QueueSaveFile(csv.string());
    Menu(dlg, "&File", "Export &CSV...");
    EXPECT_TRUE(env.prompter.Boxes().empty());
    EXPECT_EQ(Lines(ReadWholeFile(csv)), (std::vector<std::string>{"time,value", "2012-01-18T23:59:59.250,1.250000",
                                                                    "2012-01-19T00:00:00.750,2.500000"}));
}

// Across the spring change in Berlin (the real zone rules, the instant
// faked): the export of the recording as it runs, and of its file opened
// afterwards, gives each reading the local time its record line shows;
// 02:00:00 never happened that night.
TEST(ExportCsv, ARecordingAndItsFileKeepTheLocalClockAcrossASpringChange) {
    LoggerDlgEnv env;
    ScopedEnv zone("TZ", "Europe/Berlin");
    // The C library keeps the zone rules it has loaded; tzset() makes it read the changed TZ
    // before any local time is worked out.
    tzset();
    // 2026-03-29 01:00:00 UTC: 02:00 CET becomes 03:00 CEST.
    constexpr std::int64_t kChangeUtcMs = 1774746000000LL;
    // Starts three seconds before the change, and the loop adds one second before each line, so
    // the four lines arrive at 01:59:58, 01:59:59, 03:00:00 and 03:00:01 local time. It is atomic
    // so that the clock function may be called from another thread while this one advances it.
    std::atomic<std::int64_t> utcMs{kChangeUtcMs - 3000};
    plat::SetUtcClockForTesting([&utcMs] { return utcMs.load(); });
    // Removes the fake clock however the test ends, also when a failed ASSERT returns early. The
    // clock function refers to utcMs, so it must go before that variable does; the dialog and the
    // port are declared later and are destroyed before the reset.
    struct Reset {
        ~Reset() { plat::SetUtcClockForTesting({}); }
    } reset;
    wf::HeldPort port{env, 3};
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    wf::Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    ASSERT_TRUE(port.WaitForReader());
    // The path is taken while the recording runs, because the same file is opened again after
    // Disconnect.
    const std::string record = dlg.m_recording->FilePath();
    // The first line after Connect is dropped; the next at 01:59:59, then 03:00:00 and 03:00:01.
    std::uint32_t count = 0;
    for (const char* line : {"0.5\r\n", "1.5\r\n", "2.5\r\n", "3.5\r\n"}) {
        utcMs += 1000;
        ASSERT_TRUE(port.Send(line));
        ASSERT_TRUE(wf::WaitRecords(dlg, ++count));
    }
    const std::vector<std::string> want{"time,value", "2026-03-29T01:59:59.000,1.500000",
                                        "2026-03-29T03:00:00.000,2.500000", "2026-03-29T03:00:01.000,3.500000"};
    env.prompter.Clear();
    const fs::path live = env.dir() / "live.csv";
    env.prompter.QueueSaveFile(live.string());
    Menu(dlg, "&File", "Export &CSV...");
    EXPECT_TRUE(env.prompter.Boxes().empty());
    EXPECT_EQ(Lines(ReadWholeFile(live)), want);

    wf::Click(dlg, res::IDC_CONNECT);  // Disconnect: the file is kept
    env.prompter.Clear();
    // Disconnect has to leave the file in place, since the second half compares the export of the
    // reopened file with the same expected rows as the live one.
    ASSERT_TRUE(fs::exists(record));
    OpenFile(env, dlg, record);
    const fs::path opened = env.dir() / "opened.csv";
    env.prompter.Clear();
    env.prompter.QueueSaveFile(opened.string());
    Menu(dlg, "&File", "Export &CSV...");
    EXPECT_TRUE(env.prompter.Boxes().empty());
    EXPECT_EQ(Lines(ReadWholeFile(opened)), want) << ReadWholeFile(record);
}

// Follows one small file through each way the figures leave the window: the summary and table on
// screen, the clipboard and the saved CSV, and then through closing and opening the window again.
TEST(Statistics, WindowShowsTheFilesMeanAndFirstDeviationAndCopiesAndSavesTheTable) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    OpenFile(env, dlg, fs::path(QUILLON_TEST_DATA) / "stats_nbs14.TXT");

    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    ASSERT_TRUE(stats->HasWindow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return SummaryValue(stats->GetDlgItemText(res::IDC_STATS_SUMMARY), "mean").has_value(); },
                                kWaitMs));
    const std::string summary = stats->GetDlgItemText(res::IDC_STATS_SUMMARY);
    EXPECT_EQ(SummaryValue(summary, "readings"), "9");
    EXPECT_EQ(SummaryValue(summary, "tau0_s"), "1");
    // The mean is 788.888..., where neighbouring doubles lie about 1.1e-13 apart. A tolerance of
    // 1e-12 therefore asks the summary to print nearly all the digits a double has.
    EXPECT_NEAR(std::strtod(SummaryValue(summary, "mean")->c_str(), nullptr), 7100.0 / 9.0, 1e-12);

    // On screen: aligned columns of 4 significant digits.
    const std::vector<std::string> shown = Lines(stats->GetDlgItemText(res::IDC_STATS_TABLE));
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].substr(0, 5), "tau_s");
    EXPECT_NE(shown[0].find(" alpha "), std::string::npos) << shown[0];
    // The deviation 91.22945 rounds to 91.23, and divided by the mean 7100/9 it is 0.11564...,
    // shown as 0.1156. The spaces on both sides make sure that a whole column matches and not the
    // tail of a longer number.
    EXPECT_NE(shown[1].find(" 91.23 "), std::string::npos) << shown[1];
    EXPECT_NE(shown[1].find(" 0.1156 "), std::string::npos) << shown[1];
    ASSERT_TRUE(stats->Plot().AxisDecades().has_value());
    EXPECT_NE(stats->GetDlgItemText(res::IDC_STATS_ANALYSED).find("9 of 9 readings analysed"), std::string::npos);
    // rfind with position 0 looks only at the start of the text, so this asks for a text that
    // begins with "drift: ".
    EXPECT_EQ(stats->GetDlgItemText(res::IDC_STATS_CHECKS).rfind("drift: ", 0), 0u);

    // Copied and saved: the exact CSV.
    QTest::mouseClick(stats->impl().Find(res::IDC_STATS_COPY)->widget.data(), Qt::LeftButton);
    const std::vector<std::string> table = Lines(plat::GetClipboardText());
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0], "tau_s,oadev,fractional_oadev,terms,alpha,edf,low,high");
    const std::vector<std::string> first = Fields(table[1]);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0], "1");
    // Half a unit of the fifth decimal, the last one given in the reference value.
    EXPECT_NEAR(std::strtod(first[1].c_str(), nullptr), 91.22945, 5e-6);  // NBS14, published
    // Nine readings one second apart have eight differences between neighbours at the shortest
    // averaging time.
    EXPECT_EQ(first[3], "8");
    EXPECT_EQ(first[4], std::to_string(stats->Plot().Curves().at(0).rows.at(0).alpha)) << "the noise type, as drawn";
    EXPECT_EQ(CDevPlot::PointLabel(stats->Plot().Curves().at(0).rows.at(0)), "α=" + first[4]);
    // The lower bound is compared with column 2, the fractional deviation, and not with column 1:
    // the bounds are in fractional terms too.
    EXPECT_LT(std::strtod(first[6].c_str(), nullptr), std::strtod(first[2].c_str(), nullptr));

    const fs::path csv = env.dir() / "adev.csv";
    env.prompter.QueueSaveFile(csv.string());
    QTest::mouseClick(stats->impl().Find(res::IDC_STATS_SAVE)->widget.data(), Qt::LeftButton);
    EXPECT_EQ(Lines(ReadWholeFile(csv)), table);

    // Closed and opened again: the figures come back.
    stats->DestroyWindow();
    ASSERT_FALSE(stats->HasWindow());
    Menu(dlg, "&Analysis", "&Statistics...");
    ASSERT_TRUE(stats->HasWindow());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return SummaryValue(stats->GetDlgItemText(res::IDC_STATS_SUMMARY), "readings") == "9"; }, kWaitMs));
}

// qobject_cast yields null if the control is not a combo box, so callers check the result before
// using it. The id itself must belong to a control of the window, because the result of Find is
// used directly.
QComboBox* Combo(CStatsDlg& stats, int id) { return qobject_cast<QComboBox*>(stats.impl().Find(id)->widget.data()); }

// The kind chosen from the list: the table, its header and the plot's axis follow.
TEST(Statistics, TheKindChosenFromTheList) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    OpenFile(env, dlg, fs::path(QUILLON_TEST_DATA) / "stats_nbs14.TXT");
    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stats->IsComputing() && stats->TableCsv().find("oadev") != std::string::npos; }, kWaitMs));
    QComboBox* kinds = Combo(*stats, res::IDC_STATS_KIND);
    ASSERT_NE(kinds, nullptr);
    // The list has one entry per element of kEveryKind in the same order; the loop below relies on
    // it when it takes the name for row i from element i.
    ASSERT_EQ(kinds->count(), static_cast<int>(std::size(stats::kEveryKind)));
    EXPECT_EQ(kinds->currentIndex(), 1);
    kinds->setCurrentIndex(3);
    // Changing the index from code does not emit activated(), which Qt keeps for choices made by
    // the user. The signal is sent by hand so that the window reacts as it would to a real choice.
    emit kinds->activated(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stats->TableCsv().rfind("tau_s,tdev_s,terms,alpha,edf,low,high\n", 0) == 0; }, kWaitMs))
        << stats->TableCsv();
    EXPECT_EQ(CDevPlot::AxisTitle(stats::DevKind::Tdev), "TDEV (s)");
    // TDEV is a time, so it is worked out on fractional values: the figure in the readings' own
    // unit is divided by their mean, 52.67135 / 788.889, about 0.066767.
    EXPECT_NEAR(std::strtod(Fields(Lines(stats->TableCsv())[1])[1].c_str(), nullptr), 52.67135 / (7100.0 / 9.0), 1e-6);
    // Every kind of the list gives its own table, the total deviations and
    // the time errors too.
    for (int i = 0; i < kinds->count(); ++i) {
        const std::string name(stats::KindName(stats::kEveryKind[i]));
        kinds->setCurrentIndex(i);
        emit kinds->activated(i);
        // Waiting for the end of the computation as well as for the header keeps the previous
        // kind's table from being taken for the new one. Only the start of the header is compared,
        // since a column name may carry a unit, as "tdev_s" does.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !stats->IsComputing() && stats->TableCsv().rfind("tau_s," + name, 0) == 0; }, kWaitMs))
            << name << "\n" << stats->TableCsv();
        EXPECT_GE(Lines(stats->TableCsv()).size(), 2u) << name;
    }
    EXPECT_EQ(CDevPlot::AxisTitle(stats::DevKind::Mtie), "MTIE (s)");
    EXPECT_EQ(CDevPlot::AxisTitle(stats::DevKind::Totdev), "fractional TOTDEV");
}

// Another record file over the chart's: a second curve with its name in the
// legend, in the plot saved as PNG; a file that cannot be read says so.
TEST(Statistics, AddRecordFileOverlaysItsDeviationAndSavePlotWritesIt) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    OpenFile(env, dlg, fs::path(QUILLON_TEST_DATA) / "stats_nbs14.TXT");
    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    std::string text = wf::kHeader;
    for (int i = 0; i < 600; ++i) {
        char line[64];
        // One reading a second from 12:00:00, with values that step irregularly through 13 levels.
        // For i = 125 the line is 12:02:05, and 125 * 7919 % 13 is 3, which gives 1000.300.
        std::snprintf(line, sizeof line, "%02d:%02d:%02d 000 %.3f\r\n", 12, i / 60, i % 60, 1000.0 + (i * 7919 % 13) * 0.1);
        text += line;
    }
    WriteWholeFile(env.dir() / "other.TXT", text);
    env.prompter.QueueOpenFile((env.dir() / "other.TXT").string());
    QTest::mouseClick(stats->impl().Find(res::IDC_STATS_ADD_FILE)->widget.data(), Qt::LeftButton);
    // The second curve turns up some time after the click, so the test polls for it with the event
    // loop running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stats->Plot().Curves().size() == 2; }, kWaitMs));
    EXPECT_EQ(stats->Plot().Curves()[1].name, "other.TXT");
    EXPECT_GE(stats->Plot().Curves()[1].rows.size(), 8u);

    const fs::path png = env.dir() / "plot.png";
    env.prompter.QueueSaveFile(png.string());
    QTest::mouseClick(stats->impl().Find(res::IDC_STATS_SAVE_PNG)->widget.data(), Qt::LeftButton);
    QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    const QWidget* plot = stats->impl().Find(res::IDC_STATS_PLOT)->widget.data();
    EXPECT_EQ(image.width(), plot->width());
    // Both curves' colours are on it: blue (the chart's) and red (the file's).
    int blue = 0, red = 0;
    // A pixel counts only if its own channel is strong and the other two are weak, which leaves
    // out black text, the white ground and the paler blends along smoothed edges. More than 50
    // such pixels make a drawn curve and not a stray dot.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c.blue() > 150 && c.red() < 60 && c.green() < 60;
            red += c.red() > 150 && c.blue() < 60 && c.green() < 60;
        }
    EXPECT_GT(blue, 50);
    EXPECT_GT(red, 50);

    env.prompter.Clear();
    // This file was never written. The message must be up when the click returns, as nothing is
    // waited for here, and the two curves already drawn have to stay.
    env.prompter.QueueOpenFile((env.dir() / "missing.TXT").string());
    QTest::mouseClick(stats->impl().Find(res::IDC_STATS_ADD_FILE)->widget.data(), Qt::LeftButton);
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_NE(env.prompter.Boxes()[0].text.find("missing.TXT"), std::string::npos);
    EXPECT_EQ(stats->Plot().Curves().size(), 2u);
}

// Statistics chosen again while the window is open, minimised: it comes back.
TEST(Statistics, ChosenAgainRaisesTheOpenWindow) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    OpenFile(env, dlg, fs::path(QUILLON_TEST_DATA) / "stats_nbs14.TXT");
    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    QWidget* window = stats->impl().Find(res::IDC_STATS_PLOT)->widget->window();
    window->showMinimized();
    // Minimising goes through the window system and may take effect later; choosing the command
    // too early would test a window that was not minimised yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }, kWaitMs));
    Menu(dlg, "&Analysis", "&Statistics...");
    EXPECT_EQ(dlg.StatsWindow(), stats) << "the same window, not a second one";
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

// The window is opened on nine readings and the chart's store is then extended behind its back. No
// refresh is asked for, so the new count can only come from the window noticing the growth itself.
TEST(Statistics, FollowsALargeStoreThatGrowsWhileItIsOpen) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    OpenFile(env, dlg, fs::path(QUILLON_TEST_DATA) / "stats_nbs14.TXT");
    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    auto readings = [&] { return SummaryValue(stats->GetDlgItemText(res::IDC_STATS_SUMMARY), "readings"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings() == "9"; }, kWaitMs));

    // A large store arriving while the window is open: it follows within its second.
    std::vector<double> values(200000);
    std::vector<std::int64_t> arrivals(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = 10e6 + double(i % 7) * 0.001;
        arrivals[i] = 43'209'000 + std::int64_t(i) * 100;
    }
    dlg.m_chart.AppendSamples(values, arrivals);
    // The appended readings join those of the file, 9 + 200,000, so the total also shows that the
    // earlier ones were kept.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings() == "200009"; }, kWaitMs)) << readings().value_or("none");

}

// The two halves of the record differ by 1000, so the mean tells which readings were analysed: 505
// for all, 5 for a view that lies within the first half.
TEST(Statistics, OnlyTheChartsViewTakesTheReadingsShown) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // An hour of readings a second; the later half sits 1000 higher.
    std::string text = wf::kHeader;
    constexpr int kTotal = 3600;
    for (int i = 0; i < kTotal; ++i) {
        char line[64];
        // With 3600 lines the times run from 12:00:00 to 12:59:59. The first 1800 readings are 5
        // and the others 1005, so the mean is (5 + 1005) / 2 = 505.
        std::snprintf(line, sizeof line, "%02d:%02d:%02d 000 %d.000000\r\n", 12 + i / 3600, i / 60 % 60, i % 60,
                      i < kTotal / 2 ? 5 : 1005);
        text += line;
    }
    const fs::path record = env.dir() / "120118_120000.TXT";
    WriteWholeFile(record, text);
    OpenFile(env, dlg, record);

    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    auto value = [&](const char* name) { return SummaryValue(stats->GetDlgItemText(res::IDC_STATS_SUMMARY), name); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return value("readings") == std::to_string(kTotal); }, kWaitMs));
    EXPECT_EQ(value("mean"), "505");

    // Shift and the wheel over the chart zoom in on the samples from the first.
    QWidget* chart = dlg.Item(res::IDC_CHART);
    for (int notch = 0; notch < 12; ++notch) {
        const QPoint local(20, 100);
        // An angle of 120 is one notch of a common mouse wheel. The event is sent to the native
        // window, so Qt itself finds the widget under the point, as with a real wheel; that is why
        // the position is given relative to the window and also on the screen.
        QWheelEvent e(chart->mapTo(chart->window(), local), chart->mapToGlobal(QPointF(local)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart->window()->windowHandle(), &e);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.SamplesInView().second < kTotal / 2; }, kWaitMs));
    const auto [first, shown] = dlg.SamplesInView();
    // Precondition for the exact figures below: a single reading of the second half in the view
    // would lift the mean above 5 and make the peak-to-peak value 1000.
    ASSERT_LT(first + shown, kTotal / 2);  // the view holds only readings of the first half

    QTest::mouseClick(stats->impl().Find(res::IDC_STATS_VIEW)->widget.data(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return value("readings") == std::to_string(shown); }, kWaitMs))
        << value("readings").value_or("none") << " want " << shown;
    EXPECT_EQ(value("mean"), "5");
    EXPECT_EQ(value("peak_to_peak"), "0");

    // And back to all of them.
    QTest::mouseClick(stats->impl().Find(res::IDC_STATS_ALL)->widget.data(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return value("readings") == std::to_string(kTotal); }, kWaitMs));
}

}  // namespace

namespace {

// A record file's lines, one reading every `stepMs` from 12:00:00, `count` of them after `startMs`.
std::string RecordLines(std::int64_t startMs, std::int64_t stepMs, int count, const std::function<double(int)>& value) {
    // Seventeen significant digits bring each double back unchanged when the line is read. The
    // lines end with "\n" alone, unlike the CRLF records used further up.
    std::string out = ";HH:MM:SS ms Datas Unit\n";
    for (int i = 0; i < count; ++i) {
        // The time is kept in milliseconds since midnight and split up for printing. With startMs
        // 100000, stepMs 500 and i = 1 it is 43,300,500, printed as 12:01:40 500. The hour is not
        // wrapped, so the lines must end before midnight.
        const std::int64_t t = 12 * 3600000 + startMs + i * stepMs;
        char line[64];
        std::snprintf(line, sizeof line, "%02d:%02d:%02d %03d %.17g\n", int(t / 3600000), int(t / 60000 % 60),
                      int(t / 1000 % 60), int(t % 1000), value(i));
        out += line;
    }
    return out;
}

// Two rates in one file: the window offers its two runs, analyses the
// longer, and the other when chosen from the list.
TEST(Statistics, TheRunsOfAFileAreOfferedInAList) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const fs::path record = env.dir() / "120118_120000.TXT";
    const auto noise = [](int i) { return 1e7 + 1e-3 * std::sin(i * 1.7); };
    // The first run has 100 readings from 12:00:00 to 12:01:39, a second apart. The other follows
    // at 12:01:40 with 300 readings half a second apart, so only the interval changes and there is
    // no gap.
    std::string lines = RecordLines(0, 1000, 100, noise);
    // The second text's own header is cut off, as a header in the middle would not be a reading.
    // The position found in the first text fits the second because both start with the same header
    // line.
    lines += RecordLines(100000, 500, 300, noise).substr(lines.find('\n') + 1);
    WriteWholeFile(record, lines);
    OpenFile(env, dlg, record);
    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    QComboBox* runs = Combo(*stats, res::IDC_STATS_RUN);
    ASSERT_NE(runs, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stats->IsComputing() && runs->count() == 2; }, kWaitMs)) << runs->count();
    // 300 readings over 150 seconds against 100 readings over 100 seconds: the second run is the
    // longer by either measure.
    EXPECT_EQ(runs->currentIndex(), 1) << "the longer run";
    EXPECT_EQ(runs->itemText(1).toStdString(), "2: 0.5 s");
    // The first column of the first row is the shortest averaging time, which equals the interval
    // of the analysed run; it tells the runs apart, 0.5 for one and 1 for the other.
    EXPECT_EQ(Fields(Lines(stats->TableCsv())[1])[0], "0.5");
    runs->setCurrentIndex(0);
    emit runs->activated(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stats->IsComputing() && Fields(Lines(stats->TableCsv())[1])[0] == "1"; }, kWaitMs))
        << stats->TableCsv();
    EXPECT_EQ(runs->currentIndex(), 0);
}

// The Data choice: phase readings analysed as phase (the deviation is
// fractional as it stands), remembered for the file: another file starts
// at frequency, the first one comes back as phase.
TEST(Statistics, TheDataChoiceIsKeptPerFile) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const fs::path phase = env.dir() / "120118_120000.TXT";
    // A steady ramp of 1e-9 per reading with a small ripple on it, like the phase of a clock with
    // a constant offset. The ripple keeps the deviation from vanishing.
    WriteWholeFile(phase, RecordLines(0, 1000, 300, [](int i) { return 1e-9 * i + 1e-10 * std::sin(i * 2.3); }));
    OpenFile(env, dlg, phase);
    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    QComboBox* data = Combo(*stats, res::IDC_STATS_DATA);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->count(), 2);
    EXPECT_EQ(data->currentIndex(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stats->IsComputing() && Lines(stats->TableCsv()).size() > 2; }, kWaitMs));
    data->setCurrentIndex(1);
    emit data->activated(1);
    // Columns 1 and 2 are the deviation and its fractional form. For frequency data they differ by
    // the division by the mean; for phase data they are the same text. Too short a table counts as
    // "not yet", which also keeps the index in range while polling.
    const auto asPhase = [&] {
        const auto lines = Lines(stats->TableCsv());
        if (lines.size() < 2) return false;
        const auto f = Fields(lines[1]);
        return f.size() == 8 && f[1] == f[2];  // the deviation is the fractional one
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stats->IsComputing() && asPhase(); }, kWaitMs)) << stats->TableCsv();

    OpenFile(env, dlg, fs::path(QUILLON_TEST_DATA) / "stats_nbs14.TXT");
    // Refresh is called directly, so the test need not wait until the window looks at the chart
    // again by itself.
    stats->Refresh(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stats->IsComputing() && data->currentIndex() == 0; }, kWaitMs));
    OpenFile(env, dlg, phase);
    stats->Refresh(true);
    // The list entry and the table are both checked: a restored choice that was only displayed,
    // with the analysis still run as frequency, would fail on the table.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stats->IsComputing() && data->currentIndex() == 1 && asPhase(); }, kWaitMs))
        << stats->TableCsv();
}

}  // namespace
