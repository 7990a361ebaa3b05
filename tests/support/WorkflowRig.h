// The recording workflow under test: the real main dialog in a temp working
// folder, a settable clock, serial lines we hold ourselves (a pty linked as
// COMn in the dialog's port folder) or the real fake instrument as a child
// process. Header only; for tests under tests/gui.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Wait.h"
#include "LoggerDlgHarness.h"
#include "TempDir.h"
#include "platform/Clock.h"
#include "platform/tools/Process.h"
#include "platform/tools/Pty.h"
#include "TestTime.h"
#include "res/Resource.h"

namespace wf {

namespace fs = std::filesystem;

using ::Time;

// The program's local time, set by the test, for the life of the object.
class TestClock {
public:
    explicit TestClock(plat::SYSTEMTIME now) : m_now(now) {
        plat::SetClockForTesting([this] {
            std::lock_guard g(m_lock);
            return m_now;
        });
    }
    ~TestClock() { plat::SetClockForTesting({}); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
    void Set(plat::SYSTEMTIME now) {
        std::lock_guard g(m_lock);
        m_now = now;
    }

private:
    std::mutex m_lock;
    plat::SYSTEMTIME m_now;
};

inline fs::path PortFolder(const LoggerDlgEnv& env) { return env.dir() / "ports"; }

// Points comN of the port folder at `target` (replacing what stood there).
inline void LinkPort(const LoggerDlgEnv& env, unsigned n, const fs::path& target) {
    const fs::path link = PortFolder(env) / ("com" + std::to_string(n));
    fs::remove(link);
    fs::create_symlink(target, link);
}

// An instrument's end of a serial line, held by the test and linked as COMn.
class HeldPort {
public:
    HeldPort(const LoggerDlgEnv& env, unsigned n) : m_link(PortFolder(env) / ("com" + std::to_string(n))) {
        std::string reason;
        m_open = m_pty.Open(&reason);
        EXPECT_TRUE(m_open) << reason;
        if (m_open) LinkPort(env, n, m_pty.SlaveName());
    }
    const std::string& Device() const { return m_pty.SlaveName(); }
    // The reader has opened and purged the line: it listens from now on.
    bool WaitForReader() { return m_open && m_pty.WaitForReaderFlush(-1, kWaitMs) == plat::PtyWait::Ready; }
    bool Send(std::string_view bytes) { return m_open && m_pty.Write(bytes, -1, kWaitMs) == plat::PtyWait::Ready; }
    // Every byte sent has been taken off the line by its reader.
    bool WaitTaken() { return m_open && m_pty.WaitDrained(-1, kWaitMs) == plat::PtyWait::Ready; }
    // The adapter is pulled: the line hangs up and its name goes.
    void Unplug() {
        m_pty.Close();
        std::error_code ec;
        fs::remove(m_link, ec);
    }
    // The line hangs up; its name stays as it is.
    void HangUp() { m_pty.Close(); }

private:
    fs::path m_link;
    plat::CPty m_pty;
    bool m_open = false;
};

// The real fake instrument, linked as COMn, echoing every byte it sends.
class Instrument {
public:
    bool Start(const LoggerDlgEnv& env, unsigned n, const std::vector<std::string>& args) {
        // One instrument's echo is sent.bin, as ever; another's has its COM number.
        m_echo = env.dir() / (n == 3 ? std::string("sent.bin") : "sent" + std::to_string(n) + ".bin");
        std::vector<std::string> argv = {std::string(QUILLON_BIN_DIR) + "/quillon-instrument",
                                         "--ports",
                                         PortFolder(env).string(),
                                         "--com",
                                         std::to_string(n),
                                         "--echo",
                                         m_echo.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string reason;
        if (!m_child.Start({argv, {}, {}, {}, false}, &reason)) {
            ADD_FAILURE() << reason;
            return false;
        }
        // Its device path, then "COMn LINK": the link exists from here on.
        const bool ok = m_child.ReadLine(kWait).has_value() && m_child.ReadLine(kWait).has_value();
        EXPECT_TRUE(ok) << m_child.Stderr();
        return ok;
    }
    bool WaitForStderr(const std::string& text) { return m_child.WaitForStderr(text, kWait); }
    std::string Sent() const { return ReadWholeFile(m_echo); }
    plat::CChildProcess& Child() { return m_child; }

private:
    plat::CChildProcess m_child;
    fs::path m_echo;
};

inline void Click(TestLoggerDlg& dlg, int id) { QTest::mouseClick(dlg.Item<QPushButton>(id), Qt::LeftButton); }

// A menu item chosen as the user chooses it.
inline void MenuItem(TestLoggerDlg& dlg, const QString& popup, const QString& item) {
    for (QMenuBar* bar : dlg.Window()->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->menu() && a->text() == popup)
                for (QAction* i : a->menu()->actions())
                    if (i->text() == item) {
                        i->trigger();
                        return;
                    }
    ADD_FAILURE() << "no menu item " << item.toStdString();
}

inline bool WaitRecords(const TestLoggerDlg& dlg, std::uint32_t n) {
    return QTest::qWaitFor([&] { return dlg.m_recording->RecordCount() == n; }, kWaitMs);
}

// Names of the record files (*.TXT) in a folder.
inline std::set<std::string> TxtFiles(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".TXT") names.insert(e.path().filename().string());
    return names;
}

inline std::vector<std::string> SplitLines(const std::string& text, const std::string& eol = "\r\n") {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(eol, start)) != std::string::npos; start = at + eol.size())
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

inline constexpr const char* kHeader = ";HH:MM:SS ms Datas Unit\r\n";
inline constexpr const char* kCaption = "Quillon Ver0.3";

}  // namespace wf
