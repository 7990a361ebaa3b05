// The chart's axis labels, view buttons, display mode and scroll bar. The
// chart draws no text: its labels are statics of the dialog, moved and filled
// ten times a second.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "app/LoggerDlg.h"
#include "chart/SaturatingMath.h"
#include "res/Strings.h"

namespace {

using sat::ToInt;

constexpr int kYLabelWidth = 104;
constexpr int kXLabelWidth = 50;
// A label is one line of the dialog font high: 8 vertical dialog units.
constexpr int kLabelHeightDlu = 8;
// The X labels stand this far below the plot's bottom edge.
constexpr int kXLabelGap = 4;

}  // namespace

void CLoggerDlg::UpdateYAxisLabels() {
    // The labels keep what they show until there is a range to label.
    if (m_chart.ResetYGridForFewSamples()) return;
    // Each label is right-aligned against the plot's left edge, so its tick
    // mark " -" ends next to the plot, and centred on its grid row.
    const plat::RECT chart = GetDlgItemClientPos(res::IDC_CHART);
    const int count = m_chart.YLabelCount();
    for (int i = 0; i < res::kAxisLabelCount; ++i) {
        const int id = m_pYLabel[i];
        if (i >= count) {
            ShowDlgItem(id, false);
            continue;
        }
        const std::int64_t row = std::int64_t{chart.top} + m_chart.YTickRow(i);
        const int height = GetDialogUnits().Y(kLabelHeightDlu);
        MoveDlgItem(id, chart.left - kYLabelWidth, ToInt(row - height / 2), kYLabelWidth, height, true);
        SetDlgItemText(id, std::string(m_chart.YLabelText(i)));
        ShowDlgItem(id, true);
    }
}

void CLoggerDlg::UpdateXAxisLabels() {
    const int sp = m_chart.XGridSpacing();
    if (sp <= 0) return;
    const int lines = m_chart.XGridLineCount();

    // Each label is centred under its vertical grid line.
    const plat::RECT chart = GetDlgItemClientPos(res::IDC_CHART);
    const int y = chart.bottom + kXLabelGap;
    for (int i = 0; i < res::kAxisLabelCount; ++i) {
        const int id = m_pXLabel[i];
        if (i >= lines) {
            ShowDlgItem(id, false);
            continue;
        }
        const std::int64_t x = std::int64_t{chart.left} + std::int64_t{i} * sp - kXLabelWidth / 2;
        MoveDlgItem(id, ToInt(x), y, kXLabelWidth, GetDialogUnits().Y(kLabelHeightDlu), true);
        SetDlgItemText(id, std::to_string(m_chart.XLabelIndex(i)));
        ShowDlgItem(id, true);
    }
}

void CLoggerDlg::RefreshViewControls() {
    UpdateYAxisLabels();
    RefreshExtremes();
    // A full store takes no more samples; say so where the count is read,
    // without a box that would stop an unattended recording.
    const std::string fullTip = m_chart.Store().IsFull() ? res::text::kChartFull : "";
    if (fullTip != m_szRecordsTip) {
        m_szRecordsTip = fullTip;
        SetDlgItemToolTip(res::IDC_RECORDS, fullTip);
        SetDlgItemToolTip(res::IDC_CHART, fullTip);
    }
    EnableDlgItem(res::IDC_AUTO_Y, !m_chart.IsAutoY());
    if (m_chart.IsAutoX()) {
        EnableDlgItem(res::IDC_AUTO_X, false);
        EnableDlgItem(res::IDC_X_SCROLL, false);
    } else {
        EnableDlgItem(res::IDC_AUTO_X, true);
        EnableDlgItem(res::IDC_X_SCROLL, !m_chart.IsXScroll());
    }
    UpdateXAxisLabels();

    plat::SCROLLINFO si = GetScrollInfo(m_wndHScroll);
    const double range = static_cast<double>(std::int64_t{si.nMax} - si.nMin);
    const std::optional<CPlotCtrl::ScrollThumb> thumb = m_chart.ScrollThumbFor(range);
    EnableScrollBarArrows(m_wndHScroll, thumb.has_value());
    if (!thumb) return;
    si.nPage = static_cast<unsigned>(std::clamp<std::int64_t>(thumb->page, 0, std::numeric_limits<int>::max()));
    si.nPos = ToInt(thumb->pos);
    SetScrollInfo(m_wndHScroll, si, true);
}

void CLoggerDlg::OnAutoY() {
    m_chart.SetAutoY(true);
    EnableDlgItem(res::IDC_AUTO_Y, false);
    m_chart.AutoScaleY();
}

void CLoggerDlg::OnAutoX() {
    // The next paint fits every stored sample.
    m_chart.SetAutoX(true);
    EnableDlgItem(res::IDC_AUTO_X, false);
    EnableDlgItem(res::IDC_X_SCROLL, false);
}

void CLoggerDlg::OnXScroll() {
    m_chart.SetXScroll(true);
    EnableDlgItem(res::IDC_X_SCROLL, false);
}

void CLoggerDlg::OnModeEquidistant() { m_chart.SetDisplayMode(CPlotCtrl::DisplayMode::Equidistant); }

void CLoggerDlg::OnModeAverage() { m_chart.SetDisplayMode(CPlotCtrl::DisplayMode::Average); }

void CLoggerDlg::OnModePeakToPeak() { m_chart.SetDisplayMode(CPlotCtrl::DisplayMode::PeakToPeak); }

void CLoggerDlg::OnHScroll(plat::UINT nSBCode, plat::UINT nPos, int scrollBarId) {
    if (scrollBarId == m_wndHScroll) {
        const plat::SCROLLINFO si = GetScrollInfo(m_wndHScroll);
        const double range = static_cast<double>(std::int64_t{si.nMax} - si.nMin);
        // Any use of the bar takes the view over from the automatic modes.
        m_chart.SetAutoX(false);
        m_chart.SetXScroll(false);
        switch (nSBCode) {
            case plat::SB_LINELEFT: m_chart.ScrollBack(1.0, range); break;
            case plat::SB_LINERIGHT: m_chart.ScrollAhead(1.0, range); break;
            case plat::SB_PAGELEFT: m_chart.ScrollBack(si.nPage, range); break;
            case plat::SB_PAGERIGHT: m_chart.ScrollAhead(si.nPage, range); break;
            case plat::SB_THUMBPOSITION:
                // Letting go of the thumb where it stood moves nothing.
                if (std::int64_t{nPos} != std::int64_t{si.nPos}) m_chart.ScrollTo(nPos, range);
                break;
            default: break;  // the thumb while dragged, the ends, the end of a scroll
        }
    }
    CDialog::OnHScroll(nSBCode, nPos, scrollBarId);
}
