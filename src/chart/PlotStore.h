// The chart's sample store: every reading since the last clear, with the
// time it arrived, the running extremes of all readings appended, and the
// block extremes that let a paint find any range's extremes without
// reading every sample of it.
//
// Threading: the store belongs to the UI thread that made it; the serial
// worker only posts messages. Every mutating verb asserts that it runs on
// that thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

#include "chart/SampleEnvelope.h"

class CPlotStore {
public:
    static constexpr std::int64_t kStoreSize = 500000;  // samples kept at most

    // Allocates the whole store at once; HasStorage() tells whether that worked.
    CPlotStore();
    CPlotStore(const CPlotStore&) = delete;
    CPlotStore& operator=(const CPlotStore&) = delete;

    // False when the arrays could not be allocated: every reading is then refused.
    bool HasStorage() const { return m_pSamples && m_pArrivalMs && m_envelope.HasStorage(); }

    // Keeps `value` unless the store is full. A refused reading still moves
    // the running extremes: they cover every reading, stored or not.
    void AppendSample(double value, std::int64_t arrivalMs = 0);
    // The same for each value in turn; arrivalMs[i] goes with values[i], and
    // values beyond the end of arrivalMs arrive at 0. Returns how many were
    // stored.
    std::size_t AppendSamples(std::span<const double> values, std::span<const std::int64_t> arrivalMs);
    // Empties the store. The running extremes stay until the next reading,
    // which starts them again.
    void ClearSamples();

    std::int64_t Count() const { return m_nSampleCount; }
    bool IsFull() const { return m_nSampleCount >= kStoreSize; }
    // Readings refused since the last clear because the store was full.
    std::int64_t Refused() const { return m_nRefused; }
    // The stored samples, oldest first, and their arrival times in milliseconds.
    std::span<const double> Samples() const;
    std::span<const std::int64_t> ArrivalTimes() const;
    // Largest and smallest reading since the last clear; both 0 before the first one.
    double Maximum() const { return m_dMaximum; }
    double Minimum() const { return m_dMinimum; }
    // Lowest and highest stored sample of [first, last), 0 <= first < last <=
    // Count(), exactly as a fold over those samples in order gives them
    // (lo = hi = the first; then hi = std::max(hi, x), lo = std::min(lo, x)).
    CSampleEnvelope::Extremes RangeExtremes(std::int64_t first, std::int64_t last) const {
        return m_envelope.Of(Samples(), first, last);
    }

    bool OnOwnerThread() const { return std::this_thread::get_id() == m_owner; }

private:
    friend struct PlotCtrlTestAccess;

    bool Take(double value, std::int64_t arrivalMs);

    std::unique_ptr<double[]> m_pSamples;
    std::unique_ptr<std::int64_t[]> m_pArrivalMs;
    CSampleEnvelope m_envelope{kStoreSize};
    std::int64_t m_nSampleCount = 0;
    std::int64_t m_nRefused = 0;
    double m_dMaximum = 0.0;
    double m_dMinimum = 0.0;
    std::thread::id m_owner = std::this_thread::get_id();
};
