#include "app/StatsDlg.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/Clipboard.h"
#include "platform/Messages.h"
#include "platform/Prompter.h"
#include "records/RecordLoader.h"
#include "res/Resource.h"
#include "res/Strings.h"
#include "res/Templates.h"
#include "stats/Report.h"

namespace {

constexpr plat::UINT TIMER_STATS_REFRESH = 1;
// While readings come in, the figures follow at most once a second.
constexpr plat::UINT kRefreshMs = 1000;
// While the report follows a recording, everything is computed again at
// most every so many seconds of it (sooner when the readings ask for it),
// and never more often than a 400th of the time: the whole computation then
// takes at most a quarter of a percent of a core.
constexpr double kFollowRebuildS = 60.0;
constexpr double kDueRebuildS = 5.0;
constexpr double kRebuildShare = 400.0;

// The chart's readings in blue, the files added in colours far from it and each other (0x00BBGGRR).
constexpr plat::COLORREF kCurveColors[] = {0x00C00000, 0x000000D0, 0x00008000, 0x00A000A0, 0x000080E0, 0x00808000};

constexpr stats::TauSpacing kTauChoices[] = {stats::TauSpacing::Octave, stats::TauSpacing::Decade,
                                              stats::TauSpacing::All};

// The controls along the top, in their order; a label and its list go together.
struct FlowItem {
    int ids[2];
    bool right;
};
constexpr FlowItem kFlow[] = {
    {{res::IDC_STATS_INSTRUMENT_LABEL, res::IDC_STATS_INSTRUMENT}, false},
    {{res::IDC_STATS_OTHERS, 0}, false},
    {{res::IDC_STATS_ALL, 0}, false},
    {{res::IDC_STATS_VIEW, 0}, false},
    {{res::IDC_STATS_DATA_LABEL, res::IDC_STATS_DATA}, false},
    {{res::IDC_STATS_KIND_LABEL, res::IDC_STATS_KIND}, false},
    {{res::IDC_STATS_TAUS_LABEL, res::IDC_STATS_TAUS}, false},
    {{res::IDC_STATS_REMOVE_LABEL, res::IDC_STATS_REMOVE}, false},
    {{res::IDC_STATS_RUN_LABEL, res::IDC_STATS_RUN}, false},
    {{res::IDC_STATS_SHOW_LABEL, res::IDC_STATS_SHOW}, false},
    {{res::IDC_STATS_PICK1_LABEL, res::IDC_STATS_PICK1}, false},
    {{res::IDC_STATS_PICK2_LABEL, res::IDC_STATS_PICK2}, false},
    {{res::IDC_STATS_PICK3_LABEL, res::IDC_STATS_PICK3}, false},
    {{res::IDC_STATS_ADD_FILE, 0}, true},
    {{res::IDC_STATS_COPY, 0}, true},
    {{res::IDC_STATS_SAVE, 0}, true},
    {{res::IDC_STATS_SAVE_PNG, 0}, true},
};
constexpr int kLabels[] = {res::IDC_STATS_DATA_LABEL,   res::IDC_STATS_KIND_LABEL,  res::IDC_STATS_TAUS_LABEL,
                           res::IDC_STATS_REMOVE_LABEL, res::IDC_STATS_RUN_LABEL,   res::IDC_STATS_INSTRUMENT_LABEL,
                           res::IDC_STATS_SHOW_LABEL,   res::IDC_STATS_PICK1_LABEL, res::IDC_STATS_PICK2_LABEL,
                           res::IDC_STATS_PICK3_LABEL};
constexpr int kListIds[] = {res::IDC_STATS_DATA,  res::IDC_STATS_KIND,       res::IDC_STATS_TAUS,
                            res::IDC_STATS_REMOVE, res::IDC_STATS_RUN,       res::IDC_STATS_INSTRUMENT,
                            res::IDC_STATS_SHOW,   res::IDC_STATS_PICK1,     res::IDC_STATS_PICK2,
                            res::IDC_STATS_PICK3};
// Rows a list shows when it drops down.
constexpr int kDropRows = 12;

std::string AnalysedLine(const stats::FrequencyStats& s) {
    std::string line = std::to_string(s.analysed) + " of " + std::to_string(s.summary.count) + " readings analysed";
    if (s.outliersRemoved && !s.outliers.empty()) line += " (outliers left out)";
    return line;
}

std::string ChecksText(const stats::FrequencyStats& s) {
    std::string text = "drift: " + FormatSignificant(s.driftPerDay, 4) + " per day (fractional)";
    if (s.driftRemoved) text += ", taken out";
    text += "\n";
    const std::vector<std::string> warnings = DataWarnings(s, false);
    if (warnings.empty()) text += "no gaps, no outliers, readings at one steady rate\n";
    for (const std::string& w : warnings) text += w + "\n";
    return text;
}

}  // namespace

CStatsDlg::CStatsDlg(Source source) : CDialog(res::StatsDialogTemplate()) {
    m_instruments.push_back({std::string(), std::string(), std::move(source)});
    m_others.resize(1);
}

CStatsDlg::~CStatsDlg() {
    if (HasWindow()) DestroyWindow();
    if (m_worker.joinable()) m_worker.join();
}

bool CStatsDlg::OnInitDialog() {
    SetWindowText(res::text::kStatsCaption);
    // The template's sizes, before the first layout moves anything.
    m_itemSize.clear();
    for (const FlowItem& item : kFlow)
        for (int id : item.ids)
            if (id != 0) m_itemSize[id] = GetDlgItemClientPos(id);
    // A label is as wide as its text and as high as its list, its text level
    // with the list's (a pick's label as wide as the widest it takes).
    for (const FlowItem& item : kFlow) {
        if (std::find(std::begin(kLabels), std::end(kLabels), item.ids[0]) == std::end(kLabels)) continue;
        plat::RECT& r = m_itemSize[item.ids[0]];
        r.right = r.left + std::max({r.Width(), GetTextWidth(GetDlgItemText(item.ids[0])) + 2, GetTextWidth("A:") + 2,
                                     GetTextWidth("B:") + 2});
        r.bottom = r.top + std::max(r.Height(), m_itemSize[item.ids[1]].Height());
    }
    m_templateSize = m_itemSize;
    m_plot.Attach(SubclassDlgItem(res::IDC_STATS_PLOT, m_plot));
    m_scatter.Attach(SubclassDlgItem(res::IDC_STATS_SCATTER, m_scatter));
    ComboSetCurSel(res::IDC_STATS_SHOW, static_cast<int>(m_view));
    ShowInstrumentChoices();
    CheckRadioButton(res::IDC_STATS_ALL, res::IDC_STATS_VIEW, res::IDC_STATS_ALL);
    ComboSetCurSel(res::IDC_STATS_KIND, static_cast<int>(stats::DevKind::Oadev));
    ComboSetCurSel(res::IDC_STATS_TAUS, 0);
    ComboSetCurSel(res::IDC_STATS_REMOVE, 0);
    m_name.clear();
    FollowName();
    SetDlgItemText(res::IDC_STATS_SUMMARY, res::text::kStatsComputing);
    // A computation of a window closed before it ended posted to a handle that is gone.
    if (m_worker.joinable()) m_worker.join();
    m_busy = false;
    m_again = false;
    m_computedKey.reset();
    m_storeKey.reset();
    m_live.reset();
    m_rebuildSeconds = 0.0;
    m_runItems.clear();
    m_shown.reset();
    for (Overlay& o : m_overlays) o.result.reset();
    for (auto& o : m_others) o.reset();
    m_extrasKey.clear();
    m_discard = false;
    PlaceFirst();
    Refresh(true);
    SetTimer(TIMER_STATS_REFRESH, kRefreshMs);
    return true;
}

StatsLayoutInput CStatsDlg::LayoutInput(int cx, int cy) const {
    StatsLayoutInput in;
    in.width = cx;
    in.height = cy;
    const plat::DialogUnits u = GetDialogUnits();
    in.margin = std::max(4, u.X(4));
    in.gap = std::max(4, u.X(4));
    if (HasWindow()) {
        const auto line = [this](int id) { return GetDlgItemHeightForLines(id, 2) - GetDlgItemHeightForLines(id, 1); };
        in.tableLine = line(res::IDC_STATS_TABLE);
        in.tableFrame = GetDlgItemHeightForLines(res::IDC_STATS_TABLE, 0);
        in.textLine = line(res::IDC_STATS_SUMMARY);
        in.textFrame = GetDlgItemHeightForLines(res::IDC_STATS_SUMMARY, 0);
        in.analysedHeight = std::max(GetDlgItemHeightForLines(res::IDC_STATS_ANALYSED, 1), u.charHeight);
    }
    in.summaryWidth = u.X(200);
    const std::size_t rows = m_shown ? m_shown->rows.size() : 0;
    in.tableLines = int(rows) + 1;
    const auto lines = [this](int id) {
        const std::string text = HasWindow() ? GetDlgItemText(id) : std::string();
        return int(std::count(text.begin(), text.end(), '\n')) + 1;
    };
    in.summaryLines = lines(res::IDC_STATS_SUMMARY);
    // A warning is a long line that wraps in the column: two lines each.
    in.checksLines = 2 * lines(res::IDC_STATS_CHECKS);
    for (const FlowItem& item : kFlow) {
        StatsLayoutInput::Item flow;
        flow.right = item.right;
        for (int id : item.ids) {
            if (id == 0 || (HasWindow() && !IsDlgItemVisible(id))) continue;
            const auto it = m_itemSize.find(id);
            if (it == m_itemSize.end()) continue;
            flow.ids.push_back(id);
            flow.sizes.push_back({it->second.Width(), it->second.Height()});
        }
        if (!flow.ids.empty()) in.flow.push_back(std::move(flow));
    }
    return in;
}

void CStatsDlg::LayOut(int cx, int cy) {
    if (m_itemSize.empty() || !HasWindow()) return;
    const StatsLayout at = LayOutStats(LayoutInput(cx, cy));
    const int dropPx = kDropRows * (GetDialogUnits().charHeight + 2);
    for (const auto& [id, r] : at.controls) {
        const bool list = std::find(std::begin(kListIds), std::end(kListIds), id) != std::end(kListIds);
        MoveDlgItem(id, r.left, r.top, r.Width(), r.Height() + (list ? dropPx : 0));
    }
    const std::pair<int, plat::RECT> boxes[] = {
        {res::IDC_STATS_SUMMARY, at.summary}, {res::IDC_STATS_ANALYSED, at.analysed}, {res::IDC_STATS_CHECKS, at.checks},
        {res::IDC_STATS_PLOT, at.plot},       {res::IDC_STATS_SCATTER, at.plot},      {res::IDC_STATS_TABLE, at.table}};
    for (const auto& [id, r] : boxes) MoveDlgItem(id, r.left, r.top, r.Width(), r.Height());
}

void CStatsDlg::OnSize(int cx, int cy) { LayOut(cx, cy); }

void CStatsDlg::PlaceFirst() {
    const plat::RECT work = GetWorkArea();
    const plat::RECT now = GetWindowRect();
    const int roomX = work.Width() - kFrameAllowanceX, roomY = work.Height() - kFrameAllowanceY;
    const plat::POINT least = LeastStatsSize(LayoutInput(0, 0), {roomX, roomY});
    SetMinTrackSize(least.x, least.y);
    const int w = std::max(least.x, std::min(now.Width(), roomX));
    const int h = std::max(least.y, std::min(now.Height(), roomY));
    // Where the platform put it (over the main window), then inside the free area.
    int x = now.left + (now.Width() - w) / 2, y = now.top + (now.Height() - h) / 2;
    x = std::max(work.left, std::min(x, work.right - kFrameAllowanceX - w));
    y = std::max(work.top, std::min(y, work.bottom - kFrameAllowanceY - h));
    MoveWindow({x, y, x + w, y + h});
    const plat::RECT client = GetClientRect();
    LayOut(client.Width(), client.Height());
}

bool CStatsDlg::ViewOnly() const { return HasWindow() && IsDlgButtonChecked(res::IDC_STATS_VIEW); }

stats::StatsOptions CStatsDlg::Options() const {
    stats::StatsOptions o;
    const int kind = HasWindow() ? ComboGetCurSel(res::IDC_STATS_KIND) : -1;
    if (kind >= 0 && kind < int(std::size(stats::kEveryKind))) o.kind = stats::kEveryKind[kind];
    const int taus = HasWindow() ? ComboGetCurSel(res::IDC_STATS_TAUS) : -1;
    if (taus >= 0 && taus < int(std::size(kTauChoices))) o.taus.spacing = kTauChoices[taus];
    // "nothing", "drift", "outliers", "drift and outliers": a bit each.
    const int out = HasWindow() ? ComboGetCurSel(res::IDC_STATS_REMOVE) : 0;
    o.removeDrift = out > 0 && (out & 1);
    o.removeOutliers = out > 0 && (out & 2);
    o.data = HasWindow() && ComboGetCurSel(res::IDC_STATS_DATA) == 1 ? stats::DataKind::Phase : stats::DataKind::Frequency;
    o.run = m_run;
    return o;
}

void CStatsDlg::Refresh(bool force) {
    if (!HasWindow()) return;
    if (m_busy) {
        m_again = m_again || force;
        return;
    }
    FollowName();
    const bool viewOnly = ViewOnly();
    const Key key = Analysed().key(viewOnly);
    const Key all = viewOnly ? Analysed().key(false) : key;
    const stats::StatsOptions options = Options();
    // The files added are computed once for each choice of kind and taus.
    Inputs overlays;
    for (std::size_t i = 0; i < m_overlays.size(); ++i)
        if (!m_overlays[i].result || m_overlays[i].options != OptionsKey(options)) overlays.emplace_back(i, m_overlays[i].data);
    const std::vector<Key> extras = ExtraKeys();
    if (!force && m_computedKey == key && overlays.empty() && extras == m_extrasKey) return;

    // Only new readings at the end of the store (of the instrument analysed,
    // or of the others shown beside it), nothing else changed: the report
    // follows them. The live report takes them up; a whole computation comes
    // at most as often as its own cost allows within a share of the budget,
    // and at most every so many seconds of the recording (as the readings'
    // own times tell). The other instruments are brought up to date with it.
    const bool same = !force && overlays.empty() && m_storeKey && m_jobOptions == OptionsKey(options);
    const bool grew = same && all.first == m_storeKey->first && all.firstArrival == m_storeKey->firstArrival &&
                      all.count > m_storeKey->count;
    const bool othersOnly = same && m_computedKey == key;
    const bool follows = grew && !viewOnly && m_live && m_live->Follows() && m_live->Readings() == std::size_t(m_storeKey->count);
    if (grew || othersOnly) {
        const double leastS = follows ? (m_live->RebuildDue() ? kDueRebuildS : kFollowRebuildS) : kRefreshMs / 1000.0;
        const double everyS = std::max(leastS, kRebuildShare * m_rebuildSeconds);
        std::int64_t latest = all.lastArrival;
        for (const Key& k : extras) latest = std::max(latest, k.lastArrival);
        const bool rebuildDue = double(latest - m_rebuiltAtMs) >= everyS * 1000.0;
        if (!rebuildDue && !follows) return;  // the next look will tell
        if (!rebuildDue && StartAppend(key, all)) return;
    }
    StartRebuild(key, all, options, std::move(overlays));
}

bool CStatsDlg::StartAppend(const Key& key, const Key& all) {
    // The readings since, and the last one before them, which must still be the one taken.
    const std::size_t from = std::size_t(m_storeKey->count) - 1;
    Input input = Analysed().copyFrom ? Analysed().copyFrom(from) : Input{};
    if (input.values.empty() || input.arrivalMs.front() != m_storeKey->lastArrival ||
        input.values.front() != m_storeKey->lastValue)
        return false;
    input.values.erase(input.values.begin());
    input.arrivalMs.erase(input.arrivalMs.begin());
    m_computedKey = key;
    m_storeKey = all;
    if (m_worker.joinable()) m_worker.join();
    m_busy = true;
    const std::uint64_t job = ++m_job;
    m_worker = std::thread([outcome = m_outcome, hwnd = GetSafeHwnd(), job, live = std::move(m_live),
                            in = std::move(input)]() mutable {
        std::optional<stats::FrequencyStats> result;
        try {
            if (live->Append(in.values, in.arrivalMs)) result = live->Result();
        } catch (const std::exception&) {
            // Out of memory: the next look computes it all again.
            live.reset();
        }
        {
            std::lock_guard<std::mutex> hold(outcome->lock);
            outcome->result = std::move(result);
            outcome->live = std::move(live);
            outcome->seconds = -1.0;
        }
        plat::PostMessage(hwnd, WM_STATS_DONE, plat::WPARAM(job), 0);
    });
    return true;
}

void CStatsDlg::StartRebuild(const Key& key, const Key& all, const stats::StatsOptions& options, Inputs overlays) {
    m_computedKey = key;
    m_storeKey = all;
    m_extrasKey = ExtraKeys();
    m_rebuiltAtMs = all.lastArrival;
    for (const Key& k : m_extrasKey) m_rebuiltAtMs = std::max(m_rebuiltAtMs, k.lastArrival);
    ++m_wholeComputations;
    // The copies are made here, on the UI thread, while the stores hold
    // still; the sums run on a worker, so a full store never stalls the window.
    Input input = Analysed().copy(ViewOnly());
    Extras extras = TakeExtras();
    if (m_worker.joinable()) m_worker.join();
    m_busy = true;
    m_live.reset();
    const std::uint64_t job = ++m_job;
    m_jobOptions = OptionsKey(options);
    m_worker = std::thread([outcome = m_outcome, hwnd = GetSafeHwnd(), job, options, in = std::move(input),
                            overlays = std::move(overlays), extras = std::move(extras)] {
        const auto start = std::chrono::steady_clock::now();
        std::optional<stats::FrequencyStats> result;
        std::unique_ptr<stats::CLiveStats> live;
        std::vector<std::pair<std::size_t, stats::FrequencyStats>> done;
        try {
            live = std::make_unique<stats::CLiveStats>(options);
            live->Rebuild(in.values, in.arrivalMs);
            result = live->Result();
            for (const auto& [index, data] : overlays) {
                stats::StatsOptions o = options;
                o.markersBefore = data->markersBefore;
                o.run.reset();  // each file its own longest run
                done.emplace_back(index, stats::ComputeFrequencyStats(data->values, data->arrivalMs, o));
            }
        } catch (const std::exception&) {
            // Out of memory or spans of two lengths: nothing to show.
            result = stats::FrequencyStats{};
            live.reset();
        }
        Outcome beside;
        try {
            ComputeExtras(extras, options, beside);
        } catch (const std::exception&) {
            beside.others.clear();  // out of memory: the next whole computation tries again
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        {
            std::lock_guard<std::mutex> hold(outcome->lock);
            outcome->result = std::move(result);
            outcome->overlays = std::move(done);
            outcome->others = std::move(beside.others);
            outcome->scatter = std::move(beside.scatter);
            outcome->hat = std::move(beside.hat);
            outcome->live = std::move(live);
            outcome->seconds = took.count();
        }
        plat::PostMessage(hwnd, WM_STATS_DONE, plat::WPARAM(job), 0);
    });
}

bool CStatsDlg::OnMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (msg != WM_STATS_DONE) return CDialog::OnMessage(msg, wParam, lParam);
    if (std::uint64_t(wParam) != m_job) return true;
    std::optional<stats::FrequencyStats> result;
    std::vector<std::pair<std::size_t, stats::FrequencyStats>> overlays, others;
    std::optional<ScatterOutcome> scatter;
    std::optional<stats::HatResult> hat;
    double seconds = -1.0;
    {
        std::lock_guard<std::mutex> hold(m_outcome->lock);
        result = std::move(m_outcome->result);
        overlays = std::move(m_outcome->overlays);
        others = std::move(m_outcome->others);
        scatter = std::move(m_outcome->scatter);
        hat = std::move(m_outcome->hat);
        m_live = std::move(m_outcome->live);
        seconds = m_outcome->seconds;
        m_outcome->result.reset();
        m_outcome->scatter.reset();
        m_outcome->hat.reset();
    }
    m_busy = false;
    // Computed of a set of instruments that has changed since: all again.
    if (m_discard) {
        m_discard = false;
        m_live.reset();
        m_storeKey.reset();
        m_again = false;
        Refresh(true);
        return true;
    }
    if (seconds >= 0.0) m_rebuildSeconds = seconds;
    // An append that could not be taken: the next look computes it all.
    if (!result && seconds < 0.0) m_storeKey.reset();
    for (auto& [index, stats] : overlays) {
        if (index >= m_overlays.size()) continue;
        m_overlays[index].result = std::move(stats);
        m_overlays[index].options = m_jobOptions;
    }
    // A whole computation (not an append) brings the other instruments along.
    if (seconds >= 0.0) {
        for (auto& o : m_others) o.reset();
        for (auto& [index, stats] : others)
            if (index < m_others.size()) m_others[index] = std::move(stats);
        m_scatterShown = std::move(scatter);
        m_fit = m_scatterShown ? m_scatterShown->fit : std::nullopt;
        m_hat = std::move(hat);
    }
    if (result) {
        m_shown = std::move(result);
        Show();
    }
    // A choice made while this ran is taken up now.
    if (m_again || m_jobOptions != OptionsKey(Options())) {
        m_again = false;
        Refresh(true);
    }
    return true;
}

void CStatsDlg::Show() {
    const stats::FrequencyStats& s = *m_shown;
    SetDlgItemText(res::IDC_STATS_SUMMARY, SummaryLines(s));
    SetDlgItemText(res::IDC_STATS_ANALYSED, AnalysedLine(s));
    SetDlgItemText(res::IDC_STATS_CHECKS, ChecksText(s));
    const std::string reason = NoDeviationReason(s);
    ShowRuns();
    switch (m_view) {
        case View::Deviation:
            SetDlgItemText(res::IDC_STATS_TABLE, reason.empty() ? DeviationTableText(s) : reason);
            ShowPlot();
            break;
        case View::Scatter: ShowScatter(); break;
        case View::Hat: ShowHat(); break;
    }
    // A table of more or fewer rows takes more or less of the height.
    const plat::RECT client = GetClientRect();
    LayOut(client.Width(), client.Height());
}

void CStatsDlg::ShowRuns() {
    const stats::FrequencyStats& s = *m_shown;
    std::vector<std::string> items;
    for (std::size_t k = 0; k < s.runs.size(); ++k)
        items.push_back(std::to_string(k + 1) + ": " + FormatSignificant(s.runs[k].tau0S, 4) + " s");
    // The list is filled again only when its items change: a recording's
    // last run grows every second, and an open list would close each time.
    m_fillingRuns = true;
    if (items != m_runItems) {
        ComboResetContent(res::IDC_STATS_RUN);
        for (const std::string& item : items) ComboAddString(res::IDC_STATS_RUN, item);
        m_runItems = items;
    }
    for (std::size_t k = 0; k < s.runs.size(); ++k) {
        const stats::Run& r = s.runs[k];
        ComboSetItemTip(res::IDC_STATS_RUN, int(k),
                        "readings " + std::to_string(r.first + 1) + " to " + std::to_string(r.first + r.count) + ", every " +
                            FormatSignificant(r.tau0S, 4) + " s");
    }
    if (ComboGetCurSel(res::IDC_STATS_RUN) != int(s.run)) ComboSetCurSel(res::IDC_STATS_RUN, int(s.run));
    m_fillingRuns = false;
}

void CStatsDlg::FollowName() {
    const std::string name = Analysed().name ? Analysed().name() : std::string();
    if (name == m_name && HasWindow() && ComboGetCurSel(res::IDC_STATS_DATA) >= 0) return;
    m_name = name;
    m_run.reset();
    ComboSetCurSel(res::IDC_STATS_DATA, RememberedData(name));
}

std::vector<std::string> CStatsDlg::CurveNames() const {
    // The chart's readings first, then the files added.
    std::vector<std::filesystem::path> paths;
    const std::string label = Analysed().label ? Analysed().label() : std::string();
    paths.emplace_back(label);
    for (const Overlay& o : m_overlays) paths.emplace_back(o.path);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string name = paths[i].filename().string();
        bool twin = false;
        for (std::size_t k = 0; k < paths.size(); ++k)
            twin = twin || (k != i && !name.empty() && paths[k].filename() == paths[i].filename());
        // Two files of one name: the folder each is in tells them apart.
        if (twin && paths[i].has_parent_path()) name = (paths[i].parent_path().filename() / paths[i].filename()).string();
        names.push_back(std::move(name));
    }
    if (names[0].empty()) names[0] = "the chart's readings";
    // Several instruments: each by its own name.
    if (m_instruments.size() > 1 && !m_instruments[m_selected].name.empty()) names[0] = m_instruments[m_selected].name;
    if (ViewOnly()) names[0] += " (the chart's view)";
    return names;
}

void CStatsDlg::ShowPlot() {
    std::vector<CDevPlot::Curve> curves;
    const stats::DevKind kind = m_shown ? m_shown->kind : Options().kind;
    const std::vector<std::string> names = CurveNames();
    const std::vector<std::string> series = SeriesNames();
    std::size_t colour = 0;
    const auto next = [&] { return kCurveColors[colour++ % std::size(kCurveColors)]; };
    if (m_shown) curves.push_back({names[0], m_shown->rows, next(), {}, true});
    // The other instruments, when asked for, then the files added.
    for (std::size_t i = 0; i < m_others.size(); ++i)
        if (i != m_selected && m_others[i] && IsDlgButtonChecked(res::IDC_STATS_OTHERS))
            curves.push_back({series[i], m_others[i]->rows, next(), {}, true});
    for (std::size_t i = 0; i < m_overlays.size(); ++i) {
        const Overlay& o = m_overlays[i];
        if (o.result && o.options == m_jobOptions) curves.push_back({names[i + 1], o.result->rows, next(), {}, true});
    }
    m_plot.SetCurves(std::move(curves), kind);
}

std::string CStatsDlg::TableCsv() const {
    if (m_view == View::Hat) return HatCsv(m_hat ? *m_hat : stats::HatResult{});
    if (m_view == View::Scatter) return LineFitCsv(m_fit);
    return m_shown ? DeviationCsv(*m_shown) : DeviationHeader(Options().kind) + "\n";
}

bool CStatsDlg::AddRecordFile(const std::string& path) {
    auto data = std::make_shared<Input>();
    const LoadOutcome outcome = LoadRecordFileWithMarkers(
        path,
        [&](std::span<const double> values, std::span<const std::int64_t> arrivalMs) {
            data->values.insert(data->values.end(), values.begin(), values.end());
            data->arrivalMs.insert(data->arrivalMs.end(), arrivalMs.begin(), arrivalMs.end());
        },
        [&](std::uint64_t before, std::string_view text) {
            if (text.ends_with(" port lost")) data->markersBefore.push_back(static_cast<std::size_t>(before));
        });
    if (!outcome.opened || data->values.empty()) {
        const std::string why = !outcome.opened ? (outcome.error.empty() ? "it cannot be opened" : outcome.error)
                                                : "it holds no readings";
        MessageBox(" Cannot compare with \" " + path + " \": " + why + " ", res::text::kWarning, plat::MB_OK);
        return false;
    }
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    m_overlays.push_back({ec ? path : whole.string(), std::move(data), std::nullopt, {}});
    // A file is one more series for the scatter and the hat.
    ShowInstrumentChoices();
    Refresh(true);
    return true;
}

void CStatsDlg::OnCommand(plat::UINT id) {
    switch (id) {
        case res::IDC_STATS_ALL:
        case res::IDC_STATS_VIEW:
        case res::IDC_STATS_KIND:
        case res::IDC_STATS_TAUS:
        case res::IDC_STATS_REMOVE: Refresh(true); break;
        case res::IDC_STATS_DATA:
            // Remembered for these readings' file, in the settings: the next
            // look at it takes the same, also in the next session.
            RememberData(m_name, ComboGetCurSel(res::IDC_STATS_DATA));
            Refresh(true);
            break;
        case res::IDC_STATS_INSTRUMENT: OnInstrumentChosen(); break;
        case res::IDC_STATS_SHOW: OnViewChosen(); break;
        case res::IDC_STATS_OTHERS:
        case res::IDC_STATS_PICK1:
        case res::IDC_STATS_PICK2:
        case res::IDC_STATS_PICK3:
            for (int k = 0; k < 3; ++k) {
                const int pick = ComboGetCurSel(res::IDC_STATS_PICK1 + 2 * k);
                if (pick >= 0) m_picks[std::size_t(k)] = ComboGetLBText(res::IDC_STATS_PICK1 + 2 * k, pick);
            }
            Refresh(true);
            break;
        case res::IDC_STATS_RUN:
            if (m_fillingRuns) break;
            if (const int run = ComboGetCurSel(res::IDC_STATS_RUN); run >= 0) m_run = std::size_t(run);
            Refresh(true);
            break;
        case res::IDC_STATS_COPY: OnCopy(); break;
        case res::IDC_STATS_SAVE: OnSave(); break;
        case res::IDC_STATS_SAVE_PNG: OnSavePng(); break;
        case res::IDC_STATS_ADD_FILE: OnAddFile(); break;
        default: CDialog::OnCommand(id); break;
    }
}

void CStatsDlg::OnTimer(plat::UINT id) {
    if (id == TIMER_STATS_REFRESH) Refresh();
}

void CStatsDlg::OnCancel() { DestroyWindow(); }

void CStatsDlg::OnCopy() { plat::SetClipboardText(TableCsv()); }

void CStatsDlg::OnSave() {
    const std::string name = std::string(stats::KindName(Options().kind)) + ".csv";
    const std::optional<std::string> path = plat::Prompter().SaveFile(GetSafeHwnd(), res::text::kCsvFilter, name);
    if (!path) return;
    std::string reason;
    if (!plat::WriteFileAtomically(*path, TableCsv(), &reason))
        MessageBox(res::text::CannotWrite(*path, reason), res::text::kWarning, plat::MB_OK);
}

void CStatsDlg::OnSavePng() {
    const std::string name = std::string(stats::KindName(Options().kind)) + ".png";
    const std::optional<std::string> path = plat::Prompter().SaveFile(GetSafeHwnd(), res::text::kPngFilter, name);
    if (!path) return;
    const int plot[] = {res::IDC_STATS_PLOT};
    std::string reason;
    if (!SaveDlgItemsPng(GetDlgItemClientPos(res::IDC_STATS_PLOT), plot, *path, &reason))
        MessageBox(res::text::CannotWrite(*path, reason), res::text::kWarning, plat::MB_OK);
}

void CStatsDlg::OnAddFile() {
    const std::optional<std::string> path = plat::Prompter().OpenFile(GetSafeHwnd(), res::text::kOpenFilter);
    if (path) AddRecordFile(*path);
}
