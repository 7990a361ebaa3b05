// Analysis > Statistics: the window over the chart's readings.
#include <algorithm>
#include <memory>
#include <string>

#include "app/LoggerDlg.h"
#include "app/StatsDlg.h"
#include "res/Strings.h"

void CLoggerDlg::OnStatistics() {
    if (!m_statsDlg) {
        auto range = [this](bool viewOnly) -> std::pair<std::int64_t, std::int64_t> {
            if (viewOnly) return SamplesInView();
            return {0, m_chart.Store().Count()};
        };
        CStatsDlg::Source source;
        source.key = [this, range](bool viewOnly) {
            const auto [first, n] = range(viewOnly);
            CStatsDlg::Key key{first, n, 0, 0, 0.0, viewOnly};
            if (n > 0) {
                const CPlotStore& store = m_chart.Store();
                key.firstArrival = store.ArrivalTimes()[std::size_t(first)];
                key.lastArrival = store.ArrivalTimes()[std::size_t(first + n - 1)];
                key.lastValue = store.Samples()[std::size_t(first + n - 1)];
            }
            return key;
        };
        source.copy = [this, range](bool viewOnly) {
            const auto [first, n] = range(viewOnly);
            const CPlotStore& store = m_chart.Store();
            CStatsDlg::Input input;
            const auto values = store.Samples().subspan(std::size_t(first), std::size_t(n));
            const auto arrivals = store.ArrivalTimes().subspan(std::size_t(first), std::size_t(n));
            input.values.assign(values.begin(), values.end());
            input.arrivalMs.assign(arrivals.begin(), arrivals.end());
            return input;
        };
        source.copyFrom = [this](std::size_t first) {
            const CPlotStore& store = m_chart.Store();
            CStatsDlg::Input input;
            const std::size_t n = std::size_t(store.Count());
            if (first >= n) return input;
            const auto values = store.Samples().subspan(first, n - first);
            const auto arrivals = store.ArrivalTimes().subspan(first, n - first);
            input.values.assign(values.begin(), values.end());
            input.arrivalMs.assign(arrivals.begin(), arrivals.end());
            return input;
        };
        // The window's caption names the open file (or the recording).
        source.name = [this] { return GetWindowText(); };
        // The file the readings are saved to while recording, else the one
        // opened, as the caption names it.
        source.label = [this]() -> std::string {
            if (m_recording->IsFileOpen()) return m_recording->FilePath();
            const std::string caption = GetWindowText(), opened = res::text::OpenedCaption("");
            return caption.size() > opened.size() && caption.starts_with(opened) ? caption.substr(opened.size())
                                                                                  : std::string();
        };
        m_statsDlg = std::make_unique<CStatsDlg>(std::move(source));
    }
    if (!m_statsDlg->HasWindow()) {
        m_statsDlg->Create(this);
    } else {
        // Open already, perhaps behind the chart or minimised: brought to the front.
        m_statsDlg->SetForegroundWindow();
        m_statsDlg->Refresh(true);
    }
}
