// Options > Publish to MQTT: whether to publish, the broker, the instrument's
// name in topics, the login file, the CA file for TLS and the payload format.
#include "res/Resource.h"
#include "res/Templates.h"

namespace res {
namespace {

using plat::CtlKind;
using plat::DlgControl;
using plat::SS_MULTILINE;
using plat::WS_TABSTOP;

// OK and Cancel are the ids 1 and 2 that end a dialog.
constexpr DlgControl kControls[] = {
    {IDC_MQTT_ENABLE, CtlKind::AutoCheckBox, "&Publish every reading while recording", 7, 7, 250, 10, WS_TABSTOP},
    {-1, CtlKind::Static, "Broker:", 7, 24, 60, 8, 0},
    {IDC_MQTT_URL, CtlKind::Edit, "", 70, 22, 190, 12, WS_TABSTOP},
    {-1, CtlKind::Static, "Name:", 7, 40, 60, 8, 0},
    {IDC_MQTT_NAME, CtlKind::Edit, "", 70, 38, 190, 12, WS_TABSTOP},
    {-1, CtlKind::Static, "Login file:", 7, 56, 60, 8, 0},
    {IDC_MQTT_AUTH, CtlKind::Edit, "", 70, 54, 190, 12, WS_TABSTOP},
    {-1, CtlKind::Static, "CA file:", 7, 72, 60, 8, 0},
    {IDC_MQTT_CAFILE, CtlKind::Edit, "", 70, 70, 190, 12, WS_TABSTOP},
    {-1, CtlKind::Static, "Format:", 7, 88, 60, 8, 0},
    {IDC_MQTT_FORMAT, CtlKind::ComboBox, "", 70, 86, 80, 40, WS_TABSTOP},
    {-1, CtlKind::Static,
     "Broker: mqtt://HOST[:PORT]/PREFIX, or mqtts:// with the CA file of its certificate. Readings go to "
     "PREFIX/NAME/reading. Name: empty for the port's name. Login file: one user:password line, readable "
     "by you alone.",
     7, 104, 253, 34, SS_MULTILINE},
    {1, CtlKind::DefPushButton, "OK", 150, 142, 50, 14, WS_TABSTOP},
    {2, CtlKind::PushButton, "Cancel", 206, 142, 50, 14, WS_TABSTOP},
};

constexpr const char* kFormats[] = {"json", "influx"};
constexpr plat::ComboItems kComboItems[] = {{IDC_MQTT_FORMAT, kFormats}};

constexpr plat::DlgTemplate kMqttDialog{
    IDD_MQTT, "Publish to MQTT", 0, 0, 267, 163, 0, false, kControls, kComboItems,
};

}  // namespace

const plat::DlgTemplate& MqttDialogTemplate() { return kMqttDialog; }

}  // namespace res
