// The chart's sample store: allocated once at full size, appended to one
// reading at a time, emptied by Clear All, Connect and File Open.
#include <new>

#include "chart/PlotCtrl.h"
#include "platform/Prompter.h"
#include "res/Strings.h"

CPlotCtrl::CPlotCtrl() {
    m_pColValue.reset(new (std::nothrow) double[kColArraySize]());
    m_pColMax.reset(new (std::nothrow) double[kColArraySize]());
    m_pColMin.reset(new (std::nothrow) double[kColArraySize]());
    m_pColAvg.reset(new (std::nothrow) double[kColArraySize]());
    m_pSamples.reset(new (std::nothrow) double[kStoreSize]);
    if (!HasStorage()) plat::MessageBox(0, res::text::Readable(res::text::kOutOfMemory), res::text::ReadableCaption(res::text::kOutOfMemoryCaption), plat::MB_OK);
}

CPlotCtrl::~CPlotCtrl() = default;

void CPlotCtrl::AppendSample(double value) {
    std::lock_guard guard(m_csData);
    // Without a store there is nowhere to keep the reading: refuse it whole.
    if (!m_pSamples) return;
    if (m_nSampleCount < kStoreSize) {
        m_pSamples[m_nSampleCount] = value;
        ++m_nSampleCount;
    }
    if (m_nSampleCount == 1) {
        m_dMaximum = value;
        m_dMinimum = value;
    } else {
        // A full store still moves the running extremes.
        if (value > m_dMaximum) m_dMaximum = value;
        if (value < m_dMinimum) m_dMinimum = value;
    }
}

void CPlotCtrl::ClearSamples() {
    m_nSampleCount = 0;
    m_dShownMin = kNoMin;
    m_dShownMax = kNoMax;
    m_dYLow = kNoMin;
    m_dYHigh = kNoMax;
}
