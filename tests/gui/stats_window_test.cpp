// The statistics window as a user meets it: a table that scrolls and grows
// with the window, lists that take no typing, a first place on the screen,
// a window that fits a 1280 x 800 screen at a scale of 2 (registered a
// second time so), curves named by their files, taus as the multiples of
// tau0 they are, and a legend that covers no point or error bar (pixels of
// the rendered plot).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FontUnits.h"
#include "LoggerDlgHarness.h"
#include "TempDir.h"
#include "TextFit.h"
#include "Wait.h"
#include "WorkflowRig.h"
#include "app/StatsDlg.h"
#include "res/Resource.h"
#include "chart/PlotStore.h"
#include "stats/FrequencyStats.h"

namespace {

namespace fs = std::filesystem;

void Menu(TestLoggerDlg& dlg, const char* popup, const char* text) {
    for (QMenuBar* bar : dlg.Window()->findChildren<QMenuBar*>())
        for (QAction* top : bar->actions())
            if (top->menu() && top->text() == popup)
                for (QAction* a : top->menu()->actions())
                    if (a->text() == text) {
                        a->trigger();
                        return;
                    }
    ADD_FAILURE() << "no menu item " << popup << " > " << text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) out.push_back(f);
    return out;
}

// A record file's text: `count` readings `stepMs` apart from 12:00:00.
std::string RecordText(std::int64_t stepMs, int count, const std::function<double(int)>& value) {
    std::string out = ";HH:MM:SS ms Datas Unit\r\n";
    for (int i = 0; i < count; ++i) {
        const std::int64_t t = 12 * 3600000LL + i * stepMs;
        char line[96];
        std::snprintf(line, sizeof line, "%02d:%02d:%02d %03d %.17g\r\n", int(t / 3600000 % 24), int(t / 60000 % 60),
                      int(t / 1000 % 60), int(t % 1000), value(i));
        out += line;
    }
    return out;
}

// Noise of a known kind around 10 MHz: white frequency (the deviation falls
// with tau) or a random walk of it (the deviation rises).
std::function<double(int)> WhiteFm(unsigned seed) {
    auto gen = std::make_shared<std::mt19937_64>(seed);
    return [gen](int) { return 1e7 + std::normal_distribution<double>(0.0, 1e-3)(*gen); };
}
std::function<double(int)> RandomWalkFm(unsigned seed) {
    auto gen = std::make_shared<std::mt19937_64>(seed);
    auto walk = std::make_shared<double>(0.0);
    return [gen, walk](int) {
        *walk += std::normal_distribution<double>(0.0, 1e-4)(*gen);
        return 1e7 + *walk;
    };
}

template <class W = QWidget>
W* Item(CStatsDlg& stats, int id) {
    const plat::qt::ControlRec* rec = stats.impl().Find(id);
    return rec ? qobject_cast<W*>(rec->widget.data()) : nullptr;
}
QWidget* Window(CStatsDlg& stats) { return stats.impl().window; }

// Waits until the window shows a table of its last computation.
bool Settled(CStatsDlg& stats, std::size_t lines) {
    return QTest::qWaitFor(
        [&] { return !stats.IsComputing() && Lines(stats.GetDlgItemText(res::IDC_STATS_TABLE)).size() == lines; }, kWaitMs);
}

class StatsWindow : public ::testing::Test {
protected:
    CStatsDlg* Open(const fs::path& file) {
        if (!file.empty()) {
            env.prompter.QueueOpenFile(file.string());
            Menu(dlg, "&File", "&Open...");
            env.prompter.Clear();
        }
        Menu(dlg, "&Analysis", "&Statistics...");
        CStatsDlg* stats = dlg.StatsWindow();
        EXPECT_NE(stats, nullptr);
        return stats;
    }
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path p = env.dir() / name;
        fs::create_directories(p.parent_path());
        WriteWholeFile(p, text);
        return p;
    }
    void SetUp() override { ASSERT_TRUE(dlg.Create()); }

    LoggerDlgEnv env;
    TestLoggerDlg dlg;
};

constexpr int kLists[] = {res::IDC_STATS_DATA, res::IDC_STATS_KIND, res::IDC_STATS_TAUS, res::IDC_STATS_REMOVE,
                          res::IDC_STATS_RUN};

// The lists choose and take no typing; Enter in them, in the table or the
// summary leaves the window open and the texts as they were.
TEST_F(StatsWindow, ListsTakeNoTypingAndEnterLeavesTheWindowOpen) {
    CStatsDlg* stats = Open(fs::path(QUILLON_TEST_DATA) / "stats_nbs14.TXT");
    ASSERT_TRUE(Settled(*stats, 4));
    // A key chooses the item it starts: M, the modified Allan deviation.
    auto* kinds = Item<QComboBox>(*stats, res::IDC_STATS_KIND);
    ASSERT_NE(kinds, nullptr);
    kinds->setFocus();
    QTest::keyClick(kinds, Qt::Key_M);
    EXPECT_EQ(kinds->currentIndex(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stats->IsComputing() && stats->TableCsv().rfind("tau_s,mdev,", 0) == 0; },
                                kWaitMs))
        << stats->TableCsv();
    for (int id : kLists) {
        SCOPED_TRACE(id);
        auto* box = Item<QComboBox>(*stats, id);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isEditable());
        const int before = box->currentIndex();
        const QString shown = box->currentText();
        box->setFocus();
        QTest::keyClicks(box, "zq#");  // no item starts with these
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(stats->HasWindow());
        EXPECT_TRUE(Window(*stats)->isVisible());
        EXPECT_EQ(box->currentIndex(), before);
        EXPECT_EQ(box->currentText(), shown);
    }
    for (int id : {res::IDC_STATS_TABLE, res::IDC_STATS_SUMMARY, res::IDC_STATS_CHECKS}) {
        SCOPED_TRACE(id);
        auto* text = Item<QPlainTextEdit>(*stats, id);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isReadOnly());
        const std::string before = stats->GetDlgItemText(id);
        text->setFocus();
        QTest::keyClicks(text, "typed");
        QTest::keyClick(text, Qt::Key_Return);
        ASSERT_TRUE(stats->HasWindow());
        EXPECT_TRUE(Window(*stats)->isVisible());
        EXPECT_EQ(stats->GetDlgItemText(id), before);
    }
}

// A day of readings (19 octave taus): the table holds every row, scrolls
// where the window is too low for them, and shows them all once the window
// is made tall; the plot keeps a share of the new height too.
TEST_F(StatsWindow, TheTableScrollsAndTakesTheHeightOfALargerWindow) {
    std::vector<double> values(600000);
    std::vector<std::int64_t> arrivals(values.size());
    auto noise = WhiteFm(7);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = noise(int(i));
        arrivals[i] = 28'800'000 + std::int64_t(i) * 100;
    }
    dlg.m_chart.AppendSamples(values, arrivals);
    CStatsDlg* stats = Open({});
    ASSERT_TRUE(Settled(*stats, 20));
    auto* table = Item<QPlainTextEdit>(*stats, res::IDC_STATS_TABLE);
    ASSERT_NE(table, nullptr);
    QWidget* w = Window(*stats);
    const QRect client = stats->impl().client->rect();
    EXPECT_TRUE(client.contains(table->geometry()));
    const int lineH = table->fontMetrics().lineSpacing();
    ASSERT_LT(table->viewport()->height(), 20 * lineH) << "the window opens too low to show every row";
    EXPECT_GT(table->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(table->verticalScrollBar()->isVisible());
    const QRect tableBefore = table->geometry(), plotBefore = Item(*stats, res::IDC_STATS_PLOT)->geometry();

    w->resize(w->width(), w->screen()->availableGeometry().height() - 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->geometry().height() > tableBefore.height(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->verticalScrollBar()->maximum() == 0; }, kWaitMs))
        << "every row shows: " << table->viewport()->height() << " px for " << 20 * lineH << " max "
        << table->verticalScrollBar()->maximum() << " blocks " << table->document()->blockCount() << " h "
        << table->geometry().height() << " hbar " << table->horizontalScrollBar()->isVisible();
    EXPECT_GE(table->viewport()->height(), 20 * lineH);
    EXPECT_GT(Item(*stats, res::IDC_STATS_PLOT)->geometry().height(), plotBefore.height() + 100);
    EXPECT_TRUE(stats->impl().client->rect().contains(table->geometry()));
}

// Wherever the main window stands, the statistics window opens inside the
// screen's free area (here there is no window manager to move it there).
TEST(StatsWindowPlace, TheFirstPlaceLiesInsideTheScreen) {
    const struct {
        const char* where;
        QPoint at;
    } cases[] = {{"bottom right", {1500, 800}}, {"top left, partly off", {-300, -200}}, {"right edge", {1700, 100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        LoggerDlgEnv env;
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        dlg.Window()->move(c.at);
        Menu(dlg, "&Analysis", "&Statistics...");
        CStatsDlg* stats = dlg.StatsWindow();
        ASSERT_NE(stats, nullptr);
        QWidget* w = Window(*stats);
        const QRect room = w->screen()->availableGeometry();
        EXPECT_TRUE(room.contains(w->frameGeometry())) << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
                                                       << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    }
}

// What a closed combo box without an edit field shows of each item.
std::vector<std::string> ClippedListItems(const QWidget* window) {
    std::vector<std::string> cut;
    for (const QComboBox* box : window->findChildren<QComboBox*>()) {
        if (!box->isVisibleTo(window) || box->isEditable()) continue;
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i)
            if (box->fontMetrics().horizontalAdvance(box->itemText(i)) > field.width())
                cut.push_back(box->itemText(i).toStdString() + " in " + std::to_string(field.width()) + " px");
    }
    return cut;
}

// On any screen (a 1280 x 800 one at a scale of 2 in the second
// registration) the window opens inside the free area, as large as the
// template asks or as the screen holds, and there and at its least size
// every control lies inside it apart from the others, with its text whole.
TEST(StatsWindowFit, TheWindowFitsTheScreenAndEveryTextShowsWhole) {
    ScopedFontUnits fontUnits;  // the desktop font's own units
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    WriteWholeFile(env.dir() / "120118_120000.TXT", RecordText(1000, 3000, WhiteFm(3)));
    env.prompter.QueueOpenFile((env.dir() / "120118_120000.TXT").string());
    Menu(dlg, "&File", "&Open...");
    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    ASSERT_TRUE(Settled(*stats, 12));
    QWidget* w = Window(*stats);
    const QRect room = w->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(w->frameGeometry()));

    const int flow[] = {res::IDC_STATS_ALL,         res::IDC_STATS_VIEW,       res::IDC_STATS_DATA_LABEL,
                        res::IDC_STATS_DATA,        res::IDC_STATS_KIND_LABEL, res::IDC_STATS_KIND,
                        res::IDC_STATS_TAUS_LABEL,  res::IDC_STATS_TAUS,       res::IDC_STATS_REMOVE_LABEL,
                        res::IDC_STATS_REMOVE,      res::IDC_STATS_RUN_LABEL,  res::IDC_STATS_RUN,
                        res::IDC_STATS_ADD_FILE,    res::IDC_STATS_COPY,       res::IDC_STATS_SAVE,
                        res::IDC_STATS_SAVE_PNG,    res::IDC_STATS_SUMMARY,    res::IDC_STATS_ANALYSED,
                        res::IDC_STATS_CHECKS,      res::IDC_STATS_PLOT,       res::IDC_STATS_TABLE};
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        const QRect client = stats->impl().client->rect();
        // The window lays itself out in what it has: its client shows whole, nothing to scroll to.
        const QWidget* shownArea = stats->impl().client->parentWidget();
        EXPECT_LE(client.width(), shownArea->width());
        EXPECT_LE(client.height(), shownArea->height());
        for (int id : flow) EXPECT_TRUE(client.contains(Item(*stats, id)->geometry())) << id;
        for (std::size_t i = 0; i < std::size(flow); ++i)
            for (std::size_t k = i + 1; k < std::size(flow); ++k)
                EXPECT_FALSE(Item(*stats, flow[i])->geometry().intersects(Item(*stats, flow[k])->geometry()))
                    << flow[i] << " and " << flow[k];
        EXPECT_EQ(textfit::ClippedTexts(w), std::vector<std::string>{});
        EXPECT_EQ(ClippedListItems(w), std::vector<std::string>{});
        const QRect plot = Item(*stats, res::IDC_STATS_PLOT)->geometry();
        EXPECT_GE(plot.width(), 200);
        EXPECT_GE(plot.height(), 100);
        auto* table = Item<QPlainTextEdit>(*stats, res::IDC_STATS_TABLE);
        EXPECT_GE(table->viewport()->height(), 2 * table->fontMetrics().lineSpacing());
    };
    check("as opened");
    if (const char* shot = std::getenv("QUILLON_TEST_SHOT")) w->grab().save(QString::fromLocal8Bit(shot));
    EXPECT_LE(w->minimumWidth(), room.width());
    EXPECT_LE(w->minimumHeight(), room.height());
    w->resize(w->minimumSize());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->size() == w->minimumSize(); }, kWaitMs));
    check("at its least size");
}

// Readings of one instrument for a window made without the main one.
struct HeldReadings {
    std::string file;
    std::vector<double> values;
    std::vector<std::int64_t> arrivalMs;
    CStatsDlg::Source Source() {
        CStatsDlg::Source s;
        s.key = [this](bool viewOnly) {
            return CStatsDlg::Key{0, std::int64_t(values.size()), arrivalMs.front(), arrivalMs.back(), values.back(), viewOnly};
        };
        s.copy = [this](bool) { return CStatsDlg::Input{values, arrivalMs, {}}; };
        s.copyFrom = [this](std::size_t first) {
            CStatsDlg::Input in;
            in.values.assign(values.begin() + std::ptrdiff_t(std::min(first, values.size())), values.end());
            in.arrivalMs.assign(arrivalMs.begin() + std::ptrdiff_t(std::min(first, values.size())), arrivalMs.end());
            return in;
        };
        s.name = [this] { return file; };
        s.label = [this] { return file; };
        return s;
    }
};

// Three instruments (and a file of a long name) in each view: every control
// shown lies inside the window apart from the others, each text and each
// list's item whole, on any screen (the 1280 x 800 one at a scale of 2 in
// the second registration).
TEST(StatsWindowFit, SeveralInstrumentsFitInEveryView) {
    ScopedFontUnits fontUnits;
    TempDir dir;
    std::vector<HeldReadings> held(3);
    const char* const names[] = {"counter 53230A", "thermometer", "GPS receiver"};
    for (std::size_t k = 0; k < held.size(); ++k) {
        auto noise = WhiteFm(unsigned(30 + k));
        held[k].file = std::string(names[k]) + ".TXT";
        for (int i = 0; i < 2000; ++i) {
            held[k].values.push_back(noise(i));
            held[k].arrivalMs.push_back(12 * 3600000LL + i * 1000);
        }
    }
    WriteWholeFile(dir / "120118_120000.TXT", RecordText(1000, 2000, WhiteFm(40)));
    CStatsDlg stats(held[0].Source());
    std::vector<CStatsDlg::InstrumentSource> set;
    for (std::size_t k = 0; k < held.size(); ++k) set.push_back({names[k], k == 1 ? "°C" : "Hz", held[k].Source()});
    stats.SetInstruments(std::move(set), 0);
    ASSERT_TRUE(stats.Create(nullptr));
    ASSERT_TRUE(stats.AddRecordFile((dir / "120118_120000.TXT").string()));
    QWidget* w = Window(stats);
    const QRect room = w->screen()->availableGeometry();
    const struct {
        const char* view;
        int show;
        int plot;  // the plot shown
    } views[] = {{"deviation", 0, res::IDC_STATS_PLOT}, {"scatter", 1, res::IDC_STATS_SCATTER}, {"hat", 2, res::IDC_STATS_PLOT}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        auto* show = Item<QComboBox>(stats, res::IDC_STATS_SHOW);
        ASSERT_NE(show, nullptr);
        show->setCurrentIndex(v.show);
        emit show->activated(v.show);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !stats.IsComputing() && stats.Shown() == CStatsDlg::View(v.show); }, kWaitMs));
        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            QApplication::processEvents();
            EXPECT_TRUE(room.contains(w->frameGeometry()));
            const QRect client = stats.impl().client->rect();
            const QWidget* shownArea = stats.impl().client->parentWidget();
            EXPECT_LE(client.width(), shownArea->width());
            EXPECT_LE(client.height(), shownArea->height());
            std::vector<QWidget*> shown;
            for (QWidget* c : stats.impl().client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (c->isVisibleTo(w) && stats.impl().client->isAncestorOf(c)) shown.push_back(c);
            ASSERT_GT(shown.size(), 20u);
            for (QWidget* c : shown) EXPECT_TRUE(client.contains(c->geometry())) << c->metaObject()->className();
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (std::size_t k = i + 1; k < shown.size(); ++k)
                    EXPECT_FALSE(shown[i]->geometry().intersects(shown[k]->geometry()))
                        << shown[i]->metaObject()->className() << " and " << shown[k]->metaObject()->className();
            EXPECT_EQ(textfit::ClippedTexts(w), std::vector<std::string>{});
            EXPECT_EQ(ClippedListItems(w), std::vector<std::string>{});
            const QRect plot = Item(stats, v.plot)->geometry();
            EXPECT_GE(plot.width(), 200);
            EXPECT_GE(plot.height(), 100);
        };
        check("as opened");
        if (const char* shot = std::getenv("QUILLON_TEST_SHOT_VIEWS"))
            w->grab().save(QString::fromLocal8Bit(shot) + QString::fromLatin1(v.view) + QStringLiteral(".png"));
        const QSize was = w->size();
        w->resize(w->minimumSize());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->size() == w->minimumSize(); }, kWaitMs));
        check("at its least size");
        w->resize(was);
    }
}

// The curves carry the names of their files, told apart by their folders
// where two files share a name; the chart's view says so.
TEST_F(StatsWindow, CurvesAreNamedByTheirFiles) {
    const fs::path own = Write("120118_120000.TXT", RecordText(1000, 400, WhiteFm(1)));
    const fs::path a = Write("a/other.TXT", RecordText(1000, 300, WhiteFm(2)));
    const fs::path b = Write("b/other.TXT", RecordText(1000, 300, RandomWalkFm(3)));
    const fs::path c = Write("third.TXT", RecordText(1000, 300, WhiteFm(4)));
    CStatsDlg* stats = Open(own);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stats->Plot().Curves().size() == 1; }, kWaitMs));
    EXPECT_EQ(stats->Plot().Curves()[0].name, "120118_120000.TXT");
    for (const fs::path& p : {a, b, c}) ASSERT_TRUE(stats->AddRecordFile(p.string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stats->IsComputing() && stats->Plot().Curves().size() == 4; }, kWaitMs));
    std::vector<std::string> names;
    for (const CDevPlot::Curve& curve : stats->Plot().Curves()) names.push_back(curve.name);
    EXPECT_EQ(names, (std::vector<std::string>{"120118_120000.TXT", "a/other.TXT", "b/other.TXT", "third.TXT"}));

    QTest::mouseClick(Item(*stats, res::IDC_STATS_VIEW), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !stats->IsComputing() && stats->Plot().Curves()[0].name == "120118_120000.TXT (the chart's view)"; },
        kWaitMs))
        << stats->Plot().Curves()[0].name;
}

// Readings every 0.1 s: the taus read as the multiples of tau0 they are,
// in the window's table and in the CSV copied from it.
TEST_F(StatsWindow, TausReadAsTheMultiplesOfTau0TheyAre) {
    CStatsDlg* stats = Open(Write("120118_120000.TXT", RecordText(100, 2000, WhiteFm(5))));
    ASSERT_TRUE(Settled(*stats, 11));
    const std::vector<std::string> want = {"0.1", "0.2", "0.4", "0.8", "1.6", "3.2", "6.4", "12.8", "25.6", "51.2"};
    const std::vector<std::string> shown = Lines(stats->GetDlgItemText(res::IDC_STATS_TABLE));
    const std::vector<std::string> csv = Lines(stats->TableCsv());
    ASSERT_EQ(shown.size(), want.size() + 1);
    ASSERT_EQ(csv.size(), want.size() + 1);
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(Words(shown[i + 1]).at(0), want[i]);
        EXPECT_EQ(Fields(csv[i + 1]).at(0), want[i]);
    }
}

// Readings `stepMs` apart whose highest upper bound (of the OADEV rows the
// window shows first) lies just under a decade: the plot's top edge then
// runs just above that bound.
std::vector<double> ReachingTheTop(const std::function<double(int)>& noise, int count, double belowDecade) {
    std::vector<double> offsets(static_cast<std::size_t>(count)), values(offsets.size());
    std::vector<std::int64_t> arrivals(offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        offsets[i] = noise(int(i)) - 1e7;
        values[i] = 1e7 + offsets[i];
        arrivals[i] = std::int64_t(i) * 1000;
    }
    double high = 0.0;
    for (const stats::DevRow& r : stats::ComputeFrequencyStats(values, arrivals).rows) high = std::max(high, r.high);
    const double scale = belowDecade * std::pow(10.0, std::ceil(std::log10(high))) / high;
    for (std::size_t i = 0; i < offsets.size(); ++i) values[i] = 1e7 + offsets[i] * scale;
    return values;
}

std::string RecordOf(const std::vector<double>& values) {
    return RecordText(1000, int(values.size()), [&](int i) { return values[std::size_t(i)]; });
}

// The legend goes where no point and no error bar of any curve lies: every
// pixel the plot says it drew a point or a bar at shows a curve's colour
// and lies outside the legend's box, whose edge and colour marks show.
TEST(StatsLegend, CoversNoPointAndNoErrorBar) {
    const struct {
        const char* name;
        std::vector<double> own, other;
    } cases[] = {
        // The rising curve's last error bar reaches up to the top right
        // corner, where the legend stood.
        {"rising to the top right", ReachingTheTop(RandomWalkFm(11), 4000, 0.97),
         ReachingTheTop(WhiteFm(12), 3000, 0.2)},
        // Points in all four corners.
        {"crossing", ReachingTheTop(WhiteFm(13), 4000, 0.9), ReachingTheTop(RandomWalkFm(14), 4000, 0.9)},
        {"falling together", ReachingTheTop(WhiteFm(15), 4000, 0.95), ReachingTheTop(WhiteFm(16), 2000, 0.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoggerDlgEnv env;
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        WriteWholeFile(env.dir() / "120118_120000.TXT", RecordOf(c.own));
        WriteWholeFile(env.dir() / "other.TXT", RecordOf(c.other));
        env.prompter.QueueOpenFile((env.dir() / "120118_120000.TXT").string());
        Menu(dlg, "&File", "&Open...");
        Menu(dlg, "&Analysis", "&Statistics...");
        CStatsDlg* stats = dlg.StatsWindow();
        ASSERT_NE(stats, nullptr);
        ASSERT_TRUE(stats->AddRecordFile((env.dir() / "other.TXT").string()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !stats->IsComputing() && stats->Plot().Curves().size() == 2; }, kWaitMs));
        QWidget* plot = Item(*stats, res::IDC_STATS_PLOT);
        const QImage image = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const CDevPlot::Drawn& drawn = stats->Plot().LastDrawn();
        ASSERT_TRUE(drawn.legend.has_value());
        const QRect legend(drawn.legend->left, drawn.legend->top, drawn.legend->Width(), drawn.legend->Height());
        const qreal dpr = image.devicePixelRatio();
        std::vector<QRgb> colours;
        for (const CDevPlot::Curve& curve : stats->Plot().Curves())
            colours.push_back(qRgb(curve.color & 0xFF, (curve.color >> 8) & 0xFF, (curve.color >> 16) & 0xFF));
        const auto curveColoured = [&](int x, int y) {
            const QRgb px = image.pixel(int(x * dpr), int(y * dpr));
            return std::find(colours.begin(), colours.end(), px) != colours.end();
        };
        int looked = 0, covered = 0;
        for (std::size_t k = 0; k < drawn.points.size(); ++k) {
            for (std::size_t i = 0; i < drawn.points[k].size(); ++i) {
                const plat::POINT p = drawn.points[k][i];
                covered += legend.adjusted(-1, -1, 1, 1).contains(QPoint(p.x, p.y));
                EXPECT_TRUE(curveColoured(p.x, p.y)) << "point " << k << "/" << i;
                ++looked;
                const plat::RECT& bar = drawn.bars[k][i];
                for (int y = bar.top + 1; y < bar.bottom - 1; ++y) {
                    covered += legend.contains(QPoint(p.x, y));
                    EXPECT_TRUE(curveColoured(p.x, y)) << "bar " << k << "/" << i << " at " << y;
                    ++looked;
                }
            }
        }
        EXPECT_EQ(covered, 0) << "pixels of points and bars under the legend";
        EXPECT_GT(looked, 20);
        // The legend itself is drawn there: its grey edge and both colour marks.
        int edge = 0;
        std::vector<int> marks(colours.size(), 0);
        for (int y = legend.top(); y <= legend.bottom(); ++y)
            for (int x = legend.left(); x <= legend.right(); ++x) {
                const QRgb px = image.pixel(int(x * dpr), int(y * dpr));
                edge += px == qRgb(0xC8, 0xC8, 0xC8);
                for (std::size_t k = 0; k < colours.size(); ++k) marks[k] += px == colours[k];
            }
        EXPECT_GT(edge, legend.width());
        for (int m : marks) EXPECT_GT(m, 10);
    }
}

// A recording through a pty, ten readings a second by the program's clock,
// and more readings put straight into the chart's store at the same pace:
// the window opened on it follows without a click, taking up the new
// readings (a whole computation only once a minute of the recording has
// gone by), and its figures are those of the whole computation on the
// readings the chart holds.
TEST(StatsLive, TheWindowFollowsARecordingWithoutAClick) {
    LoggerDlgEnv env;
    wf::TestClock clock{wf::Time(12, 0, 0, 0)};
    wf::HeldPort port{env, 3};
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    wf::Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    ASSERT_TRUE(port.WaitForReader());
    std::mt19937_64 gen(21);
    std::normal_distribution<double> noise(0.0, 1e-3);
    int sent = 0;  // readings so far, one every 100 ms from 12:00:10
    const auto at = [&](int n) { return wf::Time(12, 0 + (10 + n / 10) / 60, (10 + n / 10) % 60, n % 10 * 100); };
    const auto send = [&](int lines) {
        for (int i = 0; i < lines; ++i, ++sent) {
            clock.Set(at(sent));
            char line[64];
            std::snprintf(line, sizeof line, "%.6f\r\n", 1e7 + noise(gen));
            ASSERT_TRUE(port.Send(line));
            // Each reading is read at its own time: the next waits until it is in.
            QElapsedTimer waited;
            waited.start();
            while (dlg.m_recording->RecordCount() != std::uint32_t(sent + 1) && waited.elapsed() < kWaitMs)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ASSERT_EQ(dlg.m_recording->RecordCount(), std::uint32_t(sent + 1));
        }
    };
    const auto feed = [&](int count) {
        std::vector<double> values;
        std::vector<std::int64_t> arrivals;
        const std::int64_t last = dlg.m_chart.Store().ArrivalTimes().back();
        for (int i = 0; i < count; ++i, ++sent) {
            values.push_back(1e7 + noise(gen));
            arrivals.push_back(last + 100 * std::int64_t(i + 1));
        }
        dlg.m_chart.AppendSamples(values, arrivals);
    };
    send(80);
    Menu(dlg, "&Analysis", "&Statistics...");
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_NE(stats, nullptr);
    const auto readings = [&] {
        for (const std::string& line : Lines(stats->GetDlgItemText(res::IDC_STATS_SUMMARY)))
            if (line.rfind("readings ", 0) == 0) return line.substr(9);
        return std::string();
    };
    // The chart holds what was read (its first line, cut by the Connect, is not).
    const auto held = [&] { return std::to_string(dlg.m_chart.Store().Count()); };
    const auto caughtUp = [&] {
        return QTest::qWaitFor([&] { return !stats->IsComputing() && readings() == held(); }, kWaitMs);
    };
    ASSERT_TRUE(caughtUp()) << readings();
    ASSERT_GE(dlg.m_chart.Store().Count(), 79);
    const std::string tableBefore = stats->GetDlgItemText(res::IDC_STATS_TABLE);
    send(20);
    ASSERT_TRUE(caughtUp()) << readings();
    feed(400);
    ASSERT_TRUE(caughtUp()) << readings();
    EXPECT_EQ(stats->WholeComputations(), 1u) << "the new readings were taken up, not computed again whole";
    EXPECT_NE(stats->GetDlgItemText(res::IDC_STATS_TABLE), tableBefore);
    // A minute of the recording after the first, all of it is computed again once.
    feed(300);
    ASSERT_TRUE(caughtUp()) << readings();
    EXPECT_EQ(stats->WholeComputations(), 2u);
    feed(50);
    ASSERT_TRUE(caughtUp()) << readings();
    EXPECT_EQ(stats->WholeComputations(), 2u);

    const CPlotStore& store = dlg.m_chart.Store();
    const stats::FrequencyStats whole = stats::ComputeFrequencyStats(store.Samples(), store.ArrivalTimes());
    const std::vector<std::string> csv = Lines(stats->TableCsv());
    ASSERT_EQ(csv.size(), whole.rows.size() + 1);
    ASSERT_GE(whole.rows.size(), 9u);
    for (std::size_t i = 0; i < whole.rows.size(); ++i) {
        const std::vector<std::string> f = Fields(csv[i + 1]);
        EXPECT_EQ(std::stoul(f[3]), whole.rows[i].terms) << csv[i + 1];
        EXPECT_NEAR(std::stod(f[2]), whole.rows[i].fractional, 1e-9 * whole.rows[i].fractional) << csv[i + 1];
    }
    // The plot follows too: its curve has the rows of the table.
    EXPECT_EQ(stats->Plot().Curves().at(0).rows.size(), whole.rows.size());
}

}  // namespace
