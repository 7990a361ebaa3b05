// File > Export: the chart as a picture and the readings for spreadsheets.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/LoggerDlg.h"
#include "platform/Prompter.h"
#include "records/CsvExport.h"
#include "res/Strings.h"

plat::RECT CLoggerDlg::ChartArea() const {
    plat::RECT area = GetDlgItemClientPos(res::IDC_CHART);
    auto add = [&](int id) {
        if (!IsDlgItemVisible(id)) return;
        const plat::RECT r = GetDlgItemClientPos(id);
        area.left = std::min(area.left, r.left);
        area.top = std::min(area.top, r.top);
        area.right = std::max(area.right, r.right);
        area.bottom = std::max(area.bottom, r.bottom);
    };
    for (int id : m_pYLabel) add(id);
    for (int id : m_pXLabel) add(id);
    // Never beyond the client area (a label may stand half outside it).
    const plat::RECT client = GetClientRect();
    area.left = std::max(area.left, client.left);
    area.top = std::max(area.top, client.top);
    area.right = std::min(area.right, client.right);
    area.bottom = std::min(area.bottom, client.bottom);
    return area;
}

std::pair<std::int64_t, std::int64_t> CLoggerDlg::SamplesInView() const {
    const std::int64_t count = m_chart.Store().Count();
    const std::int64_t first = std::clamp<std::int64_t>(m_chart.ViewStart(), 0, count);
    // The filled columns of the last paint cover the samples shown.
    const double shown = std::ceil(double(m_chart.ColumnCount()) * m_chart.SamplesPerColumn());
    const std::int64_t n = shown >= double(count - first) ? count - first : std::int64_t(shown);
    return {first, std::max<std::int64_t>(n, 0)};
}

void CLoggerDlg::OnExportPng() {
    const std::optional<std::string> path = plat::Prompter().SaveFile(GetSafeHwnd(), res::text::kPngFilter, "chart.png");
    if (!path) return;
    std::vector<int> ids{res::IDC_CHART};
    ids.insert(ids.end(), std::begin(m_pYLabel), std::end(m_pYLabel));
    ids.insert(ids.end(), std::begin(m_pXLabel), std::end(m_pXLabel));
    std::string reason;
    if (!SaveDlgItemsPng(ChartArea(), ids, *path, &reason))
        MessageBox(res::text::CannotWrite(*path, reason), res::text::kWarning, plat::MB_OK);
}

void CLoggerDlg::OnExportCsv() {
    const CPlotStore& store = m_chart.Store();
    if (store.Count() == 0) {
        MessageBox(res::text::kNothingToExport, res::text::kPrompt, plat::MB_OK);
        return;
    }
    const std::optional<std::string> path =
        plat::Prompter().SaveFile(GetSafeHwnd(), res::text::kCsvFilter, "readings.csv");
    if (!path) return;
    std::string reason;
    const std::vector<LocalTimeStep>& steps = m_bStoreOfRecording ? m_recording->LocalTimeSteps() : m_openedFileSteps;
    if (!WriteReadingsCsv(*path, m_storeDay, store.Samples(), store.ArrivalTimes(), steps, &reason)) {
        MessageBox(res::text::CannotWrite(*path, reason), res::text::kWarning, plat::MB_OK);
        return;
    }
    // The chart keeps the first readings of a recording or file up to its
    // capacity; the file holds the rest.
    if (store.Refused() > 0)
        MessageBox(res::text::ExportedPart(store.Count(), store.Count() + store.Refused(), CPlotStore::kStoreSize),
                   res::text::kPrompt, plat::MB_OK);
}
