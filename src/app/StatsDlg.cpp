#include "app/StatsDlg.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/Clipboard.h"
#include "platform/Messages.h"
#include "platform/Prompter.h"
#include "res/Resource.h"
#include "res/Strings.h"
#include "res/Templates.h"
#include "stats/Report.h"

namespace {

constexpr plat::UINT TIMER_STATS_REFRESH = 1;
// While readings come in, the figures follow at most once a second.
constexpr plat::UINT kRefreshMs = 1000;

constexpr plat::COLORREF kWhite = 0x00FFFFFF;
constexpr plat::COLORREF kGrid = 0x00C0C0C0;
constexpr plat::COLORREF kFrame = 0x00404040;
constexpr plat::COLORREF kTrace = 0x00C00000;  // blue (0x00BBGGRR)
constexpr int kMargin = 8;

std::string Decade(int exponent) { return "1e" + std::to_string(exponent); }

}  // namespace

void CAdevPlot::SetRows(std::vector<stats::AdevRow> rows) {
    // A log axis has no place for zero or NaN.
    std::erase_if(rows, [](const stats::AdevRow& r) {
        return !(r.tauS > 0.0) || !(r.fractionalAdev > 0.0) || !std::isfinite(r.fractionalAdev);
    });
    m_rows = std::move(rows);
    if (m_pWnd) m_pWnd->Invalidate(false);
}

std::optional<CAdevPlot::Decades> CAdevPlot::AxisDecades() const {
    if (m_rows.empty()) return std::nullopt;
    double tLo = m_rows.front().tauS, tHi = tLo, aLo = m_rows.front().fractionalAdev, aHi = aLo;
    for (const stats::AdevRow& r : m_rows) {
        tLo = std::min(tLo, r.tauS);
        tHi = std::max(tHi, r.tauS);
        aLo = std::min(aLo, r.fractionalAdev);
        aHi = std::max(aHi, r.fractionalAdev);
    }
    Decades d{int(std::floor(std::log10(tLo))), int(std::ceil(std::log10(tHi))), int(std::floor(std::log10(aLo))),
              int(std::ceil(std::log10(aHi)))};
    // At least one decade on each axis, so a single point has room.
    if (d.tauHigh <= d.tauLow) d.tauHigh = d.tauLow + 1;
    if (d.adevHigh <= d.adevLow) d.adevHigh = d.adevLow + 1;
    return d;
}

void CAdevPlot::DrawItem(plat::CDC& dc) {
    const plat::RECT box = m_pWnd ? m_pWnd->GetClientRect() : dc.GetClipBox();
    dc.FillSolidRect(box, kWhite);
    const int left = box.left + kMargin, top = box.top + kMargin;
    const int w = (box.right - box.left) - 2 * kMargin, h = (box.bottom - box.top) - 2 * kMargin;
    if (w < 2 || h < 2) return;
    const std::optional<Decades> d = AxisDecades();

    const plat::LogPen old = dc.SelectPen({plat::PenStyle::Dot, 1, kGrid});
    if (d) {
        for (int k = d->tauLow; k <= d->tauHigh; ++k) {
            const int x = left + (k - d->tauLow) * (w - 1) / (d->tauHigh - d->tauLow);
            dc.MoveTo(x, top);
            dc.LineTo(x, top + h);
        }
        for (int k = d->adevLow; k <= d->adevHigh; ++k) {
            const int y = top + (d->adevHigh - k) * (h - 1) / (d->adevHigh - d->adevLow);
            dc.MoveTo(left, y);
            dc.LineTo(left + w, y);
        }
    }
    dc.SelectPen({plat::PenStyle::Solid, 1, kFrame});
    const plat::POINT frame[] = {{left, top}, {left + w - 1, top}, {left + w - 1, top + h - 1}, {left, top + h - 1},
                                 {left, top}};
    dc.Polyline(frame);
    if (d) {
        std::vector<plat::POINT> points;
        for (const stats::AdevRow& r : m_rows) {
            const double fx = (std::log10(r.tauS) - d->tauLow) / (d->tauHigh - d->tauLow);
            const double fy = (d->adevHigh - std::log10(r.fractionalAdev)) / (d->adevHigh - d->adevLow);
            points.push_back({left + int(std::lround(fx * (w - 1))), top + int(std::lround(fy * (h - 1)))});
        }
        dc.SelectPen({plat::PenStyle::Solid, 2, kTrace});
        dc.Polyline(points);
        const std::optional<plat::COLORREF> oldBrush = dc.SelectBrush(kTrace);
        for (const plat::POINT& p : points) dc.Ellipse({p.x - 3, p.y - 3, p.x + 4, p.y + 4});
        dc.SelectBrush(oldBrush);
    }
    dc.SelectPen(old);
}

CStatsDlg::CStatsDlg(Source source) : CDialog(res::StatsDialogTemplate()), m_source(std::move(source)) {}

CStatsDlg::~CStatsDlg() {
    if (HasWindow()) DestroyWindow();
    if (m_worker.joinable()) m_worker.join();
}

bool CStatsDlg::OnInitDialog() {
    SetWindowText(res::text::kStatsCaption);
    m_plot.Attach(SubclassDlgItem(res::IDC_STATS_PLOT, m_plot));
    CheckRadioButton(res::IDC_STATS_ALL, res::IDC_STATS_VIEW, res::IDC_STATS_ALL);
    SetDlgItemText(res::IDC_STATS_SUMMARY, res::text::kStatsComputing);
    // A computation of a window closed before it ended posted to a handle that is gone.
    if (m_worker.joinable()) m_worker.join();
    m_busy = false;
    m_again = false;
    m_computedKey.reset();
    Refresh(true);
    SetTimer(TIMER_STATS_REFRESH, kRefreshMs);
    return true;
}

bool CStatsDlg::ViewOnly() const { return HasWindow() && IsDlgButtonChecked(res::IDC_STATS_VIEW); }

void CStatsDlg::Refresh(bool force) {
    if (!HasWindow()) return;
    if (m_busy) {
        m_again = m_again || force;
        return;
    }
    const bool viewOnly = ViewOnly();
    const Key key = m_source.key(viewOnly);
    if (!force && m_computedKey == key) return;
    m_computedKey = key;
    // The copy is made here, on the UI thread, while the store holds still;
    // the sums run on a worker, so a full store never stalls the window.
    Input input = m_source.copy(viewOnly);
    if (m_worker.joinable()) m_worker.join();
    m_busy = true;
    const std::uint64_t job = ++m_job;
    m_worker = std::thread([outcome = m_outcome, hwnd = GetSafeHwnd(), job, in = std::move(input)] {
        stats::FrequencyStats result;
        try {
            result = stats::ComputeFrequencyStats(in.values, in.arrivalMs);
        } catch (const std::exception&) {
            // Out of memory or spans of two lengths: nothing to show.
        }
        {
            std::lock_guard<std::mutex> hold(outcome->lock);
            outcome->result = std::move(result);
        }
        plat::PostMessage(hwnd, WM_STATS_DONE, plat::WPARAM(job), 0);
    });
}

bool CStatsDlg::OnMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
    (void)lParam;
    if (msg != WM_STATS_DONE) return CDialog::OnMessage(msg, wParam, lParam);
    if (std::uint64_t(wParam) != m_job) return true;
    std::optional<stats::FrequencyStats> result;
    {
        std::lock_guard<std::mutex> hold(m_outcome->lock);
        result = std::move(m_outcome->result);
        m_outcome->result.reset();
    }
    m_busy = false;
    if (result) Show(*result);
    if (m_again) {
        m_again = false;
        Refresh(true);
    }
    return true;
}

void CStatsDlg::Show(const stats::FrequencyStats& result) {
    m_shown = result;
    SetDlgItemText(res::IDC_STATS_SUMMARY, SummaryLines(result));
    const std::string reason = NoDeviationReason(result);
    SetDlgItemText(res::IDC_STATS_TABLE, reason.empty() ? AdevCsv(result.adev) : reason);
    m_plot.SetRows(result.adev);
    if (const std::optional<CAdevPlot::Decades> d = m_plot.AxisDecades()) {
        SetDlgItemText(res::IDC_STATS_TAU_RANGE, "tau (s, log): " + Decade(d->tauLow) + " to " + Decade(d->tauHigh));
        SetDlgItemText(res::IDC_STATS_ADEV_RANGE,
                       "fractional ADEV (log): " + Decade(d->adevLow) + " to " + Decade(d->adevHigh));
    } else {
        SetDlgItemText(res::IDC_STATS_TAU_RANGE, "");
        SetDlgItemText(res::IDC_STATS_ADEV_RANGE, "");
    }
}

std::string CStatsDlg::TableCsv() const { return AdevCsv(m_shown ? m_shown->adev : std::vector<stats::AdevRow>{}); }

void CStatsDlg::OnCommand(plat::UINT id) {
    switch (id) {
        case res::IDC_STATS_ALL:
        case res::IDC_STATS_VIEW: Refresh(true); break;
        case res::IDC_STATS_COPY: OnCopy(); break;
        case res::IDC_STATS_SAVE: OnSave(); break;
        default: CDialog::OnCommand(id); break;
    }
}

void CStatsDlg::OnTimer(plat::UINT id) {
    if (id == TIMER_STATS_REFRESH) Refresh();
}

void CStatsDlg::OnCancel() { DestroyWindow(); }

void CStatsDlg::OnCopy() { plat::SetClipboardText(TableCsv()); }

void CStatsDlg::OnSave() {
    const std::optional<std::string> path = plat::Prompter().SaveFile(GetSafeHwnd(), res::text::kCsvFilter, "adev.csv");
    if (!path) return;
    std::string reason;
    if (!plat::WriteFileAtomically(*path, TableCsv(), &reason))
        MessageBox(res::text::CannotWrite(*path, reason), res::text::kWarning, plat::MB_OK);
}
