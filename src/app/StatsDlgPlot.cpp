#include "app/StatsDlgPlot.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr plat::COLORREF kWhite = 0x00FFFFFF;
constexpr plat::COLORREF kGrid = 0x00C8C8C8;
constexpr plat::COLORREF kFrame = 0x00404040;
constexpr plat::COLORREF kText = 0x00000000;
constexpr int kPad = 6;
constexpr int kMajorTick = 6, kMinorTick = 3;

bool Plottable(double v) { return v > 0.0 && std::isfinite(v); }

}  // namespace

void CDevPlot::SetCurves(std::vector<Curve> curves, stats::DevKind kind) {
    // A log axis has no place for zero or NaN.
    for (Curve& c : curves) {
        c.hollow.resize(c.rows.size(), false);
        std::vector<stats::DevRow> rows;
        std::vector<bool> hollow;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            if (!Plottable(c.rows[i].tauS) || !Plottable(c.rows[i].fractional)) continue;
            rows.push_back(c.rows[i]);
            hollow.push_back(c.hollow[i]);
        }
        c.rows = std::move(rows);
        c.hollow = std::move(hollow);
    }
    m_curves = std::move(curves);
    m_kind = kind;
    if (m_pWnd) m_pWnd->Invalidate(false);
}

std::optional<CDevPlot::Decades> CDevPlot::AxisDecades() const {
    double tLo = INFINITY, tHi = -INFINITY, dLo = INFINITY, dHi = -INFINITY;
    for (const Curve& c : m_curves) {
        for (const stats::DevRow& r : c.rows) {
            tLo = std::min(tLo, r.tauS);
            tHi = std::max(tHi, r.tauS);
            dLo = std::min(dLo, Plottable(r.low) ? r.low : r.fractional);
            dHi = std::max(dHi, Plottable(r.high) ? r.high : r.fractional);
        }
    }
    if (!(tLo <= tHi)) return std::nullopt;
    Decades d{int(std::floor(std::log10(tLo))), int(std::ceil(std::log10(tHi))), int(std::floor(std::log10(dLo))),
              int(std::ceil(std::log10(dHi)))};
    // At least one decade on each axis, so a single point has room.
    if (d.tauHigh <= d.tauLow) d.tauHigh = d.tauLow + 1;
    if (d.devHigh <= d.devLow) d.devHigh = d.devLow + 1;
    return d;
}

std::string CDevPlot::DecadeLabel(int exponent) {
    static const char* const kDigits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string out = "10";
    if (exponent < 0) out += "⁻";
    const std::string digits = std::to_string(std::abs(exponent));
    for (char c : digits) out += kDigits[c - '0'];
    return out;
}

std::string CDevPlot::AxisTitle(stats::DevKind kind) {
    std::string name(stats::KindName(kind));
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The time kinds are in seconds; the others are fractional.
    const bool seconds = stats::IsTimeDeviation(kind) || stats::IsTimeError(kind);
    return seconds ? name + " (s)" : "fractional " + name;
}

int CDevPlot::LabelStep(int decades, int labelPx, int spanPx) {
    for (int step : {1, 2, 5, 10, 20, 50}) {
        const int labels = decades / step + 1;
        if (labels * (labelPx + kPad) <= spanPx + labelPx) return step;
    }
    return 100;
}

std::string CDevPlot::PointLabel(const stats::DevRow& row) { return "α=" + std::to_string(row.alpha); }

namespace {

std::string LabelOf(const CDevPlot::Curve& c, std::size_t i) {
    return c.hollow[i] ? CDevPlot::kNegativeLabel : CDevPlot::PointLabel(c.rows[i]);
}

bool Overlap(const plat::RECT& a, const plat::RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool OverlapsAny(const plat::RECT& r, const std::vector<plat::RECT>& others) {
    for (const plat::RECT& o : others)
        if (Overlap(r, o)) return true;
    return false;
}

// The first place for a box of w x h inside `area` that meets none of
// `avoid`: the top right corner, the other corners, then along the top and
// the bottom edge from the right, then row by row.
std::optional<plat::RECT> FreePlace(const plat::RECT& area, int w, int h, const std::vector<plat::RECT>& avoid) {
    if (area.Width() < w || area.Height() < h) return std::nullopt;
    auto at = [&](int x, int y) { return plat::RECT{x, y, x + w, y + h}; };
    const int xr = area.right - w, yb = area.bottom - h;
    for (const plat::RECT& r : {at(xr, area.top), at(area.left, area.top), at(xr, yb), at(area.left, yb)})
        if (!OverlapsAny(r, avoid)) return r;
    constexpr int kStep = 4;
    for (int y : {area.top, yb})
        for (int x = xr; x >= area.left; x -= kStep)
            if (!OverlapsAny(at(x, y), avoid)) return at(x, y);
    for (int y = area.top; y <= yb; y += kStep)
        for (int x = xr; x >= area.left; x -= kStep)
            if (!OverlapsAny(at(x, y), avoid)) return at(x, y);
    return std::nullopt;
}

}  // namespace

void CDevPlot::DrawItem(plat::CDC& dc) {
    const plat::RECT box = m_pWnd ? m_pWnd->GetClientRect() : dc.GetClipBox();
    dc.FillSolidRect(box, kWhite);
    m_drawn = Drawn{};
    const std::optional<Decades> d = AxisDecades();
    const plat::POINT em = dc.GetTextExtent("10⁻¹⁰");
    const int lineH = em.y > 0 ? em.y : 12;
    const int labelW = em.x > 0 ? em.x : 36;

    // The frame leaves room for the numbers and titles left of and under it.
    const int left = box.left + lineH + labelW + 2 * kPad;
    const int right = box.right - labelW / 2 - kPad;
    int top = box.top + lineH / 2 + kPad;
    const int bottom = box.bottom - 2 * lineH - kPad;
    if (right - left < 20 || bottom - top < 20) return;

    // Where the points, bars and labels fall for a frame whose top is `frameTop`.
    struct Layout {
        std::vector<std::vector<plat::POINT>> points;
        std::vector<std::vector<plat::RECT>> bars;
        std::vector<std::vector<std::optional<plat::RECT>>> labels;  // the labels to show
        std::vector<plat::RECT> hard;                                // points and bars
    };
    const auto layOut = [&](int frameTop) {
        Layout g;
        if (!d) return g;
        const int w = right - left, h = bottom - frameTop;
        const double tauSpan = d->tauHigh - d->tauLow, devSpan = d->devHigh - d->devLow;
        const auto X = [&](double lg) { return left + int(std::lround((lg - d->tauLow) / tauSpan * w)); };
        const auto Y = [&](double lg) { return bottom - int(std::lround((lg - d->devLow) / devSpan * h)); };
        for (const Curve& c : m_curves) {
            auto& points = g.points.emplace_back();
            auto& bars = g.bars.emplace_back();
            for (const stats::DevRow& r : c.rows) {
                const plat::POINT p{X(std::log10(r.tauS)), Y(std::log10(r.fractional))};
                points.push_back(p);
                // A point's disc and its pen, and a pixel to spare around each.
                g.hard.push_back({p.x - 5, p.y - 5, p.x + 6, p.y + 6});
                plat::RECT bar{};
                if (Plottable(r.low) && Plottable(r.high)) {
                    bar = {p.x - 3, Y(std::log10(r.high)), p.x + 4, Y(std::log10(r.low)) + 1};
                    g.hard.push_back({bar.left - 1, bar.top - 2, bar.right + 1, bar.bottom + 1});
                }
                bars.push_back(bar);
            }
        }
        // A noise label that would run into another, or over a point or an
        // error bar of another row, is left out: the table says it too.
        std::vector<plat::RECT> shownLabels;
        for (std::size_t ci = 0; ci < m_curves.size(); ++ci) {
            auto& labels = g.labels.emplace_back();
            for (std::size_t i = 0; i < g.points[ci].size(); ++i) {
                const plat::POINT p = g.points[ci][i];
                if (!m_curves[ci].noiseLabels && !m_curves[ci].hollow[i]) {
                    labels.push_back(std::nullopt);
                    continue;
                }
                const plat::POINT size = dc.GetTextExtent(LabelOf(m_curves[ci], i));
                const plat::RECT label{p.x + 5, p.y - 2 - size.y, p.x + 5 + size.x, p.y - 2};
                const plat::RECT own{p.x - 5, p.y - 5, p.x + 6, p.y + 6};
                bool fits = label.right <= box.right && label.top >= box.top && !OverlapsAny(label, shownLabels);
                for (const plat::RECT& h : g.hard) fits = fits && (h == own || !Overlap(label, h));
                labels.push_back(fits ? std::optional<plat::RECT>(label) : std::nullopt);
                if (fits) shownLabels.push_back(label);
            }
        }
        return g;
    };
    Layout g = layOut(top);

    // The legend, once there is something to tell apart: where it covers no
    // point, no error bar and if it can be no label; else above the frame.
    std::optional<plat::RECT> legend;
    if (m_curves.size() > 1 && d) {
        int widest = 0;
        for (const Curve& c : m_curves) widest = std::max(widest, int(dc.GetTextExtent(c.name).x));
        const int legendW = widest + 34, legendH = int(m_curves.size()) * lineH + 4;
        const plat::RECT inside{left + 2, top + 2, right - 2, bottom - 2};
        std::vector<plat::RECT> all = g.hard;
        for (const auto& labels : g.labels)
            for (const auto& l : labels)
                if (l) all.push_back(*l);
        legend = FreePlace(inside, legendW, legendH, all);
        if (!legend) legend = FreePlace(inside, legendW, legendH, g.hard);
        if (!legend) {
            top = box.top + legendH + kPad + lineH / 2;
            if (bottom - top >= 20) {
                g = layOut(top);
                legend = plat::RECT{right - legendW, box.top + kPad / 2, right, box.top + kPad / 2 + legendH};
            }
        }
    }
    m_drawn.frame = {left, top, right, bottom};
    m_drawn.points = g.points;
    m_drawn.bars = g.bars;
    m_drawn.legend = legend;

    const int w = right - left, h = bottom - top;
    dc.TextOut((left + right) / 2, box.bottom - 2, "tau (s)", plat::TA_CENTER | plat::TA_BOTTOM, kText);
    dc.TextOut(box.left + 2, (top + bottom) / 2, AxisTitle(m_kind), plat::TA_CENTER | plat::TA_TOP, kText, true);

    const plat::LogPen old = dc.SelectPen({plat::PenStyle::Solid, 1, kFrame});
    const plat::POINT frame[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    if (!d) {
        dc.Polyline(frame);
        dc.SelectPen(old);
        return;
    }
    const double tauSpan = d->tauHigh - d->tauLow, devSpan = d->devHigh - d->devLow;
    auto X = [&](double lg) { return left + int(std::lround((lg - d->tauLow) / tauSpan * w)); };
    auto Y = [&](double lg) { return bottom - int(std::lround((lg - d->devLow) / devSpan * h)); };

    // Decades: a dotted grid line, a long tick and (as room allows) the number;
    // 2 .. 9 times each: a short tick inside the frame.
    const int tauStep = LabelStep(d->tauHigh - d->tauLow, labelW, w);
    const int devStep = LabelStep(d->devHigh - d->devLow, lineH, h);
    for (int k = d->tauLow; k <= d->tauHigh; ++k) {
        const int x = X(k);
        dc.SelectPen({plat::PenStyle::Dot, 1, kGrid});
        dc.MoveTo(x, top);
        dc.LineTo(x, bottom);
        dc.SelectPen({plat::PenStyle::Solid, 1, kFrame});
        dc.MoveTo(x, bottom);
        dc.LineTo(x, bottom - kMajorTick);
        if ((k - d->tauLow) % tauStep == 0) dc.TextOut(x, bottom + 3, DecadeLabel(k), plat::TA_CENTER | plat::TA_TOP, kText);
        for (int m = 2; k < d->tauHigh && m <= 9; ++m) {
            const int xm = X(k + std::log10(double(m)));
            dc.MoveTo(xm, bottom);
            dc.LineTo(xm, bottom - kMinorTick);
        }
    }
    for (int k = d->devLow; k <= d->devHigh; ++k) {
        const int y = Y(k);
        dc.SelectPen({plat::PenStyle::Dot, 1, kGrid});
        dc.MoveTo(left, y);
        dc.LineTo(right, y);
        dc.SelectPen({plat::PenStyle::Solid, 1, kFrame});
        dc.MoveTo(left, y);
        dc.LineTo(left + kMajorTick, y);
        if ((k - d->devLow) % devStep == 0) dc.TextOut(left - 4, y, DecadeLabel(k), plat::TA_RIGHT | plat::TA_VCENTER, kText);
        for (int m = 2; k < d->devHigh && m <= 9; ++m) {
            const int ym = Y(k + std::log10(double(m)));
            dc.MoveTo(left, ym);
            dc.LineTo(left + kMinorTick, ym);
        }
    }
    dc.SelectPen({plat::PenStyle::Solid, 1, kFrame});
    dc.Polyline(frame);

    for (std::size_t ci = 0; ci < m_curves.size(); ++ci) {
        const Curve& c = m_curves[ci];
        const std::vector<plat::POINT>& points = g.points[ci];
        // The error bar: the interval of the row, with short caps.
        dc.SelectPen({plat::PenStyle::Solid, 1, c.color});
        for (std::size_t i = 0; i < points.size(); ++i) {
            const plat::RECT& bar = g.bars[ci][i];
            if (bar.Height() <= 0) continue;
            const int x = points[i].x, y1 = bar.top, y0 = bar.bottom - 1;
            dc.MoveTo(x, y0);
            dc.LineTo(x, y1 - 1);
            dc.MoveTo(x - 3, y0);
            dc.LineTo(x + 4, y0);
            dc.MoveTo(x - 3, y1);
            dc.LineTo(x + 4, y1);
        }
        dc.SelectPen({plat::PenStyle::Solid, 2, c.color});
        dc.Polyline(points);
        const std::optional<plat::COLORREF> oldBrush = dc.SelectBrush(c.color);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const plat::POINT p = points[i];
            // A ring, white inside: a value that is no deviation, only the size of one.
            if (c.hollow[i]) {
                dc.SelectBrush(kWhite);
                dc.SelectPen({plat::PenStyle::Solid, 1, c.color});
                dc.Ellipse({p.x - 4, p.y - 4, p.x + 5, p.y + 5});
                dc.SelectPen({plat::PenStyle::Solid, 2, c.color});
                dc.SelectBrush(c.color);
            } else {
                dc.Ellipse({p.x - 3, p.y - 3, p.x + 4, p.y + 4});
            }
        }
        dc.SelectBrush(oldBrush);
        // The noise type each interval assumes, beside its point, so an odd
        // error bar can be told at once (not under the legend).
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::optional<plat::RECT>& label = g.labels[ci][i];
            if (!label || (legend && Overlap(*label, *legend))) continue;
            m_drawn.labels.push_back(*label);
            dc.TextOut(label->left, label->bottom, LabelOf(c, i), plat::TA_LEFT | plat::TA_BOTTOM, c.color);
        }
    }

    if (legend) {
        dc.FillSolidRect(*legend, kWhite);
        dc.SelectPen({plat::PenStyle::Solid, 1, kGrid});
        const plat::POINT edge[] = {{legend->left, legend->top}, {legend->right - 1, legend->top},
                                    {legend->right - 1, legend->bottom - 1}, {legend->left, legend->bottom - 1},
                                    {legend->left, legend->top}};
        dc.Polyline(edge);
        const int lx = legend->left + 4, ly = legend->top + 2;
        for (std::size_t i = 0; i < m_curves.size(); ++i) {
            const int y = ly + int(i) * lineH + lineH / 2;
            dc.SelectPen({plat::PenStyle::Solid, 2, m_curves[i].color});
            dc.MoveTo(lx, y);
            dc.LineTo(lx + 20, y);
            dc.TextOut(lx + 26, y, m_curves[i].name, plat::TA_LEFT | plat::TA_VCENTER, kText);
        }
    }
    dc.SelectPen(old);
}
