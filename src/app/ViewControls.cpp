// The chart's axis labels, view buttons, display mode and scroll bar. The
// chart draws no text: its labels are statics of the dialog, moved and filled
// ten times a second.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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
// Pixels kept free between the texts of two neighbouring X labels, and
// around a text within its box.
constexpr int kXTextGap = 8;
constexpr int kXTextPad = 4;
constexpr std::int64_t kMaxDecade = 1'000'000'000'000;

// A sample index of up to four digits in full, a longer one in three
// significant figures and a multiplier (480k, 1.25M): enough to tell where
// a grid line stands, in a third of the width.
std::string CompactIndexText(std::int64_t n) {
    if (n < 10000 && n > -10000) return std::to_string(n);
    static constexpr const char* kSuffix[] = {"k", "M", "G", "T", "P", "E"};
    double v = static_cast<double>(n);
    int k = -1;
    while ((v >= 999.5 || v <= -999.5) && k < 5) {
        v /= 1000.0;
        ++k;
    }
    char buf[32];
    const double mag = v < 0 ? -v : v;
    const int decimals = mag >= 99.95 ? 0 : mag >= 9.995 ? 1 : 2;
    std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, kSuffix[std::max(0, k)]);
    return buf;
}

}  // namespace

void CLoggerDlg::UpdateYAxisLabels() {
    // The labels keep what they show until there is a range to label.
    if (m_chart.ResetYGridForFewSamples()) return;
    // Each label is right-aligned against the plot's left edge, so its tick
    // mark " -" ends next to the plot, and centred on its grid row. A label
    // whose box would overlap the last one shown, below it, is left out.
    const plat::RECT chart = GetDlgItemClientPos(res::IDC_CHART);
    const int count = m_chart.YLabelCount();
    const int height = GetDialogUnits().Y(kLabelHeightDlu);
    std::optional<std::int64_t> lastTop;
    for (int i = 0; i < res::kAxisLabelCount; ++i) {
        const int id = m_pYLabel[i];
        if (i >= count) {
            ShowDlgItem(id, false);
            continue;
        }
        const std::int64_t top = std::int64_t{chart.top} + m_chart.YTickRow(i) - height / 2;
        SetDlgItemText(id, std::string(m_chart.YLabelText(i)));
        if (lastTop && top + height > *lastTop) {
            ShowDlgItem(id, false);
            continue;
        }
        lastTop = top;
        MoveDlgItem(id, chart.left - kYLabelWidth, ToInt(top), kYLabelWidth, height, true);
        ShowDlgItem(id, true);
    }
}

void CLoggerDlg::UpdateXAxisLabels() {
    const int sp = m_chart.XGridSpacing();
    if (sp <= 0) return;
    const int lines = m_chart.XGridLineCount();

    // The text of every grid line, in full while the widest fits between two
    // lines, else in the compact form.
    std::vector<std::string> texts(static_cast<std::size_t>(lines));
    int widest = 0;
    for (int i = 0; i < lines; ++i) {
        texts[i] = std::to_string(m_chart.XLabelIndex(i));
        widest = std::max(widest, GetTextWidth(texts[i]));
    }
    if (widest + kXTextGap > sp) {
        widest = 0;
        for (int i = 0; i < lines; ++i) {
            texts[i] = CompactIndexText(m_chart.XLabelIndex(i));
            widest = std::max(widest, GetTextWidth(texts[i]));
        }
    }
    // Every line is labelled while the texts keep apart; otherwise every
    // 2nd, 5th, 10th, 20th... line, and never more lines than there are labels.
    const auto fits = [&](std::int64_t e) {
        return e * sp >= widest + kXTextGap && (lines + e - 1) / e <= res::kAxisLabelCount;
    };
    std::int64_t every = 1;
    for (std::int64_t decade = 1; !fits(every) && decade <= kMaxDecade; decade *= 10) {
        for (int m : {1, 2, 5}) {
            every = m * decade;
            if (fits(every)) break;
        }
    }
    const std::int64_t apart = every * sp;
    const int width = ToInt(std::min<std::int64_t>(std::max(kXLabelWidth, widest + kXTextPad), apart));

    // Each label is centred under its grid line.
    const plat::RECT chart = GetDlgItemClientPos(res::IDC_CHART);
    const int y = chart.bottom + kXLabelGap;
    for (int k = 0; k < res::kAxisLabelCount; ++k) {
        const int id = m_pXLabel[k];
        const std::int64_t line = k * every;
        if (line >= lines) {
            ShowDlgItem(id, false);
            continue;
        }
        const std::int64_t x = std::int64_t{chart.left} + line * sp - width / 2;
        MoveDlgItem(id, ToInt(x), y, width, GetDialogUnits().Y(kLabelHeightDlu), true);
        SetDlgItemText(id, texts[static_cast<std::size_t>(line)]);
        ShowDlgItem(id, true);
    }
}

// A full store takes no more samples, and an instrument may leave queries
// unanswered; both are said where the count is read, without a box that
// would stop an unattended recording.
void CLoggerDlg::RefreshRecordsTip() {
    const std::string fullTip = m_chart.Store().IsFull() ? res::text::kChartFull : "";
    std::string tip = fullTip;
    if (const std::string unanswered = UnansweredText(); !unanswered.empty())
        tip += (tip.empty() ? "" : "\n") + unanswered;
    if (tip != m_szRecordsTip) {
        m_szRecordsTip = tip;
        SetDlgItemToolTip(res::IDC_RECORDS, tip);
        SetDlgItemToolTip(res::IDC_CHART, fullTip);
    }
}

void CLoggerDlg::RefreshViewControls() {
    UpdateYAxisLabels();
    RefreshExtremes();
    RefreshRecordsTip();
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
