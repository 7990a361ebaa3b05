// COffscreenDC on a real image context: the surface covers exactly the
// target's clip box, drawing in the target's coordinates lands in place, and
// nothing reaches the target before the one copy at the end.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <optional>
#include <vector>

#include "chart/OffscreenDC.h"
#include "platform/Gdi.h"
#include "platform/qt/PainterDC.h"

namespace {

constexpr plat::COLORREF kBlack = 0x00000000;
constexpr plat::COLORREF kWhite = 0x00FFFFFF;
constexpr plat::COLORREF kRed = 0x000000FF;

TEST(OffscreenDC, ClipBoxAwayFromOriginIsCoveredAndCopiedInPlace) {
    auto target = plat::CreateImageDC(100, 80, kBlack);
    const plat::RECT clip{30, 20, 70, 60};
    target->SetClipBox(clip);
    {
        COffscreenDC surface(*target);
        ASSERT_TRUE(surface.HasSurface());
        EXPECT_EQ(surface.GetClipBox(), clip);
        EXPECT_EQ(surface.GetWindowOrg(), (plat::POINT{30, 20}));
        surface.FillSolidRect(clip, kWhite);
        const plat::LogPen previous = surface.SelectPen({plat::PenStyle::Solid, 1, kRed});
        surface.MoveTo(40, 30);
        surface.LineTo(60, 30);
        surface.SelectPen(previous);
        // Nothing is visible before the surface is copied.
        EXPECT_EQ(target->GetPixel(35, 25), kBlack);
        EXPECT_EQ(target->GetPixel(45, 30), kBlack);
    }
    // The clip box: white, with the line where the target would have drawn it
    // (its end point excluded).
    EXPECT_EQ(target->GetPixel(30, 20), kWhite);
    EXPECT_EQ(target->GetPixel(69, 59), kWhite);
    EXPECT_EQ(target->GetPixel(40, 30), kRed);
    EXPECT_EQ(target->GetPixel(59, 30), kRed);
    EXPECT_EQ(target->GetPixel(60, 30), kWhite);
    EXPECT_EQ(target->GetPixel(50, 31), kWhite);
    // Outside the clip box the target keeps what it had.
    const plat::POINT outside[] = {{29, 20}, {30, 19}, {70, 40}, {50, 60}, {0, 0}, {99, 79}};
    for (const plat::POINT& p : outside) EXPECT_EQ(target->GetPixel(p.x, p.y), kBlack) << p.x << "," << p.y;
}

TEST(OffscreenDC, DrawingOutsideTheAreaDoesNotReachTheTarget) {
    auto target = plat::CreateImageDC(60, 60, kBlack);
    target->SetClipBox({10, 10, 30, 30});
    {
        COffscreenDC surface(*target);
        surface.FillSolidRect({0, 0, 60, 60}, kWhite);  // larger than the area
    }
    EXPECT_EQ(target->GetPixel(10, 10), kWhite);
    EXPECT_EQ(target->GetPixel(29, 29), kWhite);
    EXPECT_EQ(target->GetPixel(30, 30), kBlack);
    EXPECT_EQ(target->GetPixel(9, 15), kBlack);
    EXPECT_EQ(target->GetPixel(45, 45), kBlack);
}

TEST(OffscreenDC, EmptyClipBoxDrawsAndCopiesNothing) {
    const plat::RECT empties[] = {{20, 20, 20, 40}, {20, 20, 40, 20}, {0, 0, 0, 0}};
    for (const plat::RECT& clip : empties) {
        auto target = plat::CreateImageDC(50, 50, kBlack);
        target->SetClipBox(clip);
        {
            COffscreenDC surface(*target);
            EXPECT_FALSE(surface.HasSurface());
            const plat::RECT area = surface.GetClipBox();
            EXPECT_TRUE(area.Width() <= 0 || area.Height() <= 0);
            surface.FillSolidRect({0, 0, 50, 50}, kWhite);
            surface.SelectPen({plat::PenStyle::Solid, 3, kRed});
            surface.MoveTo(0, 0);
            surface.LineTo(49, 49);
            surface.Polyline(std::vector<plat::POINT>{{0, 49}, {49, 0}});
            surface.Ellipse({5, 5, 45, 45});
        }
        for (int y = 0; y < 50; y += 7)
            for (int x = 0; x < 50; x += 7) ASSERT_EQ(target->GetPixel(x, y), kBlack) << x << "," << y;
    }
}

// On a screen of two device pixels a pixel the surface has as many device
// pixels as the screen: what is drawn through it and copied is the very
// picture drawn on the screen directly, fine curves and wide lines included,
// not a picture of half the resolution blown up.
TEST(OffscreenDC, OnAHighDpiTargetTheCopyIsThePictureDrawnDirectly) {
    auto draw = [](plat::CDC& dc) {
        dc.FillSolidRect({0, 0, 60, 40}, kWhite);
        dc.SelectPen({plat::PenStyle::Solid, 2, kRed});
        dc.SelectBrush(std::optional<plat::COLORREF>(kBlack));
        dc.Ellipse({5, 5, 28, 30});
        dc.MoveTo(30, 35);
        dc.LineTo(57, 4);
        dc.SelectPen({plat::PenStyle::Dot, 1, kBlack});
        dc.MoveTo(0, 38);
        dc.LineTo(60, 38);
    };
    auto picture = [](const std::function<void(plat::CDC&)>& paint) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.setDevicePixelRatio(2);
        image.fill(Qt::black);
        QPainter painter(&image);
        plat::qt::WidgetDC dc(painter, QRect(0, 0, 60, 40));
        paint(dc);
        return image;
    };
    const QImage direct = picture(draw);
    const QImage copied = picture([&](plat::CDC& dc) {
        COffscreenDC surface(dc);
        draw(surface);
    });
    int differ = 0, halfPixelSteps = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            differ += copied.pixel(x, y) != direct.pixel(x, y);
            // The outline changes colour within a 2 x 2 block somewhere:
            // drawn at the full resolution.
            if (x % 2 == 1) halfPixelSteps += direct.pixel(x, y) != direct.pixel(x - 1, y);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(halfPixelSteps, 0);
}

}  // namespace
