// Options > Publish to MQTT: the publishing settings, checked before they
// are kept, and remembered in the settings file.
#pragma once
#include <string>

#include "platform/Dialog.h"
#include "publish/PublishSettings.h"

struct MqttOptions {
    bool enabled = false;  // off until the user turns it on
    PublishInput input;
};

// The window's (its first instrument's), or those under `section` with
// keys that start with "Mqtt" (another instrument's).
MqttOptions LoadMqttOptions();
void SaveMqttOptions(const MqttOptions& options);
MqttOptions LoadMqttOptions(const std::string& section);
void SaveMqttOptions(const MqttOptions& options, const std::string& section);

class CMqttDlg : public plat::CDialog {
public:
    // `save`: OK keeps the settings as the window's (else the caller keeps them).
    explicit CMqttDlg(MqttOptions options, bool save = true);
    const MqttOptions& Options() const { return m_options; }

protected:
    bool OnInitDialog() override;
    // Settings that cannot work are said, and the dialog stays.
    void OnOK() override;

private:
    MqttOptions m_options;
    bool m_bSave = true;
};
