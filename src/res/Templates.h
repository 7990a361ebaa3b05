// The dialog templates and the menu of the program, as data tables.
#pragma once
#include <vector>

#include "platform/DialogTemplate.h"

namespace res {

// Main dialog 102: 69 controls in tab order, with the combo items of the
// baud rate and instrument lists.
const plat::DlgTemplate& MainDialogTemplate();
// Menu 133: the File popup.
std::vector<plat::MenuPopup> MainMenu();
// About box 100.
const plat::DlgTemplate& AboutDialogTemplate();
// The statistics window: summary, Allan table and its log-log plot.
const plat::DlgTemplate& StatsDialogTemplate();
// Options > Publish to MQTT: broker, name, login file, CA file, format.
const plat::DlgTemplate& MqttDialogTemplate();
// Options > GPIB address: the instrument's address behind a GPIB adapter.
const plat::DlgTemplate& GpibDialogTemplate();
const plat::DlgTemplate& NameDialogTemplate();

}  // namespace res
