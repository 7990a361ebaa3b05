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
#include "chart/YOffsetLabels.h"
#include "res/Strings.h"
#include "res/Templates.h"

namespace {

using sat::ToInt;

// The Y label column starts this far from the window's left edge and is at
// least as wide as the template leaves left of the plot; a wider label
// widens it in steps of kYColumnStep pixels (so a live axis does not shift
// the plot a pixel at a time), and the plot narrows by as much. Past a third
// of the chart's width (labels and plot) the labels become offsets from a
// common value.
constexpr int kYColumnLeft = 2;
constexpr int kYColumnStep = 8;
constexpr int kYTextPad = 4;  // pixels around a label's text within its box
constexpr int kXLabelWidth = 50;
// A label is one line of the dialog font high: 8 vertical dialog units.
constexpr int kLabelHeightDlu = 8;
// The X labels stand this far below the plot's bottom edge.
constexpr int kXLabelGap = 4;
// Pixels kept free between the texts of two neighbouring X labels, and
// around a text within its box.
constexpr int kXTextGap = 8;
constexpr int kXTextPad = 4;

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

// The plot's box as the template places it, in dialog units.
plat::DlgControl TemplateChart() {
    for (const plat::DlgControl& c : res::MainDialogTemplate().controls)
        if (c.id == res::IDC_CHART) return c;
    return {};
}
int TemplateChartLeftDlu() { return TemplateChart().x; }

}  // namespace

CLoggerDlg::YAxisTexts CLoggerDlg::ChooseYAxisTexts(int chartRight) {
    YAxisTexts out;
    const int count = m_chart.YLabelCount();
    for (int i = 0; i < count; ++i) out.labels.emplace_back(m_chart.YLabelText(i));
    auto widest = [&](const std::vector<std::string>& texts) {
        int w = 0;
        for (const std::string& t : texts) w = std::max(w, GetTextWidth(t) + kYTextPad);
        return w;
    };
    const int area = chartRight - kYColumnLeft;
    int need = widest(out.labels);
    if (need > area / 3 || YLabelsRepeat(out.labels)) {
        if (std::optional<YOffsetLabels> offsets = MakeYOffsetLabels(m_chart.YBottomTick(), m_chart.YStep(), count)) {
            out.labels = std::move(offsets->labels);
            out.common = std::move(offsets->common);
            need = widest(out.labels);
        }
    }
    const int least = GetDialogUnits().X(TemplateChartLeftDlu()) - kYColumnLeft;
    const int stepped = (need + kYColumnStep - 1) / kYColumnStep * kYColumnStep;
    // The plot keeps a third of the width whatever the labels need.
    out.column = std::max(least, std::min(stepped, area - area / 3));
    return out;
}

void CLoggerDlg::MoveChartLeftEdge(int left) {
    for (const plat::DlgItem& item : {m_wndPlot, m_wndScrollBar}) {
        const plat::RECT r = GetDlgItemClientPos(item);
        MoveDlgItem(item, left, r.top, std::max(0, ToInt(std::int64_t{r.right} - left)), r.bottom - r.top, true);
    }
    m_chart.PreSubclassWindow();
}

// Before the first layout the labels stand where the template puts them,
// along the template's plot; afterwards where the last layout put them.
void CLoggerDlg::RememberYLabelPlaces() {
    // The strips hide the labels: their places stay as the chart last had them.
    if (m_bAllInstruments) return;
    YLabelPlaces& p = m_yLabelPlaces;
    if (!m_bViewReady) {
        const plat::DlgControl c = TemplateChart();
        p.top = GetDialogUnits().Y(c.y);
        p.height = GetDialogUnits().Y(c.cy);
    } else {
        const plat::RECT chart = GetDlgItemClientPos(m_wndPlot);
        p.top = chart.top;
        p.height = chart.bottom - chart.top;
    }
    for (int i = 0; i < res::kAxisLabelCount; ++i) {
        const plat::RECT r = GetDlgItemClientPos(m_wndYLabel[i]);
        p.centre[i] = (r.top + r.bottom) / 2;
        p.shown[i] = IsDlgItemVisible(m_wndYLabel[i]);
    }
}

void CLoggerDlg::KeepYLabelsOnThePlot() {
    if (m_bAllInstruments) return;
    const YLabelPlaces& p = m_yLabelPlaces;
    if (p.height <= 0) return;
    const plat::RECT chart = GetDlgItemClientPos(m_wndPlot);
    const std::int64_t height = std::int64_t{chart.bottom} - chart.top;
    // The tick labels, bottom to top, leave out one that would overlap the
    // last one shown, as a layout does; the common value stands apart.
    const int commonSlot = res::kAxisLabelCount - 1;
    std::optional<std::int64_t> lastTop;
    for (int i = 0; i < res::kAxisLabelCount; ++i) {
        if (!p.shown[i]) continue;
        const plat::DlgItem& id = m_wndYLabel[i];
        const plat::RECT r = GetDlgItemClientPos(id);
        const int boxHeight = r.bottom - r.top;
        // Along the plot in proportion; what stood beyond its top or bottom
        // edge (the template has its lowest label a unit below it) stays as
        // far beyond it, however tall the plot.
        const std::int64_t offset = std::int64_t{p.centre[i]} - p.top;
        const std::int64_t along = std::clamp<std::int64_t>(offset, 0, p.height);
        const std::int64_t centre = chart.top + along * height / p.height + (offset - along);
        const std::int64_t top = centre - boxHeight / 2;
        const bool overlaps = i < commonSlot && lastTop && top + boxHeight > *lastTop;
        if (i < commonSlot && !overlaps) lastTop = top;
        MoveDlgItem(id, r.left, ToInt(top), r.right - r.left, boxHeight, true);
        ShowDlgItem(id, !overlaps);
    }
}

bool CLoggerDlg::YAxisAsLaidOut(bool few) const {
    const YAxisStamp& s = m_yAxisStamp;
    if (!s.valid || s.few != few || !(s.chart == GetDlgItemClientPos(m_wndPlot)) || !(s.units == GetDialogUnits()))
        return false;
    if (few) return true;
    const int count = std::min(m_chart.YLabelCount(), CPlotCtrl::kYLabelSlots);
    if (s.count != count || s.bottom != m_chart.YBottomTick() || s.step != m_chart.YStep()) return false;
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (s.rows[k] != m_chart.YTickRow(i) || s.texts[k] != m_chart.YLabelText(i)) return false;
    }
    return true;
}

void CLoggerDlg::RememberYAxis(bool few) {
    YAxisStamp& s = m_yAxisStamp;
    s.valid = true;
    s.few = few;
    s.chart = GetDlgItemClientPos(m_wndPlot);
    s.units = GetDialogUnits();
    s.count = few ? 0 : std::min(m_chart.YLabelCount(), CPlotCtrl::kYLabelSlots);
    s.bottom = m_chart.YBottomTick();
    s.step = m_chart.YStep();
    for (int i = 0; i < s.count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        s.rows[k] = m_chart.YTickRow(i);
        s.texts[k].assign(m_chart.YLabelText(i));
    }
}

void CLoggerDlg::UpdateYAxisLabels() {
    // The strips stand in the labels' place; they are laid out when the chart is back.
    if (m_bAllInstruments) return;
    // The labels keep what they show until there is a range to label, in
    // their places along the plot.
    const bool few = m_chart.ResetYGridWhenEmpty();
    if (YAxisAsLaidOut(few)) return;
    if (few) {
        KeepYLabelsOnThePlot();
        RememberYAxis(true);
        return;
    }
    plat::RECT chart = GetDlgItemClientPos(m_wndPlot);
    const YAxisTexts texts = ChooseYAxisTexts(chart.right);
    // The label column holds the widest label in full: a label never loses a digit.
    if (kYColumnLeft + texts.column != chart.left) {
        MoveChartLeftEdge(kYColumnLeft + texts.column);
        chart = GetDlgItemClientPos(m_wndPlot);
    }
    // Each label is right-aligned against the plot's left edge, so its tick
    // mark " -" ends next to the plot, and centred on its grid row. A label
    // whose box would overlap the last one shown, below it, is left out.
    const int count = static_cast<int>(texts.labels.size());
    const int height = GetDialogUnits().Y(kLabelHeightDlu);
    // The slot after the last tick label holds the common value.
    const int commonSlot = res::kAxisLabelCount - 1;
    static_assert(CPlotCtrl::kYLabelSlots < res::kAxisLabelCount, "a slot is left for the common value");
    std::optional<std::int64_t> lastTop;
    for (int i = 0; i < commonSlot; ++i) {
        const plat::DlgItem& id = m_wndYLabel[i];
        if (i >= count) {
            ShowDlgItem(id, false);
            continue;
        }
        const std::int64_t top = std::int64_t{chart.top} + m_chart.YTickRow(i) - height / 2;
        SetDlgItemText(id, texts.labels[static_cast<std::size_t>(i)]);
        if (lastTop && top + height > *lastTop) {
            ShowDlgItem(id, false);
            continue;
        }
        lastTop = top;
        MoveDlgItem(id, kYColumnLeft, ToInt(top), chart.left - kYColumnLeft, height, true);
        ShowDlgItem(id, true);
    }
    // The common value stands once above the axis, from the plot's left edge.
    const plat::DlgItem& commonId = m_wndYLabel[commonSlot];
    SetDlgItemText(commonId, texts.common);
    if (!texts.common.empty()) {
        const int width = GetTextWidth(texts.common) + kYTextPad;
        MoveDlgItem(commonId, chart.left, chart.top - height, width, height, true);
    }
    ShowDlgItem(commonId, !texts.common.empty());
    RememberYLabelPlaces();
    RememberYAxis(false);
}

// The X labels' inputs: the grid lines as they stand now, each line's x
// and the sample (or, on the time axis, the round time) it names.
void CLoggerDlg::XAxisNow(XAxisStamp& s) const {
    s.valid = true;
    s.spacing = m_chart.XGridSpacing();
    s.chart = GetDlgItemClientPos(m_wndPlot);
    s.units = GetDialogUnits();
    s.time = m_chart.IsTimeAxis();
    s.day = m_storeDay;
    s.lines.clear();
    if (s.spacing <= 0) return;
    if (s.time) {
        const TimeAxis axis = m_chart.XTimeAxis();
        s.pitch = static_cast<double>(axis.stepMs);
        for (const TimeLine& line : axis.lines) s.lines.emplace_back(line.ms, line.x);
        return;
    }
    s.pitch = m_chart.XGridPitch();
    const int lines = std::max(0, m_chart.XGridLineCount());
    for (int i = 0; i < lines; ++i) s.lines.emplace_back(m_chart.XLabelIndex(i), m_chart.XGridLineX(i));
}

bool CLoggerDlg::XAxisAsLaidOut() {
    XAxisNow(m_xAxisNow);
    const XAxisStamp& a = m_xAxisStamp;
    const XAxisStamp& b = m_xAxisNow;
    return a.valid && a.spacing == b.spacing && a.chart == b.chart && a.units == b.units && a.time == b.time &&
           a.day == b.day && a.pitch == b.pitch && a.lines == b.lines;
}

void CLoggerDlg::UpdateXAxisLabels() {
    if (m_bAllInstruments) return;
    if (m_chart.XGridSpacing() <= 0 || XAxisAsLaidOut()) return;
    std::swap(m_xAxisStamp, m_xAxisNow);
    if (m_chart.IsTimeAxis()) {
        UpdateTimeAxisLabels();
        return;
    }
    const int lines = m_chart.XGridLineCount();
    // Pixels between two lines, which stand at round sample numbers.
    const double sp = m_chart.XGridPitch();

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
    // Every line is labelled while the texts keep apart; otherwise the lines
    // of a rounder step, and never more lines than there are labels.
    const LabelledLines pick = m_chart.XLabelledLines(widest + kXTextGap, res::kAxisLabelCount);
    const std::int64_t every = pick.every;
    const std::int64_t apart = sat::TruncToInt64(static_cast<double>(every) * sp);
    const int width = ToInt(std::min<std::int64_t>(std::max(kXLabelWidth, widest + kXTextPad), apart));

    // Each label is centred under its grid line.
    const plat::RECT chart = GetDlgItemClientPos(m_wndPlot);
    const int y = chart.bottom + kXLabelGap;
    for (int k = 0; k < res::kAxisLabelCount; ++k) {
        const plat::DlgItem& id = m_wndXLabel[k];
        const std::int64_t line = pick.first + k * every;
        if (line >= lines) {
            ShowDlgItem(id, false);
            continue;
        }
        const std::int64_t x = std::int64_t{chart.left} + m_chart.XGridLineX(ToInt(line)) - width / 2;
        MoveDlgItem(id, ToInt(x), y, width, GetDialogUnits().Y(kLabelHeightDlu), true);
        SetDlgItemText(id, texts[static_cast<std::size_t>(line)]);
        ShowDlgItem(id, true);
    }
}

// A full store takes no more samples, and an instrument may leave queries
// unanswered; both are said where the count is read, without a box that
// would stop an unattended recording.
void CLoggerDlg::RefreshRecordsTip() {
    const bool full = Shown() ? m_chart.Store().IsFull() : (m_pCur->store && m_pCur->store->IsFull());
    const std::string fullTip = full ? res::text::kChartFull : "";
    std::string tip = fullTip;
    if (const std::string unanswered = UnansweredText(); !unanswered.empty())
        tip += (tip.empty() ? "" : "\n") + unanswered;
    if (m_nShortLines > 0) tip += (tip.empty() ? "" : "\n") + res::text::ShortLinesSkipped(m_nShortLines);
    if (const std::uint64_t stray = m_comm->GpibStrayLines(); stray > 0)
        tip += (tip.empty() ? "" : "\n") + res::text::GpibStrayLines(stray);
    if (tip != m_szRecordsTip) {
        m_szRecordsTip = tip;
        if (!Shown()) return;
        SetDlgItemToolTip(res::IDC_RECORDS, tip);
        SetDlgItemToolTip(res::IDC_CHART, fullTip);
    }
}

// Each part is refreshed when what it shows changed: a steady view leaves
// the labels, the buttons and the scroll bar untouched however many readings come.
void CLoggerDlg::RefreshViewControls() {
    // The instrument strip follows every instrument's counts at the view's pace.
    if (m_bStripDirty) RefreshInstrumentStrip();
    if (m_instruments.size() > 1) RefreshConnectTip();
    UpdateYAxisLabels();
    RefreshExtremes();
    RefreshRecordsTip();
    const bool autoY = !m_chart.IsAutoY();
    // Auto X stands for the strips' following while they show.
    const bool autoX = m_bAllInstruments ? !m_strips.IsFollowing() : !m_chart.IsAutoX();
    const bool xScroll = !m_chart.IsAutoX() && !m_chart.IsXScroll();
    for (const auto& [item, enable] : {std::pair{&m_wndAutoY, autoY}, {&m_wndAutoX, autoX}, {&m_wndXScroll, xScroll}})
        if (IsDlgItemEnabled(*item) != enable) EnableDlgItem(*item, enable);
    UpdateXAxisLabels();

    plat::SCROLLINFO si = GetScrollInfo(m_wndScrollBar);
    const double range = static_cast<double>(std::int64_t{si.nMax} - si.nMin);
    const std::optional<CPlotCtrl::ScrollThumb> thumb = m_chart.ScrollThumbFor(range);
    if (AreScrollBarArrowsEnabled(m_wndScrollBar) != thumb.has_value())
        EnableScrollBarArrows(m_wndScrollBar, thumb.has_value());
    const plat::SCROLLINFO was = si;
    if (thumb) {
        si.nPage = static_cast<unsigned>(std::clamp<std::int64_t>(thumb->page, 0, std::numeric_limits<int>::max()));
        si.nPos = ToInt(thumb->pos);
    } else {
        // The view shows every sample from the first (start-up, a new
        // recording, a file opened): the thumb spans the bar, so no zoom of
        // an earlier view stays on it.
        si.nPage = static_cast<unsigned>(std::clamp<std::int64_t>(std::int64_t{si.nMax} - si.nMin, 0, std::numeric_limits<int>::max()));
        si.nPos = si.nMin;
    }
    if (!(si == was)) SetScrollInfo(m_wndScrollBar, si, true);
}

void CLoggerDlg::OnAutoY() {
    m_chart.SetAutoY(true);
    EnableDlgItem(res::IDC_AUTO_Y, false);
    m_chart.AutoScaleY();
}

void CLoggerDlg::OnAutoX() {
    if (m_bAllInstruments) {
        // Every run whole again, and following new readings.
        m_strips.Follow();
        EnableDlgItem(res::IDC_AUTO_X, false);
        return;
    }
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
