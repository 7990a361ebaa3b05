// From the sample store to display columns: which samples are in view
// (view start and samples per column, with Auto X and X-Scroll applied), and
// one value or one lowest/highest pair per column.
#include <algorithm>
#include <cstdint>
#include <span>

#include "chart/PlotCtrl.h"

namespace {

// Below this zoom every column shows one sample; a zoom that came out a
// rounding error above 1.0 must not drop into the sparser paths.
constexpr double kOneSampleLimit = 1.000001;

// Smallest and largest of the filled columns' values, as the columns are filled.
struct ShownExtents {
    double lo = 0.0;
    double hi = 0.0;
    bool any = false;
    void Take(double colLo, double colHi) {
        if (!any) {
            lo = colLo;
            hi = colHi;
            any = true;
            return;
        }
        if (colHi > hi) hi = colHi;
        if (colLo < lo) lo = colLo;
    }
};

// The samples a paint may look at, with the view members taken within their
// bounds so that no index leaves the store, whoever set them last.
struct View {
    const double* samples;
    std::int64_t n;      // stored samples
    std::int64_t start;  // 0..n
    double zoom;         // 1..kMaxSamplesPerCol
    int columns;         // most columns to fill, 0..kColArraySize
};

int OneSamplePerColumn(const View& v, PlotViewState& c, ShownExtents& ext) {
    const std::int64_t avail = v.n - v.start;
    const int count = static_cast<int>(std::min<std::int64_t>(v.columns, avail));
    for (int i = 0; i < count; ++i) {
        const double x = v.samples[v.start + i];
        c.m_pColValue[i] = x;
        c.m_pColAvg[i] = x;
        c.m_pColMin[i] = x;
        c.m_pColMax[i] = x;
        ext.Take(x, x);
    }
    return std::max(count, 0);
}

int Equidistant(const View& v, PlotViewState& c, ShownExtents& ext) {
    // first(i) <= n - 1 exactly when i * zoom + 0.5 < n - start: the test is
    // made on the double, so nothing out of range is ever converted.
    const double avail = static_cast<double>(v.n - v.start);
    int i = 0;
    for (; i < v.columns; ++i) {
        const double t = i * v.zoom + 0.5;
        if (!(t < avail)) break;
        const double x = v.samples[v.start + static_cast<std::int64_t>(t)];
        c.m_pColValue[i] = x;
        ext.Take(x, x);
    }
    return i;
}

// first(i) limited to the newest index n - 1. The newest sample therefore
// never enters an Average or Peak to Peak column (the ranges are half-open).
struct ClampedBounds {
    const View& v;
    double lastOffset;  // n - 1 - start
    explicit ClampedBounds(const View& view) : v(view), lastOffset(static_cast<double>(view.n - 1 - view.start)) {}
    std::int64_t First(int i) const {
        const double t = i * v.zoom + 0.5;
        return t >= lastOffset ? v.n - 1 : v.start + static_cast<std::int64_t>(t);
    }
};

// The store answers each column's sum exactly from its running sums (or
// its block sums); the mean is that sum rounded once, divided by the count.
// Each boundary is marked once, for the columns on both sides of it.
int Average(const View& v, const CPlotStore& store, PlotViewState& c, ShownExtents& ext) {
    const ClampedBounds bounds(v);
    double* out = c.m_pColAvg.get();
    CExactSum scratch;
    std::int64_t a = bounds.First(0);
    CBlockSums::Mark markA = store.SumMark(a);
    int i = 0;
    for (; i < v.columns; ++i) {
        const std::int64_t b = bounds.First(i + 1);
        if (a == b) break;
        const CBlockSums::Mark markB = store.SumMark(b);
        const double mean = store.RangeSum(markA, markB, scratch) / static_cast<double>(b - a);
        out[i] = mean;
        ext.Take(mean, mean);
        a = b;
        markA = markB;
    }
    return i;
}

// The store answers each column's extremes from its block extremes, the
// same values the fold over the column's samples gives.
int PeakToPeak(const View& v, const CPlotStore& store, PlotViewState& c, ShownExtents& ext) {
    const ClampedBounds bounds(v);
    double* outMin = c.m_pColMin.get();
    double* outMax = c.m_pColMax.get();
    std::int64_t a = bounds.First(0);
    int i = 0;
    for (; i < v.columns; ++i) {
        const std::int64_t b = bounds.First(i + 1);
        if (a == b) break;
        const CSampleEnvelope::Extremes e = store.RangeExtremes(a, b);
        outMin[i] = e.lo;
        outMax[i] = e.hi;
        ext.Take(e.lo, e.hi);
        a = b;
    }
    return i;
}

}  // namespace

void CPlotCtrl::UpdateViewWindow() {
    const std::int64_t n = m_pStore->Count();
    if (m_nViewStart >= n) m_nViewStart = n;
    if (m_nViewStart < 0) m_nViewStart = 0;
    if (!(m_dSamplesPerCol >= 1.0)) m_dSamplesPerCol = 1.0;
    if (m_dSamplesPerCol > kMaxSamplesPerCol) m_dSamplesPerCol = kMaxSamplesPerCol;

    const std::int64_t capacity = m_nColCapacity;
    if (m_bAutoX) {
        // Every sample from the view start to the newest fits the width.
        if (capacity - 1 == 0) {
            m_dSamplesPerCol = 1.0;
        } else {
            m_dSamplesPerCol = static_cast<double>(n - m_nViewStart) / static_cast<double>(capacity - 1);
        }
        if (m_dSamplesPerCol < 1.0) m_dSamplesPerCol = 1.0;
    } else if (m_bXScroll) {
        // The newest sample at the right edge. A plot with no room for a
        // column shows nothing, so the start stays at the newest end.
        const double span = static_cast<double>(capacity - 2) * m_dSamplesPerCol + 0.5;
        if (span >= static_cast<double>(n)) {
            m_nViewStart = 0;
        } else {
            m_nViewStart = span < 1.0 ? n : n - static_cast<std::int64_t>(span);
        }
    }
}

void CPlotCtrl::ReduceToColumns() {
    if (!HasStorage()) {
        m_nColCount = 0;
        return;
    }
    const std::span<const double> samples = m_pStore->Samples();
    const auto n = static_cast<std::int64_t>(samples.size());
    const bool oneSample = !(m_dSamplesPerCol >= kOneSampleLimit);
    if (oneSample) m_dSamplesPerCol = 1.0;
    const View view{samples.data(), n, std::clamp<std::int64_t>(m_nViewStart, 0, n),
                    std::min(m_dSamplesPerCol, kMaxSamplesPerCol),
                    static_cast<int>(std::clamp<std::int64_t>(std::int64_t{m_nColCapacity} - 2, 0, kColArraySize))};

    ShownExtents ext;
    int filled = 0;
    if (oneSample) {
        filled = OneSamplePerColumn(view, *this, ext);
    } else {
        switch (m_nDisplayMode) {
            case 0: filled = Equidistant(view, *this, ext); break;
            case 1: filled = Average(view, *m_pStore, *this, ext); break;
            case 2: filled = PeakToPeak(view, *m_pStore, *this, ext); break;
            default: break;  // no such mode: nothing to show
        }
    }
    m_nColCount = filled;
    if (ext.any) {
        m_dShownMin = ext.lo;
        m_dShownMax = ext.hi;
    }
}
