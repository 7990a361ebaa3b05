// The four readouts: one font size for all of them, the same number text for
// a loaded file as for live readings, and tooltips that say what Maximum and
// Minimum describe.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <array>
#include <filesystem>
#include <string>

#include "PlotCtrlTestAccess.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "reading/ReadingText.h"
#include "res/Strings.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<int, 4> kReadouts = {res::IDC_RECORDS, res::IDC_CURRENT, res::IDC_MAXIMUM, res::IDC_MINIMUM};

int Room(const QLabel* l) { return l->contentsRect().width() - 2 * l->margin() - 2; }
int Width(const QLabel* l, const QFont& f) { return QFontMetrics(f).horizontalAdvance(l->text()); }

// Every readout in one font; the widest text fits its box, and half a point
// more would not fit it (unless the readouts stand in the dialog's own size).
void ExpectOneSizeThatFits(TestLoggerDlg& dlg) {
    const QFont base = dlg.Client()->font();
    const QFont shared = dlg.Item<QLabel>(res::IDC_RECORDS)->font();
    bool tight = false;
    for (int id : kReadouts) {
        const QLabel* l = dlg.Item<QLabel>(id);
        EXPECT_EQ(l->font().pointSizeF(), shared.pointSizeF()) << id << " '" << l->text().toStdString() << "'";
        EXPECT_LE(Width(l, l->font()), Room(l)) << l->text().toStdString();
        QFont larger = shared;
        larger.setPointSizeF(shared.pointSizeF() + 0.5);
        tight = tight || Width(l, larger) > Room(l);
    }
    if (shared.pointSizeF() < base.pointSizeF()) {
        EXPECT_TRUE(tight) << "a larger size would fit every readout";
    }
}

TEST(Readouts, ShareOneFontSizeTheLargestThatFitsTheLongestText) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const double base = dlg.Client()->font().pointSizeF();
    ASSERT_GT(base, 0);

    // Short texts: all at the dialog's size.
    dlg.RefreshReadouts(12, 3.5);
    ExpectOneSizeThatFits(dlg);
    EXPECT_EQ(dlg.Item<QLabel>(res::IDC_CURRENT)->font().pointSizeF(), base);

    // One long reading shrinks all four, short ones included.
    const std::string longText = FormatReading(-123456789012.00000123);
    dlg.SetDlgItemText(res::IDC_CURRENT, longText);
    dlg.SetDlgItemText(res::IDC_MAXIMUM, "7.000000");
    dlg.SetDlgItemText(res::IDC_MINIMUM, "-");
    ExpectOneSizeThatFits(dlg);
    ASSERT_LT(dlg.Item<QLabel>(res::IDC_CURRENT)->font().pointSizeF(), base) << longText;
    EXPECT_EQ(dlg.Item<QLabel>(res::IDC_MINIMUM)->font().pointSizeF(),
              dlg.Item<QLabel>(res::IDC_CURRENT)->font().pointSizeF());

    // Another readout longer still: all follow it; when it goes, all grow again.
    dlg.SetDlgItemText(res::IDC_MAXIMUM, "-" + longText + "9");
    ExpectOneSizeThatFits(dlg);
    dlg.SetDlgItemText(res::IDC_MAXIMUM, "7.000000");
    ExpectOneSizeThatFits(dlg);
    dlg.SetDlgItemText(res::IDC_CURRENT, "1.000000");
    ExpectOneSizeThatFits(dlg);
    EXPECT_EQ(dlg.Item<QLabel>(res::IDC_MAXIMUM)->font().pointSizeF(), base);

    // Clear All leaves short texts: the dialog's size again.
    dlg.SetDlgItemText(res::IDC_CURRENT, longText);
    dlg.OnClearAll();
    ExpectOneSizeThatFits(dlg);
    EXPECT_EQ(dlg.Item<QLabel>(res::IDC_RECORDS)->font().pointSizeF(), base);
}

// A loaded file's Maximum and Minimum read as the live readouts would show
// the same readings, and the first paint after Open changes neither.
TEST(Readouts, AfterOpenTheExtremesReadAsLiveReadingsDo) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const fs::path file = env.dir() / "120118_153045.TXT";
    WriteWholeFile(file, std::string(wf::kHeader) +
                             "15:30:45 007 10000012.000000\r\n"
                             "15:30:46 011 9999990.250000\r\n"
                             "15:30:47 015 0.1234567890123\r\n");
    env.prompter.QueueOpenFile(file.string());
    dlg.OnFileOpen();
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "3");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), "10000012.000000");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MINIMUM), "0.1234567890123");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), FormatReading(10000012.0));

    // The chart's paint shows the same extremes: the texts stay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return State(dlg.m_chart).m_dShownMax == 10000012.0; }, kWaitMs));
    dlg.RefreshExtremes();
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MAXIMUM), "10000012.000000");
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MINIMUM), "0.1234567890123");
}

TEST(Readouts, MaximumAndMinimumSayTheyDescribeTheChartsView) {
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    for (int id : {res::IDC_MAXIMUM, res::IDC_MINIMUM}) {
        const std::string tip = dlg.Item<QLabel>(id)->toolTip().toStdString();
        EXPECT_NE(tip.find("chart's view"), std::string::npos) << id << ": " << tip;
    }
    EXPECT_NE(dlg.Item<QLabel>(res::IDC_MAXIMUM)->toolTip(), dlg.Item<QLabel>(res::IDC_MINIMUM)->toolTip());
}

}  // namespace
