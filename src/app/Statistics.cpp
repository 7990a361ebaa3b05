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

}  // namespace

void CLoggerDlg::ShowStatsInstruments() {
    if (!m_statsDlg) return;
    std::vector<CStatsDlg::InstrumentSource> list;
    for (const auto& s : m_instruments)
        list.push_back({m_instruments.size() > 1 ? DisplayName(*s) : std::string(), "", StatsSourceOf(*this, s->id)});
    m_statsDlg->SetInstruments(std::move(list), ShownIndex());
}

void CLoggerDlg::OnStatistics() {
    if (!m_statsDlg) {
        m_statsDlg = std::make_unique<CStatsDlg>(StatsSourceOf(*this, m_pShown->id));
        if (m_instruments.size() > 1) ShowStatsInstruments();
    }
    if (!m_statsDlg->HasWindow()) {
        m_statsDlg->Create(this);
    } else {
        // Open already, perhaps behind the chart or minimised: brought to the front.
        m_statsDlg->SetForegroundWindow();
        m_statsDlg->Refresh(true);
    }
}
