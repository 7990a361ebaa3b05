#include "platform/qt/PainterDC.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/qt/QtConvert.h"
#include "platform/qt/SurfaceDiff.h"

namespace plat::qt {
namespace {

QPen MakeWidePen(const LogPen& spec) {
    QPen pen(ToQColor(spec.color));
    pen.setWidth(spec.width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setStyle(spec.style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    return pen;
}

// Collects the pixels of a thin line into horizontal or vertical runs, each
// filled as one rectangle (exact at any device-pixel ratio).
class RunFiller {
public:
    RunFiller(QPainter& p, const QColor& c) : m_p(p), m_color(c) {}
    ~RunFiller() { Flush(); }
    void Add(int x, int y) {
        if (m_run.isValid()) {
            const bool row = m_run.height() == 1 && y == m_run.top();
            const bool col = m_run.width() == 1 && x == m_run.left();
            if (row && x == m_run.right() + 1) { m_run.setRight(x); return; }
            if (row && x == m_run.left() - 1) { m_run.setLeft(x); return; }
            if (col && y == m_run.bottom() + 1) { m_run.setBottom(y); return; }
            if (col && y == m_run.top() - 1) { m_run.setTop(y); return; }
            Flush();
        }
        m_run = QRect(x, y, 1, 1);
    }
    void Flush() {
        if (m_run.isValid()) m_p.fillRect(m_run, m_color);
        m_run = QRect();
    }

private:
    QPainter& m_p;
    QColor m_color;
    QRect m_run;
};

// Where a thin line's pixels may be written straight into the image the
// painter draws on: a 32-bit image of its own (not shared with a copy), one
// pixel a logical pixel, moved by whole pixels, no antialiasing, drawn over
// what is there, clipped by a rectangle at most. There an opaque pixel set
// is what the painter's one-pixel rectangle or point gives, at a fraction of
// its cost (a whole chart's grid and trace are thousands of them).
struct DirectPixels {
    QRgb* bits = nullptr;
    qsizetype stride = 0;  // pixels from a row to the next
    QPoint offset;         // logical point to image pixel
    QRect clip;            // in image pixels
    QRgb color = 0;
    void Set(long long x, long long y) const {
        x += offset.x();
        y += offset.y();
        if (x < clip.left() || x > clip.right() || y < clip.top() || y > clip.bottom()) return;
        bits[y * stride + x] = color;
    }
    // `count` pixels from (x, y) `step` apart along a row (dx) or a column (dy).
    void Run(long long x, long long y, int dx, int dy, long long count, int step) const {
        x += offset.x();
        y += offset.y();
        for (long long i = 0; i < count; i += step, x += dx * step, y += dy * step)
            if (x >= clip.left() && x <= clip.right() && y >= clip.top() && y <= clip.bottom())
                bits[y * stride + x] = color;
    }
};

std::optional<DirectPixels> DirectPixelsOf(QPainter& p, const QColor& color) {
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image || !p.paintEngine() ||
        p.paintEngine()->type() != QPaintEngine::Raster)
        return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    if (!image->isDetached() || image->devicePixelRatio() != 1 ||
        (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied &&
         image->format() != QImage::Format_ARGB32))
        return std::nullopt;
    const QTransform t = p.combinedTransform();
    const auto whole = [](qreal v) { return v == std::round(v) && std::abs(v) < 1e6; };
    if (t.type() > QTransform::TxTranslate || !whole(t.dx()) || !whole(t.dy())) return std::nullopt;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0 ||
        (p.renderHints() & QPainter::Antialiasing) || color.alpha() != 255 ||
        !p.paintEngine()->systemClip().isEmpty())
        return std::nullopt;
    const QPoint offset(int(t.dx()), int(t.dy()));
    QRect clip = image->rect();
    if (p.hasClipping()) {
        const QRegion region = p.clipRegion();
        if (region.rectCount() > 1) return std::nullopt;
        clip &= region.boundingRect().translated(offset);
    }
    return DirectPixels{reinterpret_cast<QRgb*>(image->bits()), image->bytesPerLine() / qsizetype(sizeof(QRgb)),
                        offset, clip, color.rgba()};
}

// A one-pixel line from a to b with the end point left out whichever way the
// line runs, as line-to draws. A dotted line sets one pixel in three,
// starting with its first. `direct`: the image's pixels when they may be
// written straight, as DirectPixelsOf tells for the pen's colour (a
// polyline asks once for all its segments).
void DrawThinLine(QPainter& p, const LogPen& pen, POINT a, POINT b, const std::optional<DirectPixels>& direct) {
    const long long dx = std::llabs((long long)b.x - a.x), dy = std::llabs((long long)b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    const long long steps = std::max(dx, dy);
    const bool dotted = pen.style == PenStyle::Dot;
    const QColor color = ToQColor(pen.color);
    if (direct) {
        // The grid's lines run along a row or a column.
        if (dx == 0 || dy == 0) {
            direct->Run(a.x, a.y, dy == 0 ? sx : 0, dx == 0 ? sy : 0, steps, dotted ? 3 : 1);
            return;
        }
        long long err = dx - dy;
        long long x = a.x, y = a.y;
        for (long long i = 0; i < steps; ++i) {
            if (!dotted || i % 3 == 0) direct->Set(x, y);
            const long long e2 = 2 * err;
            if (e2 > -dy) { err -= dy; x += sx; }
            if (e2 < dx) { err += dx; y += sy; }
        }
        return;
    }
    RunFiller fill(p, color);
    thread_local std::vector<QPoint> dots;
    dots.clear();
    long long err = dx - dy;
    long long x = a.x, y = a.y;
    for (long long i = 0; i < steps; ++i) {
        if (!dotted) fill.Add(int(x), int(y));
        else if (i % 3 == 0) dots.emplace_back(int(x), int(y));
        const long long e2 = 2 * err;
        if (e2 > -dy) { err -= dy; x += sx; }
        if (e2 < dx) { err += dx; y += sy; }
    }
    if (dots.empty()) return;
    if (p.device()->devicePixelRatio() == 1) {
        // One pixel per point on a plain surface: one call for all the dots.
        QPen dotPen(color);
        dotPen.setCosmetic(true);
        p.setPen(dotPen);
        p.drawPoints(dots.data(), int(dots.size()));
    } else {
        for (const QPoint& d : dots) p.fillRect(QRect(d, QSize(1, 1)), color);
    }
}

// A wide pen's outline (a lamp's ring and its highlight) takes the
// stroker's path maths at every paint. Drawn without antialiasing and moved
// by whole device pixels it comes out as the same pixels wherever it stands,
// so each such shape is drawn once into a transparent image, which is then
// laid over the target for every paint that shows the shape.
struct Sprite {
    int kind = 0;
    int w = 0, h = 0;  // the ellipse's box, or the line's run
    LogPen pen;
    std::optional<COLORREF> brush;
    qreal ratio = 1;
    QImage image;  // the shape with `pad` pixels around its box
    int pad = 0;
};
enum SpriteKind { kEllipse = 1, kLine = 2 };
constexpr std::size_t kSprites = 16;

// Whether the painter draws each pixel at a whole device pixel scaled by
// a whole ratio, laying what it draws over what is there: only there a
// shape drawn once looks the same everywhere.
bool WholePixelGrid(const QPainter& p, qreal ratio) {
    const QTransform t = p.combinedTransform();
    const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-9; };
    return t.type() <= QTransform::TxScale && whole(ratio) && t.m11() == ratio && t.m22() == ratio &&
           whole(t.dx()) && whole(t.dy()) && p.compositionMode() == QPainter::CompositionMode_SourceOver &&
           p.opacity() == 1.0;
}

template <class Draw>
const Sprite& SpriteFor(int kind, int w, int h, const LogPen& pen, std::optional<COLORREF> brush, qreal ratio,
                        Draw draw) {
    static std::vector<Sprite> sprites;
    for (const Sprite& s : sprites)
        if (s.kind == kind && s.w == w && s.h == h && s.pen == pen && s.brush == brush && s.ratio == ratio) return s;
    if (sprites.size() >= kSprites) sprites.erase(sprites.begin());
    Sprite s{kind, w, h, pen, brush, ratio, {}, pen.width + 1};
    const int cw = std::abs(w) + 2 * s.pad, ch = std::abs(h) + 2 * s.pad;
    s.image = QImage(int(cw * ratio), int(ch * ratio), QImage::Format_ARGB32_Premultiplied);
    s.image.setDevicePixelRatio(ratio);
    s.image.fill(Qt::transparent);
    QPainter p(&s.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(p, s.pad);
    p.end();
    sprites.push_back(std::move(s));
    return sprites.back();
}

}  // namespace

template <class Base>
void PainterDCT<Base>::Attach(QPainter* painter, const QRect& deviceClip) {
    m_painter = painter;
    m_clip = deviceClip;
    if (Active()) {
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setWorldTransform(QTransform());
    }
}

template <class Base>
void PainterDCT<Base>::SetDeviceClip(const QRect& deviceClip) {
    m_clip = deviceClip;
    if (!Active()) return;
    // The clip is kept in device pixels, so it is set without the origin shift.
    const QTransform t = m_painter->worldTransform();
    m_painter->setWorldTransform(QTransform());
    m_painter->setClipRect(deviceClip);
    m_painter->setWorldTransform(t);
}

template <class Base>
RECT PainterDCT<Base>::GetClipBox() const {
    return ToRect(m_clip.translated(m_org.x, m_org.y));
}

template <class Base>
void PainterDCT<Base>::SetWindowOrg(int x, int y) {
    m_org = {x, y};
    if (Active()) m_painter->setWorldTransform(QTransform::fromTranslate(-x, -y));
}

template <class Base>
void PainterDCT<Base>::FillSolidRect(const RECT& rc, COLORREF color) {
    if (!Active() || rc.right <= rc.left || rc.bottom <= rc.top) return;
    m_painter->fillRect(ToQRect(rc), ToQColor(color));
}

template <class Base>
LogPen PainterDCT<Base>::SelectPen(const LogPen& pen) {
    LogPen old = m_pen;
    m_pen = pen;
    return old;
}

template <class Base>
std::optional<COLORREF> PainterDCT<Base>::SelectBrush(std::optional<COLORREF> brush) {
    std::optional<COLORREF> old = m_brush;
    m_brush = brush;
    return old;
}

template <class Base>
void PainterDCT<Base>::ApplyPenAndBrush() {
    if (m_pen.width <= 1) {
        QPen pen(ToQColor(m_pen.color));
        pen.setCosmetic(true);
        pen.setStyle(m_pen.style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
        m_painter->setPen(pen);
    } else {
        m_painter->setPen(MakeWidePen(m_pen));
    }
    if (m_brush) m_painter->setBrush(ToQColor(*m_brush));
    else m_painter->setBrush(Qt::NoBrush);
}

template <class Base>
void PainterDCT<Base>::LineTo(int x, int y) {
    if (Active()) {
        if (m_pen.width <= 1) {
            DrawThinLine(*m_painter, m_pen, m_cur, POINT{x, y}, DirectPixelsOf(*m_painter, ToQColor(m_pen.color)));
        } else if (const qreal ratio = PixelRatio(); WholePixelGrid(*m_painter, ratio)) {
            // Drawn from the run's top left corner in the image.
            const int dx = x - m_cur.x, dy = y - m_cur.y;
            const QPen pen = MakeWidePen(m_pen);
            const Sprite& s = SpriteFor(kLine, dx, dy, m_pen, std::nullopt, ratio, [&](QPainter& p, int pad) {
                p.setPen(pen);
                const QPoint from(pad + std::max(0, -dx), pad + std::max(0, -dy));
                p.drawLine(from, from + QPoint(dx, dy));
            });
            m_painter->drawImage(QPoint(std::min(m_cur.x, x) - s.pad, std::min(m_cur.y, y) - s.pad), s.image);
        } else {
            ApplyPenAndBrush();
            m_painter->drawLine(QPoint(m_cur.x, m_cur.y), QPoint(x, y));
        }
    }
    m_cur = {x, y};
}

template <class Base>
std::unique_ptr<CDC> PainterDCT<Base>::CreateCompatible(int w, int h) {
    // Every surface here is a 32-bit image, whatever this context paints on,
    // with as many device pixels as the target has: a chart painted on it and
    // copied to a high-dpi screen is not blown up from a low-resolution image.
    return std::make_unique<ImageDC>(w, h, std::nullopt, PixelRatio());
}

template <class Base>
std::optional<std::vector<RECT>> PainterDCT<Base>::Differences(const CDC& other, const RECT& area) const {
    const auto* surface = dynamic_cast<const ISurface*>(&other);
    const QImage* mine = SurfaceImage();
    const QImage* theirs = surface ? surface->SurfaceImage() : nullptr;
    if (!mine || !theirs || mine->isNull() || theirs->isNull() || mine->size() != theirs->size() ||
        mine->devicePixelRatio() != theirs->devicePixelRatio() || !(surface->SurfaceOrg() == m_org))
        return std::nullopt;
    // The area in the images' device pixels, then each difference back in
    // logical pixels, rounded out so that it covers its device pixels.
    const qreal r = mine->devicePixelRatio();
    const QRect device =
        QRectF((area.left - m_org.x) * r, (area.top - m_org.y) * r, area.Width() * r, area.Height() * r).toAlignedRect();
    std::vector<RECT> out;
    for (const QRect& d : DifferingAreas(*mine, *theirs, device)) {
        const QRect logical = QRectF(d.x() / r, d.y() / r, d.width() / r, d.height() / r).toAlignedRect();
        const RECT rc{logical.left() + m_org.x, logical.top() + m_org.y, logical.right() + 1 + m_org.x,
                      logical.bottom() + 1 + m_org.y};
        out.push_back(RECT{std::max(rc.left, area.left), std::max(rc.top, area.top), std::min(rc.right, area.right),
                           std::min(rc.bottom, area.bottom)});
    }
    return out;
}

template <class Base>
void PainterDCT<Base>::Polyline(std::span<const POINT> points) {
    if (!Active() || points.size() < 2) return;
    if (m_pen.width <= 1) {
        // Every vertex but the last is drawn, as by successive line-to calls.
        const std::optional<DirectPixels> direct = DirectPixelsOf(*m_painter, ToQColor(m_pen.color));
        for (size_t i = 1; i < points.size(); ++i) DrawThinLine(*m_painter, m_pen, points[i - 1], points[i], direct);
        return;
    }
    std::vector<QPoint> pts;
    pts.reserve(points.size());
    for (const POINT& p : points) pts.emplace_back(p.x, p.y);
    ApplyPenAndBrush();
    m_painter->drawPolyline(pts.data(), int(pts.size()));
}

template <class Base>
void PainterDCT<Base>::Ellipse(const RECT& box) {
    if (!Active() || box.right - box.left < 2 || box.bottom - box.top < 2) return;
    // An outline drawn on QRect(l, t, w - 1, h - 1) covers the pixels l .. r - 1.
    const int w = box.right - box.left, h = box.bottom - box.top;
    const qreal ratio = PixelRatio();
    if (m_pen.width > 1 && WholePixelGrid(*m_painter, ratio)) {
        const QPen pen = MakeWidePen(m_pen);
        const std::optional<COLORREF> brush = m_brush;
        const Sprite& s = SpriteFor(kEllipse, w, h, m_pen, brush, ratio, [&](QPainter& p, int pad) {
            p.setPen(pen);
            if (brush) p.setBrush(ToQColor(*brush));
            p.drawEllipse(QRect(pad, pad, w - 1, h - 1));
        });
        m_painter->drawImage(QPoint(box.left - s.pad, box.top - s.pad), s.image);
        return;
    }
    ApplyPenAndBrush();
    m_painter->drawEllipse(QRect(box.left, box.top, w - 1, h - 1));
}

namespace {
constexpr int kBlitBandPixels = 32768;
// Through a clip of many rectangles (a repaint of scattered areas) Qt blends
// a copy span by span, and hands more than about a hundred spans at once to
// its thread pool: a band's rows times the clip's rectangles in a row stay
// below that.
constexpr int kBlitBandSpans = 64;

// The most rectangles of `clip` side by side in one row (a region keeps its
// rectangles in rows of equal top and bottom, left to right).
int MostRectsInARow(const QRegion& clip) {
    int most = 0, run = 0, top = 0;
    for (const QRect& r : clip) {
        run = run > 0 && r.top() == top ? run + 1 : 1;
        top = r.top();
        most = std::max(most, run);
    }
    return most;
}
}  // namespace

template <class Base>
void PainterDCT<Base>::BitBlt(int x, int y, int w, int h, CDC& src, int sx, int sy) {
    if (!Active() || w <= 0 || h <= 0) return;
    const auto* surface = dynamic_cast<const ISurface*>(&src);
    const QImage* image = surface ? surface->SurfaceImage() : nullptr;
    if (!image || image->isNull()) return;
    const POINT so = surface->SurfaceOrg();
    // The source rectangle in the image's own (device) pixels.
    const qreal r = image->devicePixelRatio();
    const QRect from = QRectF((sx - so.x) * r, (sy - so.y) * r, w * r, h * r).toAlignedRect();
    const QRect to(x, y, w, h);
    const QPainter::CompositionMode mode = m_painter->compositionMode();
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    if (image == SurfaceImage()) {
        m_painter->drawImage(to, image->copy(from));  // a copy within one surface
    } else {
        // In bands of at most kBlitBandPixels (and kBlitBandSpans): Qt hands a
        // larger copy to its thread pool (seen from 64K pixels on), and waking
        // the pool's threads for a chart's few hundred kilobytes costs more
        // than the copy.
        int bandRows = std::max(1, kBlitBandPixels / std::max(1, from.width()));
        if (const QPaintEngine* engine = m_painter->paintEngine(); engine && engine->systemClip().rectCount() > 1)
            bandRows = std::min(bandRows, std::max(1, kBlitBandSpans / MostRectsInARow(engine->systemClip())));
        for (int row = 0; row < from.height(); row += bandRows) {
            const QRect band(from.x(), from.y() + row, from.width(), std::min(bandRows, from.height() - row));
            m_painter->drawImage(QRectF(x, y + row / r, w, band.height() / r), *image, band);
        }
    }
    m_painter->setCompositionMode(mode);
}

template <class Base>
POINT PainterDCT<Base>::GetTextExtent(std::string_view text) const {
    if (!Active()) return {0, 0};
    const QFontMetrics fm(m_painter->font());
    return {fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))), fm.height()};
}

template <class Base>
void PainterDCT<Base>::TextOut(int x, int y, std::string_view text, unsigned align, COLORREF color, bool upward) {
    if (!Active() || text.empty()) return;
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const POINT size = GetTextExtent(text);
    // The box's top left corner in the text's own (possibly turned) frame.
    int left = (align & TA_RIGHT) ? -size.x : (align & TA_CENTER) ? -size.x / 2 : 0;
    int top = (align & TA_BOTTOM) ? -size.y : (align & TA_VCENTER) ? -size.y / 2 : 0;
    m_painter->save();
    m_painter->setPen(ToQColor(color));
    m_painter->translate(x, y);
    if (upward) m_painter->rotate(-90.0);
    m_painter->drawText(QRect(left, top, size.x + 2, size.y), Qt::AlignLeft | Qt::AlignTop, s);
    m_painter->restore();
}

template class PainterDCT<CDC>;
template class PainterDCT<CImageDC>;

ImageDC::ImageDC(int w, int h, std::optional<COLORREF> fill, qreal pixelRatio) {
    const qreal ratio = pixelRatio > 0 ? pixelRatio : 1.0;
    if (w > 0 && h > 0) {
        m_image = QImage(int(std::ceil(w * ratio)), int(std::ceil(h * ratio)), QImage::Format_RGB32);
        m_image.setDevicePixelRatio(ratio);
    }
    if (m_image.isNull()) {
        Attach(nullptr, QRect());
        return;
    }
    m_width = w;
    m_height = h;
    m_image.fill(fill ? ToQColor(*fill) : QColor(Qt::black));
    m_own.begin(&m_image);
    Attach(&m_own, QRect(0, 0, w, h));
}

ImageDC::~ImageDC() {
    if (m_own.isActive()) m_own.end();
}

COLORREF ImageDC::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0xFFFFFFFFu;  // no such pixel
    const qreal r = m_image.devicePixelRatio();
    return ToColorRef(m_image.pixel(int(x * r), int(y * r)));
}

bool ImageDC::SavePng(const std::string& path) const { return m_image.save(ToQString(path), "PNG"); }

void ImageDC::SetClipBox(const RECT& rc) {
    // Within the image; an empty box keeps its place (nothing is drawn through it).
    const int left = std::clamp(rc.left, 0, Width()), top = std::clamp(rc.top, 0, Height());
    const int right = std::clamp(rc.right, left, Width()), bottom = std::clamp(rc.bottom, top, Height());
    SetDeviceClip(QRect(left, top, right - left, bottom - top));
}

}  // namespace plat::qt

namespace plat {

std::unique_ptr<CImageDC> CreateImageDC(int w, int h, COLORREF fill) {
    return std::make_unique<qt::ImageDC>(w, h, fill);
}

}  // namespace plat
