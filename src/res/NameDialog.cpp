// Instruments > Rename instrument: the name an instrument goes by on the
// strip, in messages, and in its record files' and topics' names.
#include "res/Resource.h"
#include "res/Templates.h"

namespace res {
namespace {

using plat::CtlKind;
using plat::DlgControl;
using plat::SS_MULTILINE;
using plat::WS_TABSTOP;

constexpr DlgControl kControls[] = {
    {-1, CtlKind::Static, "&Name:", 7, 9, 30, 8, 0},
    {IDC_INSTRUMENT_NAME, CtlKind::Edit, "", 40, 7, 160, 12, WS_TABSTOP},
    {-1, CtlKind::Static,
     "Letters, digits and - _ . (up to 64), starting with a letter or a digit: the record files of the instrument begin with it, and it is "
     "the last part of its MQTT topic. Empty: Instrument N.",
     7, 26, 193, 26, SS_MULTILINE},
    {1, CtlKind::DefPushButton, "OK", 94, 58, 50, 14, WS_TABSTOP},
    {2, CtlKind::PushButton, "Cancel", 150, 58, 50, 14, WS_TABSTOP},
};

constexpr plat::DlgTemplate kNameDialog{
    IDD_INSTRUMENT_NAME, "Instrument name", 0, 0, 207, 79, 0, false, kControls, {},
};

}  // namespace

const plat::DlgTemplate& NameDialogTemplate() { return kNameDialog; }

}  // namespace res
