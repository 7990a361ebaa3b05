// The chart's axis labels, view buttons, display mode and scroll bar. The
// chart draws no text: its labels are statics of the dialog, moved and filled
// ten times a second.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "app/LoggerDlg.h"
#include "chart/SaturatingMath.h"

namespace {

using sat::TruncToInt64;
using sat::ToInt;

constexpr int kYLabelWidth = 104;
constexpr int kXLabelWidth = 50;
// A label is one line of the dialog font high: 8 vertical dialog units.
constexpr int kLabelHeightDlu = 8;
// The X labels stand this far below the plot's bottom edge.
constexpr int kXLabelGap = 4;

}  // namespace

void CLoggerDlg::UpdateYAxisLabels() {
    CPlotCtrl& c = m_chart;
    if (c.m_nSampleCount < 3) {
        // The labels keep what they show until there is a range to label.
        c.m_nYGridSpacing = c.m_nPlotHeight / 2;
        return;
    }
    // Each label is right-aligned against the plot's left edge, so its tick
    // mark " -" ends next to the plot, and centred on its grid row.
    const plat::RECT chart = GetDlgItemClientPos(res::IDC_CHART);
    const int count = std::clamp(c.m_nYLabelCount, 0, CPlotCtrl::kYLabelSlots);
    for (int i = 0; i < res::kAxisLabelCount; ++i) {
        const int id = m_pYLabel[i];
        if (i >= count) {
            ShowDlgItem(id, false);
            continue;
        }
        const std::int64_t row = std::int64_t{chart.top} + c.m_nPlotHeight - 1 - c.m_nYTickOffset[i];
        const int height = GetDialogUnits().Y(kLabelHeightDlu);
        MoveDlgItem(id, chart.left - kYLabelWidth, ToInt(row - height / 2), kYLabelWidth, height, true);
        SetDlgItemText(id, std::string(c.m_szYLabel[i], ::strnlen(c.m_szYLabel[i], CPlotCtrl::kYLabelChars)));
        ShowDlgItem(id, true);
    }
}

void CLoggerDlg::UpdateXAxisLabels() {
    const CPlotCtrl& c = m_chart;
    const int sp = c.m_nXGridSpacing;
    if (sp <= 0) return;
    const int shown = c.m_nPlotWidth / sp;
    // Samples between two labels. A column step below 1 draws a column per pixel.
    const double step = std::max(1, c.m_nColStep);
    const std::int64_t perTick = TruncToInt64(sp / step * c.m_dSamplesPerCol);

    // Each label is centred under its vertical grid line.
    const plat::RECT chart = GetDlgItemClientPos(res::IDC_CHART);
    const int y = chart.bottom + kXLabelGap;
    for (int i = 0; i < res::kAxisLabelCount; ++i) {
        const int id = m_pXLabel[i];
        if (i > shown) {
            ShowDlgItem(id, false);
            continue;
        }
        const std::int64_t index = sat::Add(c.m_nViewStart, sat::Mul(i, perTick));
        const std::int64_t x = std::int64_t{chart.left} + std::int64_t{i} * sp - kXLabelWidth / 2;
        MoveDlgItem(id, ToInt(x), y, kXLabelWidth, GetDialogUnits().Y(kLabelHeightDlu), true);
        SetDlgItemText(id, std::to_string(index));
        ShowDlgItem(id, true);
    }
}

void CLoggerDlg::RefreshViewControls() {
    CPlotCtrl& c = m_chart;
    UpdateYAxisLabels();
    EnableDlgItem(res::IDC_AUTO_Y, !c.m_bAutoY);
    if (c.m_bAutoX) {
        EnableDlgItem(res::IDC_AUTO_X, false);
        EnableDlgItem(res::IDC_X_SCROLL, false);
    } else {
        EnableDlgItem(res::IDC_AUTO_X, true);
        EnableDlgItem(res::IDC_X_SCROLL, !c.m_bXScroll);
    }
    UpdateXAxisLabels();

    plat::SCROLLINFO si = GetScrollInfo(m_wndHScroll);
    const double range = static_cast<double>(std::int64_t{si.nMax} - si.nMin);
    // Auto X from the first sample shows the whole store: nothing to scroll.
    if (c.m_bAutoX && c.m_nViewStart == 0) {
        EnableScrollBarArrows(m_wndHScroll, false);
        return;
    }
    EnableScrollBarArrows(m_wndHScroll, true);

    // The share of the store the plot shows, in scroll units; an empty store
    // counts as shown whole.
    double page = range;
    if (c.m_nSampleCount > 0)
        page = (c.m_nColCount + 2.0) * c.m_dSamplesPerCol / static_cast<double>(c.m_nSampleCount) * range;
    if (!(page <= range)) page = range;  // NaN included
    if (page < 3.0) page = 3.0;
    const std::int64_t pageUnits = TruncToInt64(page + 0.5);

    std::int64_t pos;
    if (c.m_nColCount < c.m_nColCapacity - 2 || c.m_bAutoX || c.m_bXScroll) {
        // The plot ends at the newest sample: the thumb stands at the right end.
        pos = static_cast<std::int64_t>(range) - pageUnits + 1;
    } else {
        double p = static_cast<double>(c.m_nViewStart) / static_cast<double>(c.m_nSampleCount) * range;
        if (p > range) p = range;
        if (!(p >= 0.0)) p = 0.0;
        pos = TruncToInt64(p);
    }
    si.nPage = static_cast<unsigned>(std::clamp<std::int64_t>(pageUnits, 0, std::numeric_limits<int>::max()));
    si.nPos = ToInt(pos);
    SetScrollInfo(m_wndHScroll, si, true);
}

void CLoggerDlg::OnAutoY() {
    m_chart.m_bAutoY = true;
    EnableDlgItem(res::IDC_AUTO_Y, false);
    m_chart.AutoScaleY();
}

void CLoggerDlg::OnAutoX() {
    // The next paint fits the samples from the current view start to the newest.
    m_chart.m_bAutoX = true;
    EnableDlgItem(res::IDC_AUTO_X, false);
    EnableDlgItem(res::IDC_X_SCROLL, false);
}

void CLoggerDlg::OnXScroll() {
    CPlotCtrl& c = m_chart;
    c.m_bXScroll = true;
    EnableDlgItem(res::IDC_X_SCROLL, false);
    // The newest sample at the right edge.
    const std::int64_t span = TruncToInt64((c.m_nColCapacity - 2.0) * c.m_dSamplesPerCol);
    c.m_nViewStart = std::max<std::int64_t>(sat::Sub(c.m_nSampleCount, span), 0);
}

void CLoggerDlg::OnModeEquidistant() { m_chart.m_nDisplayMode = 0; }

void CLoggerDlg::OnModeAverage() { m_chart.m_nDisplayMode = 1; }

void CLoggerDlg::OnModePeakToPeak() { m_chart.m_nDisplayMode = 2; }

void CLoggerDlg::OnHScroll(plat::UINT nSBCode, plat::UINT nPos, int scrollBarId) {
    if (scrollBarId == m_wndHScroll) {
        CPlotCtrl& c = m_chart;
        const plat::SCROLLINFO si = GetScrollInfo(m_wndHScroll);
        const double range = static_cast<double>(std::int64_t{si.nMax} - si.nMin);
        // Any use of the bar takes the view over from the automatic modes.
        c.m_bAutoX = false;
        c.m_bXScroll = false;

        const std::int64_t cnt = c.m_nSampleCount;
        const double count = static_cast<double>(cnt);
        const std::int64_t start = c.m_nViewStart;
        auto back = [&](double units) {
            return std::max<std::int64_t>(sat::Sub(start, TruncToInt64(units / range * count)), 0);
        };
        auto ahead = [&](double units) {
            return std::max<std::int64_t>(std::min(sat::Add(start, TruncToInt64(units / range * count)), cnt), 0);
        };
        switch (nSBCode) {
            case plat::SB_LINELEFT: c.m_nViewStart = back(1.0); break;
            case plat::SB_LINERIGHT: c.m_nViewStart = ahead(1.0); break;
            case plat::SB_PAGELEFT: c.m_nViewStart = back(si.nPage); break;
            case plat::SB_PAGERIGHT: c.m_nViewStart = ahead(si.nPage); break;
            case plat::SB_THUMBPOSITION:
                // Letting go of the thumb where it stood moves nothing.
                if (std::int64_t{nPos} != std::int64_t{si.nPos})
                    c.m_nViewStart = std::max<std::int64_t>(std::min(TruncToInt64(nPos / range * count), cnt), 0);
                break;
            default: break;  // the thumb while dragged, the ends, the end of a scroll
        }
    }
    CDialog::OnHScroll(nSBCode, nPos, scrollBarId);
}
