// Drawing in the terms the chart and the dialog use: a device context with
// pens, solid brushes, filled rectangles, lines, polylines, ellipses, a
// window origin, a clip box and block copies. Qt paints behind it.
#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace plat {

enum class PenStyle { Solid, Dot };

struct LogPen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    COLORREF color = 0;
    bool operator==(const LogPen&) const = default;
};

// A pen object as the chart keeps one: created, deleted, selected by value.
class CPen {
public:
    bool CreatePen(PenStyle style, int width, COLORREF color) {
        m_pen = LogPen{style, width, color};
        return true;
    }
    void DeleteObject() { m_pen.reset(); }
    bool IsCreated() const { return m_pen.has_value(); }
    const LogPen& Pen() const { return *m_pen; }

private:
    std::optional<LogPen> m_pen;
};

class CDC {
public:
    virtual ~CDC() = default;
    // The area drawing may touch, in logical coordinates.
    virtual RECT GetClipBox() const = 0;
    // Logical point (x, y) is drawn at device point (0, 0).
    virtual void SetWindowOrg(int x, int y) = 0;
    virtual POINT GetWindowOrg() const = 0;
    virtual void FillSolidRect(const RECT& rc, COLORREF color) = 0;
    // Selects a pen and returns the one it replaces.
    virtual LogPen SelectPen(const LogPen& pen) = 0;
    // Selects a solid brush (nothing: hollow) and returns the one it replaces.
    virtual std::optional<COLORREF> SelectBrush(std::optional<COLORREF> brush) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // Draws from the current position to (x, y); the end point itself is not drawn.
    virtual void LineTo(int x, int y) = 0;
    // One connected line through all points (fewer than two draw nothing).
    virtual void Polyline(std::span<const POINT> points) = 0;
    // An ellipse in the bounding box (right and bottom excluded): outline with the pen, inside with the brush.
    virtual void Ellipse(const RECT& box) = 0;
    // Copies w x h pixels from src at logical (sx, sy) to this context at logical (x, y).
    virtual void BitBlt(int x, int y, int w, int h, CDC& src, int sx, int sy) = 0;
    // An off-screen bitmap surface compatible with this context, w x h
    // pixels, whose content is undefined until painted.
    virtual std::unique_ptr<CDC> CreateCompatible(int w, int h) = 0;
    // Rectangles (logical coordinates, within `area`) that cover every pixel
    // where this surface differs from `other`, a surface made alike (the
    // same size, origin and pixels per pixel); none when that cannot be told.
    virtual std::optional<std::vector<RECT>> Differences(const CDC& other, const RECT& area) const {
        (void)other, (void)area;
        return std::nullopt;
    }
    // Text in the context's font (the window's): `align` says which point of
    // its box (x, y) is; `upward` turns it a quarter turn to the left, as the
    // title of a vertical axis. A context without text draws nothing.
    virtual void TextOut(int x, int y, std::string_view text, unsigned align, COLORREF color, bool upward = false) {
        (void)x, (void)y, (void)text, (void)align, (void)color, (void)upward;
    }
    // Width and height of a line of text in the context's font ({0, 0} without text).
    virtual POINT GetTextExtent(std::string_view text) const {
        (void)text;
        return {0, 0};
    }
};

// Where the point given to TextOut lies on the text's box.
enum : unsigned {
    TA_LEFT = 0x0,
    TA_CENTER = 0x1,
    TA_RIGHT = 0x2,
    TA_TOP = 0x0,
    TA_VCENTER = 0x4,
    TA_BOTTOM = 0x8,
};

// A context over an image in memory, for tests and screenshots.
class CImageDC : public CDC {
public:
    virtual COLORREF GetPixel(int x, int y) const = 0;  // device coordinates
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool SavePng(const std::string& path) const = 0;
    // Restricts the clip box (device coordinates), as a partial repaint would.
    virtual void SetClipBox(const RECT& rc) = 0;
};
std::unique_ptr<CImageDC> CreateImageDC(int w, int h, COLORREF fill = 0x00000000);

}  // namespace plat
