// The device context over a QPainter: one implementation of the drawing
// operations, used both for a widget's paint and for an image in memory.
#pragma once
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Gdi.h"

namespace plat::qt {

// What a block copy needs to know about its source.
class ISurface {
public:
    virtual const QImage* SurfaceImage() const = 0;
    virtual POINT SurfaceOrg() const = 0;

protected:
    ~ISurface() = default;
};

template <class Base>
class PainterDCT : public Base, public ISurface {
public:
    RECT GetClipBox() const override;
    void SetWindowOrg(int x, int y) override;
    POINT GetWindowOrg() const override { return m_org; }
    void FillSolidRect(const RECT& rc, COLORREF color) override;
    LogPen SelectPen(const LogPen& pen) override;
    std::optional<COLORREF> SelectBrush(std::optional<COLORREF> brush) override;
    void MoveTo(int x, int y) override { m_cur = {x, y}; }
    void LineTo(int x, int y) override;
    void Polyline(std::span<const POINT> points) override;
    void Ellipse(const RECT& box) override;
    void BitBlt(int x, int y, int w, int h, CDC& src, int sx, int sy) override;
    std::unique_ptr<CDC> CreateCompatible(int w, int h) override;
    std::optional<std::vector<RECT>> Differences(const CDC& other, const RECT& area) const override;
    void TextOut(int x, int y, std::string_view text, unsigned align, COLORREF color, bool upward) override;
    POINT GetTextExtent(std::string_view text) const override;

    const QImage* SurfaceImage() const override { return nullptr; }
    POINT SurfaceOrg() const override { return m_org; }

protected:
    // deviceClip: the area the paint may touch, in device pixels.
    void Attach(QPainter* painter, const QRect& deviceClip);
    void SetDeviceClip(const QRect& deviceClip);
    bool Active() const { return m_painter && m_painter->isActive(); }
    void ApplyPenAndBrush();
    // Device pixels per pixel of what this context paints on (2 on a high-dpi
    // screen): the engine's own device, which a widget's paint redirected into
    // an image (grab, render) has in place of the widget's screen.
    qreal PixelRatio() const {
        if (!Active()) return 1.0;
        const QPaintEngine* engine = m_painter->paintEngine();
        const QPaintDevice* target = engine && engine->paintDevice() ? engine->paintDevice() : m_painter->device();
        return target->devicePixelRatio();
    }

    QPainter* m_painter = nullptr;
    QRect m_clip;
    POINT m_org{};
    POINT m_cur{};
    LogPen m_pen{};                                  // black, solid, 1 pixel
    std::optional<COLORREF> m_brush = 0x00FFFFFFu;     // white, as a fresh context has
};

// A paint on a widget: the painter and the area to repaint come from the paint event.
class WidgetDC final : public PainterDCT<CDC> {
public:
    WidgetDC(QPainter& painter, const QRect& updateRect) { Attach(&painter, updateRect); }
};

// A context over its own image.
// Its size and coordinates are pixels of the surface it stands in for; with a
// pixel ratio above 1 (a surface for a high-dpi screen) the image holds that
// many device pixels per pixel, so what is painted stays sharp when copied.
class ImageDC final : public PainterDCT<CImageDC> {
public:
    ImageDC(int w, int h, std::optional<COLORREF> fill, qreal pixelRatio = 1.0);
    ~ImageDC() override;
    COLORREF GetPixel(int x, int y) const override;
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    bool SavePng(const std::string& path) const override;
    void SetClipBox(const RECT& rc) override;
    const QImage* SurfaceImage() const override { return &m_image; }
    const QImage& Image() const { return m_image; }

private:
    int m_width = 0, m_height = 0;
    QImage m_image;
    QPainter m_own;
};

}  // namespace plat::qt
