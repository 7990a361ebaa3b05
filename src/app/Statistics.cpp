// Analysis > Statistics: the window over the instruments' readings: the
// shown instrument's are the chart's (all, or those in its view), another's
// those it keeps while not shown.
#include <algorithm>
#include <memory>
#include <string>

#include "app/LoggerDlg.h"
#include "app/StatsDlg.h"
#include "res/Strings.h"

const CPlotStore* CLoggerDlg::StoreOf(int slotId) const {
    for (const auto& s : m_instruments)
        if (s->id == slotId) return s.get() == m_pShown ? &m_chart.Store() : s->store.get();
    return nullptr;  // removed since
}

namespace {

CStatsDlg::Source StatsSourceOf(CLoggerDlg& dlg, int slotId) {
    CLoggerDlg* const self = &dlg;
    // The view's readings are the shown instrument's; another's are all it has.
    auto range = [self, slotId](bool viewOnly) -> std::pair<std::int64_t, std::int64_t> {
        const CPlotStore* store = self->StoreOf(slotId);
        if (!store) return {0, 0};
        if (viewOnly && store == &self->m_chart.Store()) return self->SamplesInView();
        return {0, store->Count()};
    };
    CStatsDlg::Source source;
    source.key = [self, slotId, range](bool viewOnly) {
        const auto [first, n] = range(viewOnly);
        CStatsDlg::Key key{first, n, 0, 0, 0.0, viewOnly};
        const CPlotStore* store = self->StoreOf(slotId);
        if (n > 0 && store) {
            key.firstArrival = store->ArrivalTimes()[std::size_t(first)];
            key.lastArrival = store->ArrivalTimes()[std::size_t(first + n - 1)];
            key.lastValue = store->Samples()[std::size_t(first + n - 1)];
        }
        return key;
    };
    source.copy = [self, slotId, range](bool viewOnly) {
        const auto [first, n] = range(viewOnly);
        CStatsDlg::Input input;
        const CPlotStore* store = self->StoreOf(slotId);
        if (!store || n <= 0) return input;
        const auto values = store->Samples().subspan(std::size_t(first), std::size_t(n));
        const auto arrivals = store->ArrivalTimes().subspan(std::size_t(first), std::size_t(n));
        input.values.assign(values.begin(), values.end());
        input.arrivalMs.assign(arrivals.begin(), arrivals.end());
        return input;
    };
    source.copyFrom = [self, slotId](std::size_t first) {
        CStatsDlg::Input input;
        const CPlotStore* store = self->StoreOf(slotId);
        if (!store) return input;
        const std::size_t n = std::size_t(store->Count());
        if (first >= n) return input;
        const auto values = store->Samples().subspan(first, n - first);
        const auto arrivals = store->ArrivalTimes().subspan(first, n - first);
        input.values.assign(values.begin(), values.end());
        input.arrivalMs.assign(arrivals.begin(), arrivals.end());
        return input;
    };
    // The shown instrument's readings are named as the caption names them
    // (the open file, or the recording); another's by its record file.
    auto fileOf = [self, slotId]() -> std::string {
        const CInstrumentSlot* slot = self->SlotById(slotId);
        if (!slot) return {};
        if (slot != self->m_pShown) return slot->acq.Recording().IsFileOpen() ? slot->acq.Recording().FilePath() : "";
        if (slot->acq.Recording().IsFileOpen() && self->m_szViewedFile.empty()) return slot->acq.Recording().FilePath();
        const std::string caption = self->GetWindowText(), opened = res::text::OpenedCaption("");
        return caption.size() > opened.size() && caption.starts_with(opened) ? caption.substr(opened.size())
                                                                              : std::string();
    };
    source.name = [self, slotId, fileOf]() -> std::string {
        const CInstrumentSlot* slot = self->SlotById(slotId);
        if (slot == self->m_pShown) return self->GetWindowText();
        const std::string file = fileOf();
        return file.empty() && slot ? self->DisplayName(*slot) : file;
    };
    source.label = fileOf;
    return source;
}

// Run `index` of the session file shown in the All instruments view (none
// once another session or the instruments have the view).
CStatsDlg::Source SessionRunSource(CLoggerDlg& dlg, std::size_t index, std::string session) {
    CLoggerDlg* const self = &dlg;
    auto run = [self, index, session]() -> const StripRun* {
        if (self->m_szSessionFile != session || index >= self->m_strips.Runs().size()) return nullptr;
        return &self->m_strips.Runs()[index];
    };
    CStatsDlg::Source source;
    source.key = [run](bool viewOnly) {
        CStatsDlg::Key key{0, 0, 0, 0, 0.0, viewOnly};
        if (const StripRun* r = run(); r && !r->values.empty()) {
            key.count = std::int64_t(r->values.size());
            key.firstArrival = r->arrivalMs.front();
            key.lastArrival = r->arrivalMs.back();
            key.lastValue = r->values.back();
        }
        return key;
    };
    auto copyFrom = [run](std::size_t first) {
        CStatsDlg::Input input;
        const StripRun* r = run();
        if (!r || first >= r->values.size()) return input;
        input.values.assign(r->values.begin() + std::ptrdiff_t(first), r->values.end());
        input.arrivalMs.assign(r->arrivalMs.begin() + std::ptrdiff_t(first), r->arrivalMs.end());
        return input;
    };
    source.copy = [copyFrom](bool) { return copyFrom(0); };
    source.copyFrom = copyFrom;
    source.name = [run]() -> std::string {
        const StripRun* r = run();
        return r ? r->name : std::string();
    };
    source.label = source.name;
    return source;
}

}  // namespace

void CLoggerDlg::ShowStatsInstruments() {
    if (!m_statsDlg) return;
    std::vector<CStatsDlg::InstrumentSource> list;
    // A session file shown: its instruments, as recorded together.
    if (!m_szSessionFile.empty() && IsShowingAllInstruments() && !m_strips.Runs().empty()) {
        for (std::size_t i = 0; i < m_strips.Runs().size(); ++i)
            list.push_back({m_strips.Runs()[i].name, m_strips.Runs()[i].unit, SessionRunSource(*this, i, m_szSessionFile)});
        m_statsDlg->SetInstruments(std::move(list), 0);
        return;
    }
    for (const auto& s : m_instruments)
        list.push_back({m_instruments.size() > 1 ? DisplayName(*s) : std::string(), "", StatsSourceOf(*this, s->id)});
    m_statsDlg->SetInstruments(std::move(list), ShownIndex());
}

void CLoggerDlg::OnStatistics() {
    if (!m_statsDlg) {
        m_statsDlg = std::make_unique<CStatsDlg>(StatsSourceOf(*this, m_pShown->id));
        if (m_instruments.size() > 1 || !m_szSessionFile.empty()) ShowStatsInstruments();
    }
    if (!m_statsDlg->HasWindow()) {
        m_statsDlg->Create(this);
    } else {
        // Open already, perhaps behind the chart or minimised: brought to the front.
        m_statsDlg->SetForegroundWindow();
        m_statsDlg->Refresh(true);
    }
}
