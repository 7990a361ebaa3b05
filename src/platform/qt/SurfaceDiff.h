// Where two images of the same size differ, as rectangles a repaint can
// take: a chart drawn again whole for a new Y range changes its trace and
// its grid lines, not its background, and only what changed need reach the
// screen (and the display server).
#pragma once
#include <QImage>
#include <QRect>
#include <vector>

namespace plat::qt {

// The rectangles (in the images' pixels, within `area`) that cover every
// pixel where `a` and `b` differ. They lie in bands of rows and are a few
// pixels wider and taller than the difference, few enough for a repaint's
// region. Images of another size or format than each other: all of `area`.
std::vector<QRect> DifferingAreas(const QImage& a, const QImage& b, const QRect& area);

}  // namespace plat::qt
