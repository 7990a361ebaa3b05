// Options > Publish to MQTT: the publishing settings, checked before they
// are kept, and remembered in the settings file.
#pragma once
#include "platform/Dialog.h"
#include "publish/PublishSettings.h"

struct MqttOptions {
    bool enabled = false;  // off until the user turns it on
    PublishInput input;
};

MqttOptions LoadMqttOptions();
void SaveMqttOptions(const MqttOptions& options);

class CMqttDlg : public plat::CDialog {
public:
    explicit CMqttDlg(MqttOptions options);
    const MqttOptions& Options() const { return m_options; }

protected:
    bool OnInitDialog() override;
    // Settings that cannot work are said, and the dialog stays.
    void OnOK() override;

private:
    MqttOptions m_options;
};
