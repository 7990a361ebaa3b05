// Options > Publish to MQTT, and publishing each reading of a recording to
// the broker: started at Connect, ended with the record file. The broker
// never holds the recording; its state is shown beside the readouts.
#include <chrono>

#include "app/LoggerDlg.h"
#include "app/MqttDlg.h"
#include "platform/Messages.h"
#include "publish/Publisher.h"
#include "res/Strings.h"
#include "res/Version.h"

void CLoggerDlg::OnPublishOptions() {
    CMqttDlg dlg(LoadMqttOptions());
    if (dlg.DoModal(this) != plat::IDOK) return;
    // A recording goes on as it started; the next Connect takes the new settings.
    if (!Publisher()) ShowPublishState();
}

void CLoggerDlg::StartPublishing(const PortId& port, std::uint32_t baud) {
    const MqttOptions options = LoadMqttOptions();
    if (!options.enabled) return;
    std::string error;
    // With several instruments each publishes under its own name.
    const std::string name = RecordingName();
    const auto settings = CheckPublishInput(options.input, name.empty() ? port.ShortName() : name, error);
    PublishMeta meta;
    meta.port = port.Name();
    meta.baud = baud;
    if (const InstrumentProfile* profile = SelectedProfile()) meta.device = profile->name;
    meta.version = res::FileVersion();
    const plat::HWND hwnd = GetSafeHwnd();
    // From the client's network thread: the window looks when the message comes.
    auto onState = [hwnd](PublishState, const std::string&) { plat::PostMessage(hwnd, WM_PUBLISH_STATE, 0, 0); };
    // From within a reading's handling: shown when the message comes.
    const auto queueFull = [hwnd](CPublisher& publisher) {
        publisher.SetQueueFullNotice([hwnd] { plat::PostMessage(hwnd, WM_PUBLISH_STATE, 0, 0); });
    };
    if (!settings || !m_acq->StartPublishing(*settings, meta, onState, error, queueFull)) {
        m_szPublishState = "MQTT: not publishing";
        m_szPublishTip = error;
        if (Shown()) {
            SetDlgItemText(res::IDC_MQTT_STATE, m_szPublishState);
            SetDlgItemToolTip(res::IDC_MQTT_STATE, error);
        }
        MessageBox("Readings are not published: " + error, res::text::kWarning, plat::MB_OK);
        return;
    }
    ShowPublishState();
}

void CLoggerDlg::StopPublishing() {
    // A short grace for the last readings; the broker never holds the window long.
    if (m_acq->StopPublishing(std::chrono::milliseconds(500))) ShowPublishState();
}

void CLoggerDlg::ShowPublishState() {
    std::string text, tip;
    if (const CPublisher* publisher = Publisher()) {
        const auto [state, why] = publisher->StateAndWhy();
        const auto counts = publisher->Counts();
        const bool dropping = publisher->Dropping();
        text = std::string("MQTT: ") + (dropping ? "queue full" : PublishStateName(state));
        tip = why.empty() ? std::string() : why + "\n";
        if (dropping)
            tip += "The readings waiting for the broker fill their queue (" +
                   std::to_string(CPublisher::kMaxQueuedBytes >> 20) + " MiB): the oldest are being dropped\n";
        tip += std::to_string(counts.sent) + " readings published, " + std::to_string(counts.pending) +
               " waiting, " + std::to_string(counts.dropped) + " dropped";
    } else if (LoadMqttOptions().enabled) {
        text = "MQTT: at Connect";
        tip = "Readings are published from the next Connect on (Options > Publish to MQTT...)";
    }
    if (text != m_szPublishState) {
        m_szPublishState = text;
        if (Shown()) SetDlgItemText(res::IDC_MQTT_STATE, text);
    }
    if (tip != m_szPublishTip) {
        m_szPublishTip = tip;
        if (Shown()) SetDlgItemToolTip(res::IDC_MQTT_STATE, tip);
    }
}
