// The chart's construction, its start-up settings, and what clearing the
// store and starting a recording do to the view.
#include "chart/PlotCtrl.h"

#include <algorithm>
#include <new>

#include "platform/Prompter.h"
#include "res/Strings.h"

CPlotCtrl::CPlotCtrl() {
    m_pColValue.reset(new (std::nothrow) double[kColArraySize]());
    m_pColMax.reset(new (std::nothrow) double[kColArraySize]());
    m_pColMin.reset(new (std::nothrow) double[kColArraySize]());
    m_pColAvg.reset(new (std::nothrow) double[kColArraySize]());
    if (!HasStorage())
        plat::MessageBox(0, res::text::Readable(res::text::kOutOfMemory),
                         res::text::ReadableCaption(res::text::kOutOfMemoryCaption), plat::MB_OK);
}

CPlotCtrl::~CPlotCtrl() = default;

bool CPlotCtrl::HasStorage() const {
    return m_pStore->HasStorage() && m_pColValue && m_pColMax && m_pColMin && m_pColAvg;
}

void CPlotCtrl::ClearSamples(bool forReload) {
    if (forReload) m_pStore->ClearSamplesForReload();
    else m_pStore->ClearSamples();
    ++m_nClears;
    Wake();
    m_dShownMin = kNoMin;
    m_dShownMax = kNoMax;
    m_dYLow = kNoMin;
    m_dYHigh = kNoMax;
}

std::unique_ptr<CPlotStore> CPlotCtrl::SwapStore(std::unique_ptr<CPlotStore> store) {
    if (!store) return nullptr;
    std::swap(store, m_pStore);
    // Counted as a clear: the frame and the kept chart are of the other store.
    ++m_nClears;
    m_dShownMin = kNoMin;
    m_dShownMax = kNoMax;
    m_dYLow = kNoMin;
    m_dYHigh = kNoMax;
    ResetView();
    Wake();
    return store;
}

void CPlotCtrl::ResetForRecording() {
    ClearSamples();
    m_nViewStart = 0;
    m_nColCount = 0;
}

void CPlotCtrl::Configure(const Settings& settings) {
    m_nXGridSpacing = settings.xGridSpacing;
    m_nYGridSpacing = settings.yGridRows > 0 ? m_nPlotHeight / settings.yGridRows : m_nPlotHeight;
    m_nColStep = settings.columnStep;
    FitColumnsToWidth();
    m_crTrace = settings.traceColour;
    SetDisplayMode(settings.mode);
    m_dShownMin = kNoMin;
    m_dShownMax = kNoMax;
    m_dYLow = kNoMin;
    m_dYHigh = kNoMax;
    m_bAutoY = true;
    m_bAutoX = true;
    m_bXScroll = false;
}
