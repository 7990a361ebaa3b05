// The statistics window: summary, data checks, a deviation table with its
// intervals and a log-log plot with error bars, of all readings or of those
// in the chart's view, with other record files drawn over it for comparison.
// With several instruments (or files added), one is analysed and the others
// can be drawn over it, one shown against another (a scatter on readings
// paired by time, with its least-squares line), or three taken apart into
// each one's own deviation (the three-cornered hat). Non-modal; the main
// window owns it.
#pragma once
#include <cstdint>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/StatsDlgLayout.h"
#include "app/StatsDlgPlot.h"
#include "app/StatsDlgScatter.h"
#include "platform/Dialog.h"
#include "stats/Correlation.h"
#include "stats/FrequencyStats.h"
#include "stats/LiveStats.h"
#include "stats/ThreeCorneredHat.h"

// Posted by a finished computation to the statistics window; wParam: its job number.
constexpr plat::UINT WM_STATS_DONE = plat::WM_USER + 2;

class CStatsDlg : public plat::CDialog {
public:
    // The readings to analyse, copied on the UI thread.
    struct Input {
        std::vector<double> values;
        std::vector<std::int64_t> arrivalMs;
        std::vector<std::size_t> markersBefore;  // port-lost markers (record files added for comparison)
    };
    // What tells one selection of readings from another without copying it.
    struct Key {
        std::int64_t first = -1, count = -1, firstArrival = 0, lastArrival = 0;
        double lastValue = 0.0;
        bool viewOnly = false;
        bool operator==(const Key&) const = default;
    };
    struct Source {
        std::function<Key(bool viewOnly)> key;
        std::function<Input(bool viewOnly)> copy;
        // All the readings from `first` on (those that came since a look),
        // not only the view's.
        std::function<Input(std::size_t first)> copyFrom;
        // What names the readings (the open file), for the Data choice each
        // keeps; none: one choice for all.
        std::function<std::string()> name;
        // The readings' name in the plot's legend: the file they come from
        // (empty, or none: "the chart's readings").
        std::function<std::string()> label;
    };

    // One instrument of those recorded together: its name (in the lists and
    // the legend), the unit of its readings (the scatter's axes) and its readings.
    struct InstrumentSource {
        std::string name;
        std::string unit;
        Source source;
    };
    // What the plot and the table show.
    enum class View { Deviation, Scatter, Hat };

    // One instrument: the window as it has always been.
    explicit CStatsDlg(Source source);
    ~CStatsDlg() override;

    // The instruments and the one analysed; called again whenever the set
    // changes (open or not). The choices that name an instrument keep it
    // where it is still there.
    void SetInstruments(std::vector<InstrumentSource> list, std::size_t selected);
    std::size_t Instruments() const { return m_instruments.size(); }
    std::size_t Selected() const { return m_selected; }
    View Shown() const { return m_view; }
    const CScatterPlot& Scatter() const { return m_scatter; }
    // The last scatter's pairs and line, and the last hat (none before one is shown).
    const std::optional<stats::LineFit>& Fit() const { return m_fit; }
    const std::optional<stats::HatResult>& Hat() const { return m_hat; }

    // Looks at the readings again now (at most one computation runs at a time).
    void Refresh(bool force = false);
    bool IsComputing() const { return m_busy; }
    // Whole computations started so far (not the live report's takings-up).
    std::size_t WholeComputations() const { return m_wholeComputations; }
    // The table as CSV with every digit (the header, then one line per tau;
    // the hat's: each one's deviation and variance per tau; the scatter's:
    // its line), as copied and saved.
    std::string TableCsv() const;
    const CDevPlot& Plot() const { return m_plot; }
    // Draws the deviation of another record file over the chart's; false with
    // a message shown when it cannot be read.
    bool AddRecordFile(const std::string& path);

protected:
    bool OnInitDialog() override;
    void OnCommand(plat::UINT id) override;
    void OnTimer(plat::UINT id) override;
    bool OnMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) override;
    void OnCancel() override;
    // Enter in a list or a text box is no reason to close the window: it has no OK.
    void OnOK() override {}
    void OnSize(int cx, int cy) override;

private:
    // Room left around a first window for the frame a window manager puts on
    // it once it shows (a title bar and borders).
    static constexpr int kFrameAllowanceX = 8, kFrameAllowanceY = 32;
    // The choices a computation was made with.
    using OptionsTag = std::tuple<int, int, bool, bool, int, long long>;
    static OptionsTag OptionsKey(const stats::StatsOptions& o) {
        return {static_cast<int>(o.kind), static_cast<int>(o.taus.spacing), o.removeDrift, o.removeOutliers,
                static_cast<int>(o.data), o.run ? static_cast<long long>(*o.run) : -1LL};
    }
    struct Overlay {
        std::string path;
        std::shared_ptr<const Input> data;
        std::optional<stats::FrequencyStats> result;
        OptionsTag options;  // of the result
    };
    // One instrument's or file's readings for a computation beside the main one.
    using Inputs = std::vector<std::pair<std::size_t, std::shared_ptr<const Input>>>;
    // What is computed beside the instrument analysed: the other
    // instruments' deviations, a scatter's two series, a hat's three (by series index).
    struct Extras {
        Inputs others;
        std::vector<std::shared_ptr<const Input>> picked;
        View view = View::Deviation;
    };
    struct ScatterOutcome {
        stats::PairedReadings pairs;
        std::optional<stats::LineFit> fit;
    };
    // What the worker hands back; shared, so a worker outliving the window is harmless.
    struct Outcome {
        std::mutex lock;
        std::optional<stats::FrequencyStats> result;
        std::vector<std::pair<std::size_t, stats::FrequencyStats>> overlays;  // index, result
        std::vector<std::pair<std::size_t, stats::FrequencyStats>> others;    // instrument, result
        std::optional<ScatterOutcome> scatter;
        std::optional<stats::HatResult> hat;
        std::unique_ptr<stats::CLiveStats> live;  // handed back to follow the readings that come
        double seconds = -1.0;                    // a whole computation's time; -1 for readings taken up
    };
    // Starts the live report on the readings that came since (false when
    // they are not the ones that followed, and nothing started).
    bool StartAppend(const Key& key, const Key& all);
    void StartRebuild(const Key& key, const Key& all, const stats::StatsOptions& options, Inputs overlays);
    // The work beside the main one, run on the worker.
    static void ComputeExtras(const Extras& extras, const stats::StatsOptions& options, Outcome& into);

    // The instrument analysed; the instruments and the files added together
    // are the series, by index (instruments first), and their names.
    const Source& Analysed() const { return m_instruments[m_selected].source; }
    std::size_t SeriesCount() const { return m_instruments.size() + m_overlays.size(); }
    std::vector<std::string> SeriesNames() const;
    std::string UnitOf(std::size_t series) const;
    std::shared_ptr<const Input> SeriesInput(std::size_t series) const;
    Key SeriesKey(std::size_t series) const;
    // The series list k (0: Y or A, 1: X or B, 2: C) names, where it is still there.
    std::optional<std::size_t> PickIndex(std::size_t k) const;
    // The keys of the instruments the view shows besides the one analysed.
    std::vector<Key> ExtraKeys() const;
    Extras TakeExtras() const;
    // The choices that depend on the instruments: shown with more than one,
    // filled with their names, the picks kept by name.
    void ShowInstrumentChoices();
    void FillSeriesList(int id, const std::vector<std::string>& names, const std::string& pick, std::size_t fallback);
    void OnViewChosen();
    void OnInstrumentChosen();
    void ShowScatter();
    void ShowHat();
    std::string ScatterText(const std::string& y, const std::string& x, const std::string& yUnit,
                            const std::string& xUnit) const;
    // The Data choice of the readings of `name`, kept in the settings file.
    static int RememberedData(const std::string& name);
    static void RememberData(const std::string& name, int choice);

    void Show();
    void ShowPlot();
    // The controls where the window's size puts them (StatsDlgLayout).
    void LayOut(int cx, int cy);
    StatsLayoutInput LayoutInput(int cx, int cy) const;
    // The first size and place: the template's size, as far as the screen's
    // free area holds it with room for a frame, centred where the platform
    // put the window and moved inside that area.
    void PlaceFirst();
    // The names of the curves in the legend: the files', told apart by their
    // folders where two have the same name.
    std::vector<std::string> CurveNames() const;
    void ShowRuns();
    // A new name (another file): its own Data choice, the longest run.
    void FollowName();
    void OnCopy();
    void OnSave();
    void OnSavePng();
    void OnAddFile();
    bool ViewOnly() const;
    stats::StatsOptions Options() const;

    std::vector<InstrumentSource> m_instruments;  // never empty
    std::size_t m_selected = 0;
    View m_view = View::Deviation;
    // The series each list names (kept by name while the set changes).
    std::array<std::string, 3> m_picks;
    std::vector<std::optional<stats::FrequencyStats>> m_others;  // by instrument, drawn over
    std::vector<Key> m_extrasKey;                                // of the last whole computation
    std::optional<ScatterOutcome> m_scatterShown;
    std::optional<stats::LineFit> m_fit;
    std::optional<stats::HatResult> m_hat;
    bool m_discard = false;                  // the set changed while a computation ran
    CDevPlot m_plot;
    CScatterPlot m_scatter;
    std::optional<stats::FrequencyStats> m_shown;
    std::vector<Overlay> m_overlays;
    std::optional<Key> m_computedKey;
    // Following a recording: the whole store's readings last taken, the
    // live report of them, the recording's time of the last whole
    // computation and how long it took.
    std::optional<Key> m_storeKey;
    std::unique_ptr<stats::CLiveStats> m_live;
    std::int64_t m_rebuiltAtMs = 0;
    double m_rebuildSeconds = 0.0;
    std::size_t m_wholeComputations = 0;
    std::shared_ptr<Outcome> m_outcome = std::make_shared<Outcome>();
    std::thread m_worker;
    std::uint64_t m_job = 0;
    OptionsTag m_jobOptions;  // of the computation last started
    bool m_busy = false;
    bool m_again = false;  // a forced refresh came while busy
    std::string m_name;                       // of the readings last looked at
    std::optional<std::size_t> m_run;         // the run chosen; none: the longest
    bool m_fillingRuns = false;               // the Run list is being filled, not chosen from
    std::vector<std::string> m_runItems;      // the Run list's items as filled
    // The flowing controls' own sizes, taken from the template when the window is built.
    std::map<int, plat::RECT> m_itemSize;
    std::map<int, plat::RECT> m_templateSize;  // as the template gives them
};
