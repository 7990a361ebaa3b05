// Ports that come and go while the real dialog runs: the list is probed
// again, and a connection whose port has gone is closed exactly once with
// its record file kept, whichever report of the unplug comes first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "platform/Messages.h"
#include "serial/RecvBuffer.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;

constexpr const char* kPortGone = "  COM Port being used disapper or mistake.  ";

// The port-gone message: the short text, then a line that says which port went and which file was kept.
bool IsPortGone(const std::string& text) { return text.rfind(std::string(kPortGone) + "\n", 0) == 0; }
std::size_t CountPortGone(const ScriptedPrompter& prompter) {
    std::size_t n = 0;
    for (const auto& box : prompter.Boxes()) n += IsPortGone(box.text);
    return n;
}
constexpr const char* kNoPortLeft = " COM port not found. ";

std::vector<std::string> ListItems(const TestLoggerDlg& dlg) {
    std::vector<std::string> items;
    for (int i = 0; i < dlg.ComboGetCount(res::IDC_PORT_LIST); ++i) items.push_back(dlg.ComboGetLBText(res::IDC_PORT_LIST, i));
    return items;
}

// The state after the port in use has gone: disconnected, the file closed
// and kept, the caption back to the program's title (nothing is being saved
// any more), the Demo button left as it was.
void ExpectClosedByRemoval(const TestLoggerDlg& dlg, bool demoEnabled) {
    EXPECT_FALSE(dlg.m_comm->IsOpen());
    EXPECT_FALSE(dlg.m_recording->IsFileOpen());
    for (int id : {res::IDC_PORT_LIST, res::IDC_BAUD_LIST, res::IDC_DEVICE_LIST}) EXPECT_TRUE(dlg.IsDlgItemEnabled(id)) << id;
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Connect");
    EXPECT_EQ(dlg.GetWindowText(), "Quillon Ver0.3");
    EXPECT_EQ(dlg.IsDlgItemEnabled(res::IDC_DEMO), demoEnabled);
}

// The tooltip shown when the pointer rests on `w`; nothing when none shows.
std::optional<std::string> ToolTipOver(QWidget* w) {
    const QPoint at = w->rect().center();
    QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);  // passed on to the parents, as the pointer's would be
    if (!e.isAccepted()) return std::nullopt;
    return QToolTip::text().toStdString();
}

bool Names(const std::optional<std::string>& tip, const std::string& device) {
    return tip && tip->find(device) != std::string::npos;
}

// The closed port list tells the chosen port's device, as its drop-down does
// item by item, and follows the choice and the ports that come and go.
TEST(DeviceChange, TheClosedPortListNamesTheChosenPortsDevice) {
    LoggerDlgEnv env;
    wf::HeldPort a(env, 3);
    wf::HeldPort b(env, 5);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto* box = dlg.Item<QComboBox>(res::IDC_PORT_LIST);
    QWidget* field = box->lineEdit();  // where the pointer rests on the closed list
    ASSERT_EQ(ListItems(dlg), (std::vector<std::string>{"COM3", "COM5"}));
    for (int i : {0, 1}) EXPECT_TRUE(Names(box->itemData(i, Qt::ToolTipRole).toString().toStdString(), (i ? b : a).Device()));

    EXPECT_TRUE(Names(ToolTipOver(field), a.Device())) << ToolTipOver(field).value_or("(none)");
    QTest::keyClick(field, Qt::Key_Down);  // the next port, as from the keyboard
    ASSERT_EQ(dlg.ComboGetCurSel(res::IDC_PORT_LIST), 1);
    EXPECT_TRUE(Names(ToolTipOver(field), b.Device())) << ToolTipOver(field).value_or("(none)");

    b.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.ComboGetCount(res::IDC_PORT_LIST) == 1; }, kWaitMs));
    EXPECT_TRUE(Names(ToolTipOver(field), a.Device())) << ToolTipOver(field).value_or("(none)");

    a.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.ComboGetCount(res::IDC_PORT_LIST) == 0; }, kWaitMs));
    EXPECT_EQ(ToolTipOver(field), std::nullopt);
}

// The tooltip shown when the pointer rests at `at` of `w`.
std::optional<std::string> ToolTipAt(QWidget* w, QPoint at) {
    QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
    if (!e.isAccepted() || !QToolTip::isVisible()) return std::nullopt;
    return QToolTip::text().toStdString();
}

// A counter on COM2 (typed), a multimeter on COM1: COM2 is unplugged and
// comes back. The list has COM2 chosen again, so one Connect records the
// counter, and the Rx lamp tells which port is being recorded.
TEST(DeviceChange, TheChosenPortIsChosenAgainWhenItComesBackAndTheLampTellsWhichIsRecorded) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort multimeter(env, 1);
    std::optional<wf::HeldPort> counter;
    counter.emplace(env, 2);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(ListItems(dlg), (std::vector<std::string>{"COM1", "COM2"}));
    QLineEdit* field = dlg.Item<QComboBox>(res::IDC_PORT_LIST)->lineEdit();
    field->selectAll();
    QTest::keyClicks(field, "COM2");

    counter->Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.ComboGetCount(res::IDC_PORT_LIST) == 1; }, kWaitMs));
    counter.emplace(env, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.ComboGetCount(res::IDC_PORT_LIST) == 2; }, kWaitMs));
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "COM2");
    const plat::RECT lamp = dlg.PortStatusArea();
    const QPoint onLamp((lamp.left + lamp.right) / 2, (lamp.top + lamp.bottom) / 2);
    EXPECT_EQ(ToolTipAt(dlg.Client(), onLamp), "Not connected");

    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());
    EXPECT_EQ(dlg.m_comm->PortNumber(), 2u);
    ASSERT_TRUE(counter->WaitForReader());
    ASSERT_TRUE(counter->Send("1.0\r\n2.0\r\n"));
    EXPECT_TRUE(wf::WaitRecords(dlg, 2));
    const std::string recorded = "Recording COM2 (" + (env.dir() / "ports" / "com2").string() + ") at 9600 bps";
    EXPECT_EQ(ToolTipAt(dlg.Client(), onLamp), recorded);
    // The "Rx" label tells it too; away from both, no tip.
    const plat::RECT label = dlg.MapDialogRect(plat::RECT{112, 5, 125, 13});
    EXPECT_EQ(ToolTipAt(dlg.Client(), QPoint(label.left + 2, (label.top + label.bottom) / 2)), recorded);
    EXPECT_EQ(ToolTipAt(dlg.Client(), QPoint(lamp.right + 40, lamp.bottom + 40)), std::nullopt);

    // An arrival while connected keeps the recorded port selected.
    wf::HeldPort other(env, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.ComboGetCount(res::IDC_PORT_LIST) == 3; }, kWaitMs));
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "COM2");
    Click(dlg, res::IDC_CONNECT);
    EXPECT_EQ(ToolTipAt(dlg.Client(), onLamp), "Not connected");
}

// The real instrument is unplugged after its sixth line while recording.
TEST(DeviceChange, UnplugMidRecordingClosesOnceKeepsEveryLineAndTheProgramRunsOn) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::Instrument instrument;
    ASSERT_TRUE(instrument.Start(env, 3, {"--style", "counter", "--rate", "50", "--unplug-after", "6"}));
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(ListItems(dlg), std::vector<std::string>{"COM3"});
    // The message's own loop runs the other reports of the unplug: they must
    // find the connection closed already and add nothing.
    bool closedWhileShowing = false;
    env.prompter.whileShowing = [&](const ScriptedPrompter::Box& box) {
        if (!IsPortGone(box.text)) return;
        closedWhileShowing = !dlg.m_comm->IsOpen() && !dlg.m_recording->IsFileOpen();
        ASSERT_TRUE(instrument.Child().WaitExit(kWait).has_value());
        // Every report of the unplug has been handled once the list is empty.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.ComboGetCount(res::IDC_PORT_LIST) == 0; }, kWaitMs));
        QCoreApplication::processEvents();
    };
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());

    ASSERT_TRUE(QTest::qWaitFor([&] { return CountPortGone(env.prompter) == 1; }, kWaitMs));
    EXPECT_TRUE(closedWhileShowing);
    QCoreApplication::processEvents();
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_EQ(env.prompter.Boxes()[0].text,
              std::string(kPortGone) + "\nCOM3 (" + (env.dir() / "ports" / "com3").string() +
                  ") went away while recording (unplugged, or the line hung up). The record file " +
                  (fs::canonical(env.dir()) / "120118_153045.TXT").string() + " is kept with every line received.");
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Wrong!");
    ExpectClosedByRemoval(dlg, false);
    EXPECT_EQ(dlg.m_recording->RecordCount(), 6u);

    // The file holds every line but the first, as sent.
    const std::vector<std::string> sent = wf::SplitLines(instrument.Sent());
    ASSERT_EQ(sent.size(), 6u);
    std::string expected = wf::kHeader;
    for (std::size_t i = 1; i < sent.size(); ++i)
        expected += "15:30:45 000 " + FormatReading(*ParseReading(sent[i])) + "\r\n";
    EXPECT_EQ(ReadWholeFile(env.dir() / "120118_153045.TXT"), expected);

    // Still answering: Clear All, a late notification, demo mode is refused
    // (lines were recorded) but the window handles every message.
    Click(dlg, res::IDC_CLEAR_ALL);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_RECORDS), "0");
    plat::PostMessage(dlg.GetSafeHwnd(), WM_COMM_RECEIVE, 3, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.m_recording->RecordCount(), 0u);
    EXPECT_TRUE(dlg.HasWindow());
}

// The line hangs up while its name still leads to a present device (say,
// another adapter took the number): our own line's report closes it.
TEST(DeviceChange, ALineThatHangsUpIsClosedEvenWhileItsNameIsStillListed) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort first(env, 3);
    wf::HeldPort other(env, 5);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(first.WaitForReader());
    ASSERT_TRUE(first.Send("1.0\r\n2.0\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 2));

    wf::LinkPort(env, 3, other.Device());
    dlg.OnDeviceChange(plat::DBT_DEVICEARRIVAL, 0);
    EXPECT_TRUE(dlg.m_comm->IsOpen());
    first.HangUp();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.m_comm->IsOpen(); }, kWaitMs));
    EXPECT_EQ(CountPortGone(env.prompter), 1u);
    ExpectClosedByRemoval(dlg, false);
    EXPECT_EQ(ListItems(dlg), (std::vector<std::string>{"COM3", "COM5"}));
    EXPECT_EQ(ReadWholeFile(env.dir() / "120118_153045.TXT"), std::string(wf::kHeader) + "15:30:45 000 2.000000\r\n");
    // Later word of the same hang-up finds nothing more to do.
    dlg.OnDeviceChange(plat::DBT_DEVICEREMOVECOMPLETE, 0);
    EXPECT_EQ(env.prompter.Boxes().size(), 1u);
}

// Another device arrives while connected to the second port of the list:
// the list grows, the port in use stays selected, nothing else changes.
TEST(DeviceChange, AnArrivalWhileConnectedKeepsThePortInUseSelected) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort a(env, 3);
    wf::HeldPort b(env, 5);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.ComboSetCurSel(res::IDC_PORT_LIST, 1);
    Click(dlg, res::IDC_CONNECT);
    ASSERT_EQ(dlg.m_connectedPort, 5u);
    ASSERT_TRUE(b.WaitForReader());

    wf::HeldPort c(env, 7);
    dlg.OnDeviceChange(plat::DBT_DEVICEARRIVAL, 0);
    EXPECT_EQ(ListItems(dlg), (std::vector<std::string>{"COM3", "COM5", "COM7"}));
    EXPECT_EQ(dlg.ComboGetCurSel(res::IDC_PORT_LIST), 1);
    EXPECT_TRUE(dlg.m_comm->IsOpen());
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_CONNECT), "Disconnect");
    EXPECT_FALSE(dlg.IsDlgItemEnabled(res::IDC_PORT_LIST));
    EXPECT_TRUE(env.prompter.Boxes().empty());
    ASSERT_TRUE(b.Send("1.0\r\n2.0\r\n"));
    EXPECT_TRUE(wf::WaitRecords(dlg, 2));
}

// Events other than arrival and removal-complete change nothing; the
// removal of the port in use then closes it and keeps even a header-only
// file, while the other port stays listed.
TEST(DeviceChange, OnlyArrivalAndRemovalCountAndARemovalKeepsAHeaderOnlyFile) {
    LoggerDlgEnv env;
    wf::TestClock clock(wf::Time(15, 30, 45, 0));
    wf::HeldPort a(env, 3);
    wf::HeldPort b(env, 5);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(dlg.m_comm->IsOpen());

    wf::LinkPort(env, 3, env.dir() / "unplugged-adapter");
    for (plat::WPARAM type : {plat::WPARAM(0x0007), plat::WPARAM(0x8001), plat::WPARAM(0x8003), plat::WPARAM(0x8006)}) {
        dlg.OnDeviceChange(type, 0);
        EXPECT_TRUE(dlg.m_comm->IsOpen()) << type;
        EXPECT_EQ(ListItems(dlg), (std::vector<std::string>{"COM3", "COM5"})) << type;
    }
    EXPECT_TRUE(env.prompter.Boxes().empty());

    dlg.OnDeviceChange(plat::DBT_DEVICEREMOVECOMPLETE, 0);
    ASSERT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_TRUE(IsPortGone(env.prompter.Boxes()[0].text)) << env.prompter.Boxes()[0].text;
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Wrong!");
    ExpectClosedByRemoval(dlg, false);
    EXPECT_EQ(ListItems(dlg), std::vector<std::string>{"COM5"});
    EXPECT_EQ(dlg.ComboGetCurSel(res::IDC_PORT_LIST), 0);
    EXPECT_EQ(ReadWholeFile(env.dir() / "120118_153045.TXT"), wf::kHeader);
}

// The last port goes while disconnected: one warning, however many reports
// follow; a port that comes back is listed and selected.
TEST(DeviceChange, TheLastPortGoingWhileDisconnectedWarnsOnce) {
    LoggerDlgEnv env;
    std::optional<wf::HeldPort> port;
    port.emplace(env, 3);
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_EQ(ListItems(dlg), std::vector<std::string>{"COM3"});

    port->Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return env.prompter.CountText(kNoPortLeft) == 1; }, kWaitMs));
    EXPECT_EQ(env.prompter.Boxes()[0].caption, "Warning!");
    EXPECT_EQ(dlg.ComboGetCount(res::IDC_PORT_LIST), 0);
    dlg.OnDeviceChange(plat::DBT_DEVICEREMOVECOMPLETE, 0);
    EXPECT_EQ(env.prompter.Boxes().size(), 1u);

    port.emplace(env, 9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.ComboGetCount(res::IDC_PORT_LIST) == 1; }, kWaitMs));
    EXPECT_EQ(ListItems(dlg), std::vector<std::string>{"COM9"});
    EXPECT_EQ(dlg.ComboGetCurSel(res::IDC_PORT_LIST), 0);
    EXPECT_EQ(env.prompter.Boxes().size(), 1u);
    EXPECT_TRUE(wf::TxtFiles(env.dir()).empty());
}

}  // namespace
