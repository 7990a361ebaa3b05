// View > All instruments on the real window: the strips take the place of
// the chart and its axis labels and give it back as it was; File > Open of
// a session file shows every instrument's record files on one time axis
// (read on the window's own pixels: a strip each, a gap where a port was
// lost, a drag that moves every strip), says which listed file it could not
// read, and refuses a bad session file with its reason, changing nothing;
// a recording feeds the view as it goes, a lost port breaking its run.
// Registered again on a 1280 x 800 screen at a scale of 2 (the Fit cases).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "WorkflowRig.h"
#include "acquisition/SessionFile.h"
#include "app/LoggerDlg.h"
#include "app/StatsDlg.h"
#include "chart/StripView.h"
#include "platform/Profile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kH = 3'600'000;
constexpr std::int64_t kTen = 10 * kH;  // 10:00:00

QAction* MenuAction(TestLoggerDlg& dlg, const QString& menu, const QString& text) {
    for (QMenuBar* bar : dlg.Window()->findChildren<QMenuBar*>())
        for (QAction* top : bar->actions())
            if (top->menu() && top->text() == menu)
                for (QAction* a : top->menu()->actions())
                    if (a->text() == text) return a;
    return nullptr;
}
QAction* ViewAction(TestLoggerDlg& dlg) { return MenuAction(dlg, "&View", "&All instruments"); }

std::string Line(std::int64_t ms, double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %03d %.3f\r\n", int(ms / kH % 24), int(ms / 60'000 % 60),
                  int(ms / 1000 % 60), int(ms % 1000), v);
    return text;
}

// Readings every `everyMs` from `from` to `to` (a saw of 10 steps); the port lost from `lost` to `back`.
std::string RecordRun(std::int64_t from, std::int64_t to, std::int64_t everyMs, std::int64_t lost = 0,
                      std::int64_t back = 0) {
    std::string text = wf::kHeader;
    for (std::int64_t t = from; t <= to; t += everyMs) {
        if (lost && t >= lost && t < back) continue;
        if (lost && t >= back && t - everyMs < back) text += ";" + Line(lost, 0).substr(0, 13) + "port lost\r\n";
        text += Line(t, 5.0 + 4.0 * double((t / everyMs) % 10) / 10.0);
    }
    return text;
}

// A bench of three instruments as quillon-rec leaves it: a counter at 1/s
// from 10:00 to 10:10, a thermometer every 5 s whose port was lost from
// 10:05 to 10:06, and a meter at 2/s from 10:02 to 10:08 whose file is
// `meterFile` (another folder's, named in full, when given so).
struct Bench {
    fs::path session;
    fs::path meterFile;
};
Bench WriteBench(const fs::path& dir, const std::string& name = "SESSION_240331_100000.INI",
                 std::optional<fs::path> meterFile = std::nullopt, bool writeMeter = true) {
    Bench b;
    b.session = dir / name;
    b.meterFile = meterFile.value_or(dir / "meter_240331_100200.TXT");
    WriteWholeFile(dir / "counter_240331_100000.TXT", RecordRun(kTen, kTen + 600'000, 1000));
    WriteWholeFile(dir / "thermo_240331_100000.TXT",
                   RecordRun(kTen, kTen + 600'000, 5000, kTen + 300'000, kTen + 360'000));
    if (writeMeter) WriteWholeFile(b.meterFile, RecordRun(kTen + 120'000, kTen + 480'000, 500));
    Session s;
    s.started = wf::Time(10, 0, 0, 0);
    s.instruments = {{"counter", "COM3", 9600, "", {(dir / "counter_240331_100000.TXT").string()}, "ended"},
                     {"thermo", "COM4", 9600, "", {(dir / "thermo_240331_100000.TXT").string()}, "ended"},
                     {"meter", "COM5", 9600, "", {b.meterFile.string()}, "ended"}};
    WriteWholeFile(b.session, FormatSessionFile(s, dir.string()));
    return b;
}

plat::COLORREF Colour(int i) { return CStripView::kTraceColours[i]; }

// The strips' own pixels as the window shows them, in its pixels.
class Shot {
public:
    explicit Shot(QWidget* w) : m_img(w->grab().toImage().convertToFormat(QImage::Format_RGB32)) {
        m_scale = m_img.devicePixelRatio();
    }
    plat::COLORREF At(int x, int y) const {
        const QRgb p = m_img.pixel(int(x * m_scale), int(y * m_scale));
        return plat::COLORREF(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
    }
    int Width() const { return int(m_img.width() / m_scale); }
    int Height() const { return int(m_img.height() / m_scale); }

private:
    QImage m_img;
    double m_scale = 1;
};

class AllInstruments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.Create());
        env.prompter.Clear();
    }
    const CStripView& View() const { return dlg.m_strips; }
    QWidget* Strips() { return dlg.Item(res::IDC_STRIPS); }
    void Open(const fs::path& file) {
        env.prompter.QueueOpenFile(file.string());
        QAction* open = MenuAction(dlg, "&File", "&Open...");
        ASSERT_NE(open, nullptr);
        open->trigger();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const StripRun& r : View().Runs()) names.push_back(r.name);
        return names;
    }
    // Pixels of strip i's colour in column x of the strip.
    int InColumn(const Shot& s, int i, int x) const {
        int n = 0;
        for (int y = View().StripTop(i); y < View().StripBottom(i); ++y) n += s.At(x, y) == Colour(i);
        return n;
    }
    int FirstColumn(const Shot& s, int i) const {
        for (int x = 0; x < s.Width(); ++x)
            if (InColumn(s, i, x) > 0) return x;
        return -1;
    }
    int X(std::int64_t ms) const { return View().PlotLeft() + int((ms - View().StartMs()) / View().MsPerPixel()); }
    void Drag(int from, int to, int y) {
        QWidget* w = Strips();
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(from, y));
        for (int x : {from, to}) {
            QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(to, y));
    }

    LoggerDlgEnv env;
    TestLoggerDlg dlg;
};

// What the chart shows, control by control.
struct ChartState {
    bool chart = false, scroll = false;
    plat::RECT chartPos{};
    std::array<bool, res::kAxisLabelCount> y{}, x{};
    std::array<std::string, res::kAxisLabelCount> yText, xText;
    std::array<plat::RECT, res::kAxisLabelCount> xPos{};
    bool operator==(const ChartState&) const = default;
};
ChartState ChartNow(const TestLoggerDlg& dlg) {
    ChartState s;
    s.chart = dlg.IsDlgItemVisible(res::IDC_CHART);
    s.scroll = dlg.IsDlgItemVisible(res::IDC_HSCROLL);
    s.chartPos = dlg.GetDlgItemClientPos(res::IDC_CHART);
    for (int k = 0; k < res::kAxisLabelCount; ++k) {
        s.y[std::size_t(k)] = dlg.IsDlgItemVisible(res::kYLabelIds[k]);
        s.x[std::size_t(k)] = dlg.IsDlgItemVisible(res::kXLabelIds[k]);
        s.yText[std::size_t(k)] = dlg.GetDlgItemText(res::kYLabelIds[k]);
        s.xText[std::size_t(k)] = dlg.GetDlgItemText(res::kXLabelIds[k]);
        s.xPos[std::size_t(k)] = dlg.GetDlgItemClientPos(res::kXLabelIds[k]);
    }
    return s;
}

constexpr std::array kStaying = {res::IDC_PORT_LIST, res::IDC_BAUD_LIST, res::IDC_CONNECT, res::IDC_DEVICE_LIST,
                                 res::IDC_RECORDS,   res::IDC_MAXIMUM,   res::IDC_MINIMUM, res::IDC_CURRENT,
                                 res::IDC_AUTO_Y,    res::IDC_AUTO_X,    res::IDC_X_SCROLL, res::IDC_DEMO,
                                 res::IDC_CLEAR_ALL, res::IDC_MODE_PEAK_TO_PEAK};

TEST_F(AllInstruments, TheStripsTakeTheChartsPlaceAndGiveItBackAsItWas) {
    // A record file in the chart, so its labels stand.
    WriteWholeFile(env.dir() / "120118_153045.TXT", RecordRun(kTen, kTen + 60'000, 1000));
    dlg.OpenRecordFile((env.dir() / "120118_153045.TXT").string());
    (void)dlg.Item(res::IDC_CHART)->grab();
    dlg.RefreshViewControls();
    const ChartState before = ChartNow(dlg);
    ASSERT_TRUE(before.chart);
    ASSERT_TRUE(before.x[0]);
    const std::string caption = dlg.GetWindowText();

    QAction* view = ViewAction(dlg);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isCheckable());
    EXPECT_FALSE(view->isChecked());
    view->trigger();
    EXPECT_TRUE(view->isChecked());
    EXPECT_TRUE(dlg.IsShowingAllInstruments());
    EXPECT_TRUE(dlg.IsDlgItemVisible(res::IDC_STRIPS));
    const ChartState hidden = ChartNow(dlg);
    EXPECT_FALSE(hidden.chart);
    EXPECT_FALSE(hidden.scroll);
    for (int k = 0; k < res::kAxisLabelCount; ++k) {
        EXPECT_FALSE(hidden.y[std::size_t(k)]) << k;
        EXPECT_FALSE(hidden.x[std::size_t(k)]) << k;
    }
    // Where the chart and its labels stood, clear of what stays.
    const QRect strips = Strips()->geometry();
    EXPECT_TRUE(strips.contains(dlg.Item(res::IDC_CHART)->geometry())) ;
    EXPECT_TRUE(dlg.Client()->rect().contains(strips));
    for (int id : kStaying) {
        EXPECT_TRUE(dlg.IsDlgItemVisible(id)) << id;
        EXPECT_FALSE(strips.intersects(dlg.Item(id)->geometry())) << id;
    }
    // View ticks while the strips show leave the labels hidden.
    dlg.RefreshViewControls();
    dlg.UpdateYAxisLabels();
    EXPECT_EQ(ChartNow(dlg), hidden);

    view->trigger();
    EXPECT_FALSE(view->isChecked());
    EXPECT_FALSE(dlg.IsDlgItemVisible(res::IDC_STRIPS));
    dlg.RefreshViewControls();
    EXPECT_EQ(ChartNow(dlg), before);
    EXPECT_EQ(dlg.GetWindowText(), caption);
}

TEST_F(AllInstruments, ASessionFileShowsEveryInstrumentOnOneTimeAxis) {
    const Bench bench = WriteBench(env.dir());
    Open(bench.session);
    EXPECT_EQ(env.prompter.OpenFileFilters(),
              std::vector<std::string>{"File type(*.TXT)|*.TXT|Session files(*.INI)|*.INI||"});
    EXPECT_TRUE(env.prompter.Boxes().empty()) << env.prompter.Boxes()[0].text;
    ASSERT_TRUE(dlg.IsShowingAllInstruments());
    EXPECT_TRUE(ViewAction(dlg)->isChecked());
    EXPECT_NE(dlg.GetWindowText().find("SESSION_240331_100000.INI"), std::string::npos) << dlg.GetWindowText();
    ASSERT_EQ(Names(), (std::vector<std::string>{"counter", "thermo", "meter"}));

    const Shot shot(Strips());
    for (int i = 0; i < 3; ++i) {
        // Each trace lies in its own strip, and the strips are apart.
        int inside = 0, outside = 0;
        for (int y = 0; y < shot.Height(); ++y)
            for (int x = 0; x < shot.Width(); ++x)
                if (shot.At(x, y) == Colour(i)) (y >= View().StripTop(i) && y < View().StripBottom(i) ? inside : outside)++;
        EXPECT_GT(inside, 100) << i;
        EXPECT_EQ(outside, 0) << i;
        if (i > 0) {
            EXPECT_GT(View().StripTop(i), View().StripBottom(i - 1));
        }
    }
    // One time axis: the meter's run starts under 10:02, the others under 10:00.
    EXPECT_NEAR(FirstColumn(shot, 0), X(kTen), 1);
    EXPECT_NEAR(FirstColumn(shot, 1), X(kTen), 1);
    EXPECT_NEAR(FirstColumn(shot, 2), X(kTen + 120'000), 1);
    // The thermometer's lost port is a hole in its strip; the counter goes on across it.
    const int lost = X(kTen + 300'000), back = X(kTen + 360'000);
    ASSERT_GT(back - lost, 10);
    for (int x = lost + 2; x < back - 1; ++x) EXPECT_EQ(InColumn(shot, 1, x), 0) << x;
    EXPECT_GT(InColumn(shot, 1, back), 0);
    for (int x = lost + 2; x < back - 1; x += 3) EXPECT_GT(InColumn(shot, 0, x), 0) << x;

    // A drag moves every strip by as much.
    const int y = View().StripTop(1) + 10;
    Drag(200, 250, y);
    EXPECT_FALSE(View().IsFollowing());
    const Shot panned(Strips());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(FirstColumn(panned, i), FirstColumn(shot, i) + 50, 1) << i;
    // Shift+wheel zooms every strip in time about the pointer.
    const double scale = View().MsPerPixel();
    const QPointF at(400, y);
    QWheelEvent wheel(at, Strips()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ShiftModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Strips(), &wheel);
    EXPECT_LT(View().MsPerPixel(), scale);
    const Shot zoomed(Strips());
    EXPECT_GT(FirstColumn(zoomed, 2) - FirstColumn(zoomed, 0), FirstColumn(panned, 2) - FirstColumn(panned, 0));
    // Auto X (the view's tick enables it) shows them whole again.
    dlg.RefreshViewControls();
    EXPECT_TRUE(dlg.IsDlgItemEnabled(res::IDC_AUTO_X));
    wf::Click(dlg, res::IDC_AUTO_X);
    EXPECT_TRUE(View().IsFollowing());
    EXPECT_EQ(View().StartMs(), kTen);

    // One record file opened afterwards goes to the chart, as ever.
    WriteWholeFile(env.dir() / "120118_153045.TXT", RecordRun(kTen, kTen + 2000, 1000));
    Open(env.dir() / "120118_153045.TXT");
    EXPECT_FALSE(dlg.IsShowingAllInstruments());
    EXPECT_TRUE(dlg.IsDlgItemVisible(res::IDC_CHART));
    EXPECT_EQ(dlg.m_chart.Store().Count(), 3);
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3 - 120118_153045.TXT");
}

// The statistics window takes the session's instruments, each its own run,
// while the session is shown; the window's own instruments again after.
TEST_F(AllInstruments, TheStatisticsWindowTakesTheSessionsInstruments) {
    const Bench bench = WriteBench(env.dir());
    Open(bench.session);
    ASSERT_TRUE(dlg.IsShowingAllInstruments());
    dlg.OnStatistics();
    CStatsDlg* stats = dlg.StatsWindow();
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->Instruments(), 3u);
    EXPECT_EQ(stats->Selected(), 0u);
    // A record file opened gives the view, and the statistics, back to the window's instrument.
    WriteWholeFile(env.dir() / "120118_153045.TXT", RecordRun(kTen, kTen + 2000, 1000));
    Open(env.dir() / "120118_153045.TXT");
    EXPECT_FALSE(dlg.IsShowingAllInstruments());
    EXPECT_EQ(stats->Instruments(), 1u);
}

TEST_F(AllInstruments, AListedFileThatCannotBeReadIsNamedAndTheOthersShown) {
    const fs::path elsewhere = env.dir() / "elsewhere";
    fs::create_directory(elsewhere);
    const Bench bench = WriteBench(env.dir(), "SESSION_240331_100000.INI", elsewhere / "meter_240331_100200.TXT",
                                   false);
    Open(bench.session);
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    const std::string& text = env.prompter.Boxes()[0].text;
    EXPECT_NE(text.find(bench.meterFile.string() + ": No such file or directory"), std::string::npos) << text;
    EXPECT_EQ(text.find("counter_"), std::string::npos) << text;
    EXPECT_TRUE(dlg.IsShowingAllInstruments());
    EXPECT_EQ(Names(), (std::vector<std::string>{"counter", "thermo"}));
    const Shot shot(Strips());
    EXPECT_GT(InColumn(shot, 0, X(kTen + 60'000)), 0);
    EXPECT_GT(InColumn(shot, 1, X(kTen + 60'000)), 0);
}

TEST_F(AllInstruments, ABadSessionFileIsRefusedWithItsReasonAndNothingChanges) {
    const Bench good = WriteBench(env.dir());
    Open(good.session);
    ASSERT_TRUE(env.prompter.Boxes().empty());
    const std::vector<std::string> names = Names();
    const std::string caption = dlg.GetWindowText();
    const std::int64_t start = View().StartMs();

    const fs::path bad = env.dir() / "bad";
    fs::create_directory(bad);
    struct Case {
        const char* name;
        std::optional<std::string> text;  // nothing: no such file
        const char* reason;
    };
    const Case cases[] = {
        {"broken.INI", "[counter\r\nport = COM3\r\n", "line 1 is no INI line"},
        {"no_files.INI", "started = 2024-03-31 10:00:00\r\n[counter]\r\nport = COM3\r\n",
         "lists no instrument with a record file"},
        {"bad_start.INI", "started = soon\r\n[counter]\r\nfile = counter_240331_100000.TXT\r\n",
         "started = soon is no date and time"},
        {"all_missing.INI", "[counter]\r\nfile = gone_240331_100000.TXT\r\n",
         "none of its record files can be read"},
        {"binary.ini", std::string("[a]\r\nfile = x\0y\r\n", 17), "not a text file"},
        {"absent.INI", std::nullopt, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.prompter.Clear();
        if (c.text) WriteWholeFile(bad / c.name, *c.text);
        Open(bad / c.name);
        ASSERT_EQ(env.prompter.Boxes().size(), 1u);
        const std::string& text = env.prompter.Boxes()[0].text;
        EXPECT_NE(text.find((bad / c.name).string() + ": " + c.reason), std::string::npos) << text;
        EXPECT_EQ(Names(), names);
        EXPECT_EQ(View().StartMs(), start);
        EXPECT_EQ(dlg.GetWindowText(), caption);
        EXPECT_TRUE(dlg.IsShowingAllInstruments());
    }
    // The file that was missing is named in the refusal.
    env.prompter.Clear();
    Open(bad / "all_missing.INI");
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_NE(env.prompter.Boxes()[0].text.find((bad / "gone_240331_100000.TXT").string()), std::string::npos);
}

// The settings file's value of an option for the life of the object.
class ScopedOption {
public:
    ScopedOption(const char* key, int value) : m_key(key) {
        QSettings s(QStringLiteral("quillon"), QStringLiteral("quillon"));
        if (s.contains(m_key)) m_old = s.value(m_key).toInt();
        s.setValue(m_key, value);
    }
    ~ScopedOption() {
        QSettings s(QStringLiteral("quillon"), QStringLiteral("quillon"));
        if (m_old) s.setValue(m_key, *m_old);
        else s.remove(m_key);
    }

private:
    QString m_key;
    std::optional<int> m_old;
};

// The window's instrument feeds its run while it records, named as the strip
// names it; a lost port and its return break the run there; Clear All empties it.
TEST(AllInstrumentsLive, ARecordingFeedsTheViewAndALostPortBreaksItsRun) {
    constexpr int kLines = 6;
    plat::WriteProfileString(CLoggerDlg::kInstrumentsSection, "Count", "1");
    LoggerDlgEnv env;
    ScopedOption reconnect("Options/ReconnectAutomatically", 1);  // read at start
    wf::Instrument instrument;
    ASSERT_TRUE(instrument.Start(env, 3, {"--style", "counter", "--rate", "200", "--unplug-after",
                                          std::to_string(kLines), "--replug", "1", "--away", "100"}));
    TestLoggerDlg live;
    ASSERT_TRUE(live.Create());
    ASSERT_TRUE(live.ReconnectEnabled());
    wf::Click(live, res::IDC_CONNECT);
    ASSERT_TRUE(live.m_comm->IsOpen());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return instrument.Child().WaitExit(std::chrono::milliseconds(0)).has_value(); }, kWaitMs))
        << instrument.Child().Stderr();
    // Every line of the first round; after the return, its first line is not taken.
    const std::uint32_t expected = kLines + (kLines - 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.WaitingForPort() && live.m_recording->RecordCount() == expected; },
                                kWaitMs))
        << live.m_recording->RecordCount();

    ASSERT_EQ(live.m_strips.Runs().size(), 1u);
    const StripRun& run = live.m_strips.Runs()[0];
    EXPECT_EQ(run.name, "Instrument 1");
    // The readings the chart took, each round's first line left out.
    ASSERT_EQ(run.values.size(), std::size_t(2 * (kLines - 1)));
    ASSERT_EQ(live.m_chart.Store().Count(), std::int64_t(run.values.size()));
    // The same readings as the chart's, and a break where the port went.
    for (std::size_t k = 0; k < run.values.size(); ++k)
        EXPECT_EQ(run.values[k], live.m_chart.Store().Samples()[k]) << k;
    EXPECT_EQ(run.gaps, std::vector<std::int64_t>{kLines - 1});

    // Shown, the view draws the run.
    live.ShowAllInstruments(true);
    const Shot shot(live.Item(res::IDC_STRIPS));
    int traced = 0;
    for (int y = live.m_strips.StripTop(0); y < live.m_strips.StripBottom(0); ++y)
        for (int x = 0; x < shot.Width(); ++x) traced += shot.At(x, y) == Colour(0);
    EXPECT_GT(traced, 0);

    wf::Click(live, res::IDC_CLEAR_ALL);
    EXPECT_TRUE(live.m_strips.Runs()[0].values.empty());
    wf::Click(live, res::IDC_CONNECT);  // Disconnect
}

// Two instruments recording at once: a run each, in the order of the
// strip, each with its own readings; a removed instrument's run goes.
TEST(AllInstrumentsLive, EveryInstrumentOfTheWindowHasItsOwnRun) {
    plat::WriteProfileString(CLoggerDlg::kInstrumentsSection, "Count", "1");
    LoggerDlgEnv env;
    wf::HeldPort counter(env, 3), thermo(env, 4);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto choose = [&](const std::string& name) {
        for (int i = 0; i < dlg.ComboGetCount(res::IDC_PORT_LIST); ++i)
            if (dlg.ComboGetLBText(res::IDC_PORT_LIST, i) == name) dlg.ComboSetCurSel(res::IDC_PORT_LIST, i);
    };
    choose("COM3");
    QAction* add = MenuAction(dlg, "&Instruments", "&Add instrument");
    ASSERT_NE(add, nullptr);
    add->trigger();
    ASSERT_EQ(dlg.InstrumentCount(), 2u);
    choose("COM4");
    MenuAction(dlg, "&Instruments", "&Connect all")->trigger();
    ASSERT_TRUE(counter.WaitForReader());
    ASSERT_TRUE(thermo.WaitForReader());
    // The first line of each may be partial: it is dropped (and counted).
    ASSERT_TRUE(counter.Send("junk\r\n10000000.1\r\n10000000.2\r\n10000000.3\r\n"));
    ASSERT_TRUE(thermo.Send("junk\r\n25.01\r\n25.02\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return dlg.Instrument(0).acq.Recording().RecordCount() == 4 && dlg.Instrument(1).acq.Recording().RecordCount() == 3;
    }, kWaitMs));
    ASSERT_EQ(dlg.m_strips.Runs().size(), 2u);
    EXPECT_EQ(dlg.m_strips.Runs()[0].name, "Instrument 1");
    EXPECT_EQ(dlg.m_strips.Runs()[0].values, (std::vector<double>{10000000.1, 10000000.2, 10000000.3}));
    EXPECT_EQ(dlg.m_strips.Runs()[1].name, "Instrument 2");
    EXPECT_EQ(dlg.m_strips.Runs()[1].values, (std::vector<double>{25.01, 25.02}));
    dlg.ShowAllInstruments(true);
    const Shot shot(dlg.Item(res::IDC_STRIPS));
    for (int i = 0; i < 2; ++i) {
        int traced = 0;
        for (int y = dlg.m_strips.StripTop(i); y < dlg.m_strips.StripBottom(i); ++y)
            for (int x = 0; x < shot.Width(); ++x) traced += shot.At(x, y) == Colour(i);
        EXPECT_GT(traced, 0) << i;
    }

    // The shown instrument (the second) goes; the first one's run stays.
    MenuAction(dlg, "&Instruments", "&Disconnect all")->trigger();
    MenuAction(dlg, "&Instruments", "&Remove instrument")->trigger();
    ASSERT_EQ(dlg.InstrumentCount(), 1u);
    ASSERT_EQ(dlg.m_strips.Runs().size(), 1u);
    EXPECT_EQ(dlg.m_strips.Runs()[0].values.size(), 3u);
}

// An instrument added while the strips show: the instrument strip takes
// rows from the chart's place, the strips follow the chart's new top, and
// the chart's labels stay hidden under them.
TEST(AllInstrumentsLive, TheStripsFollowTheChartWhenTheInstrumentStripAppears) {
    plat::WriteProfileString(CLoggerDlg::kInstrumentsSection, "Count", "1");
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ShowAllInstruments(true);
    const int before = dlg.GetDlgItemClientPos(res::IDC_STRIPS).top;
    MenuAction(dlg, "&Instruments", "&Add instrument")->trigger();
    ASSERT_EQ(dlg.InstrumentCount(), 2u);
    const plat::RECT chart = dlg.GetDlgItemClientPos(res::IDC_CHART);
    EXPECT_GT(chart.top, before);
    EXPECT_EQ(dlg.GetDlgItemClientPos(res::IDC_STRIPS).top, chart.top);
    EXPECT_FALSE(dlg.Item(res::IDC_STRIPS)->geometry().intersects(dlg.Item(res::IDC_INSTRUMENTS)->geometry()));
    for (int k = 0; k < res::kAxisLabelCount; ++k) {
        EXPECT_FALSE(dlg.IsDlgItemVisible(res::kYLabelIds[k])) << k;
        EXPECT_FALSE(dlg.IsDlgItemVisible(res::kXLabelIds[k])) << k;
    }
}

// On a small screen (registered at a scale of 2 on 1280 x 800): the window
// at its least size still holds the strips where the chart was, clear of
// the readouts and buttons, each strip tall enough for its traces.
TEST_F(AllInstruments, FitTheSmallestWindow) {
    const Bench bench = WriteBench(env.dir());
    Open(bench.session);
    QWidget* w = dlg.Window();
    w->resize(w->minimumSize());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->size() == w->minimumSize(); }, kWaitMs));
    const QRect strips = Strips()->geometry();
    EXPECT_TRUE(dlg.Client()->rect().contains(strips));
    for (int id : kStaying) EXPECT_FALSE(strips.intersects(dlg.Item(id)->geometry())) << id;
    EXPECT_GE(View().PlotWidth(), 150);
    const Shot shot(Strips());
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(View().StripBottom(i) - View().StripTop(i), 30) << i;
        int inside = 0;
        for (int y = View().StripTop(i); y < View().StripBottom(i); ++y)
            for (int x = 0; x < shot.Width(); ++x) inside += shot.At(x, y) == Colour(i);
        EXPECT_GT(inside, 50) << i;
    }
}

}  // namespace
