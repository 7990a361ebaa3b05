#include "app/MqttDlg.h"

#include "platform/Profile.h"
#include "res/Resource.h"
#include "res/Templates.h"

namespace {

constexpr const char* kSection = "Mqtt";

}  // namespace

MqttOptions LoadMqttOptions() {
    MqttOptions o;
    o.enabled = plat::GetProfileBool(kSection, "enabled", false);
    o.input.url = plat::GetProfileString(kSection, "broker", "mqtt://127.0.0.1/lab");
    o.input.name = plat::GetProfileString(kSection, "name");
    o.input.authFile = plat::GetProfileString(kSection, "loginFile");
    o.input.caFile = plat::GetProfileString(kSection, "caFile");
    o.input.format = plat::GetProfileString(kSection, "format", "json");
    return o;
}

void SaveMqttOptions(const MqttOptions& o) {
    plat::WriteProfileBool(kSection, "enabled", o.enabled);
    plat::WriteProfileString(kSection, "broker", o.input.url);
    plat::WriteProfileString(kSection, "name", o.input.name);
    // The login file's name only: the password stays in the file.
    plat::WriteProfileString(kSection, "loginFile", o.input.authFile);
    plat::WriteProfileString(kSection, "caFile", o.input.caFile);
    plat::WriteProfileString(kSection, "format", o.input.format);
}

MqttOptions LoadMqttOptions(const std::string& section) {
    MqttOptions o;
    o.enabled = plat::GetProfileBool(section, "MqttEnabled", false);
    o.input.url = plat::GetProfileString(section, "MqttBroker", "mqtt://127.0.0.1/lab");
    o.input.name = plat::GetProfileString(section, "MqttName");
    o.input.authFile = plat::GetProfileString(section, "MqttLoginFile");
    o.input.caFile = plat::GetProfileString(section, "MqttCaFile");
    o.input.format = plat::GetProfileString(section, "MqttFormat", "json");
    return o;
}

void SaveMqttOptions(const MqttOptions& o, const std::string& section) {
    plat::WriteProfileBool(section, "MqttEnabled", o.enabled);
    plat::WriteProfileString(section, "MqttBroker", o.input.url);
    plat::WriteProfileString(section, "MqttName", o.input.name);
    plat::WriteProfileString(section, "MqttLoginFile", o.input.authFile);
    plat::WriteProfileString(section, "MqttCaFile", o.input.caFile);
    plat::WriteProfileString(section, "MqttFormat", o.input.format);
}

CMqttDlg::CMqttDlg(MqttOptions options, bool save)
    : CDialog(res::MqttDialogTemplate()), m_options(std::move(options)), m_bSave(save) {}

bool CMqttDlg::OnInitDialog() {
    CheckDlgButton(res::IDC_MQTT_ENABLE, m_options.enabled);
    SetDlgItemText(res::IDC_MQTT_URL, m_options.input.url);
    SetDlgItemText(res::IDC_MQTT_NAME, m_options.input.name);
    SetDlgItemText(res::IDC_MQTT_AUTH, m_options.input.authFile);
    SetDlgItemText(res::IDC_MQTT_CAFILE, m_options.input.caFile);
    ComboSetCurSel(res::IDC_MQTT_FORMAT, m_options.input.format == "influx" ? 1 : 0);
    return true;
}

void CMqttDlg::OnOK() {
    MqttOptions o;
    o.enabled = IsDlgButtonChecked(res::IDC_MQTT_ENABLE);
    o.input.url = GetDlgItemText(res::IDC_MQTT_URL);
    o.input.name = GetDlgItemText(res::IDC_MQTT_NAME);
    o.input.authFile = GetDlgItemText(res::IDC_MQTT_AUTH);
    o.input.caFile = GetDlgItemText(res::IDC_MQTT_CAFILE);
    o.input.format = GetDlgItemText(res::IDC_MQTT_FORMAT);
    if (o.enabled) {
        std::string error;
        // The port's own name stands in for an empty name here.
        if (!CheckPublishInput(o.input, "COM1", error)) {
            MessageBox(error, "Publish to MQTT", plat::MB_OK | plat::MB_ICONEXCLAMATION);
            return;
        }
    }
    m_options = o;
    if (m_bSave) SaveMqttOptions(m_options);
    EndDialog(plat::IDOK);
}
