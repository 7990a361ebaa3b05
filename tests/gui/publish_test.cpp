// Publishing from the window: Options > Publish to MQTT checks and keeps its
// settings, and a recording publishes each reading to a real broker of the
// test's own while the state line beside the readouts follows the broker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <string>

#include "Broker.h"
#include "RecPublishing.h"
#include "WorkflowRig.h"
#include "app/LoggerDlg.h"
#include "app/MqttDlg.h"
#include "platform/qt/DialogImpl.h"
#include "publish/Publisher.h"
#include "res/Resource.h"

namespace {

namespace fs = std::filesystem;
using wf::Click;

class TestMqttDlg : public CMqttDlg {
public:
    using CMqttDlg::CMqttDlg;
    template <class W = QWidget>
    W* Item(int id) const {
        const plat::qt::ControlRec* rec = impl().Find(id);
        return rec ? qobject_cast<W*>(rec->widget.data()) : nullptr;
    }
};

TEST(PublishOptions, SettingsThatCannotWorkAreSaidAndNotKept) {
    LoggerDlgEnv env;
    SaveMqttOptions({});
    const fs::path shared = env.dir() / "shared.auth";
    std::ofstream(shared) << "bench:secret\n";
    ::chmod(shared.c_str(), 0644);
    struct Case {
        const char* url;
        std::string auth;
        const char* says;  // empty: kept
    };
    const Case cases[] = {
        {"http://broker/lab", "", "mqtt://"},
        {"mqtt://user:pw@broker/lab", "", "--mqtt-auth"},
        {"mqtt://broker/lab", shared.string(), "chmod 600"},
        {"mqtts://broker:8884/lab/bench", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        env.prompter.Clear();
        TestMqttDlg dlg(LoadMqttOptions());
        ASSERT_TRUE(dlg.Create());
        dlg.Item<QCheckBox>(res::IDC_MQTT_ENABLE)->setChecked(true);
        dlg.Item<QLineEdit>(res::IDC_MQTT_URL)->setText(QString::fromStdString(c.url));
        dlg.Item<QLineEdit>(res::IDC_MQTT_AUTH)->setText(QString::fromStdString(c.auth));
        QTest::mouseClick(dlg.Item<QPushButton>(1), Qt::LeftButton);
        const MqttOptions kept = LoadMqttOptions();
        if (*c.says) {
            ASSERT_EQ(env.prompter.Boxes().size(), 1u);
            EXPECT_NE(env.prompter.Boxes()[0].text.find(c.says), std::string::npos) << env.prompter.Boxes()[0].text;
            EXPECT_TRUE(dlg.HasWindow()) << "the dialog stays for a correction";
            EXPECT_FALSE(kept.enabled);
            EXPECT_EQ(env.prompter.Boxes()[0].text.find("secret"), std::string::npos);
        } else {
            EXPECT_TRUE(env.prompter.Boxes().empty());
            EXPECT_TRUE(kept.enabled);
            EXPECT_EQ(kept.input.url, c.url);
        }
        dlg.DestroyWindow();
    }
}

TEST(PublishWindow, EveryRecordedReadingReachesTheBrokerAndTheStateIsShown) {
    if (!TestBroker::Available()) GTEST_SKIP() << "mosquitto is not installed (scripts/test installs it)";
    LoggerDlgEnv env;
    TestBroker broker(env.dir() / "broker");
    ASSERT_TRUE(broker.Start());
    TestSubscriber sub;
    ASSERT_TRUE(sub.Start(broker.Port(), "lab/#"));
    MqttOptions options;
    options.enabled = true;
    options.input.url = "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/lab";
    options.input.format = "influx";
    SaveMqttOptions(options);

    wf::TestClock clock{wf::Time(15, 30, 45, 0)};
    wf::HeldPort port{env, 3};
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(port.WaitForReader());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(res::IDC_MQTT_STATE) == "MQTT: connected"; }, kWaitMs))
        << dlg.GetDlgItemText(res::IDC_MQTT_STATE);
    ASSERT_TRUE(port.Send("1234\r\n10.5 MHz\r\n10.6 MHz\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 3));

    const auto meta = sub.Next();
    ASSERT_TRUE(meta);
    EXPECT_NE(meta->find(R"(lab/COM3/meta {"port":"COM3","baud":9600,)"), std::string::npos) << *meta;
    EXPECT_NE(meta->find(R"("record_file":"120118_153045.TXT")"), std::string::npos) << *meta;
    EXPECT_EQ(sub.Next(), "lab/COM3/status online");
    // The time is the one the record lines were written from: the test's
    // clock (whose fields stand for UTC), 2012-01-18 15:30:45.000. The two
    // readings came in one read and share it: the second is 1 ns later.
    for (const char* value : {"10500000.000000,count=2i 1326900645000000000",
                              "10600000.000000,count=3i 1326900645000000001"}) {
        const auto line = sub.Next();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->rfind("lab/COM3/reading quillon,instrument=COM3 value=", 0), 0u) << *line;
        EXPECT_NE(line->find(value), std::string::npos) << *line;
    }
    Click(dlg, res::IDC_CONNECT);
    EXPECT_EQ(sub.Next(), "lab/COM3/status offline");
    EXPECT_EQ(dlg.Publisher(), nullptr);
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MQTT_STATE), "MQTT: at Connect");
}

// Each instrument of a bench publishes under its own name, with settings of
// its own: here the first does not publish and the second does.
TEST(PublishWindow, EachInstrumentOfABenchPublishesUnderItsOwnNameWithItsOwnSettings) {
    if (!TestBroker::Available()) GTEST_SKIP() << "mosquitto is not installed (scripts/test installs it)";
    LoggerDlgEnv env;
    TestBroker broker(env.dir() / "broker");
    ASSERT_TRUE(broker.Start());
    TestSubscriber sub;
    ASSERT_TRUE(sub.Start(broker.Port(), "lab/#"));
    SaveMqttOptions({});  // the first instrument's (the window's): off
    wf::TestClock clock{wf::Time(15, 30, 45, 0)};
    wf::HeldPort counter{env, 3}, thermo{env, 4};
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    wf::MenuItem(dlg, "&Instruments", "&Add instrument");
    ASSERT_EQ(dlg.InstrumentCount(), 2u);
    dlg.ComboSetCurSel(res::IDC_PORT_LIST, 1);
    ASSERT_EQ(dlg.GetDlgItemText(res::IDC_PORT_LIST), "COM4");
    MqttOptions options;
    options.enabled = true;
    options.input.url = "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/lab";
    options.input.format = "influx";
    dlg.Instrument(1).mqtt = options;
    dlg.Instrument(1).name = "thermo";
    wf::MenuItem(dlg, "&Instruments", "&Connect all");
    ASSERT_TRUE(counter.WaitForReader());
    ASSERT_TRUE(thermo.WaitForReader());
    EXPECT_EQ(dlg.Instrument(0).acq.Publisher(), nullptr);
    ASSERT_NE(dlg.Instrument(1).acq.Publisher(), nullptr);
    ASSERT_TRUE(counter.Send("x\r\n10.5 MHz\r\n"));
    ASSERT_TRUE(thermo.Send("x\r\n25.5\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Instrument(1).acq.Recording().RecordCount() == 2; }, kWaitMs));
    const auto meta = sub.Next();
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->rfind("lab/thermo/meta ", 0), 0u) << *meta;
    EXPECT_EQ(sub.Next(), "lab/thermo/status online");
    const auto line = sub.Next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->rfind("lab/thermo/reading quillon,instrument=thermo value=25.500000", 0), 0u) << *line;
    wf::MenuItem(dlg, "&Instruments", "&Disconnect all");
    EXPECT_EQ(sub.Next(), "lab/thermo/status offline");
}

TEST(PublishWindow, ABrokerThatIsAwayNeverHoldsTheRecording) {
    LoggerDlgEnv env;
    MqttOptions options;
    options.enabled = true;
    // Nobody listens on this port.
    options.input.url = "mqtt://127.0.0.1:" + std::to_string(plat::FreeLoopbackPort()) + "/lab";
    SaveMqttOptions(options);
    wf::TestClock clock{wf::Time(15, 30, 45, 0)};
    wf::HeldPort port{env, 3};
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(port.WaitForReader());
    ASSERT_TRUE(port.Send("1234\r\n10.5 MHz\r\n10.6 MHz\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 3));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dlg.GetDlgItemText(res::IDC_MQTT_STATE) == "MQTT: not connected"; }, kWaitMs))
        << dlg.GetDlgItemText(res::IDC_MQTT_STATE);
    ASSERT_NE(dlg.Publisher(), nullptr);
    EXPECT_EQ(dlg.Publisher()->Counts().pending, 2u);
    Click(dlg, res::IDC_CONNECT);
    EXPECT_EQ(wf::SplitLines(ReadWholeFile(env.dir() / "120118_153045.TXT")).size(), 3u);
}

// The counts in the state line's tooltip follow the recording, not only the
// changes of the connection.
TEST(PublishWindow, TheTooltipsCountsFollowTheRecording) {
    if (!TestBroker::Available()) GTEST_SKIP() << "mosquitto is not installed (scripts/test installs it)";
    LoggerDlgEnv env;
    TestBroker broker(env.dir() / "broker");
    ASSERT_TRUE(broker.Start());
    MqttOptions options;
    options.enabled = true;
    options.input.url = "mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/lab";
    SaveMqttOptions(options);
    wf::TestClock clock{wf::Time(15, 30, 45, 0)};
    wf::HeldPort port{env, 3};
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(port.WaitForReader());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(res::IDC_MQTT_STATE) == "MQTT: connected"; }, kWaitMs));
    const auto tip = [&] { return dlg.Item(res::IDC_MQTT_STATE)->toolTip().toStdString(); };
    ASSERT_TRUE(port.Send("1234\r\n10.5 MHz\r\n10.6 MHz\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 3));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip().find("2 readings published, 0 waiting") != std::string::npos; },
                                kWaitMs))
        << tip();
    ASSERT_TRUE(port.Send("10.7 MHz\r\n10.8 MHz\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip().find("4 readings published, 0 waiting") != std::string::npos; },
                                kWaitMs))
        << tip();
    EXPECT_EQ(dlg.GetDlgItemText(res::IDC_MQTT_STATE), "MQTT: connected");
    Click(dlg, res::IDC_CONNECT);
}

// A broker whose certificate another CA signed: the state line says so at
// once, and its tooltip says why.
TEST(PublishWindow, ACertificateThatDoesNotVerifyIsShownWithItsReason) {
    if (!TestBroker::Available()) GTEST_SKIP() << "mosquitto is not installed (scripts/test installs it)";
    NEED_OPENSSL();
    LoggerDlgEnv env;
    std::string log;
    ASSERT_TRUE(MakeCertificates(env.dir(), "lab-", log)) << log;
    ASSERT_TRUE(MakeCertificates(env.dir(), "other-", log)) << log;
    TestBroker broker(env.dir() / "broker", TlsListener(env.dir(), "lab-"));
    ASSERT_TRUE(broker.Start());
    MqttOptions options;
    options.enabled = true;
    options.input.url = "mqtts://127.0.0.1:" + std::to_string(broker.Port()) + "/lab";
    options.input.caFile = (env.dir() / "other-ca.crt").string();
    SaveMqttOptions(options);
    wf::TestClock clock{wf::Time(15, 30, 45, 0)};
    wf::HeldPort port{env, 3};
    TestLoggerDlg dlg;
    ASSERT_TRUE(dlg.Create());
    Click(dlg, res::IDC_CONNECT);
    ASSERT_TRUE(port.WaitForReader());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetDlgItemText(res::IDC_MQTT_STATE) == "MQTT: TLS failed"; }, kWaitMs))
        << dlg.GetDlgItemText(res::IDC_MQTT_STATE);
    const std::string tip = dlg.Item(res::IDC_MQTT_STATE)->toolTip().toStdString();
    EXPECT_NE(tip.find("issued by CN=Quillon test CA lab-"), std::string::npos) << tip;
    EXPECT_NE(tip.find("is not trusted"), std::string::npos) << tip;
    // The recording goes on without the broker.
    ASSERT_TRUE(port.Send("1234\r\n10.5 MHz\r\n"));
    ASSERT_TRUE(wf::WaitRecords(dlg, 2));
    Click(dlg, res::IDC_CONNECT);
    EXPECT_EQ(wf::SplitLines(ReadWholeFile(env.dir() / "120118_153045.TXT")).size(), 2u);
}

}  // namespace
