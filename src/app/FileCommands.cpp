// File menu, close box and the end of a connection's record file.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/LoggerDlg.h"
#include "platform/Prompter.h"
#include "records/RecordFormat.h"
#include "records/RecordLoader.h"
#include "records/RecordSession.h"
#include "res/Strings.h"

namespace {

constexpr const char* kOpenFilter = "File type(*.TXT)|*.TXT||";

std::string SavedMessage(const std::string& path) { return " Datas have been saved to file \" " + path + " \""; }

// "%.4f" of any double, however many digits a huge reading takes.
std::string Fixed4(double value) {
    const int n = std::snprintf(nullptr, 0, "%.4f", value);
    if (n <= 0) return {};
    std::vector<char> text(static_cast<std::size_t>(n) + 1);
    std::snprintf(text.data(), text.size(), "%.4f", value);
    return std::string(text.data(), static_cast<std::size_t>(n));
}

}  // namespace

void CLoggerDlg::OnFileOpen() {
    const std::optional<std::string> chosen = plat::Prompter().OpenFile(GetSafeHwnd(), kOpenFilter);
    if (!chosen) return;

    // The chosen file's folder becomes the current one, so the record files
    // of later connections are made beside it.
    const std::filesystem::path path(*chosen);
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::current_path(path.parent_path(), ec);

    std::FILE* probe = std::fopen(path.c_str(), "r");
    if (!probe) {
        MessageBox(" Fail to Open file. ", "Warning!", plat::MB_OK);
        return;
    }
    std::fclose(probe);
    SetWindowText(res::LoadString(res::IDS_CAPTION) + " - " + path.filename().string());

    KillTimer(TIMER_DEMO);
    m_bDemo = false;
    SetDlgItemText(res::IDC_DEMO, "Demo");

    m_chart.ClearSamples();
    m_recordCount = 0;
    const LoadOutcome loaded = LoadRecordFile(path.string(), [this](std::span<const LoadedRecord> batch) {
        std::vector<double> values;
        std::vector<std::int64_t> arrivals;
        values.reserve(batch.size());
        arrivals.reserve(batch.size());
        for (const LoadedRecord& r : batch) {
            values.push_back(r.value);
            arrivals.push_back(r.arrivalMs);
        }
        m_chart.AppendSamples(values, arrivals);
    });
    m_recordCount = static_cast<std::uint32_t>(loaded.records);

    if (m_recordCount == 0) MessageBox("  Datas not found in file.  ", "Prompt", plat::MB_OK);
    SetDlgItemText(res::IDC_RECORDS, std::to_string(static_cast<std::int32_t>(m_recordCount)));
    SetDlgItemText(res::IDC_MAXIMUM, Fixed4(m_chart.Store().Maximum()));
    SetDlgItemText(res::IDC_MINIMUM, Fixed4(m_chart.Store().Minimum()));
}

void CLoggerDlg::OnFileSave() {
    if (!m_recordFile.IsOpen()) {
        MessageBox(" Save datas not need. ", "Prompt", plat::MB_OK);
        return;
    }
    // "Saved" is said only once the lines are on the disk.
    std::string reason;
    if (!FlushRecordFile(m_recordFile, &reason)) {
        OnRecordFileFailed(reason);
        return;
    }
    MessageBox(SavedMessage(m_recordFile.GetFilePath()), "Prompt", plat::MB_OK);
}

void CLoggerDlg::OnFileExit() { OnClose(); }

void CLoggerDlg::OnClose() {
    if (m_comm.IsOpen()) {
        if (MessageBox("  确定要退出! ", "提示", plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_DEFBUTTON2) !=
            plat::IDOK)
            return;
        // The port may have gone while the question was up.
        if (m_comm.IsOpen()) m_comm.ClosePort();
        CloseRecordFile();
    }
    CDialog::OnClose();
}

void CLoggerDlg::CloseRecordFile() {
    std::string path;
    std::string reason;
    switch (::CloseRecordFile(m_recordFile, m_recordCount, &path, &reason)) {
        case RecordClose::NoneOpen: break;
        case RecordClose::Kept:
            // A close that reports a late write error has not saved the lines.
            if (reason.empty())
                MessageBox(SavedMessage(path), "Prompt", plat::MB_OK);
            else
                OnRecordFileFailed(reason);
            break;
        // An empty file that cannot be removed loses nothing: it stays, silently.
        case RecordClose::Deleted:
        case RecordClose::DeleteFailed: break;
    }
}
