#include "stats/Correlation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "stats/CompensatedSum.h"
#include "stats/SampleInterval.h"

namespace stats {

namespace {

// A run's readings in the order of their times: the times themselves, and
// for each its reading's index.
struct Ordered {
    std::vector<std::int64_t> times;
    std::vector<std::size_t> index;
    std::optional<double> intervalMs;  // the median interval
};

Ordered Order(const TimedRun& run) {
    Ordered o;
    const std::size_t n = std::min(run.values.size(), run.timesMs.size());
    o.index.resize(n);
    std::iota(o.index.begin(), o.index.end(), std::size_t{0});
    const auto t = run.timesMs.first(n);
    if (!std::is_sorted(t.begin(), t.end()))
        std::stable_sort(o.index.begin(), o.index.end(), [&](std::size_t a, std::size_t b) { return t[a] < t[b]; });
    o.times.reserve(n);
    for (std::size_t i : o.index) o.times.push_back(t[i]);
    if (const auto tau = Tau0Seconds(o.times)) o.intervalMs = *tau * 1000.0;
    return o;
}

double Gap(std::int64_t a, std::int64_t b) { return std::fabs(static_cast<double>(a) - static_cast<double>(b)); }

// The compensated mean of the values that `used` lets through.
template <class Used>
double Mean(std::span<const double> v, std::size_t n, const Used& used) {
    CompensatedSum sum;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (used(i)) sum.Add(v[i]);
    return sum.Value() / static_cast<double>(n);
}

}  // namespace

PairedReadings PairByTime(const TimedRun& x, const TimedRun& y) {
    PairedReadings out;
    const Ordered ox = Order(x), oy = Order(y);
    // No interval counts as the slowest: its readings are the sparse ones.
    out.onX = !ox.intervalMs || (oy.intervalMs && *ox.intervalMs >= *oy.intervalMs);
    const Ordered& slow = out.onX ? ox : oy;
    const Ordered& other = out.onX ? oy : ox;
    const std::optional<double> interval = slow.intervalMs ? slow.intervalMs : other.intervalMs;
    out.windowMs = interval ? *interval / 2.0 : 0.0;

    // Each reading of the slower run, in time order, with its nearest
    // partner; as the times go forward so do the partners, so readings that
    // want the same partner come one after another and the nearest keeps it.
    struct Pair {
        std::size_t slow, other;
        double gap;
    };
    std::optional<Pair> pending;
    const auto emit = [&](const Pair& p) {
        const std::size_t s = slow.index[p.slow], o = other.index[p.other];
        out.x.push_back(out.onX ? x.values[s] : x.values[o]);
        out.y.push_back(out.onX ? y.values[o] : y.values[s]);
        out.timesMs.push_back(slow.times[p.slow]);
    };
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < slow.times.size() && !other.times.empty(); ++i) {
        const std::int64_t at = slow.times[i];
        while (cursor + 1 < other.times.size() && other.times[cursor + 1] <= at) ++cursor;
        std::size_t best = cursor;
        if (cursor + 1 < other.times.size() && Gap(other.times[cursor + 1], at) < Gap(other.times[cursor], at))
            best = cursor + 1;
        const double gap = Gap(other.times[best], at);
        if (gap > out.windowMs) continue;
        if (pending && pending->other == best) {
            if (gap < pending->gap) pending = Pair{i, best, gap};
            continue;
        }
        if (pending) emit(*pending);
        pending = Pair{i, best, gap};
    }
    if (pending) emit(*pending);
    out.unpaired = slow.times.size() - out.x.size();
    return out;
}

std::optional<LineFit> FitLine(std::span<const double> x, std::span<const double> y) {
    if (x.size() != y.size()) return std::nullopt;
    const auto used = [&](std::size_t i) { return std::isfinite(x[i]) && std::isfinite(y[i]); };
    std::size_t n = 0;
    for (std::size_t i = 0; i < x.size(); ++i) n += used(i);
    if (n < 3) return std::nullopt;
    const double mx = Mean(x, n, used), my = Mean(y, n, used);

    // The means are only as exact as a double near them: the sums of the
    // deviations from them (zero for exact means) take out what is left, as
    // the corrected two-pass algorithm does.
    CompensatedSum sx, sy, sxx, sxy, syy;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!used(i)) continue;
        const double dx = x[i] - mx, dy = y[i] - my;
        sx.Add(dx);
        sy.Add(dy);
        sxx.Add(dx * dx);
        sxy.Add(dx * dy);
        syy.Add(dy * dy);
    }
    const double count = static_cast<double>(n);
    const double Sx = sx.Value(), Sy = sy.Value();
    const double Sxx = sxx.Value() - Sx * Sx / count, Sxy = sxy.Value() - Sx * Sy / count,
                 Syy = syy.Value() - Sy * Sy / count;
    if (!(Sxx > 0.0) || !std::isfinite(Sxx)) return std::nullopt;

    LineFit fit;
    fit.n = n;
    fit.slope = Sxy / Sxx;
    // The residuals themselves, not Syy - slope * Sxy, which cancels; their
    // mean (zero but for the means' rounding) is taken out of them and put
    // into the intercept.
    CompensatedSum se, sse;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!used(i)) continue;
        const double e = (y[i] - my) - fit.slope * (x[i] - mx);
        se.Add(e);
        sse.Add(e * e);
    }
    const double meanResidual = se.Value() / count;
    fit.intercept = (my - fit.slope * mx) + meanResidual;
    const double SSE = std::max(0.0, sse.Value() - se.Value() * meanResidual);
    fit.slopeUncertainty = std::sqrt(SSE / static_cast<double>(n - 2) / Sxx);
    fit.r = Syy > 0.0 ? std::clamp(Sxy / (std::sqrt(Sxx) * std::sqrt(Syy)), -1.0, 1.0)
                      : std::numeric_limits<double>::quiet_NaN();
    return fit;
}

}  // namespace stats
