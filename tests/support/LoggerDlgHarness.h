// The main dialog under test: a temp working folder, a port folder in which
// every COMn is pinned to a missing device (so no port of the machine is
// found), a runtime folder of its own for the single-instance lock, and a
// scripted prompter. Header only; for tests under tests/gui.
#pragma once
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ScopedEnv.h"
#include "ScriptedPrompter.h"
#include "TempDir.h"
#include "app/LoggerDlg.h"
#include "platform/Profile.h"
#include "platform/qt/DialogWindow.h"

inline std::filesystem::path MakeDir(const std::filesystem::path& p) {
    std::filesystem::create_directories(p);
    return p;
}

// COM1 .. COM10 pinned to devices that do not exist: the probe finds none.
inline std::filesystem::path MakeEmptyPortFolder(const std::filesystem::path& dir) {
    MakeDir(dir);
    for (int n = 1; n <= 10; ++n)
        std::filesystem::create_symlink(dir / "missing-device", dir / ("com" + std::to_string(n)));
    return dir;
}

// The dialog's surroundings. Messages that exist only in Chinese get an
// English line outside a Chinese locale; the tests run under one, where they
// stand as they always have (a test of the English line sets its own locale).
class LoggerDlgEnv {
public:
    LoggerDlgEnv()
        : m_cwd(m_tmp.path()),
          m_ports("QUILLON_PORTS", MakeEmptyPortFolder(m_tmp / "ports").string()),
          m_runtime("XDG_RUNTIME_DIR", MakeDir(m_tmp / "runtime").string()),
          m_locale("LC_ALL", "zh_CN.UTF-8") {
        // Each dialog starts at its template size, whatever an earlier one saved.
        plat::ForgetWindowPlacement(CLoggerDlg::kPlacementKey);
        // ...and with one instrument, whatever bench an earlier one left.
        plat::WriteProfileString(CLoggerDlg::kInstrumentsSection, "Count", "1");
        plat::WriteProfileString(CLoggerDlg::kInstrumentsSection, "Shown", "0");
    }

    const std::filesystem::path& dir() const { return m_tmp.path(); }
    std::filesystem::path runtimeDir() const { return m_tmp / "runtime"; }
    ScriptedPrompter prompter;

private:
    TempDir m_tmp;
    ScopedCwd m_cwd;
    ScopedEnv m_ports;
    ScopedEnv m_runtime;
    ScopedEnv m_locale;
};

// The dialog with its protected handlers open to the test, and its widgets by id.
class TestLoggerDlg : public CLoggerDlg {
public:
    using CLoggerDlg::OnSysCommand;
    using CLoggerDlg::OnTimer;

    QWidget* Window() const { return impl().window; }
    QWidget* Client() const { return impl().client; }
    template <class W = QWidget>
    W* Item(int id) const {
        const plat::qt::ControlRec* rec = impl().Find(id);
        return rec ? qobject_cast<W*>(rec->widget.data()) : nullptr;
    }
};
