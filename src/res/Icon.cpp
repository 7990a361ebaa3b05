#include "res/Icon.h"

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
    // Bresenham, both end points drawn; `thick` adds the pixel below each one.
    void Line(int x0, int y0, int x1, int y1, std::uint32_t c, bool thick) {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Set(x0, y0, c);
            if (thick) Set(x0, y0 + 1, c);
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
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
    // A plot with a dark frame and a shadow on the right and bottom.
    c.Fill(0, 0, last - 1, last - 1, kNavy);
    c.Fill(1, 1, last - 2, last - 2, kWhite);
    c.Fill(1, last, last, last, kGrey);
    c.Fill(last, 1, last, last, kGrey);
    // Dotted grid, four cells each way (two on the small image, which has
    // no room for more).
    const int inner = size - 4;  // pixels between the frame lines
    const int cells = size >= 24 ? 4 : 2;
    for (int j = 1; j < cells; ++j) {
        const int p = 1 + j * inner / cells;
        for (int t = 2; t < last - 1; t += 2) {
            c.Set(p, t, kSilver);
            c.Set(t, p, kSilver);
        }
    }
    // The trace, two pixels thick on the large image.
    const bool thick = size >= 24;
    const double span = inner - 1;
    for (std::size_t i = 0; i + 1 < std::size(kTrace); ++i) {
        const int x0 = 2 + static_cast<int>(kTrace[i][0] * span + 0.5);
        const int y0 = 2 + static_cast<int>((1.0 - kTrace[i][1]) * span + 0.5);
        const int x1 = 2 + static_cast<int>(kTrace[i + 1][0] * span + 0.5);
        const int y1 = 2 + static_cast<int>((1.0 - kTrace[i + 1][1]) * span + 0.5);
        c.Line(x0, y0, x1, y1, kRed, thick);
    }
    // Keep the trace inside the frame.
    c.Fill(0, 0, last - 1, 0, kNavy);
    c.Fill(0, 0, 0, last - 1, kNavy);
    c.Fill(0, last - 1, last - 1, last - 1, kNavy);
    c.Fill(last - 1, 0, last - 1, last - 1, kNavy);
    return IconImage{size, c.Take()};
}

std::vector<IconImage> AppIconImages() { return {AppIconImage(32), AppIconImage(16)}; }

}  // namespace res
