// What the dialog's axis labels show. The chart draws no text: the Y labels
// come from the last Y layout, the X labels name the sample under each
// vertical grid line.
#include <algorithm>
#include <cstdint>
#include <cstring>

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

int CPlotCtrl::XGridLineCount() const {
    if (m_nXGridSpacing <= 0) return 0;
    return std::max(0, sat::ToInt(std::int64_t{m_nPlotWidth / m_nXGridSpacing} + 1));
}

std::int64_t CPlotCtrl::XLabelIndex(int i) const {
    // Samples between two lines. A column step below 1 draws a column per pixel.
    const double step = std::max(1, m_nColStep);
    const std::int64_t perLine = sat::TruncToInt64(m_nXGridSpacing / step * m_dSamplesPerCol);
    return sat::Add(m_nViewStart, sat::Mul(i, perLine));
}
