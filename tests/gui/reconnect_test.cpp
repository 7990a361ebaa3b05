// Options > Reconnect automatically on the real dialog: the option is kept
// in the settings file and off at first; with it on, a recording survives
// the real fake instrument being unplugged and replugged, in one file.
#include <gtest/gtest.h>

#include <QAction>
#include <QSettings>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;

const QString kKey = QStringLiteral("Options/ReconnectAutomatically");

// The option as the user finds it in the menu.
QAction* OptionAction(const TestLoggerDlg& dlg) {
    for (QAction* a : dlg.Window()->findChildren<QAction*>())
        if (a->text() == QStringLiteral("&Reconnect automatically")) return a;
    return nullptr;
}

// The settings file's value of the option for the life of the object, put
// back as it was afterwards.
class ScopedOption {
public:
    explicit ScopedOption(std::optional<int> value) {
        QSettings s(QStringLiteral("quillon"), QStringLiteral("quillon"));
        if (s.contains(kKey)) m_old = s.value(kKey).toInt();
        Set(value);
    }
    ~ScopedOption() { Set(m_old); }
    static void Set(std::optional<int> value) {
        QSettings s(QStringLiteral("quillon"), QStringLiteral("quillon"));
        if (value) s.setValue(kKey, *value);
        else s.remove(kKey);
        s.sync();
    }

private:
    std::optional<int> m_old;
};

TEST(Reconnect, TheOptionIsOffAtFirstAndRemembered) {
    LoggerDlgEnv env;
    ScopedOption none(std::nullopt);
    {
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        QAction* option = OptionAction(dlg);
        ASSERT_NE(option, nullptr);
        EXPECT_TRUE(option->isCheckable());
        EXPECT_FALSE(option->isChecked());
        EXPECT_FALSE(dlg.ReconnectEnabled());
        option->trigger();
        EXPECT_TRUE(option->isChecked());
        EXPECT_TRUE(dlg.ReconnectEnabled());
    }
    TestLoggerDlg again;
    ASSERT_TRUE(again.Create());
    EXPECT_TRUE(OptionAction(again)->isChecked());
    EXPECT_TRUE(again.ReconnectEnabled());
    OptionAction(again)->trigger();
    EXPECT_FALSE(again.ReconnectEnabled());
    EXPECT_EQ(QSettings(QStringLiteral("quillon"), QStringLiteral("quillon")).value(kKey).toInt(), 0);
}

// Three plug-ins of the instrument, each on a new pty under COM3: no
// message, the button stays "Disconnect" while waiting, the caption names
// the port, the Rx lamp is out; every line after each return but its first
// is in the one file, between the marker lines.
TEST(Reconnect, ARecordingSurvivesRepeatedUnplugs) {
    constexpr int kRounds = 3, kLines = 8;
    LoggerDlgEnv env;
    ScopedOption on(1);
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::Instrument instrument;
    ASSERT_TRUE(instrument.Start(env, 3, {"--style", "counter", "--rate", "200", "--unplug-after",
                                          std::to_string(kLines), "--replug", std::to_string(kRounds - 1), "--away",
                                          "100"}));
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.ReconnectEnabled());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());

    // The last unplug: the instrument has ended, the window waits again with
    // every line counted (the first line after a return is not counted).
    // The window's own events run meanwhile: it is what the instrument waits for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return instrument.Child().WaitExit(std::chrono::milliseconds(0)).has_value(); }, kWaitMs))
        << instrument.Child().Stderr();
    const std::uint32_t expectedCount = kLines + (kRounds - 1) * (kLines - 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dlg.WaitingForPort() && dlg.m_recording->RecordCount() == expectedCount; }, kWaitMs))
        << dlg.m_recording->RecordCount();
    EXPECT_TRUE(env.prompter.Boxes().empty()) << env.prompter.Boxes()[0].text;
    EXPECT_FALSE(dlg.m_comm->IsOpen());
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Disconnect");
    EXPECT_NE(dlg.GetWindowText().find("Waiting for COM3"), std::string::npos) << dlg.GetWindowText();
    EXPECT_EQ(dlg.m_nRxLamp, LAMP_OFF);
    EXPECT_FALSE(dlg.IsDlgItemEnabled(res::IDC_PORT_LIST));

    // Disconnect ends the waiting recording as it ends any.
    Click(dlg, res::IDC_CONNECT);
    EXPECT_FALSE(dlg.WaitingForPort());
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Connect");
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3");

    const auto sent = wf::SplitLines(instrument.Sent());
    ASSERT_EQ(sent.size(), std::size_t(kRounds * kLines));
    std::string expected = wf::kHeader;
    for (int r = 0; r < kRounds; ++r) {
        for (int i = 1; i < kLines; ++i)
            expected += "15:30:45 000 " + FormatReading(*ParseReading(sent[r * kLines + i])) + "\r\n";
        expected += ";15:30:45 000 port lost\r\n";
        if (r + 1 < kRounds) expected += ";15:30:45 000 port back\r\n";
    }
    EXPECT_EQ(wf::TxtFiles(env.dir()), std::set<std::string>{"120118_153045.TXT"});
    EXPECT_EQ(ReadWholeFile(env.dir() / "120118_153045.TXT"), expected);
}

// An adapter known by its by-id link (a long name with the adapter's serial
// number): while the window waits for it the caption names the short COM3,
// which the window manager leaves whole beside the file's name, and the Rx
// lamp's tooltip names the link in full.
TEST(Reconnect, WhileWaitingTheCaptionNamesTheShortPortAndTheTooltipTheLink) {
    LoggerDlgEnv env;
    ScopedOption on(1);
    const fs::path byId = MakeDir(env.dir() / "by-id");
    const ScopedEnv byIdFolder("QUILLON_SERIAL_BY_ID", byId.string());
    const ScopedEnv byPathFolder("QUILLON_SERIAL_BY_PATH", MakeDir(env.dir() / "by-path").string());
    const std::string link = (byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string();
    wf::Instrument instrument;
    ASSERT_TRUE(instrument.Start(env, 3, {"--rate", "200", "--unplug-after", "4", "--by-id", link}));
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.WaitingForPort(); }, kWaitMs)) << instrument.Child().Stderr();

    const std::string caption = dlg.GetWindowText();
    EXPECT_EQ(caption.rfind("Quillon Ver0.3  - Waiting for COM3 to come back; datas are saved to file ", 0), 0u)
        << caption;
    EXPECT_EQ(caption.find("usb-FTDI"), std::string::npos) << caption;
    EXPECT_EQ(dlg.PortStatus(), "Waiting for COM3 (" + link + ") to come back");
    Click(dlg, res::IDC_CONNECT);
}

}  // namespace
