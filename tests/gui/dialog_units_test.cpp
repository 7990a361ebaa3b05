// Dialog units from the dialog's font: a quarter of its average letter width
// across, an eighth of its height down. Every box of the main window and the
// about box then holds its text in whatever font the desktop gives, the chart
// takes its template box and as many columns as it is wide, and a high-dpi
// screen (QT_SCALE_FACTOR=2, run by CTest as dialog_units_test_scale2) shows
// the same layout with twice the device pixels, sharp.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <cctype>
#include <cstdlib>
#include <string>

#include "FontUnits.h"
#include "PlotCtrlTestAccess.h"
#include "LoggerDlgHarness.h"
#include "TextFit.h"
#include "app/AboutDlg.h"
#include "res/Resource.h"

namespace {

struct FontCase {
    const char* family;
    int pointSize;
};

// The desktop fonts the packages bring: the usual size, small and large, a
// serif, a monospace (wide letters) and the Chinese face.
const FontCase kFonts[] = {
    {"DejaVu Sans", 9},       {"DejaVu Sans", 7},  {"DejaVu Sans", 13},           {"DejaVu Serif", 11},
    {"DejaVu Sans Mono", 10}, {"DejaVu Sans Condensed", 10}, {"WenQuanYi Micro Hei", 10},
};

QFont Font(const FontCase& f) {
    QFont font(QString::fromUtf8(f.family));
    font.setPointSize(f.pointSize);
    return font;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// The main window as it looks in use: readings in the chart, the axis
// labels and readouts filled.
void FillWithReadings(TestLoggerDlg& dlg) {
    for (int i = 0; i < 600; ++i) dlg.m_chart.AppendSample(10000012.0 - 0.37 * (i % 41));
    (void)dlg.Item(res::IDC_CHART)->grab();  // a paint computes the labels
    dlg.RefreshViewControls();
    dlg.RefreshReadouts(600, 10000012.0);
}

class FontUnitsTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontUnitsTest, UnitsComeFromTheFontTheWindowIsDrawnIn) {
    ScopedFontUnits fontUnits(Font(GetParam()));
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromUtf8(GetParam().family))) << "font not installed";

    const QFontMetrics fm(dlg.Window()->font());
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const plat::DialogUnits u = dlg.GetDialogUnits();
    EXPECT_EQ(u.charWidth, (letters + 26) / 52);
    EXPECT_EQ(u.charHeight, fm.height());

    // The template's 470 x 295 client area, its boxes placed in those units,
    // and the chart as wide as its box with a column per pixel.
    EXPECT_EQ(dlg.GetClientRect(), (plat::RECT{0, 0, u.X(470), u.Y(295)}));
    EXPECT_EQ(dlg.GetDlgItemClientPos(res::IDC_CONNECT), dlg.MapDialogRect({210, 2, 210 + 69, 2 + 14}));
    EXPECT_EQ(dlg.GetDlgItemClientPos(res::IDC_CLEAR_ALL), dlg.MapDialogRect({403, 270, 403 + 60, 270 + 18}));
    EXPECT_EQ(dlg.GetDlgItemClientPos(res::IDC_CHART), dlg.MapDialogRect({71, 33, 71 + 320, 33 + 221}));
    EXPECT_EQ(dlg.m_chart.PlotWidth(), u.X(320));
    EXPECT_EQ(dlg.m_chart.PlotHeight(), u.Y(221));
    EXPECT_EQ(State(dlg.m_chart).m_nColCapacity, u.X(320));
}

TEST_P(FontUnitsTest, EveryTextOfTheMainWindowAndTheAboutBoxFitsItsBox) {
    ScopedFontUnits fontUnits(Font(GetParam()));
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Joined(textfit::ClippedTexts(dlg.Window())), "") << "at start";
    FillWithReadings(dlg);
    EXPECT_EQ(Joined(textfit::ClippedTexts(dlg.Window())), "") << "in use";

    CAboutDlg about;
    ASSERT_TRUE(about.Create(&dlg));
    EXPECT_EQ(Joined(textfit::ClippedTexts(about.impl().window)), "") << "about box";
    about.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, FontUnitsTest, ::testing::ValuesIn(kFonts), [](const auto& info) {
    std::string name = std::string(info.param.family) + "_" + std::to_string(info.param.pointSize);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// The fault the font's units mend: at the fixed 1.5 pixels a unit the boxes
// were drawn for, a larger desktop font no longer fits them.
TEST(FixedUnits, CutTheTextsOfALargerFont) {
    QFont large(QStringLiteral("DejaVu Sans"));
    large.setPointSize(13);
    ScopedFontUnits fontUnits(large);
    plat::PinDialogUnitsForTesting(kPinnedTestUnits);
    LoggerDlgEnv env;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(textfit::ClippedTexts(dlg.Window()).empty());
}

// Run at the screen's own scale, and by CTest again at QT_SCALE_FACTOR=2: the
// layout in the window's pixels is the same as at scale 1 (the units come
// from the same font), and the chart's picture has `scale` device pixels a
// pixel, each block one colour and the colour of the picture drawn at scale 1.
TEST(HighDpi, SameLayoutAndASharpChartAtTheScreensScale) {
    const char* env = std::getenv("QT_SCALE_FACTOR");
    const int scale = env && *env ? std::atoi(env) : 1;
    ScopedFontUnits fontUnits;
    LoggerDlgEnv harness;
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.Window()->devicePixelRatio(), scale);
    const QFontMetrics fm(dlg.Window()->font());
    const plat::DialogUnits u = dlg.GetDialogUnits();
    EXPECT_EQ(u.charHeight, fm.height());
    EXPECT_EQ(dlg.GetDlgItemClientPos(res::IDC_CHART), dlg.MapDialogRect({71, 33, 71 + 320, 33 + 221}));
    EXPECT_EQ(Joined(textfit::ClippedTexts(dlg.Window())), "");

    // The about box's icon: 32 pixels, with `scale` device pixels a pixel, each
    // block one colour (not blurred from the 32-pixel image).
    {
        CAboutDlg about;
        ASSERT_TRUE(about.Create(&dlg));
        EXPECT_EQ(Joined(textfit::ClippedTexts(about.impl().window)), "") << "about box";
        QImage icon;
        for (QLabel* l : about.impl().window->findChildren<QLabel*>())
            if (!l->pixmap().isNull()) icon = l->pixmap().toImage();
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(32, 32));
        EXPECT_EQ(icon.devicePixelRatio(), scale);
        int blurred = 0;
        for (int y = 0; y + scale <= icon.height(); y += scale)
            for (int x = 0; x + scale <= icon.width(); x += scale)
                for (int d = 1; d < scale * scale; ++d) blurred += icon.pixel(x + d % scale, y + d / scale) != icon.pixel(x, y);
        EXPECT_EQ(blurred, 0);
        about.DestroyWindow();
    }

    FillWithReadings(dlg);
    QWidget* chart = dlg.Item(res::IDC_CHART);
    const QImage shown = chart->grab().toImage();
    ASSERT_EQ(shown.size(), chart->size() * scale);
    QImage flat(chart->size(), QImage::Format_RGB32);
    flat.setDevicePixelRatio(1);
    flat.fill(Qt::black);
    chart->render(&flat);

    // Inside the rounded corners, which grab() and render() fill differently.
    const QRegion drawn = chart->mask();
    int wrong = 0;
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            for (int dy = 0; dy < scale && drawn.contains(QPoint(x, y)); ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    wrong += (shown.pixel(x * scale + dx, y * scale + dy) & 0xFFFFFFu) != (flat.pixel(x, y) & 0xFFFFFFu);
    EXPECT_EQ(wrong, 0) << "device pixels that differ from the picture at scale 1";
}

}  // namespace
