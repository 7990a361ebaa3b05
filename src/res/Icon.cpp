#include "res/Icon.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace res {
namespace {

// Colours of the classic 16-colour palette that the icon uses.
constexpr std::uint32_t kGrey = 0xFF808080;
constexpr std::uint32_t kSilver = 0xFFC0C0C0;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kNavy = 0xFF000080;
constexpr std::uint32_t kClear = 0x00000000;

class Canvas {
public:
    explicit Canvas(int size) : m_size(size), m_px(static_cast<std::size_t>(size) * size, kClear) {}
    void Set(int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < m_size && y < m_size) m_px[static_cast<std::size_t>(y) * m_size + x] = c;
    }
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    // Bresenham, both end points drawn with a brush of w x h pixels whose
    // corner is (dx, dy) from the point.
    void Line(int x0, int y0, int x1, int y1, std::uint32_t c, int w, int h, int dx, int dy) {
        const int ax = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int ay = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = ax + ay;
        for (;;) {
            Fill(x0 + dx, y0 + dy, x0 + dx + w - 1, y0 + dy + h - 1, c);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= ay) { err += ay; x0 += sx; }
            if (e2 <= ax) { err += ax; y0 += sy; }
        }
    }
    std::vector<std::uint32_t> Take() { return std::move(m_px); }

private:
    int m_size;
    std::vector<std::uint32_t> m_px;
};

// The trace, as points of a unit plot with y counted upwards.
constexpr double kTrace[][2] = {{0.00, 0.45}, {0.14, 0.70}, {0.28, 0.30}, {0.42, 0.55},
                                {0.57, 0.20}, {0.71, 0.80}, {0.85, 0.50}, {1.00, 0.62}};

}  // namespace

IconImage AppIconImage(int size) {
    Canvas c(size);
    const int last = size - 1;
    // Frame, shadow and grid dots are one pixel up to 63 px and grow with
    // the size above; the trace is size / 16 pixels thick.
    const int f = std::max(1, size / 32);
    // A plot with a dark frame and a shadow on the right and bottom.
    c.Fill(0, 0, last - f, last - f, kNavy);
    c.Fill(f, f, last - 2 * f, last - 2 * f, kWhite);
    c.Fill(f, last - f + 1, last, last, kGrey);
    c.Fill(last - f + 1, f, last, last, kGrey);
    // Dotted grid, four cells each way (two on the small image, which has
    // no room for more).
    const int inner = size - 4 * f;  // pixels between the frame lines
    const int cells = size >= 24 ? 4 : 2;
    for (int j = 1; j < cells; ++j) {
        const int p = f + j * inner / cells;
        for (int t = 2 * f; t < last - f; t += 2 * f) {
            c.Fill(p, t, p + f - 1, t + f - 1, kSilver);
            c.Fill(t, p, t + f - 1, p + f - 1, kSilver);
        }
    }
    // The trace: on the small images a pixel wide and one (16 px) or two
    // (32 px) high, as the classic icon has it; from 48 px a square brush
    // centred on the line.
    const int w = std::max(1, size / 16);
    const bool square = size >= 48;
    const int bw = square ? w : 1;
    const int off = square ? -(w - 1) / 2 : 0;
    const double span = inner - f;
    for (std::size_t i = 0; i + 1 < std::size(kTrace); ++i) {
        const int x0 = 2 * f + static_cast<int>(kTrace[i][0] * span + 0.5);
        const int y0 = 2 * f + static_cast<int>((1.0 - kTrace[i][1]) * span + 0.5);
        const int x1 = 2 * f + static_cast<int>(kTrace[i + 1][0] * span + 0.5);
        const int y1 = 2 * f + static_cast<int>((1.0 - kTrace[i + 1][1]) * span + 0.5);
        c.Line(x0, y0, x1, y1, kRed, bw, w, off, off);
    }
    // Keep the trace inside the frame.
    c.Fill(0, 0, last - f, f - 1, kNavy);
    c.Fill(0, 0, f - 1, last - f, kNavy);
    c.Fill(0, last - 2 * f + 1, last - f, last - f, kNavy);
    c.Fill(last - 2 * f + 1, 0, last - f, last - f, kNavy);
    return IconImage{size, c.Take()};
}

std::string AppIconSvg() {
    // The 256 px image's geometry as shapes: frame, shadow, dotted grid and
    // the trace clipped to the plot.
    constexpr int size = 256, f = size / 32, w = size / 16, inner = size - 4 * f, cells = 4;
    constexpr double span = inner - f;
    auto colour = [](std::uint32_t c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(c & 0xFFFFFFu));
        return std::string(buf);
    };
    auto rect = [&](int x, int y, int rw, int rh, std::uint32_t c) {
        return "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(rw) +
               "\" height=\"" + std::to_string(rh) + "\" fill=\"" + colour(c) + "\"/>\n";
    };
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
                      "  <title>Quillon</title>\n"
                      "  <defs><clipPath id=\"plot\"><rect x=\"" + std::to_string(f) + "\" y=\"" +
                      std::to_string(f) + "\" width=\"" + std::to_string(size - 3 * f) + "\" height=\"" +
                      std::to_string(size - 3 * f) + "\"/></clipPath></defs>\n";
    svg += rect(0, 0, size - f, size - f, kNavy);
    svg += rect(f, f, size - 3 * f, size - 3 * f, kWhite);
    svg += rect(f, size - f, size - f, f, kGrey);
    svg += rect(size - f, f, f, size - f, kGrey);
    for (int j = 1; j < cells; ++j) {
        const int p = f + j * inner / cells;
        const std::string mid = std::to_string(p + f / 2), from = std::to_string(2 * f), to = std::to_string(size - 2 * f);
        const std::string dots = "\" stroke=\"" + colour(kSilver) + "\" stroke-width=\"" + std::to_string(f) +
                                 "\" stroke-dasharray=\"" + std::to_string(f) + "\"/>\n";
        svg += "  <line x1=\"" + mid + "\" y1=\"" + from + "\" x2=\"" + mid + "\" y2=\"" + to + dots;
        svg += "  <line x1=\"" + from + "\" y1=\"" + mid + "\" x2=\"" + to + "\" y2=\"" + mid + dots;
    }
    svg += "  <polyline clip-path=\"url(#plot)\" fill=\"none\" stroke=\"" + colour(kRed) + "\" stroke-width=\"" +
           std::to_string(w) + "\" stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"";
    for (std::size_t i = 0; i < std::size(kTrace); ++i) {
        char pt[64];
        std::snprintf(pt, sizeof pt, "%s%g,%g", i ? " " : "", 2 * f + kTrace[i][0] * span + 0.5,
                      2 * f + (1.0 - kTrace[i][1]) * span + 0.5);
        svg += pt;
    }
    svg += "\"/>\n</svg>\n";
    return svg;
}

std::vector<IconImage> AppIconImages() { return {AppIconImage(32), AppIconImage(16)}; }

}  // namespace res
