// The one way tests reach the chart's representation: its view state, its
// store for clearing without touching the view, and the store's arrays.
// Header only.
#pragma once

#include "chart/PlotCtrl.h"

struct PlotCtrlTestAccess {
    static PlotViewState& View(CPlotCtrl& c) { return c; }
    static const PlotViewState& View(const CPlotCtrl& c) { return c; }
    static CPlotStore& Store(CPlotCtrl& c) { return *c.m_pStore; }
    // As if the store's allocation had failed.
    static void DropSamples(CPlotCtrl& c) { c.m_pStore->m_samples = CGrowingArray<double>(0); }
};

inline PlotViewState& State(CPlotCtrl& c) { return PlotCtrlTestAccess::View(c); }
inline const PlotViewState& State(const CPlotCtrl& c) { return PlotCtrlTestAccess::View(c); }
inline CPlotStore& StoreOf(CPlotCtrl& c) { return PlotCtrlTestAccess::Store(c); }
