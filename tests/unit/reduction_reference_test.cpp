// The display columns of every mode against a plain reference reduction
// that reads every sample of every column: random readings (stretches of
// signed zeros, where the first of equal extremes decides the bits, and
// stretches of noise), stores that end on and beside block edges up to a
// full store, filled in one batch, one by one, in uneven batches or after a
// clear; views at many zooms (one sample per column, fractional, wider than
// any block) and starts, with Auto X. Columns and shown extents must agree
// bit for bit. An Average column is the exact sum of its samples rounded
// once, divided by their count.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "PlotCtrlTestAccess.h"
#include "chart/ExactSum.h"
#include "chart/PlotCtrl.h"

namespace {

constexpr double kUntouched = -777.0;
constexpr int kCols = CPlotCtrl::kColArraySize;

// What a reduction leaves: the four column arrays (untouched entries keep
// the marker), the filled count and the shown extents.
struct Columns {
    std::vector<double> value = std::vector<double>(kCols, kUntouched);
    std::vector<double> avg = value, min = value, max = value;
    int count = 0;
    double shownMin = 0.0, shownMax = 0.0;
};

// The reduction as it reads when every column visits each of its samples:
// the oracle the chart's faster paths must match.
Columns Reference(std::span<const double> samples, std::int64_t start, double zoom, int capacity, int mode,
                  double shownMin, double shownMax) {
    Columns out;
    const auto n = static_cast<std::int64_t>(samples.size());
    const double* s = samples.data();
    start = std::clamp<std::int64_t>(start, 0, n);
    const bool oneSample = !(zoom >= 1.000001);
    if (oneSample) zoom = 1.0;
    zoom = std::min(zoom, CPlotCtrl::kMaxSamplesPerCol);
    const int columns = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{capacity} - 2, 0, kCols));
    bool any = false;
    auto take = [&](double lo, double hi) {
        if (!any) {
            shownMin = lo;
            shownMax = hi;
            any = true;
        }
        if (hi > shownMax) shownMax = hi;
        if (lo < shownMin) shownMin = lo;
    };
    auto first = [&](int i) {
        const double t = i * zoom + 0.5;
        return t >= static_cast<double>(n - 1 - start) ? n - 1 : start + static_cast<std::int64_t>(t);
    };
    int i = 0;
    if (oneSample) {
        for (; i < columns && start + i < n; ++i) {
            const double x = s[start + i];
            out.value[i] = out.avg[i] = out.min[i] = out.max[i] = x;
            take(x, x);
        }
    } else if (mode == 0) {
        for (; i < columns; ++i) {
            const double t = i * zoom + 0.5;
            if (!(t < static_cast<double>(n - start))) break;
            out.value[i] = s[start + static_cast<std::int64_t>(t)];
            take(out.value[i], out.value[i]);
        }
    } else {
        for (std::int64_t a = first(0); i < columns; ++i) {
            const std::int64_t b = first(i + 1);
            if (a == b) break;
            CExactSum sum;
            double lo = s[a], hi = lo;
            for (std::int64_t k = a; k < b; ++k) sum.Add(s[k]);
            for (std::int64_t k = a + 1; k < b; ++k) {
                hi = std::max(hi, s[k]);
                lo = std::min(lo, s[k]);
            }
            if (mode == 1) {
                out.avg[i] = sum.Rounded() / static_cast<double>(b - a);
                take(out.avg[i], out.avg[i]);
            } else {
                out.min[i] = lo;
                out.max[i] = hi;
                take(lo, hi);
            }
            a = b;
        }
    }
    out.count = i;
    out.shownMin = shownMin;
    out.shownMax = shownMax;
    return out;
}

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

::testing::AssertionResult SameColumns(const Columns& got, const Columns& want) {
    if (got.count != want.count)
        return ::testing::AssertionFailure() << "columns " << got.count << ", want " << want.count;
    if (Bits(got.shownMin) != Bits(want.shownMin) || Bits(got.shownMax) != Bits(want.shownMax))
        return ::testing::AssertionFailure() << "shown " << got.shownMin << ".." << got.shownMax << ", want "
                                             << want.shownMin << ".." << want.shownMax;
    const std::pair<const char*, std::pair<const std::vector<double>*, const std::vector<double>*>> arrays[] = {
        {"value", {&got.value, &want.value}},
        {"avg", {&got.avg, &want.avg}},
        {"min", {&got.min, &want.min}},
        {"max", {&got.max, &want.max}}};
    for (const auto& [name, pair] : arrays)
        for (int i = 0; i < kCols; ++i)
            if (Bits((*pair.first)[i]) != Bits((*pair.second)[i]))
                return ::testing::AssertionFailure() << name << "[" << i << "] " << (*pair.first)[i] << ", want "
                                                     << (*pair.second)[i];
    return ::testing::AssertionSuccess();
}

// Stretches of signed zeros with a rare +-1, then of noise around a drift.
std::vector<double> Readings(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> noise(-5.0, 5.0);
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t r = rng();
        if ((i / 7000) % 2 == 0)
            v[i] = r % 1999 == 0 ? ((r >> 20) & 1 ? 1.0 : -1.0) : ((r >> 10) & 1 ? 0.0 : -0.0);
        else
            v[i] = 1e-4 * static_cast<double>(i) + noise(rng);
    }
    return v;
}

enum class Fill { OneBatch, OneByOne, UnevenBatches, AfterAClear };

struct StoreCase {
    std::int64_t size;
    Fill fill;
};

std::string Name(const ::testing::TestParamInfo<StoreCase>& info) {
    static const char* const fills[] = {"OneBatch", "OneByOne", "UnevenBatches", "AfterAClear"};
    return std::to_string(info.param.size) + "_" + fills[static_cast<int>(info.param.fill)];
}

void FillStore(CPlotCtrl& c, const std::vector<double>& v, Fill fill) {
    switch (fill) {
        case Fill::OneBatch: c.AppendSamples(v, {}); break;
        case Fill::OneByOne:
            for (double x : v) c.AppendSample(x);
            break;
        case Fill::UnevenBatches: {
            const std::size_t sizes[] = {1, 7, 5000, 63, 33001, 2};
            for (std::size_t at = 0, k = 0; at < v.size(); ++k) {
                const std::size_t take = std::min(sizes[k % std::size(sizes)], v.size() - at);
                c.AppendSamples(std::span<const double>(v).subspan(at, take), {});
                at += take;
            }
            break;
        }
        case Fill::AfterAClear:
            c.AppendSamples(std::vector<double>(600000, 1e300), {});
            c.ClearSamples();
            c.AppendSamples(v, {});
            break;
    }
}

class ReductionReference : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ReductionReference, EveryModeZoomAndStartMatchesTheReference) {
    const StoreCase& sc = GetParam();
    const std::vector<double> v = Readings(static_cast<std::size_t>(sc.size), static_cast<std::uint64_t>(sc.size));
    CPlotCtrl c;
    ASSERT_TRUE(c.HasStorage());
    FillStore(c, v, sc.fill);
    ASSERT_EQ(c.Store().Count(), sc.size);

    struct View {
        double zoom;
        std::int64_t start;
        int capacity;
        bool autoX;
    };
    std::vector<View> views;
    const std::int64_t n = sc.size;
    for (const double zoom : {1.0, 1.0000005, 1.5, 2.5, 7.3, 8.0, 63.9, 64.0, 513.7, 4096.0, 40000.25, 5e5})
        for (const std::int64_t start : {std::int64_t{0}, std::int64_t{9}, n / 2 + 3})
            views.push_back({zoom, start, 480, false});
    views.push_back({1.0, 0, 480, true});
    views.push_back({1.0, 5, CPlotCtrl::kMaxColCapacity, true});
    views.push_back({1.0, n - 700, 480, true});

    for (const int mode : {0, 1, 2}) {
        for (const View& w : views) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", zoom " << w.zoom << ", start " << w.start
                                              << ", capacity " << w.capacity << (w.autoX ? ", Auto X" : ""));
            PlotViewState& s = State(c);
            s.m_nDisplayMode = mode;
            s.m_nColCapacity = w.capacity;
            s.m_dSamplesPerCol = w.zoom;
            s.m_nViewStart = w.start;
            s.m_bAutoX = w.autoX;
            s.m_bXScroll = false;
            s.m_dShownMin = 123.0;
            s.m_dShownMax = 456.0;
            for (int i = 0; i < kCols; ++i)
                s.m_pColValue[i] = s.m_pColAvg[i] = s.m_pColMin[i] = s.m_pColMax[i] = kUntouched;
            c.UpdateViewWindow();
            const Columns want =
                Reference(v, c.ViewStart(), c.SamplesPerColumn(), w.capacity, mode, 123.0, 456.0);
            c.ReduceToColumns();
            Columns got;
            got.value.assign(s.m_pColValue.get(), s.m_pColValue.get() + kCols);
            got.avg.assign(s.m_pColAvg.get(), s.m_pColAvg.get() + kCols);
            got.min.assign(s.m_pColMin.get(), s.m_pColMin.get() + kCols);
            got.max.assign(s.m_pColMax.get(), s.m_pColMax.get() + kCols);
            got.count = c.ColumnCount();
            got.shownMin = c.ShownMin();
            got.shownMax = c.ShownMax();
            ASSERT_TRUE(SameColumns(got, want));
        }
    }
}

// Ends on and beside the blocks of 8, 64, 512, 4096 and 32768 samples, and a full store.
std::vector<StoreCase> StoreCases() {
    std::vector<StoreCase> cases;
    for (const std::int64_t size : {2, 17, 64, 65, 513, 4095, 32769, 100003, 262144, 500000})
        for (const Fill fill : {Fill::OneBatch, Fill::OneByOne, Fill::UnevenBatches, Fill::AfterAClear})
            cases.push_back({size, fill});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stores, ReductionReference, ::testing::ValuesIn(StoreCases()), Name);

}  // namespace
