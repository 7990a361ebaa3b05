// The statistics window over several instruments, as a user meets it: the
// choice of the instrument analysed (none shown for one, so that window is
// the window it always was), a set of instruments changed while it is open,
// the others drawn over the one analysed, one against another in a scatter
// (the pixels of the real plot: the points where the pairs are, the line
// with the slope found), the three-cornered hat of two instruments and a
// record file (a negative variance drawn as a ring, the curves as far apart
// as the clocks' noises say), and the Data choice kept in the settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "Wait.h"
#include "app/StatsDlg.h"
#include "platform/qt/DialogImpl.h"
#include "platform/qt/DialogWindow.h"
#include "res/Resource.h"
#include "stats/Correlation.h"
#include "stats/FrequencyStats.h"

namespace {

namespace fs = std::filesystem;

// One instrument's readings, growing as a test adds to them.
struct Readings {
    std::string name, unit, file;
    std::vector<double> values;
    std::vector<std::int64_t> arrivalMs;

    CStatsDlg::Source Source() {
        CStatsDlg::Source s;
        s.key = [this](bool viewOnly) {
            CStatsDlg::Key key{0, std::int64_t(values.size()), 0, 0, 0.0, viewOnly};
            if (!values.empty()) {
                key.firstArrival = arrivalMs.front();
                key.lastArrival = arrivalMs.back();
                key.lastValue = values.back();
            }
            return key;
        };
        s.copy = [this](bool) { return CStatsDlg::Input{values, arrivalMs, {}}; };
        s.copyFrom = [this](std::size_t first) {
            CStatsDlg::Input in;
            if (first >= values.size()) return in;
            in.values.assign(values.begin() + std::ptrdiff_t(first), values.end());
            in.arrivalMs.assign(arrivalMs.begin() + std::ptrdiff_t(first), arrivalMs.end());
            return in;
        };
        s.name = [this] { return file; };
        s.label = [this] { return file; };
        return s;
    }
    CStatsDlg::InstrumentSource Instrument() { return {name, unit, Source()}; }
};

// `count` readings every `stepMs` from noon (+ `offsetMs`), each `value(i)`.
template <class F>
Readings Make(std::string name, std::string unit, int count, std::int64_t stepMs, std::int64_t offsetMs, F value) {
    Readings r{std::move(name), std::move(unit), "", {}, {}};
    r.file = r.name + ".TXT";
    for (int i = 0; i < count; ++i) {
        r.values.push_back(value(i));
        r.arrivalMs.push_back(12 * 3600000LL + offsetMs + i * stepMs);
    }
    return r;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

template <class W = QWidget>
W* Item(CStatsDlg& stats, int id) {
    const plat::qt::ControlRec* rec = stats.impl().Find(id);
    return rec ? qobject_cast<W*>(rec->widget.data()) : nullptr;
}

bool Shown(CStatsDlg& stats, int id) {
    QWidget* w = Item(stats, id);
    return w && w->isVisibleTo(stats.impl().window);
}

// Chooses item `index` of a list as a click would.
void Choose(CStatsDlg& stats, int id, int index) {
    auto* box = Item<QComboBox>(stats, id);
    ASSERT_NE(box, nullptr);
    ASSERT_LT(index, box->count());
    box->setCurrentIndex(index);
    emit box->activated(index);
}

std::vector<std::string> Items(CStatsDlg& stats, int id) {
    std::vector<std::string> out;
    if (auto* box = Item<QComboBox>(stats, id))
        for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
    return out;
}

// The summary's count of readings analysed.
std::string ReadingsShown(CStatsDlg& stats) {
    for (const std::string& line : Lines(stats.GetDlgItemText(res::IDC_STATS_SUMMARY)))
        if (line.rfind("readings ", 0) == 0) return line.substr(9);
    return "";
}

bool SettlesOn(CStatsDlg& stats, const std::function<bool()>& done) {
    return QTest::qWaitFor([&] { return !stats.IsComputing() && done(); }, kWaitMs);
}

std::string RecordText(const Readings& r) {
    std::string out = ";HH:MM:SS ms Datas Unit\r\n";
    for (std::size_t i = 0; i < r.values.size(); ++i) {
        const std::int64_t t = r.arrivalMs[i];
        char line[96];
        std::snprintf(line, sizeof line, "%02d:%02d:%02d %03d %.17g\r\n", int(t / 3600000 % 24), int(t / 60000 % 60),
                      int(t / 1000 % 60), int(t % 1000), r.values[i]);
        out += line;
    }
    return out;
}

QRgb Rgb(plat::COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class StatsInstruments : public ::testing::Test {
protected:
    // White frequency noise around 10 MHz, one reading a second.
    Readings& Counter(std::string name, int count, unsigned seed) {
        std::mt19937_64 gen(seed);
        std::normal_distribution<double> noise(0.0, 1e-3);
        return Keep(Make(std::move(name), "Hz", count, 1000, 0, [&](int) { return 1e7 + noise(gen); }));
    }
    Readings& Keep(Readings r) { return kept.emplace_back(std::move(r)); }
    std::unique_ptr<CStatsDlg> Open(std::vector<Readings*> list, std::size_t selected) {
        auto stats = std::make_unique<CStatsDlg>(list.front()->Source());
        std::vector<CStatsDlg::InstrumentSource> set;
        for (Readings* r : list) set.push_back(r->Instrument());
        if (list.size() > 1) stats->SetInstruments(std::move(set), selected);
        EXPECT_TRUE(stats->Create(nullptr));
        return stats;
    }
    std::deque<Readings> kept;
};

// One, two and three instruments, and sets changed while the window is
// open: the list of the instrument analysed shows with more than one, names
// them and stands on the one analysed, whose readings the summary counts and
// whose name the curve carries; with one, none of the new choices shows.
TEST_F(StatsInstruments, TheInstrumentAnalysedIsChosenFromTheSet) {
    Readings& a = Counter("counter A", 300, 1);
    Readings& b = Counter("counter B", 400, 2);
    Readings& c = Counter("counter C", 500, 3);
    const struct {
        const char* what;
        std::vector<Readings*> first;
        std::size_t firstSelected;
        std::vector<Readings*> then;  // empty: not changed
        std::size_t thenSelected;
    } cases[] = {
        {"one instrument", {&a}, 0, {}, 0},
        {"two, the second analysed", {&a, &b}, 1, {}, 0},
        {"three, the third analysed", {&a, &b, &c}, 2, {}, 0},
        {"three, then one gone while open", {&a, &b, &c}, 2, {&a, &c}, 1},
        {"one, then three while open", {&b}, 0, {&a, &b, &c}, 0},
        {"three, then the one analysed alone", {&a, &b, &c}, 0, {&c}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<CStatsDlg> stats = Open(k.first, k.firstSelected);
        const auto check = [&](const std::vector<Readings*>& set, std::size_t selected) {
            const Readings& analysed = *set[selected];
            ASSERT_TRUE(SettlesOn(*stats, [&] { return ReadingsShown(*stats) == std::to_string(analysed.values.size()); }))
                << ReadingsShown(*stats);
            const bool several = set.size() > 1;
            EXPECT_EQ(Shown(*stats, res::IDC_STATS_INSTRUMENT), several);
            EXPECT_EQ(Shown(*stats, res::IDC_STATS_INSTRUMENT_LABEL), several);
            EXPECT_EQ(Shown(*stats, res::IDC_STATS_OTHERS), several);
            EXPECT_EQ(Shown(*stats, res::IDC_STATS_SHOW), several);
            for (int id : {res::IDC_STATS_PICK1, res::IDC_STATS_PICK2, res::IDC_STATS_PICK3, res::IDC_STATS_SCATTER})
                EXPECT_FALSE(Shown(*stats, id)) << id;
            EXPECT_TRUE(Shown(*stats, res::IDC_STATS_PLOT));
            ASSERT_EQ(stats->Plot().Curves().size(), 1u);
            if (several) {
                std::vector<std::string> names;
                for (const Readings* r : set) names.push_back(r->name);
                EXPECT_EQ(Items(*stats, res::IDC_STATS_INSTRUMENT), names);
                EXPECT_EQ(Item<QComboBox>(*stats, res::IDC_STATS_INSTRUMENT)->currentIndex(), int(selected));
                EXPECT_EQ(stats->Plot().Curves()[0].name, analysed.name);
            } else {
                EXPECT_EQ(stats->Plot().Curves()[0].name, analysed.file) << "one instrument: named by its file as always";
            }
        };
        check(k.first, k.firstSelected);
        if (!k.then.empty()) {
            std::vector<CStatsDlg::InstrumentSource> set;
            for (Readings* r : k.then) set.push_back(r->Instrument());
            stats->SetInstruments(std::move(set), k.thenSelected);
            check(k.then, k.thenSelected);
        }
    }
}

// Another instrument chosen in the list is analysed; ticking "Others too"
// draws every other instrument over it, each named, with the files added.
TEST_F(StatsInstruments, TheOthersAreDrawnOverTheOneAnalysed) {
    Readings& a = Counter("counter A", 300, 4);
    Readings& b = Counter("counter B", 600, 5);
    Readings& c = Counter("counter C", 900, 6);
    TempDir dir;
    Readings file = Make("old", "", 1200, 1000, 0, [](int i) { return 1e7 + 1e-3 * std::sin(i * 1.7); });
    WriteWholeFile(dir / "old.TXT", RecordText(file));
    std::unique_ptr<CStatsDlg> stats = Open({&a, &b, &c}, 0);
    ASSERT_TRUE(SettlesOn(*stats, [&] { return ReadingsShown(*stats) == "300"; }));
    Choose(*stats, res::IDC_STATS_INSTRUMENT, 1);
    ASSERT_TRUE(SettlesOn(*stats, [&] { return ReadingsShown(*stats) == "600"; })) << ReadingsShown(*stats);
    EXPECT_EQ(stats->Selected(), 1u);

    QTest::mouseClick(Item(*stats, res::IDC_STATS_OTHERS), Qt::LeftButton);
    ASSERT_TRUE(stats->IsDlgButtonChecked(res::IDC_STATS_OTHERS));
    ASSERT_TRUE(SettlesOn(*stats, [&] { return stats->Plot().Curves().size() == 3; }));
    ASSERT_TRUE(stats->AddRecordFile((dir / "old.TXT").string()));
    ASSERT_TRUE(SettlesOn(*stats, [&] { return stats->Plot().Curves().size() == 4; }));
    std::vector<std::string> names;
    std::vector<std::size_t> rows;
    for (const CDevPlot::Curve& curve : stats->Plot().Curves()) {
        names.push_back(curve.name);
        rows.push_back(curve.rows.size());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"counter B", "counter A", "counter C", "old.TXT"}));
    // Each curve is of its own readings.
    const Readings* own[] = {&b, &a, &c, &file};
    for (std::size_t i = 0; i < 4; ++i) {
        const stats::FrequencyStats s = stats::ComputeFrequencyStats(own[i]->values, own[i]->arrivalMs);
        ASSERT_EQ(rows[i], s.rows.size()) << names[i];
        EXPECT_DOUBLE_EQ(stats->Plot().Curves()[i].rows.back().fractional, s.rows.back().fractional) << names[i];
    }
    // The colours differ, so the legend tells them apart.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t k = i + 1; k < 4; ++k) EXPECT_NE(stats->Plot().Curves()[i].color, stats->Plot().Curves()[k].color);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stats->Plot().LastDrawn().legend.has_value(); }, kWaitMs));

    // Unticked: the one analysed and the file, as before.
    QTest::mouseClick(Item(*stats, res::IDC_STATS_OTHERS), Qt::LeftButton);
    ASSERT_TRUE(SettlesOn(*stats, [&] { return stats->Plot().Curves().size() == 2; }));
}

// A counter against a thermometer beside it, read 300 ms apart: the
// scatter's pixels lie where the pairs are and nowhere else, the line runs
// at the slope found, which the table gives with its uncertainty and r;
// swapped lists give the slope the other way round.
TEST_F(StatsInstruments, TheScatterShowsThePairsAndTheirLine) {
    constexpr int kN = 1500;
    std::mt19937_64 gen(8);
    std::normal_distribution<double> noise(0.0, 0.02);
    const auto temperature = [](int i) { return 23.0 + 2.0 * std::sin(i / 150.0); };
    Readings& thermo = Keep(Make("thermometer", "°C", kN, 1000, 0, temperature));
    Readings& counter =
        Keep(Make("counter", "Hz", kN, 1000, 300, [&](int i) { return 1e7 - 0.5 * (temperature(i) - 23.0) + noise(gen); }));
    std::unique_ptr<CStatsDlg> stats = Open({&counter, &thermo}, 0);
    ASSERT_TRUE(SettlesOn(*stats, [&] { return ReadingsShown(*stats) == std::to_string(kN); }));
    EXPECT_EQ(Items(*stats, res::IDC_STATS_SHOW), (std::vector<std::string>{"deviation", "scatter", "3-cornered hat"}));
    Choose(*stats, res::IDC_STATS_SHOW, 1);
    ASSERT_TRUE(SettlesOn(*stats, [&] { return stats->Fit().has_value(); }));
    EXPECT_EQ(stats->Shown(), CStatsDlg::View::Scatter);
    EXPECT_TRUE(Shown(*stats, res::IDC_STATS_SCATTER));
    EXPECT_FALSE(Shown(*stats, res::IDC_STATS_PLOT));
    EXPECT_TRUE(Shown(*stats, res::IDC_STATS_PICK1) && Shown(*stats, res::IDC_STATS_PICK2));
    EXPECT_FALSE(Shown(*stats, res::IDC_STATS_PICK3));
    EXPECT_EQ(stats->GetDlgItemText(res::IDC_STATS_PICK1_LABEL), "Y:");
    EXPECT_EQ(Item<QComboBox>(*stats, res::IDC_STATS_PICK1)->currentText().toStdString(), "counter");
    EXPECT_EQ(Item<QComboBox>(*stats, res::IDC_STATS_PICK2)->currentText().toStdString(), "thermometer");

    const stats::LineFit fit = *stats->Fit();
    EXPECT_EQ(fit.n, std::size_t(kN)) << "every reading has its partner 300 ms away";
    EXPECT_NEAR(fit.slope, -0.5, 5 * fit.slopeUncertainty);
    EXPECT_GT(fit.slopeUncertainty, 0.0);
    EXPECT_LT(fit.r, -0.95);
    const std::string table = stats->GetDlgItemText(res::IDC_STATS_TABLE);
    EXPECT_NE(table.find("slope"), std::string::npos) << table;
    EXPECT_NE(table.find("Hz/°C"), std::string::npos) << table;
    EXPECT_NE(table.find(std::to_string(kN) + " pairs"), std::string::npos) << table;
    const std::vector<std::string> csv = Lines(stats->TableCsv());
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[0], "pairs,slope,slope_uncertainty,intercept,r");

    QWidget* plot = Item(*stats, res::IDC_STATS_SCATTER);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stats->Scatter().LastDrawn().lineFrom.has_value(); }, kWaitMs));
    const QImage image = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = image.devicePixelRatio();
    const CScatterPlot::Drawn& d = stats->Scatter().LastDrawn();
    const QRgb point = Rgb(CScatterPlot::kPointColor), line = Rgb(CScatterPlot::kLineColor);
    const auto px = [&](int x, int y) { return image.pixel(int(x * dpr), int(y * dpr)); };
    const double w = d.frame.Width(), h = d.frame.Height();
    const auto X = [&](double v) { return d.frame.left + int(std::lround((v - d.xLow) / (d.xHigh - d.xLow) * w)); };
    const auto Y = [&](double v) { return d.frame.bottom - int(std::lround((v - d.yLow) / (d.yHigh - d.yLow) * h)); };
    // Every pair's pixel shows a point (or the line over it).
    int looked = 0;
    for (int i = 0; i < kN; i += 37, ++looked) {
        const QRgb c = px(X(thermo.values[std::size_t(i)]), Y(counter.values[std::size_t(i)]));
        EXPECT_TRUE(c == point || c == line) << "pair " << i;
    }
    EXPECT_GT(looked, 30);
    // A falling line: nothing of the points in the top right and bottom left corners.
    int stray = 0;
    for (int y = d.frame.top + 2; y < d.frame.top + int(h / 4); ++y)
        for (int x = d.frame.right - int(w / 4); x < d.frame.right - 2; ++x) stray += px(x, y) == point;
    for (int y = d.frame.bottom - int(h / 4); y < d.frame.bottom - 2; ++y)
        for (int x = d.frame.left + 2; x < d.frame.left + int(w / 4); ++x) stray += px(x, y) == point;
    EXPECT_EQ(stray, 0);
    // The line falls as the slope says, in the axes' pixels.
    const double pixelSlope = double(d.lineTo->y - d.lineFrom->y) / double(d.lineTo->x - d.lineFrom->x);
    EXPECT_NEAR(pixelSlope, -fit.slope * (h / (d.yHigh - d.yLow)) / (w / (d.xHigh - d.xLow)), 0.05);
    const plat::POINT mid{(d.lineFrom->x + d.lineTo->x) / 2, (d.lineFrom->y + d.lineTo->y) / 2};
    EXPECT_EQ(px(mid.x, mid.y), line);

    // The thermometer against the counter: the slope the other way round.
    Choose(*stats, res::IDC_STATS_PICK1, 1);
    Choose(*stats, res::IDC_STATS_PICK2, 0);
    ASSERT_TRUE(SettlesOn(*stats, [&] { return stats->Fit() && stats->Fit()->slope > -2.5 && stats->Fit()->slope < -1.5; }))
        << stats->TableCsv();
    EXPECT_NEAR(stats->Fit()->r, fit.r, 1e-9) << "r is the same both ways";
}

// Three clocks (two instruments and a record file): A nearly perfect, B and
// C sharing a noise of opposite signs besides their own. Each one's own
// variance is then A: -S (negative: drawn as a ring), B: N_B + 2S, C: N_C + 2S;
// the plot's points stand as far apart as that says.
TEST_F(StatsInstruments, TheThreeCorneredHatShowsEachOnesOwnDeviation) {
    constexpr int kN = 10000;
    // N_B = 6 S, N_C = 60 S: B's variance 8 S, C's 62 S.
    const double kShared = 1e-3, kOwnB = kShared * std::sqrt(6.0), kOwnC = kShared * std::sqrt(60.0);
    std::mt19937_64 gen(9);
    std::normal_distribution<double> unit(0.0, 1.0);
    std::vector<double> shared(kN), ownA(kN), ownB(kN), ownC(kN);
    for (int i = 0; i < kN; ++i) {
        shared[std::size_t(i)] = kShared * unit(gen);
        ownA[std::size_t(i)] = 0.01 * kShared * unit(gen);
        ownB[std::size_t(i)] = kOwnB * unit(gen);
        ownC[std::size_t(i)] = kOwnC * unit(gen);
    }
    Readings& a = Keep(Make("clock A", "Hz", kN, 1000, 0, [&](int i) { return 1e7 + ownA[std::size_t(i)]; }));
    Readings& b = Keep(Make("clock B", "Hz", kN, 1000, 0,
                            [&](int i) { return 1e7 + ownB[std::size_t(i)] + shared[std::size_t(i)]; }));
    const Readings c = Make("clock C", "", kN, 1000, 0, [&](int i) { return 1e7 + ownC[std::size_t(i)] - shared[std::size_t(i)]; });
    TempDir dir;
    WriteWholeFile(dir / "clockC.TXT", RecordText(c));

    std::unique_ptr<CStatsDlg> stats = Open({&a, &b}, 0);
    ASSERT_TRUE(SettlesOn(*stats, [&] { return ReadingsShown(*stats) == std::to_string(kN); }));
    ASSERT_TRUE(stats->AddRecordFile((dir / "clockC.TXT").string()));
    Choose(*stats, res::IDC_STATS_SHOW, 2);
    ASSERT_TRUE(SettlesOn(*stats, [&] { return stats->Hat().has_value(); }));
    ASSERT_EQ(stats->Hat()->error, "");
    EXPECT_TRUE(Shown(*stats, res::IDC_STATS_PICK3));
    EXPECT_EQ(stats->GetDlgItemText(res::IDC_STATS_PICK1_LABEL), "A:");
    EXPECT_EQ(Item<QComboBox>(*stats, res::IDC_STATS_PICK3)->currentText().toStdString(), "clockC.TXT");
    EXPECT_EQ(stats->Hat()->triples, std::size_t(kN));

    // The table says which are negative, the CSV keeps the signed variances.
    const std::vector<std::string> table = Lines(stats->GetDlgItemText(res::IDC_STATS_TABLE));
    ASSERT_GE(table.size(), 6u);
    EXPECT_NE(table[2].find("var<0"), std::string::npos) << table[2];
    const std::vector<std::string> csv = Lines(stats->TableCsv());
    EXPECT_EQ(csv[0], "tau_s,dev_a,dev_b,dev_c,var_a,var_b,var_c,dev_ab,dev_ac,dev_bc");
    EXPECT_EQ(csv.size(), stats->Hat()->rows.size() + 1);

    const auto& curves = stats->Plot().Curves();
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].name, "clock A");
    EXPECT_EQ(curves[2].name, "clockC.TXT");
    QWidget* plot = Item(*stats, res::IDC_STATS_PLOT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stats->Plot().LastDrawn().points.size() == 3; }, kWaitMs));
    const QImage image = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = image.devicePixelRatio();
    const auto px = [&](plat::POINT p, int dx = 0) { return image.pixel(int((p.x + dx) * dpr), int(p.y * dpr)); };
    const CDevPlot::Drawn& drawn = stats->Plot().LastDrawn();
    const CDevPlot::Decades decades = *stats->Plot().AxisDecades();
    const double perDecade = double(drawn.frame.Height()) / (decades.devHigh - decades.devLow);
    // The first few taus (many terms each): their estimates are close to the truth.
    const std::size_t rows = std::min<std::size_t>(3, drawn.points[0].size());
    ASSERT_GE(rows, 3u);
    for (std::size_t i = 0; i < rows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(curves[0].hollow[i]) << "A's variance is negative";
        EXPECT_FALSE(curves[1].hollow[i]);
        EXPECT_FALSE(curves[2].hollow[i]);
        // A ring: white inside, its colour around; B and C: discs.
        EXPECT_EQ(px(drawn.points[0][i]), qRgb(255, 255, 255));
        EXPECT_TRUE(px(drawn.points[0][i], -4) == Rgb(curves[0].color) || px(drawn.points[0][i], 4) == Rgb(curves[0].color));
        EXPECT_EQ(px(drawn.points[1][i]), Rgb(curves[1].color));
        EXPECT_EQ(px(drawn.points[2][i]), Rgb(curves[2].color));
        // Decades apart: A to B log10(sqrt(8)) = 0.45, B to C log10(sqrt(62 / 8)) = 0.44.
        const double ab = (drawn.points[0][i].y - drawn.points[1][i].y) / perDecade;
        const double bc = (drawn.points[1][i].y - drawn.points[2][i].y) / perDecade;
        EXPECT_NEAR(ab, 0.4515, 0.1);
        EXPECT_NEAR(bc, 0.4447, 0.1);
    }

    // Two lists on one series: no hat, and the table says why.
    Choose(*stats, res::IDC_STATS_PICK3, 0);
    ASSERT_TRUE(SettlesOn(*stats, [&] { return stats->Hat() && !stats->Hat()->error.empty(); }));
    EXPECT_NE(stats->GetDlgItemText(res::IDC_STATS_TABLE).find("three different"), std::string::npos);
}

// The Data choice made for a file is in the settings file: a window of a
// later session on the same file takes it, one on another file does not, and
// only the latest files are kept there.
TEST_F(StatsInstruments, TheDataChoiceIsKeptInTheSettingsFile) {
    Readings& phase = Keep(Make("tic", "s", 300, 1000, 0, [](int i) { return 1e-9 * i + 1e-11 * std::sin(i * 2.1); }));
    phase.file = "/records/tic.TXT";
    Readings& other = Counter("counter", 300, 10);
    other.file = "/records/counter.TXT";
    {
        std::unique_ptr<CStatsDlg> stats = Open({&phase}, 0);
        ASSERT_TRUE(SettlesOn(*stats, [&] { return ReadingsShown(*stats) == "300"; }));
        EXPECT_EQ(Item<QComboBox>(*stats, res::IDC_STATS_DATA)->currentIndex(), 0);
        Choose(*stats, res::IDC_STATS_DATA, 1);
        ASSERT_TRUE(SettlesOn(*stats, [&] { return true; }));
    }
    const auto dataOf = [&](Readings& r) {
        std::unique_ptr<CStatsDlg> stats = Open({&r}, 0);
        EXPECT_TRUE(SettlesOn(*stats, [&] { return Lines(stats->TableCsv()).size() > 2; })) << stats->TableCsv();
        return Item<QComboBox>(*stats, res::IDC_STATS_DATA)->currentIndex();
    };
    EXPECT_EQ(dataOf(phase), 1) << "a later session on the same file";
    EXPECT_EQ(dataOf(other), 0) << "another file";
    // Sixteen other files chosen since: the first is forgotten (and the settings stay small).
    for (int k = 0; k < 16; ++k) {
        Readings& r = Counter("c" + std::to_string(k), 300, 20 + unsigned(k));
        std::unique_ptr<CStatsDlg> stats = Open({&r}, 0);
        ASSERT_TRUE(SettlesOn(*stats, [&] { return ReadingsShown(*stats) == "300"; }));
        Choose(*stats, res::IDC_STATS_DATA, k == 15 ? 1 : 0);
        ASSERT_TRUE(SettlesOn(*stats, [&] { return true; }));
        if (k == 14) {
            EXPECT_EQ(dataOf(phase), 1) << "still among the latest";
        }
    }
    EXPECT_EQ(dataOf(phase), 0);
    EXPECT_EQ(dataOf(kept.back()), 1);
}

}  // namespace
