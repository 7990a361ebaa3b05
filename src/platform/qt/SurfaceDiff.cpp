#include "platform/qt/SurfaceDiff.h"

#include <algorithm>
#include <cstring>

namespace plat::qt {
namespace {

// A band of rows and a chunk of columns is the unit of difference: a band
// of rows makes rectangles the region of a repaint keeps as they are (it
// splits rectangles at every top and bottom of another), and a chunk lets
// a row be compared in blocks rather than pixel by pixel.
constexpr int kBandRows = 8;
constexpr int kChunkPixels = 16;
// Changed chunks this close are one rectangle: a rectangle more costs a
// request of its own, a few pixels more cost little.
constexpr int kJoinChunks = 2;

}  // namespace

std::vector<QRect> DifferingAreas(const QImage& a, const QImage& b, const QRect& area) {
    const QRect within = area & a.rect();
    if (within.isEmpty()) return {};
    if (a.size() != b.size() || a.format() != b.format() || a.depth() != 32) return {within};
    const int chunks = (within.width() + kChunkPixels - 1) / kChunkPixels;
    std::vector<bool> changed(static_cast<std::size_t>(chunks));
    std::vector<QRect> out;
    for (int top = within.top(); top <= within.bottom(); top += kBandRows) {
        const int rows = std::min(kBandRows, within.bottom() + 1 - top);
        std::fill(changed.begin(), changed.end(), false);
        bool any = false;
        for (int y = top; y < top + rows; ++y) {
            const auto* ra = reinterpret_cast<const quint32*>(a.constScanLine(y)) + within.left();
            const auto* rb = reinterpret_cast<const quint32*>(b.constScanLine(y)) + within.left();
            for (int c = 0; c < chunks; ++c) {
                if (changed[static_cast<std::size_t>(c)]) continue;
                const int from = c * kChunkPixels;
                const int n = std::min(kChunkPixels, within.width() - from);
                if (std::memcmp(ra + from, rb + from, static_cast<std::size_t>(n) * sizeof(quint32)) != 0) {
                    changed[static_cast<std::size_t>(c)] = true;
                    any = true;
                }
            }
        }
        if (!any) continue;
        for (int c = 0; c < chunks;) {
            if (!changed[static_cast<std::size_t>(c)]) {
                ++c;
                continue;
            }
            int last = c;
            for (int k = c + 1; k < chunks && k <= last + kJoinChunks; ++k)
                if (changed[static_cast<std::size_t>(k)]) last = k;
            const int left = within.left() + c * kChunkPixels;
            const int right = std::min(within.left() + (last + 1) * kChunkPixels, within.right() + 1);
            out.emplace_back(left, top, right - left, rows);
            c = last + 1;
        }
    }
    return out;
}

}  // namespace plat::qt
