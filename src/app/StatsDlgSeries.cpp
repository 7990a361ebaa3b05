// The statistics window over several instruments: which one is analysed,
// the others drawn over it, one against another (the scatter) and three
// taken apart (the three-cornered hat). The instruments and the record files
// added are the series these choose from, instruments first.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "app/StatsDlg.h"
#include "platform/Profile.h"
#include "res/Resource.h"
#include "res/Strings.h"
#include "stats/Report.h"

namespace {

// By pick, A, B and C: blue, red and green, in the order 0x00BBGGRR.
constexpr plat::COLORREF kHatColors[] = {0x00C00000, 0x000000D0, 0x00008000};
// Runs parallel to kPickLabels and m_picks: index k means the same list in all three.
constexpr int kPickIds[] = {res::IDC_STATS_PICK1, res::IDC_STATS_PICK2, res::IDC_STATS_PICK3};
constexpr int kPickLabels[] = {res::IDC_STATS_PICK1_LABEL, res::IDC_STATS_PICK2_LABEL, res::IDC_STATS_PICK3_LABEL};
// What a list takes beside its text (frame, margins, arrow), and its widest (dialog units).
constexpr int kListRoomDlu = 20;
constexpr int kWidestListDlu = 150;

// The Data choices kept in the settings file: the names last analysed, the
// latest first, so the file never grows past a few lines.
constexpr const char* kDataSection = "Statistics";
constexpr int kDataNamesKept = 16;
// Slots count from 1, and DataName and DataChoice with the same number belong together.
std::string DataNameKey(int k) { return "DataName" + std::to_string(k); }
std::string DataChoiceKey(int k) { return "DataChoice" + std::to_string(k); }

// Readings that are never there: the window of an empty set of instruments.
CStatsDlg::Source NoReadings() {
    CStatsDlg::Source s;
    // The key depends on viewOnly alone, so comparing two keys taken in the same mode shows no new
    // readings.
    s.key = [](bool viewOnly) {
        CStatsDlg::Key key{0, 0, 0, 0, 0.0, viewOnly};
        return key;
    };
    s.copy = [](bool) { return CStatsDlg::Input{}; };
    s.copyFrom = [](std::size_t) { return CStatsDlg::Input{}; };
    return s;
}

}  // namespace

// Replaces the whole set and drops what was computed from the old one. The list never stays empty
// afterwards, so m_selected is a valid index for the methods that use it without a test.
void CStatsDlg::SetInstruments(std::vector<InstrumentSource> list, std::size_t selected) {
    const std::string before = m_instruments.empty() ? std::string() : m_instruments[m_selected].name;
    m_instruments = std::move(list);
    for (InstrumentSource& i : m_instruments) {
        // SeriesInput and SeriesKey call copy and key without testing them, so a source lacking
        // either is replaced whole.
        if (!i.source.key || !i.source.copy) i.source = NoReadings();
    }
    // Must come before the next line, where size() - 1 would wrap round for an empty list.
    if (m_instruments.empty()) m_instruments.push_back({std::string(), std::string(), NoReadings()});
    m_selected = std::min(selected, m_instruments.size() - 1);
    m_others.assign(m_instruments.size(), std::nullopt);
    // Whatever the sources held before is no ground to follow on.
    m_computedKey.reset();
    m_storeKey.reset();
    m_live.reset();
    m_extrasKey.clear();
    // A computation still running was started on the old sources, so its result is marked to be
    // dropped; when idle there is nothing to drop.
    m_discard = m_busy;
    if (!HasWindow()) return;
    ShowInstrumentChoices();
    Refresh(true);
}

// The position in this list is the series number that UnitOf, SeriesInput, SeriesKey and PickIndex
// work with: instruments first, then the added files. A lone nameless instrument borrows the first
// curve's name, cut in view-only mode at the last " (", so "Run (part)" becomes "Run"; a name
// without one stays whole.
std::vector<std::string> CStatsDlg::SeriesNames() const {
    const std::vector<std::string> curves = CurveNames();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < m_instruments.size(); ++i) {
        if (!m_instruments[i].name.empty()) names.push_back(m_instruments[i].name);
        else if (m_instruments.size() == 1) names.push_back(ViewOnly() ? curves[0].substr(0, curves[0].rfind(" (")) : curves[0]);
        else names.push_back("instrument " + std::to_string(i + 1));
    }
    // The first curve is the analysed one, already listed as an instrument, so only those after it
    // are files. CurveNames must return at least one name, or begin() + 1 would pass the end.
    names.insert(names.end(), curves.begin() + 1, curves.end());
    return names;
}

std::string CStatsDlg::UnitOf(std::size_t series) const {
    return series < m_instruments.size() ? m_instruments[series].unit : std::string();
}

std::shared_ptr<const CStatsDlg::Input> CStatsDlg::SeriesInput(std::size_t series) const {
    // An instrument's readings are copied into a new Input, while a file's data is shared without
    // copying. An index past the last file gives an empty Input, not a null pointer.
    if (series < m_instruments.size()) return std::make_shared<const Input>(m_instruments[series].source.copy(ViewOnly()));
    const std::size_t file = series - m_instruments.size();
    return file < m_overlays.size() ? m_overlays[file].data : std::make_shared<const Input>();
}

CStatsDlg::Key CStatsDlg::SeriesKey(std::size_t series) const {
    if (series < m_instruments.size()) return m_instruments[series].source.key(ViewOnly());
    // A file added does not change.
    const std::size_t file = series - m_instruments.size();
    Key key;
    // The series number goes into the key so that two files with equally many values still have
    // different keys.
    key.first = std::int64_t(series);
    key.count = file < m_overlays.size() ? std::int64_t(m_overlays[file].data->values.size()) : 0;
    return key;
}

// A pick is kept by name, not by number, so it still finds its series when the order changes. Of
// two series with the same name the first is found.
std::optional<std::size_t> CStatsDlg::PickIndex(std::size_t k) const {
    const std::vector<std::string> names = SeriesNames();
    const auto it = std::find(names.begin(), names.end(), m_picks[k]);
    if (it != names.end()) return std::size_t(it - names.begin());
    // Not chosen yet (or gone): the k-th series, the analysed one first for Y.
    if (k == 0) return m_selected;
    // Counts the series other than the analysed one. With m_selected 1 and three series, k = 1
    // gives series 0 and k = 2 gives series 2.
    std::size_t n = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i == m_selected) continue;
        if (++n == k) return i;
    }
    // There are fewer series than lists to fill; callers must test for this.
    return std::nullopt;
}

// Gives the keys of the series TakeExtras would hand over, without copying instrument readings.
// Both must follow the same choices, or a change in a series that is used would not show in the
// keys.
std::vector<CStatsDlg::Key> CStatsDlg::ExtraKeys() const {
    std::vector<Key> keys;
    if (m_view == View::Deviation) {
        if (HasWindow() && IsDlgButtonChecked(res::IDC_STATS_OTHERS))
            for (std::size_t i = 0; i < m_instruments.size(); ++i)
                if (i != m_selected) keys.push_back(SeriesKey(i));
        return keys;
    }
    const std::size_t picks = m_view == View::Scatter ? 2 : 3;
    for (std::size_t k = 0; k < picks; ++k)
        if (const auto i = PickIndex(k)) keys.push_back(SeriesKey(*i));
    return keys;
}

// Collects the readings the current view needs beside the analysed ones. ComputeExtras then works
// from this snapshot and its other arguments alone and reads no control or member.
CStatsDlg::Extras CStatsDlg::TakeExtras() const {
    Extras e;
    e.view = m_view;
    if (m_view == View::Deviation) {
        if (HasWindow() && IsDlgButtonChecked(res::IDC_STATS_OTHERS))
            for (std::size_t i = 0; i < m_instruments.size(); ++i)
                if (i != m_selected) e.others.emplace_back(i, SeriesInput(i));
        return e;
    }
    const std::size_t picks = m_view == View::Scatter ? 2 : 3;
    std::vector<std::size_t> chosen;
    for (std::size_t k = 0; k < picks; ++k) {
        const auto i = PickIndex(k);
        // Stopping here leaves picked short, and ComputeExtras takes a short list as no scatter,
        // or as a hat with an error text. A series may be scattered against itself, but the hat
        // clears its picks in that case.
        if (!i) break;
        chosen.push_back(*i);
        e.picked.push_back(SeriesInput(*i));
    }
    // The hat of an instrument with itself tells nothing: all three must differ.
    if (m_view == View::Hat && chosen.size() == 3 &&
        (chosen[0] == chosen[1] || chosen[0] == chosen[2] || chosen[1] == chosen[2]))
        e.picked.clear();
    return e;
}

void CStatsDlg::ComputeExtras(const Extras& extras, const stats::StatsOptions& options, Outcome& into) {
    for (const auto& [index, data] : extras.others) {
        stats::StatsOptions o = options;
        // Markers belong to the readings they were set in, so the analysed instrument's must not
        // be applied to another's values.
        o.markersBefore = data->markersBefore;
        o.run.reset();  // each instrument its own longest run
        into.others.emplace_back(index, stats::ComputeFrequencyStats(data->values, data->arrivalMs, o));
    }
    if (extras.view == View::Scatter && extras.picked.size() == 2) {
        // Y is the first list, X the second.
        const Input& y = *extras.picked[0];
        const Input& x = *extras.picked[1];
        ScatterOutcome s;
        // X goes in first and Y second, the reverse of the lists, so that pairs.x and pairs.y
        // match what FitLine and the plot take.
        s.pairs = stats::PairByTime({x.values, x.arrivalMs}, {y.values, y.arrivalMs});
        s.fit = stats::FitLine(s.pairs.x, s.pairs.y);
        into.scatter = std::move(s);
    }
    if (extras.view == View::Hat) {
        stats::HatResult hat;
        if (extras.picked.size() == 3) {
            std::array<stats::HatInput, 3> in;
            for (std::size_t i = 0; i < 3; ++i) in[i] = {extras.picked[i]->values, extras.picked[i]->arrivalMs};
            stats::StatsOptions o = options;
            o.run.reset();
            // The markers in the options are one series' own and cannot stand for three, so they
            // are dropped along with the run.
            o.markersBefore.clear();
            hat = stats::ThreeCorneredHat(in, o);
        } else {
            hat.error = "the hat takes three different instruments or files";
        }
        // Set even when the hat failed, so that ShowHat can tell an error, which it prints, from a
        // hat not computed yet, which leaves the table empty.
        into.hat = std::move(hat);
    }
}

void CStatsDlg::FillSeriesList(int id, const std::vector<std::string>& names, const std::string& pick,
                               std::size_t fallback) {
    // As wide as its longest name (up to a limit), so the names read whole.
    if (const auto it = m_templateSize.find(id); it != m_templateSize.end()) {
        const plat::DialogUnits u = GetDialogUnits();
        int widest = 0;
        for (const std::string& n : names) widest = std::max(widest, GetTextWidth(n));
        plat::RECT& r = m_itemSize[id];
        // Never narrower than the dialog template made it. std::clamp needs its lower bound to be
        // no greater than its upper one, so the template's width must stay within kWidestListDlu.
        r.right = r.left + std::clamp(widest + u.X(kListRoomDlu), it->second.Width(), u.X(kWidestListDlu));
    }
    // Filled again only when the names change: an open list would close.
    bool same = ComboGetCount(id) == int(names.size());
    for (std::size_t i = 0; same && i < names.size(); ++i) same = ComboGetLBText(id, int(i)) == names[i];
    if (!same) {
        ComboResetContent(id);
        for (const std::string& n : names) ComboAddString(id, n);
    }
    const auto it = std::find(names.begin(), names.end(), pick);
    // A pick that is not in the list falls back to the given index, held to the last name. With no
    // names size() - 1 wraps round, but the next line then leaves the result unused.
    const int want = it != names.end() ? int(it - names.begin()) : int(std::min(fallback, names.size() - 1));
    if (!names.empty() && ComboGetCurSel(id) != want) ComboSetCurSel(id, want);
}

// Brings the top row of controls in line with m_view and the series. The view is settled first,
// then visibility, then the lists with their widths, and the layout last because it depends on
// both.
void CStatsDlg::ShowInstrumentChoices() {
    if (!HasWindow()) return;
    const std::size_t series = SeriesCount();
    // A scatter or a hat needs more than one series, so the view falls back when the others have
    // gone.
    if (series < 2) m_view = View::Deviation;
    // The list's position is used as the View value here and in OnViewChosen, so its entries must
    // stand in the order of the enum.
    if (ComboGetCurSel(res::IDC_STATS_SHOW) != int(m_view)) ComboSetCurSel(res::IDC_STATS_SHOW, int(m_view));
    const bool several = m_instruments.size() > 1;
    const bool picks = m_view != View::Deviation;
    // The deviation view and the hat share one plot control, and the scatter has its own, so
    // exactly one of the two is visible.
    const std::pair<int, bool> shown[] = {
        {res::IDC_STATS_INSTRUMENT_LABEL, several},
        {res::IDC_STATS_INSTRUMENT, several},
        {res::IDC_STATS_OTHERS, several && m_view == View::Deviation},
        {res::IDC_STATS_SHOW_LABEL, series > 1},
        {res::IDC_STATS_SHOW, series > 1},
        {res::IDC_STATS_PICK1_LABEL, picks},
        {res::IDC_STATS_PICK1, picks},
        {res::IDC_STATS_PICK2_LABEL, picks},
        {res::IDC_STATS_PICK2, picks},
        {res::IDC_STATS_PICK3_LABEL, m_view == View::Hat},
        {res::IDC_STATS_PICK3, m_view == View::Hat},
        {res::IDC_STATS_PLOT, m_view != View::Scatter},
        {res::IDC_STATS_SCATTER, m_view == View::Scatter},
    };
    for (const auto& [id, show] : shown)
        if (IsDlgItemVisible(id) != show) ShowDlgItem(id, show);
    const std::vector<std::string> names = SeriesNames();
    if (several) {
        // Only instruments can be analysed, so the files at the end of the names are cut off here;
        // the pick lists below offer them too.
        const std::vector<std::string> instruments(names.begin(), names.begin() + std::ptrdiff_t(m_instruments.size()));
        FillSeriesList(res::IDC_STATS_INSTRUMENT, instruments, instruments[m_selected], m_selected);
    }
    if (picks) {
        const char* const scatterLabels[] = {"Y:", "X:", "C:"};
        const char* const hatLabels[] = {"A:", "B:", "C:"};
        for (std::size_t k = 0; k < 3; ++k) {
            SetDlgItemText(kPickLabels[k], m_view == View::Scatter ? scatterLabels[k] : hatLabels[k]);
            // Passing the name of the series found, not m_picks[k], makes the list show the
            // default actually used when nothing was chosen or the choice has gone.
            const std::optional<std::size_t> i = PickIndex(k);
            FillSeriesList(kPickIds[k], names, i ? names[*i] : std::string(), i.value_or(0));
        }
    }
    // More controls along the top may need more room than the window had.
    const plat::RECT work = GetWorkArea();
    const plat::POINT least = LeastStatsSize(LayoutInput(0, 0), {work.Width() - kFrameAllowanceX, work.Height() - kFrameAllowanceY});
    SetMinTrackSize(least.x, least.y);
    const plat::RECT client = GetClientRect();
    // Laid out at the present size too, because the controls shown and the list widths may have
    // changed while the window did not.
    LayOut(client.Width(), client.Height());
}

void CStatsDlg::OnViewChosen() {
    const int view = ComboGetCurSel(res::IDC_STATS_SHOW);
    // Choosing the view already shown must stop here, or its finished table would be replaced by
    // the computing text.
    if (view < 0 || view > int(View::Hat) || View(view) == m_view) return;
    m_view = View(view);
    // Not the last view's table while this one's is computed.
    SetDlgItemText(res::IDC_STATS_TABLE, res::text::kStatsComputing);
    ShowInstrumentChoices();
    Refresh(true);
}

void CStatsDlg::OnInstrumentChosen() {
    const int chosen = ComboGetCurSel(res::IDC_STATS_INSTRUMENT);
    // Choosing the same instrument again returns here and keeps its results.
    if (chosen < 0 || std::size_t(chosen) >= m_instruments.size() || std::size_t(chosen) == m_selected) return;
    m_selected = std::size_t(chosen);
    m_computedKey.reset();
    m_storeKey.reset();
    m_live.reset();
    m_discard = m_busy;  // what runs now is of the other instrument
    // Comes after m_selected is set, because picks without a valid choice default to series
    // counted from the analysed one.
    ShowInstrumentChoices();
    Refresh(true);
}

std::string CStatsDlg::ScatterText(const std::string& y, const std::string& x, const std::string& yUnit,
                                   const std::string& xUnit) const {
    if (!m_scatterShown) return "";
    const stats::PairedReadings& p = m_scatterShown->pairs;
    std::string text = y + " against " + x + ": " + std::to_string(p.x.size()) + " pairs of readings within " +
                       FormatSignificant(p.windowMs, 3) + " ms of each other";
    if (p.unpaired > 0) text += " (" + std::to_string(p.unpaired) + " without a partner)";
    text += "\n";
    // The counts above are still returned when there is no line, so the reader sees how many pairs
    // were found.
    if (!m_fit) return text + "no line: fewer than three pairs, or " + x + " does not vary\n";
    // The slope's unit is Y per X, with 1 for a missing one: "Hz" and "V" give " Hz/V", only "V"
    // gives " 1/V", and neither gives nothing.
    const std::string per = !yUnit.empty() || !xUnit.empty() ? " " + (yUnit.empty() ? "1" : yUnit) + "/" + (xUnit.empty() ? "1" : xUnit) : "";
    text += "slope      " + FormatSignificant(m_fit->slope, 6) + " ± " + FormatSignificant(m_fit->slopeUncertainty, 3) + per + "\n";
    // The intercept is of the readings' size (a 10 MHz counter's): all its digits that tell.
    text += "intercept  " + FormatSignificant(m_fit->intercept, 12) + (yUnit.empty() ? "" : " " + yUnit) + "\n";
    text += "r          " + FormatSignificant(m_fit->r, 6) + "\n";
    return text;
}

void CStatsDlg::ShowScatter() {
    const auto title = [](const std::string& name, const std::string& unit) {
        return unit.empty() ? name : name + " (" + unit + ")";
    };
    const std::vector<std::string> names = SeriesNames();
    // List 0 is Y and list 1 is X, the same order in which ComputeExtras reads the picks.
    const std::optional<std::size_t> y = PickIndex(0), x = PickIndex(1);
    const std::string yName = y ? names[*y] : "Y", xName = x ? names[*x] : "X";
    const std::string yUnit = y ? UnitOf(*y) : std::string(), xUnit = x ? UnitOf(*x) : std::string();
    // No result for this choice: the old points, titles and table are cleared so they do not stand
    // under the new names.
    if (!m_scatterShown) {
        m_scatter.SetPoints({}, {}, std::nullopt, "", "");
        SetDlgItemText(res::IDC_STATS_TABLE, "");
        return;
    }
    m_scatter.SetPoints(m_scatterShown->pairs.x, m_scatterShown->pairs.y, m_fit, title(xName, xUnit), title(yName, yUnit));
    SetDlgItemText(res::IDC_STATS_TABLE, ScatterText(yName, xName, yUnit, xUnit));
}

// Turns each of the three columns of the hat's rows into a curve and writes the table below. The
// curves are set before the tests for a missing or failed hat, so in both cases the plot is
// emptied.
void CStatsDlg::ShowHat() {
    const std::vector<std::string> names = SeriesNames();
    std::vector<std::string> picked;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::optional<std::size_t> i = PickIndex(k);
        // Without a series the letter of the list stands in, so picked has three names for the
        // indexing below.
        picked.push_back(i ? names[*i] : std::string(1, char('A' + k)));
    }
    std::vector<CDevPlot::Curve> curves;
    if (m_hat && m_hat->error.empty()) {
        for (std::size_t i = 0; i < 3; ++i) {
            CDevPlot::Curve c{picked[i], {}, kHatColors[i], {}, false};
            for (const stats::HatRow& row : m_hat->rows) {
                stats::DevRow r;
                r.tauS = row.tauS;
                r.dev = row.dev[i];
                // A negative variance is drawn at the root of its size, as a ring.
                r.fractional = std::sqrt(std::fabs(row.variance[i]));
                // No error bounds are set for these points; not-a-number keeps a missing bound
                // apart from a bound of zero.
                r.low = r.high = std::numeric_limits<double>::quiet_NaN();
                c.rows.push_back(r);
                // Added once per row, as hollow is read by the row's index.
                c.hollow.push_back(row.variance[i] < 0.0);
            }
            curves.push_back(std::move(c));
        }
    }
    m_plot.SetCurves(std::move(curves), Options().kind);
    if (!m_hat) {
        SetDlgItemText(res::IDC_STATS_TABLE, "");
        return;
    }
    if (!m_hat->error.empty()) {
        SetDlgItemText(res::IDC_STATS_TABLE, "No three-cornered hat: " + m_hat->error);
        return;
    }
    // A negative variance: that instrument's noise is below what the pairs
    // resolve, or the noises are not independent; shown, not hidden.
    std::string text = std::to_string(m_hat->triples) + " readings together on the times of " + picked[m_hat->slowest] +
                       " (tau0 " + FormatSignificant(m_hat->tau0S, 6) + " s); var<0: a negative variance (a ring)\n";
    SetDlgItemText(res::IDC_STATS_TABLE, text + HatTableText(*m_hat, picked));
}

int CStatsDlg::RememberedData(const std::string& name) {
    for (int k = 1; k <= kDataNamesKept; ++k) {
        const std::string key = DataNameKey(k);
        // The default is a mark that tells a missing entry from a name that is stored but empty.
        const std::string kept = plat::GetProfileString(kDataSection, key, "\x01");
        // RememberData fills the slots from 1 without a gap, so the first missing one ends the
        // list.
        if (kept == "\x01") break;
        // The file may hold other text: atoi turns what is no number into 0, and a stored 7 is
        // held to 1.
        if (kept == name) return std::clamp(std::atoi(plat::GetProfileString(kDataSection, DataChoiceKey(k), "0").c_str()), 0, 1);
    }
    return 0;  // readings not seen before: frequency, the usual
}

// Rebuilds the list with this name first and the others behind it in their old order: A, B, C
// becomes B, A, C when B is remembered. The new entry counts towards the limit, so a new name
// added to 16 others pushes out the oldest.
void CStatsDlg::RememberData(const std::string& name, int choice) {
    std::vector<std::pair<std::string, std::string>> kept = {{name, std::to_string(std::clamp(choice, 0, 1))}};
    for (int k = 1; k <= kDataNamesKept && int(kept.size()) < kDataNamesKept; ++k) {
        const std::string n = plat::GetProfileString(kDataSection, DataNameKey(k), "\x01");
        if (n == "\x01") break;
        if (n != name) kept.emplace_back(n, plat::GetProfileString(kDataSection, DataChoiceKey(k), "0"));
    }
    // Written only after the old slots have been read, because storing the new name in slot 1
    // would overwrite a name not yet taken over.
    for (std::size_t k = 0; k < kept.size(); ++k) {
        plat::WriteProfileString(kDataSection, DataNameKey(int(k + 1)), kept[k].first);
        plat::WriteProfileString(kDataSection, DataChoiceKey(int(k + 1)), kept[k].second);
    }
}
