// The window recording instruments on the network and on GPIB, on the real
// dialog under the offscreen platform, with the real fake instrument: a LAN
// instrument typed as tcp:// into the port list (recorded, remembered and
// offered at the next start), a connection refused or a text that is no
// address said in a message with no record file, a reset connection said as
// a port gone; and an instrument behind the fake GPIB adapter, its address
// from the Options, the adapter's words on the port's tooltip.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSettings>
#include <QTest>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "WorkflowRig.h"
#include "app/GpibDlg.h"
#include "app/LoggerDlg.h"
#include "LoopbackPorts.h"
#include "platform/tools/TcpServer.h"
#include "records/RecordFormat.h"
#include "res/Strings.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;

const char* const kUserIni =
    "[Fast LAN]\n"
    "send = *CLS\n"
    "query = READ?\n"
    "interval = 0.05\n"
    "timeout = 5\n";

// The settings the window keeps of ports and GPIB, cleared for each test.
void ForgetPortSettings() {
    QSettings s(QStringLiteral("quillon"), QStringLiteral("quillon"));
    for (const char* key : {"Options/NetworkPort", "Options/Port", "Options/GpibAddress"}) s.remove(QString(key));
    s.sync();
}

std::string Setting(const char* key) {
    return QSettings(QStringLiteral("quillon"), QStringLiteral("quillon")).value(QString(key)).toString().toStdString();
}

class NetworkWindow : public ::testing::Test {
protected:
    LoggerDlgEnv env;
    ScopedEnv config{"XDG_CONFIG_HOME", (env.dir() / "config").string()};
    wf::TestClock clock{wf::Time(10, 20, 30, 0)};
    plat::CChildProcess instrument;
    std::string address;

    void SetUp() override {
        fs::create_directories(env.dir() / "config" / "quillon");
        WriteWholeFile(env.dir() / "config" / "quillon" / "instruments.ini", kUserIni);
        ForgetPortSettings();
    }
    void TearDown() override { ForgetPortSettings(); }

    // The fake instrument on a loopback port; `address` is where it listens.
    void StartLan(std::vector<std::string> args) {
        std::vector<std::string> argv = {std::string(QUILLON_BIN_DIR) + "/quillon-instrument", "--tcp", "0"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string reason;
        ASSERT_TRUE(instrument.Start({argv, {}, {}, {}, false}, &reason)) << reason;
        const auto first = instrument.ReadLine(kWait);
        ASSERT_TRUE(first && instrument.ReadLine(kWait)) << instrument.Stderr();
        address = *first;
    }
    static int Item(const TestLoggerDlg& dlg, int id, const std::string& text) {
        return dlg.Item<QComboBox>(id)->findText(QString::fromStdString(text));
    }
    static void ChooseDevice(TestLoggerDlg& dlg, const std::string& name) {
        const int item = Item(dlg, res::IDC_DEVICE_LIST, name);
        ASSERT_GE(item, 0) << name;
        dlg.ComboSetCurSel(res::IDC_DEVICE_LIST, item);
    }
};

TEST_F(NetworkWindow, ALanInstrumentTypedIntoThePortListIsRecordedAndRemembered) {
    StartLan({"--style", "scpi"});
    {
        TestLoggerDlg dlg;
        ASSERT_TRUE(dlg.Create());
        env.prompter.Clear();  // no serial port at start: said, and not what this test is about
        dlg.SetDlgItemText(res::IDC_PORT_LIST, address);
        ChooseDevice(dlg, "Fast LAN");
        Click(dlg, res::IDC_CONNECT);
        ASSERT_TRUE(dlg.m_comm->IsOpen()) << (env.prompter.Boxes().empty() ? "" : env.prompter.Boxes()[0].text);
        EXPECT_TRUE(dlg.m_comm->Port().IsNetwork());
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Disconnect");
        ASSERT_TRUE(wf::WaitRecords(dlg, 5));
        // A network port has no baud rate to show.
        EXPECT_EQ(dlg.PortStatus(), "Recording " + address);
        EXPECT_TRUE(env.prompter.Boxes().empty());
        Click(dlg, res::IDC_CONNECT);
        EXPECT_FALSE(dlg.m_comm->IsOpen());
    }
    // Every answer is a record, from the first.
    const auto files = wf::TxtFiles(env.dir());
    ASSERT_EQ(files.size(), 1u);
    const auto lines = wf::SplitLines(ReadWholeFile(env.dir() / *files.begin()));
    EXPECT_GE(lines.size(), 6u);
    // Remembered: listed after the serial ports and chosen at the next start.
    EXPECT_EQ(Setting("Options/NetworkPort"), address);
    EXPECT_EQ(Setting("Options/Port"), address);
    TestLoggerDlg next;
    ASSERT_TRUE(next.Create());
    const int item = Item(next, res::IDC_PORT_LIST, address);
    ASSERT_GE(item, 0);
    // The box is narrow for an address: its tooltip names it whole.
    EXPECT_EQ(next.Item<QComboBox>(res::IDC_PORT_LIST)->itemData(item, Qt::ToolTipRole).toString().toStdString(),
              address + ": " + res::text::kNetworkPortTip);
    EXPECT_EQ(next.GetDlgItemText(res::IDC_PORT_LIST), address);
    // A refill of the list (a device arrival) keeps the choice.
    next.OnDeviceChange(plat::DBT_DEVICEARRIVAL, 0);
    EXPECT_EQ(next.GetDlgItemText(res::IDC_PORT_LIST), address);
}

TEST_F(NetworkWindow, AnAddressThatCannotBeReachedOrReadIsSaidAndNoFileIsMade) {
    const RefusingPort refusing;
    const std::string closed = "tcp://127.0.0.1:" + std::to_string(refusing.Port());
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {closed, "  " + closed + " cannot be opened: Nothing listens on 127.0.0.1 port " +
                     std::to_string(refusing.Port()) + " (connection refused).  "},
        {"tcp://a b", res::text::NetworkPortWrong("tcp://a b",
                                                  "the host 'a b' may hold only letters, digits, '-', '.' and '_' "
                                                  "(an IPv6 address goes in [ ])")},
    };
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        env.prompter.Clear();
        dlg.SetDlgItemText(res::IDC_PORT_LIST, typed);
        Click(dlg, res::IDC_CONNECT);
        ASSERT_EQ(env.prompter.Boxes().size(), 1u);
        EXPECT_EQ(env.prompter.Boxes()[0].text, message);
        EXPECT_FALSE(dlg.m_comm->IsOpen());
        EXPECT_FALSE(dlg.m_recording->IsFileOpen());
        EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Connect");
        EXPECT_TRUE(wf::TxtFiles(env.dir()).empty());
    }
    EXPECT_EQ(Setting("Options/NetworkPort"), "");
}

TEST_F(NetworkWindow, AConnectionResetWhileRecordingIsAPortGoneAndTheFileIsKept) {
    StartLan({"--style", "plain", "--rate", "50", "--unplug-after", "10"});
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();
    dlg.SetDlgItemText(res::IDC_PORT_LIST, address);
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.m_comm->IsOpen(); }, kWaitMs));
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    const std::string& text = env.prompter.Boxes()[0].text;
    EXPECT_NE(text.find(address + " went away while recording"), std::string::npos) << text;
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Connect");
    const auto files = wf::TxtFiles(env.dir());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GE(wf::SplitLines(ReadWholeFile(env.dir() / *files.begin())).size(), 2u);
}

// With Options > Reconnect automatically, a reset connection is waited for
// (connected to again as the address answers) and the recording goes on in
// the same file, between the marker lines, as for a serial port.
TEST_F(NetworkWindow, WithReconnectAResetConnectionIsWaitedForAndTheFileGoesOn) {
    constexpr int kLines = 8;
    QSettings(QStringLiteral("quillon"), QStringLiteral("quillon")).setValue("Options/ReconnectAutomatically", 1);
    StartLan({"--style", "counter", "--rate", "200", "--unplug-after", std::to_string(kLines), "--replug", "1",
              "--away", "200", "--echo", (env.dir() / "sent.txt").string()});
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    env.prompter.Clear();
    ASSERT_TRUE(dlg.ReconnectEnabled());
    dlg.SetDlgItemText(res::IDC_PORT_LIST, address);
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    // Both rounds taken, the instrument gone for good: the window waits again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return instrument.WaitExit(std::chrono::milliseconds(0)).has_value(); },
                                kWaitMs))
        << instrument.Stderr();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dlg.WaitingForPort() && dlg.m_recording->RecordCount() == 2 * kLines - 1; }, kWaitMs))
        << dlg.m_recording->RecordCount();
    EXPECT_TRUE(env.prompter.Boxes().empty());
    EXPECT_NE(dlg.GetWindowText().find("Waiting for " + address + " to come back"), std::string::npos)
        << dlg.GetWindowText();
    EXPECT_EQ(dlg.PortStatus(), "Waiting for " + address + " to come back");
    Click(dlg, res::IDC_CONNECT);
    QSettings(QStringLiteral("quillon"), QStringLiteral("quillon")).remove("Options/ReconnectAutomatically");

    const auto sent = wf::SplitLines(ReadWholeFile(env.dir() / "sent.txt"));
    ASSERT_EQ(sent.size(), std::size_t(2 * kLines));
    std::string expected = wf::kHeader;
    for (int r = 0; r < 2; ++r) {
        for (int i = 1; i < kLines; ++i)
            expected += "10:20:30 000 " + FormatReading(*ParseReading(sent[r * kLines + i])) + "\r\n";
        expected += ";10:20:30 000 port lost\r\n";
        if (r == 0) expected += ";10:20:30 000 port back\r\n";
    }
    EXPECT_EQ(wf::TxtFiles(env.dir()), std::set<std::string>{"120118_102030.TXT"});
    EXPECT_EQ(ReadWholeFile(env.dir() / "120118_102030.TXT"), expected);
}

TEST_F(NetworkWindow, AnInstrumentBehindTheGpibAdapterIsAskedAtItsAddress) {
    wf::Instrument adapter;
    const fs::path log = env.dir() / "adapter.log";
    ASSERT_TRUE(adapter.Start(env, 3, {"--gpib-adapter", "4,7", "--log", log.string()}));
    SaveGpibAddress(7);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "COM3");
    // An instrument on GPIB that is not asked cannot be heard: refused before the port is touched.
    ChooseDevice(dlg, "Agilent 53131A");
    Click(dlg, res::IDC_CONNECT);
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].text, res::text::GpibNeedsQuery(7, "Agilent 53131A"));
    EXPECT_FALSE(dlg.m_comm->IsOpen());
    env.prompter.Clear();

    ChooseDevice(dlg, "Fast LAN");
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    ASSERT_TRUE(wf::WaitRecords(dlg, 4));
    EXPECT_EQ(dlg.PortStatus(), "Recording GPIB address 7 through the adapter on " + dlg.m_comm->Port().Label() +
                                    " at 9600 bps\nAdapter: Quillon fake GPIB-USB adapter version 1.0");
    EXPECT_TRUE(env.prompter.Boxes().empty());
    Click(dlg, res::IDC_CONNECT);
    const std::string text = ReadWholeFile(log);
    EXPECT_NE(text.find("+ ++addr 7\n> 7 *CLS\n> 7 READ?\n+ ++read eoi\n< 7 "), std::string::npos) << text;
    EXPECT_EQ(text.find("! "), std::string::npos) << text;
    // The readings are the instrument at 7's.
    const auto files = wf::TxtFiles(env.dir());
    ASSERT_EQ(files.size(), 1u);
    const auto lines = wf::SplitLines(ReadWholeFile(env.dir() / *files.begin()));
    ASSERT_GE(lines.size(), 5u);
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NEAR(std::stod(lines[i].substr(13)), 7.0, 0.5) << lines[i];
}

TEST(GpibAddressText, AddressesFrom0To30OrNoneAreTakenAndOthersRefused) {
    const std::vector<std::pair<std::string, std::optional<unsigned>>> good = {
        {"0", 0u}, {"30", 30u}, {" 12 ", 12u}, {"", std::nullopt}, {"  ", std::nullopt}};
    for (const auto& [text, want] : good) {
        std::optional<unsigned> got = 99u;
        std::string error;
        EXPECT_TRUE(ParseGpibAddressText(text, got, error)) << text;
        EXPECT_EQ(got, want) << text;
    }
    for (const std::string bad : {"31", "-1", "5a", "0x5", "1e1", "99999999999"}) {
        std::optional<unsigned> got;
        std::string error;
        EXPECT_FALSE(ParseGpibAddressText(bad, got, error)) << bad;
        EXPECT_NE(error.find("is no GPIB address: an instrument's address is 0 to 30"), std::string::npos) << error;
    }
}

}  // namespace
