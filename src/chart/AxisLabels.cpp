// What the dialog's axis labels show. The chart draws no text: the Y labels
// come from the last Y layout, the X labels name the sample under each
// vertical grid line, and the lines stand at round sample numbers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chart/PlotCtrl.h"
#include "chart/SaturatingMath.h"

int CPlotCtrl::YLabelCount() const { return std::clamp(m_nYLabelCount, 0, kYLabelSlots); }

std::string_view CPlotCtrl::YLabelText(int i) const {
    if (i < 0 || i >= YLabelCount()) return {};
    return {m_szYLabel[i], ::strnlen(m_szYLabel[i], kYLabelChars)};
}

int CPlotCtrl::YTickRow(int i) const {
    if (i < 0 || i >= kYTickSlots) return 0;
    // Ticks are counted up from the bottom row, as the grid rows are.
    return sat::ToInt(std::int64_t{m_nPlotHeight} - 1 - m_nYTickOffset[i]);
}

SampleView CPlotCtrl::XView() const { return {m_nViewStart, m_dSamplesPerCol, m_nColStep, m_nPlotWidth}; }

SampleAxis CPlotCtrl::XAxis() const { return LayOutSampleAxis(XView(), m_nXGridSpacing); }

int CPlotCtrl::XGridLineCount() const { return XAxis().count; }

std::int64_t CPlotCtrl::XLabelIndex(int i) const {
    const SampleAxis axis = XAxis();
    return sat::Add(axis.first, sat::Mul(std::max(i, 0), axis.step));
}

int CPlotCtrl::XGridLineX(int i) const { return SampleX(XView(), XLabelIndex(i)); }

double CPlotCtrl::XGridPitch() const { return XAxis().pitch; }

LabelledLines CPlotCtrl::XLabelledLines(double minPixels, int maxLabels) const {
    return PickLabelledLines(XAxis(), minPixels, maxLabels);
}

TimeAxis CPlotCtrl::XTimeAxis() const { return LayOutTimeAxisByIndex(XView(), m_pStore->ArrivalTimes(), m_nXGridSpacing); }

std::vector<int> CPlotCtrl::TraceBreaks() const {
    std::vector<int> breaks;
    if (!m_bTimeAxis) return breaks;
    const std::span<const std::int64_t> gaps = m_pStore->Gaps();
    const SampleView view = XView();
    // The gaps after the view start, up to the last filled column.
    auto it = std::upper_bound(gaps.begin(), gaps.end(), m_nViewStart);
    for (; it != gaps.end(); ++it) {
        const std::int64_t col = SampleColumn(view, *it);
        if (col >= m_nColCount) break;
        // A column that holds both sides of the gap shows them as one stroke.
        if (SampleColumn(view, *it - 1) == col) continue;
        if (breaks.empty() || breaks.back() != col) breaks.push_back(static_cast<int>(col));
    }
    return breaks;
}
