// The chart's sample store: allocated once at full size, appended to one
// reading or one loaded batch at a time, emptied by Clear All, Connect and
// File Open.
#include "chart/PlotStore.h"

#include <cassert>
#include <new>

CPlotStore::CPlotStore() {
    m_pSamples.reset(new (std::nothrow) double[kStoreSize]);
    m_pArrivalMs.reset(new (std::nothrow) std::int64_t[kStoreSize]);
}

bool CPlotStore::Take(double value, std::int64_t arrivalMs) {
    const bool stored = m_nSampleCount < kStoreSize;
    if (stored) {
        m_pSamples[m_nSampleCount] = value;
        m_pArrivalMs[m_nSampleCount] = arrivalMs;
        ++m_nSampleCount;
    } else {
        ++m_nRefused;
    }
    if (m_nSampleCount == 1) {
        m_dMaximum = value;
        m_dMinimum = value;
    } else {
        if (value > m_dMaximum) m_dMaximum = value;
        if (value < m_dMinimum) m_dMinimum = value;
    }
    return stored;
}

void CPlotStore::AppendSample(double value, std::int64_t arrivalMs) {
    assert(OnOwnerThread());
    // Without a store there is nowhere to keep the reading: refuse it whole.
    if (!HasStorage()) return;
    if (Take(value, arrivalMs)) m_envelope.Extend(Samples(), m_nSampleCount - 1);
}

std::size_t CPlotStore::AppendSamples(std::span<const double> values, std::span<const std::int64_t> arrivalMs) {
    assert(OnOwnerThread());
    if (!HasStorage()) return 0;
    const std::int64_t before = m_nSampleCount;
    std::size_t stored = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        stored += Take(values[i], i < arrivalMs.size() ? arrivalMs[i] : 0) ? 1 : 0;
    // The blocks of a loaded file are built once, after the whole batch.
    m_envelope.Extend(Samples(), before);
    return stored;
}

void CPlotStore::ClearSamples() {
    assert(OnOwnerThread());
    m_nSampleCount = 0;
    m_nRefused = 0;
    m_envelope.Clear();
}

std::span<const double> CPlotStore::Samples() const {
    if (!m_pSamples) return {};
    return {m_pSamples.get(), static_cast<std::size_t>(m_nSampleCount)};
}

std::span<const std::int64_t> CPlotStore::ArrivalTimes() const {
    if (!m_pArrivalMs) return {};
    return {m_pArrivalMs.get(), static_cast<std::size_t>(m_nSampleCount)};
}
