// The device context over QPainter, checked on the pixels it leaves in an image.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/Gdi.h"
#include "platform/qt/PainterDC.h"

using namespace plat;

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kBlack = 0x00000000;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

std::unique_ptr<CImageDC> WhiteImage(int w = 64, int h = 48) { return CreateImageDC(w, h, kWhite); }

struct LineCase {
    POINT from, to;
    POINT firstDrawn;     // the start point is drawn
    POINT lastDrawn;      // the pixel before the end point
    const char* name;
};

class LineToTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineToTest, DrawsTheStartAndLeavesTheEndPointOut) {
    const LineCase& c = GetParam();
    auto dc = WhiteImage();
    dc->MoveTo(c.from.x, c.from.y);
    dc->LineTo(c.to.x, c.to.y);
    EXPECT_EQ(dc->GetPixel(c.firstDrawn.x, c.firstDrawn.y), kBlack) << c.name;
    EXPECT_EQ(dc->GetPixel(c.lastDrawn.x, c.lastDrawn.y), kBlack) << c.name;
    EXPECT_EQ(dc->GetPixel(c.to.x, c.to.y), kWhite) << c.name;
    // A second LineTo goes on from where the first ended.
    dc->LineTo(c.to.x, c.to.y + 5);
    EXPECT_EQ(dc->GetPixel(c.to.x, c.to.y), kBlack) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Lines, LineToTest,
                         ::testing::Values(LineCase{{2, 3}, {12, 3}, {2, 3}, {11, 3}, "left to right"},
                                           LineCase{{12, 5}, {2, 5}, {12, 5}, {3, 5}, "right to left"},
                                           LineCase{{7, 1}, {7, 11}, {7, 1}, {7, 10}, "downwards"},
                                           LineCase{{7, 14}, {7, 4}, {7, 14}, {7, 5}, "upwards"},
                                           LineCase{{20, 2}, {26, 8}, {20, 2}, {25, 7}, "diagonal"},
                                           LineCase{{36, 18}, {30, 12}, {36, 18}, {31, 13}, "diagonal up and left"},
                                           LineCase{{40, 10}, {50, 6}, {40, 10}, {49, 6}, "shallow rising"}));

TEST(GdiTest, ColoursKeepTheirByteOrder) {
    auto dc = WhiteImage();
    dc->FillSolidRect(RECT{0, 0, 4, 4}, RGB(1, 2, 3));
    EXPECT_EQ(dc->GetPixel(1, 1), RGB(1, 2, 3));
    dc->SelectPen(LogPen{PenStyle::Solid, 1, RGB(250, 10, 20)});
    dc->MoveTo(0, 10);
    dc->LineTo(5, 10);
    EXPECT_EQ(dc->GetPixel(0, 10), RGB(250, 10, 20));
}

TEST(GdiTest, FillSolidRectLeavesRightAndBottomOut) {
    auto dc = WhiteImage();
    dc->FillSolidRect(RECT{5, 6, 10, 9}, kRed);
    EXPECT_EQ(dc->GetPixel(5, 6), kRed);
    EXPECT_EQ(dc->GetPixel(9, 8), kRed);
    EXPECT_EQ(dc->GetPixel(10, 8), kWhite);
    EXPECT_EQ(dc->GetPixel(9, 9), kWhite);
    EXPECT_EQ(dc->GetPixel(4, 6), kWhite);
}

TEST(GdiTest, DottedPenLeavesGapsAndSolidPenNone) {
    auto dc = WhiteImage(64, 8);
    const LogPen old = dc->SelectPen(LogPen{PenStyle::Dot, 1, 0x00404040});
    EXPECT_EQ(old, LogPen{});  // a fresh context draws black, solid, one pixel
    dc->MoveTo(0, 2);
    dc->LineTo(60, 2);
    dc->SelectPen(LogPen{PenStyle::Solid, 1, 0x00404040});
    dc->MoveTo(0, 5);
    dc->LineTo(60, 5);
    int dotted = 0, solid = 0;
    for (int x = 0; x < 60; ++x) {
        const COLORREF d = dc->GetPixel(x, 2);
        EXPECT_TRUE(d == 0x00404040 || d == kWhite) << "no blending at x " << x;
        dotted += d == 0x00404040;
        solid += dc->GetPixel(x, 5) == 0x00404040;
    }
    EXPECT_EQ(solid, 60);
    EXPECT_GE(dotted, 10);
    EXPECT_LE(dotted, 40);
    EXPECT_EQ(dc->GetPixel(0, 2), 0x00404040);  // the pattern starts with a dot
}

TEST(GdiTest, PolylineLeavesOnlyTheLastPointOut) {
    auto dc = WhiteImage();
    const POINT pts[] = {{2, 2}, {10, 2}, {10, 9}};
    dc->Polyline(pts);
    EXPECT_EQ(dc->GetPixel(2, 2), kBlack);
    EXPECT_EQ(dc->GetPixel(10, 2), kBlack);  // the corner
    EXPECT_EQ(dc->GetPixel(10, 8), kBlack);
    EXPECT_EQ(dc->GetPixel(10, 9), kWhite);
    const POINT one[] = {{30, 30}};
    dc->Polyline(one);
    EXPECT_EQ(dc->GetPixel(30, 30), kWhite);
}

TEST(GdiTest, EllipseFillsItsBoxWithRightAndBottomOut) {
    auto dc = WhiteImage();
    dc->SelectPen(LogPen{PenStyle::Solid, 1, kBlack});
    const auto oldBrush = dc->SelectBrush(kGreen);
    EXPECT_EQ(oldBrush, std::optional<COLORREF>(kWhite));
    dc->Ellipse(RECT{10, 10, 22, 22});
    EXPECT_EQ(dc->GetPixel(10, 16), kBlack);
    EXPECT_EQ(dc->GetPixel(21, 16), kBlack);
    EXPECT_EQ(dc->GetPixel(16, 10), kBlack);
    EXPECT_EQ(dc->GetPixel(16, 21), kBlack);
    EXPECT_EQ(dc->GetPixel(22, 16), kWhite);
    EXPECT_EQ(dc->GetPixel(16, 22), kWhite);
    EXPECT_EQ(dc->GetPixel(9, 16), kWhite);
    EXPECT_EQ(dc->GetPixel(16, 16), kGreen);
    EXPECT_EQ(dc->GetPixel(10, 10), kWhite);  // the corner of the box is outside

    dc->SelectBrush(std::nullopt);  // hollow
    dc->Ellipse(RECT{30, 10, 42, 22});
    EXPECT_EQ(dc->GetPixel(36, 16), kWhite);
    EXPECT_EQ(dc->GetPixel(30, 16), kBlack);
}

TEST(GdiTest, WindowOriginShiftsLogicalToDevice) {
    auto dc = WhiteImage(40, 30);
    dc->SetWindowOrg(100, 50);
    EXPECT_EQ(dc->GetWindowOrg(), (POINT{100, 50}));
    EXPECT_EQ(dc->GetClipBox(), (RECT{100, 50, 140, 80}));
    dc->FillSolidRect(RECT{100, 50, 105, 55}, kRed);
    dc->MoveTo(110, 60);
    dc->LineTo(120, 60);
    EXPECT_EQ(dc->GetPixel(0, 0), kRed);
    EXPECT_EQ(dc->GetPixel(4, 4), kRed);
    EXPECT_EQ(dc->GetPixel(5, 5), kWhite);
    EXPECT_EQ(dc->GetPixel(10, 10), kBlack);
    EXPECT_EQ(dc->GetPixel(19, 10), kBlack);
    EXPECT_EQ(dc->GetPixel(20, 10), kWhite);
}

TEST(GdiTest, ClipBoxAwayFromTheCornerLimitsDrawing) {
    auto dc = WhiteImage(40, 30);
    dc->SetClipBox(RECT{5, 6, 15, 20});
    EXPECT_EQ(dc->GetClipBox(), (RECT{5, 6, 15, 20}));
    dc->FillSolidRect(RECT{0, 0, 40, 30}, kRed);
    EXPECT_EQ(dc->GetPixel(5, 6), kRed);
    EXPECT_EQ(dc->GetPixel(14, 19), kRed);
    EXPECT_EQ(dc->GetPixel(4, 6), kWhite);
    EXPECT_EQ(dc->GetPixel(15, 19), kWhite);
    EXPECT_EQ(dc->GetPixel(14, 20), kWhite);
    // The clip box is reported in logical coordinates.
    dc->SetWindowOrg(-3, 2);
    EXPECT_EQ(dc->GetClipBox(), (RECT{2, 8, 12, 22}));
}

TEST(GdiTest, AnEmptyClipBoxKeepsItsPlaceAndLetsNothingThrough) {
    const RECT empties[] = {{20, 10, 20, 25}, {3, 7, 30, 7}};
    for (const RECT& clip : empties) {
        auto dc = WhiteImage(40, 30);
        dc->SetClipBox(clip);
        EXPECT_EQ(dc->GetClipBox(), clip);
        dc->FillSolidRect(RECT{0, 0, 40, 30}, kRed);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) ASSERT_EQ(dc->GetPixel(x, y), kWhite) << x << "," << y;
    }
    // A box reaching out of the image is cut to it.
    auto dc = WhiteImage(40, 30);
    dc->SetClipBox(RECT{-5, 20, 100, 50});
    EXPECT_EQ(dc->GetClipBox(), (RECT{0, 20, 40, 30}));
}

// The way an off-screen surface is used: a compatible surface as big as the
// target's clip box, drawn on in the target's coordinates, copied in one go.
TEST(GdiTest, BitBltFromACompatibleSurfaceLandsAtTheTargetCoordinates) {
    auto target = WhiteImage(60, 40);
    target->SetClipBox(RECT{30, 20, 50, 30});
    const RECT area = target->GetClipBox();
    auto surface = target->CreateCompatible(area.Width(), area.Height());
    ASSERT_TRUE(surface);
    surface->SetWindowOrg(area.left, area.top);
    EXPECT_EQ(surface->GetClipBox(), area);
    surface->FillSolidRect(area, kGreen);
    surface->FillSolidRect(RECT{30, 20, 32, 22}, kRed);
    target->BitBlt(area.left, area.top, area.Width(), area.Height(), *surface, area.left, area.top);

    EXPECT_EQ(target->GetPixel(30, 20), kRed);
    EXPECT_EQ(target->GetPixel(31, 21), kRed);
    EXPECT_EQ(target->GetPixel(32, 22), kGreen);
    EXPECT_EQ(target->GetPixel(49, 29), kGreen);
    EXPECT_EQ(target->GetPixel(50, 29), kWhite);
    EXPECT_EQ(target->GetPixel(29, 20), kWhite);
    EXPECT_EQ(target->GetPixel(0, 0), kWhite);
}

TEST(GdiTest, BitBltCopiesPartOfTheSourceExactly) {
    auto src = CreateImageDC(10, 10, kBlack);
    src->FillSolidRect(RECT{4, 4, 6, 6}, RGB(10, 20, 30));
    auto dst = WhiteImage(20, 20);
    dst->BitBlt(0, 0, 3, 3, *src, 3, 3);
    EXPECT_EQ(dst->GetPixel(0, 0), kBlack);
    EXPECT_EQ(dst->GetPixel(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(dst->GetPixel(2, 2), RGB(10, 20, 30));
    EXPECT_EQ(dst->GetPixel(3, 3), kWhite);
}

TEST(GdiTest, EmptySurfacesDrawNothingAndNeverFail) {
    auto empty = CreateImageDC(0, 0);
    EXPECT_EQ(empty->Width(), 0);
    empty->FillSolidRect(RECT{0, 0, 10, 10}, kRed);
    empty->MoveTo(0, 0);
    empty->LineTo(5, 5);
    empty->Ellipse(RECT{0, 0, 5, 5});
    EXPECT_EQ(empty->GetPixel(0, 0), 0xFFFFFFFFu);
    auto target = WhiteImage(8, 8);
    auto none = target->CreateCompatible(0, 10);
    target->BitBlt(0, 0, 8, 8, *none, 0, 0);
    EXPECT_EQ(target->GetPixel(0, 0), kWhite);
    EXPECT_EQ(target->GetPixel(-1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(target->GetPixel(8, 0), 0xFFFFFFFFu);
}

TEST(GdiTest, SavePngWritesTheImage) {
    TempDir dir;
    auto dc = WhiteImage(16, 8);
    dc->FillSolidRect(RECT{2, 2, 3, 3}, kRed);
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(dc->SavePng(path));
    QImage back(QString::fromStdString(path));
    ASSERT_EQ(back.size(), QSize(16, 8));
    EXPECT_EQ(back.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace

// A wide pen's ellipse and line (the lamps) are drawn once and copied after
// that: wherever they stand, at whole and fractional pixel ratios, on a
// shifted window origin and again from the copy, they leave exactly the
// pixels a painter drawing them directly leaves.
// Thin lines on a plain image of the painter's own are written pixel by
// pixel; where that cannot be done (here a clip of two rectangles) the
// painter fills them. Both must leave the same pixels: solid and dotted,
// every direction, lines that leave the clip or the image, a moved origin,
// opaque and premultiplied images.
TEST(GdiTest, ThinLinesWrittenStraightIntoAnImageLeaveThePaintersPixels) {
    const std::vector<std::pair<POINT, POINT>> lines = {
        {{5, 5}, {40, 5}},   {{40, 9}, {5, 9}},    {{7, 2}, {7, 40}},   {{9, 40}, {9, 2}},   {{3, 3}, {50, 30}},
        {{50, 3}, {3, 30}},  {{20, 44}, {30, 1}},  {{30, 1}, {21, 44}}, {{-9, -4}, {70, 60}}, {{60, 20}, {-5, 22}},
        {{12, 12}, {13, 13}}, {{15, 15}, {15, 15}}, {{-6, 20}, {60, 20}}, {{60, 24}, {-6, 24}},
        {{20, -5}, {20, 50}}, {{26, 50}, {26, -5}}};
    const QRect clip(4, 3, 40, 34);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const PenStyle style : {PenStyle::Solid, PenStyle::Dot}) {
            for (const POINT org : {POINT{0, 0}, POINT{-3, 2}}) {
                SCOPED_TRACE(std::to_string(int(format)) + (style == PenStyle::Dot ? " dotted" : " solid") +
                             " origin " + std::to_string(org.x) + "," + std::to_string(org.y));
                const auto draw = [&](const QRegion& region) {
                    QImage image(56, 44, format);
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    painter.setClipRegion(region);
                    qt::WidgetDC dc(painter, image.rect());
                    dc.SetWindowOrg(org.x, org.y);
                    dc.SelectPen(LogPen{style, 1, RGB(200, 10, 60)});
                    for (const auto& [a, b] : lines) {
                        dc.MoveTo(a.x, a.y);
                        dc.LineTo(b.x, b.y);
                    }
                    const std::vector<POINT> trace = {{2, 40}, {10, 20}, {11, 21}, {30, 21}, {30, 35}, {55, 0}};
                    dc.Polyline(trace);
                    painter.end();
                    return image;
                };
                const QImage straight = draw(QRegion(clip));
                // The same clip on the image, with a second rectangle far off it.
                const QImage painted = draw(QRegion(clip) + QRegion(500, 500, 1, 1));
                EXPECT_TRUE(straight == painted);
                EXPECT_NE(straight.pixel(clip.left() + 1 - org.x, 5 - org.y), QColor(Qt::white).rgb());
            }
        }
    }
}

TEST(GdiTest, WidePenShapesLeaveThePixelsADirectDrawingLeaves) {
    for (const qreal ratio : {1.0, 2.0, 1.5}) {
        for (const int width : {2, 3}) {
            for (const POINT at : {POINT{3, 4}, POINT{10, 7}, POINT{3, 4}, POINT{21, 2}}) {
                SCOPED_TRACE(std::to_string(ratio) + " ratio, pen " + std::to_string(width) + " at " +
                             std::to_string(at.x) + "," + std::to_string(at.y));
                qt::ImageDC dc(48, 40, kWhite, ratio);
                dc.SetWindowOrg(-1, 2);
                dc.SelectPen(LogPen{PenStyle::Solid, width, kBlack});
                dc.SelectBrush(kGreen);
                dc.Ellipse(RECT{at.x, at.y, at.x + 12, at.y + 12});
                dc.SelectPen(LogPen{PenStyle::Solid, width, kWhite});
                dc.MoveTo(at.x + 4, at.y + 4);
                dc.LineTo(at.x + 5, at.y + 5);
                dc.MoveTo(at.x + 14, at.y + 9);
                dc.LineTo(at.x + 9, at.y + 20);

                QImage direct(dc.Image().size(), QImage::Format_RGB32);
                direct.setDevicePixelRatio(ratio);
                direct.fill(Qt::white);
                QPainter p(&direct);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.translate(1, -2);
                QPen pen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                p.setPen(pen);
                p.setBrush(QColor(0, 255, 0));
                p.drawEllipse(QRect(at.x, at.y, 11, 11));
                pen.setColor(Qt::white);
                p.setPen(pen);
                p.drawLine(QPoint(at.x + 4, at.y + 4), QPoint(at.x + 5, at.y + 5));
                p.drawLine(QPoint(at.x + 14, at.y + 9), QPoint(at.x + 9, at.y + 20));
                p.end();
                EXPECT_TRUE(dc.Image().convertToFormat(QImage::Format_RGB32) == direct);
            }
        }
    }
}

namespace {

struct DiffCase {
    const char* name;
    int w, h;
    double ratio;
    POINT org;                  // both surfaces' window origin
    std::vector<RECT> changed;  // filled in another colour on the second surface
};

std::string DiffName(const ::testing::TestParamInfo<DiffCase>& info) { return info.param.name; }

class DifferencesTest : public ::testing::TestWithParam<DiffCase> {};

}  // namespace

// Two surfaces made alike, one changed in a few places: the rectangles
// cover every pixel that differs, stay inside the area asked about, and
// leave out most of what is the same.
TEST_P(DifferencesTest, CoverEveryChangedPixelAndLittleElse) {
    const DiffCase& c = GetParam();
    qt::ImageDC a(c.w, c.h, kWhite, c.ratio);
    qt::ImageDC b(c.w, c.h, kWhite, c.ratio);
    a.SetWindowOrg(c.org.x, c.org.y);
    b.SetWindowOrg(c.org.x, c.org.y);
    const RECT area{c.org.x, c.org.y, c.org.x + c.w, c.org.y + c.h};
    a.FillSolidRect(area, kWhite);
    b.FillSolidRect(area, kWhite);
    for (const RECT& rc : c.changed) b.FillSolidRect(rc, kRed);

    const std::optional<std::vector<RECT>> diff = b.Differences(a, area);
    ASSERT_TRUE(diff.has_value());
    if (c.changed.empty()) {
        EXPECT_TRUE(diff->empty());
    }
    long covered = 0;
    for (const RECT& rc : *diff) {
        EXPECT_TRUE(rc.left >= area.left && rc.top >= area.top && rc.right <= area.right && rc.bottom <= area.bottom)
            << rc.left << "," << rc.top << " " << rc.right << "," << rc.bottom;
        covered += long{rc.Width()} * rc.Height();
    }
    // Every changed pixel, in logical coordinates (device pixels are read
    // through GetPixel, which takes the device's own coordinates).
    const auto inside = [&](int x, int y) {
        for (const RECT& rc : *diff)
            if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) return true;
        return false;
    };
    long changed = 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            if (a.GetPixel(x, y) == b.GetPixel(x, y)) continue;
            ++changed;
            EXPECT_TRUE(inside(x + c.org.x, y + c.org.y)) << "(" << x << ", " << y << ") is not covered";
        }
    EXPECT_EQ(changed > 0, !c.changed.empty());
    // A band of rows and a chunk of columns around each change, no more.
    long bound = 0;
    for (const RECT& rc : c.changed) bound += long{rc.Width() + 2 * 48} * (rc.Height() + 2 * 8);
    EXPECT_LE(covered, std::min(bound, long{c.w} * c.h));
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, DifferencesTest,
    ::testing::Values(DiffCase{"Same", 100, 60, 1.0, {0, 0}, {}},
                      DiffCase{"Corners", 37, 21, 1.0, {0, 0}, {{0, 0, 1, 1}, {36, 20, 37, 21}, {36, 0, 37, 1}, {0, 20, 1, 21}}},
                      DiffCase{"OneRowAcross", 300, 200, 1.0, {0, 0}, {{0, 99, 300, 100}}},
                      DiffCase{"TraceLike", 480, 331, 1.0, {0, 0}, {{10, 40, 12, 300}, {200, 5, 202, 7}, {479, 330, 480, 331}}},
                      DiffCase{"Origin", 50, 30, 1.0, {-7, 12}, {{-7, 12, -6, 13}, {42, 41, 43, 42}}},
                      DiffCase{"HalfPixels", 41, 23, 1.5, {0, 0}, {{0, 0, 1, 1}, {40, 22, 41, 23}, {20, 11, 21, 12}}},
                      DiffCase{"HighDpi", 64, 33, 2.0, {3, 4}, {{3, 4, 4, 5}, {66, 36, 67, 37}, {30, 20, 31, 21}}}),
    DiffName);

// A surface with no image of its own (a widget's paint) cannot tell.
TEST(GdiTest, DifferencesOfSurfacesNotMadeAlikeAreNotTold) {
    qt::ImageDC a(20, 10, kWhite), b(20, 11, kWhite), c(20, 10, kWhite, 2.0), d(20, 10, kWhite);
    d.SetWindowOrg(1, 0);
    const RECT area{0, 0, 20, 10};
    EXPECT_FALSE(a.Differences(b, area).has_value());
    EXPECT_FALSE(a.Differences(c, area).has_value());
    EXPECT_FALSE(a.Differences(d, area).has_value());
    QImage image(20, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    qt::WidgetDC widget(painter, image.rect());
    EXPECT_FALSE(widget.Differences(a, area).has_value());
    EXPECT_FALSE(a.Differences(widget, area).has_value());
}
