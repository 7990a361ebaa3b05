// The statistics window: summary, overlapping Allan deviation table and a
// log-log plot of fractional ADEV against tau, of all readings or of those in
// the chart's view. Non-modal; the main window owns it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Dialog.h"
#include "stats/FrequencyStats.h"

// Posted by a finished computation to the statistics window; wParam: its job number.
constexpr plat::UINT WM_STATS_DONE = plat::WM_USER + 2;

// The log-log plot: fractional ADEV against tau, both axes in whole decades.
class CAdevPlot : public plat::IOwnerDrawSink {
public:
    void Attach(plat::IControlWindow* wnd) { m_pWnd = wnd; }
    void SetRows(std::vector<stats::AdevRow> rows);
    // The decades the axes span (nothing without a row to plot).
    struct Decades {
        int tauLow, tauHigh, adevLow, adevHigh;
    };
    std::optional<Decades> AxisDecades() const;

    void DrawItem(plat::CDC& dc) override;
    void OnMouseMoveEvent(plat::UINT, int, int) override {}
    void OnMouseWheelEvent(plat::UINT, int, int, int) override {}
    void OnKeyDownEvent(plat::UINT) override {}
    void OnTimer(plat::UINT) override {}

private:
    plat::IControlWindow* m_pWnd = nullptr;
    std::vector<stats::AdevRow> m_rows;  // those with a positive fractional ADEV
};

class CStatsDlg : public plat::CDialog {
public:
    // The readings to analyse, copied on the UI thread.
    struct Input {
        std::vector<double> values;
        std::vector<std::int64_t> arrivalMs;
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
    };

    explicit CStatsDlg(Source source);
    ~CStatsDlg() override;

    // Looks at the readings again now (at most one computation runs at a time).
    void Refresh(bool force = false);
    bool IsComputing() const { return m_busy; }
    // The table as CSV (the header, then one line per tau), as copied and saved.
    std::string TableCsv() const;
    const CAdevPlot& Plot() const { return m_plot; }

protected:
    bool OnInitDialog() override;
    void OnCommand(plat::UINT id) override;
    void OnTimer(plat::UINT id) override;
    bool OnMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) override;
    void OnCancel() override;

private:
    void Show(const stats::FrequencyStats& result);
    void OnCopy();
    void OnSave();
    bool ViewOnly() const;

    // What the worker hands back; shared, so a worker outliving the window is harmless.
    struct Outcome {
        std::mutex lock;
        std::optional<stats::FrequencyStats> result;
    };

    Source m_source;
    CAdevPlot m_plot;
    std::optional<stats::FrequencyStats> m_shown;
    std::optional<Key> m_computedKey;
    std::shared_ptr<Outcome> m_outcome = std::make_shared<Outcome>();
    std::thread m_worker;
    std::uint64_t m_job = 0;
    bool m_busy = false;
    bool m_again = false;  // a forced refresh came while busy
};
