// Dialog 102, the main window: the top row (port, lamps, baud rate, Connect,
// instrument), the chart with its scroll bar and view buttons, the readouts
// on the right, and the two families of axis label statics.
#include <array>

#include "res/Resource.h"
#include "res/Templates.h"

namespace res {
namespace {

using plat::CtlKind;
using plat::DA_BOTTOM;
using plat::DA_GROW_X;
using plat::DA_GROW_Y;
using plat::DA_RIGHT;
using plat::DA_SQUEEZE_X;
using plat::DA_SQUEEZE_Y;
using plat::DlgControl;
using plat::SS_CENTER;
using plat::SS_CENTERIMAGE;
using plat::SS_RIGHT;
using plat::SS_SUNKEN;
using plat::WS_GROUP;
using plat::WS_TABSTOP;

// A grown window gives its room to the chart: the readouts, radios and
// buttons keep to the right edge, the scroll bar and the view buttons to the
// chart's bottom, and the top row stays. A window made smaller than this
// takes the room from the chart first; then the top row and the right
// column close up. "Tx" and "Rx" reach over their lamps, so the lamps keep
// their room.
// The instrument list reaches the right edge of the readouts (463): at 73
// units, as first drawn, its edit field beside the drop arrow is too narrow
// for "HP/Agilent 34401A" in any desktop font.
constexpr DlgControl kFixedControls[] = {
    {IDC_PORT_LIST, CtlKind::ComboBox, "", 27, 3, 44, 16, WS_TABSTOP | DA_SQUEEZE_X},
    {IDC_BAUD_LIST, CtlKind::ComboBox, "", 137, 3, 60, 17, WS_TABSTOP | DA_SQUEEZE_X},
    {IDC_DEVICE_LIST, CtlKind::ComboBox, "", 326, 3, 137, 101, WS_TABSTOP | DA_SQUEEZE_X},
    {IDC_CONNECT, CtlKind::PushButton, "Connect", 210, 2, 69, 14, WS_TABSTOP | DA_SQUEEZE_X},
    {IDC_AUTO_Y, CtlKind::PushButton, "Auto Y", 7, 274, 45, 14, WS_TABSTOP | DA_BOTTOM},
    {IDC_HSCROLL, CtlKind::HScrollBar, "", 71, 276, 241, 10, DA_BOTTOM | DA_GROW_X},
    {IDC_AUTO_X, CtlKind::PushButton, "Auto X", 318, 274, 33, 14, WS_TABSTOP | DA_RIGHT | DA_BOTTOM},
    {IDC_X_SCROLL, CtlKind::PushButton, "X-Scroll", 355, 274, 38, 14, WS_TABSTOP | DA_RIGHT | DA_BOTTOM},
    {IDC_CLEAR_ALL, CtlKind::PushButton, "Clear All", 403, 270, 60, 18, WS_TABSTOP | DA_RIGHT | DA_BOTTOM | DA_SQUEEZE_Y},
    {IDC_DEMO, CtlKind::PushButton, "Demo", 403, 238, 60, 18, WS_TABSTOP | DA_RIGHT | DA_BOTTOM | DA_SQUEEZE_Y},
    {IDC_MODE_EQUIDISTANT, CtlKind::AutoRadio, "Equidistant", 399, 167, 60, 10, WS_GROUP | WS_TABSTOP | DA_RIGHT | DA_SQUEEZE_Y},
    {IDC_MODE_AVERAGE, CtlKind::AutoRadio, "Average", 399, 182, 44, 10, WS_TABSTOP | DA_RIGHT | DA_SQUEEZE_Y},
    {IDC_MODE_PEAK_TO_PEAK, CtlKind::AutoRadio, "Peak to Peak", 399, 196, 64, 10, WS_TABSTOP | DA_RIGHT | DA_SQUEEZE_Y},
    {IDC_CHART, CtlKind::PushButton, "Button1", 71, 33, 320, 221, WS_TABSTOP | DA_GROW_X | DA_GROW_Y},
    {IDC_TX_LABEL, CtlKind::Static, "Tx", 87, 5, 24, 8, DA_SQUEEZE_X},
    {IDC_RX_LABEL, CtlKind::Static, "Rx", 112, 5, 24, 8, DA_SQUEEZE_X},
    {-1, CtlKind::Static, "Maximum:", 397, 67, 66, 8, DA_RIGHT | DA_SQUEEZE_Y},
    {-1, CtlKind::Static, "Minimum:", 397, 95, 66, 8, DA_RIGHT | DA_SQUEEZE_Y},
    {-1, CtlKind::Static, "Current:", 397, 123, 66, 8, DA_RIGHT | DA_SQUEEZE_Y},
    {IDC_MAXIMUM, CtlKind::Static, "-", 397, 76, 66, 12, SS_SUNKEN | DA_RIGHT | DA_SQUEEZE_Y},
    {IDC_MINIMUM, CtlKind::Static, "-", 397, 104, 66, 12, SS_SUNKEN | DA_RIGHT | DA_SQUEEZE_Y},
    {IDC_CURRENT, CtlKind::Static, "-", 397, 132, 66, 12, SS_SUNKEN | DA_RIGHT | DA_SQUEEZE_Y},
    {-1, CtlKind::Static, "Records:", 397, 39, 66, 8, DA_RIGHT | DA_SQUEEZE_Y},
    {IDC_RECORDS, CtlKind::Static, "-", 397, 48, 66, 12, SS_SUNKEN | DA_RIGHT | DA_SQUEEZE_Y},
    {-1, CtlKind::Static, "PC:", 7, 5, 13, 8, DA_SQUEEZE_X},
    {-1, CtlKind::Static, "Device:", 293, 5, 29, 8, DA_SQUEEZE_X},
    // Empty unless readings are published to a broker: then its state.
    {IDC_MQTT_STATE, CtlKind::Static, "", 397, 212, 66, 20, plat::SS_MULTILINE | DA_RIGHT | DA_SQUEEZE_Y},
    // The instrument strip: hidden with one instrument; with more it takes
    // its rows from the top of the chart (placed by the window).
    {IDC_INSTRUMENTS, CtlKind::PushButton, "", 7, 27, 384, 4, DA_GROW_X},
};
constexpr int kFixedCount = static_cast<int>(std::size(kFixedControls));
constexpr int kControlCount = kFixedCount + 2 * kAxisLabelCount;

// The fixed controls first, then the Y labels (bottom to top) and the X
// labels (left to right); the labels take no focus, so their place in the
// table does not change the tab order of the others.
constexpr std::array<DlgControl, kControlCount> BuildControls() {
    std::array<DlgControl, kControlCount> all{};
    int n = 0;
    for (const DlgControl& c : kFixedControls) all[n++] = c;
    for (int k = 0; k < kAxisLabelCount; ++k)
        all[n++] = {kYLabelIds[k], CtlKind::Static, "-", 11, 251 - 11 * k, 53, 8, SS_RIGHT | SS_CENTERIMAGE};
    for (int k = 0; k < kAxisLabelCount; ++k)
        all[n++] = {kXLabelIds[k], CtlKind::Static, "|", 75 + 14 * k, 257, 8, 8, SS_CENTER};
    return all;
}
constexpr std::array<DlgControl, kControlCount> kControls = BuildControls();
static_assert(kControlCount == 70);

constexpr const char* kBaudItems[] = {"1200 bps",  "2400 bps",  "4800 bps",  "9600 bps", "14400 bps",
                                      "19200 bps", "38400 bps", "57600 bps", "115200bps"};
constexpr const char* kDeviceItems[] = {"Agilent 53131A", "HP/Agilent 34401A"};
constexpr plat::ComboItems kComboItems[] = {
    {IDC_BAUD_LIST, kBaudItems},
    {IDC_DEVICE_LIST, kDeviceItems},
};

// A short window closes the right column up to just below the groove under
// the top row (24 units down, two pixels high).
constexpr plat::DlgTemplate kMainDialog{
    IDD_LOGGER_DIALOG, "Ostrel", 3, 13, 470, 295, IDR_MENU, true, kControls, kComboItems, 26,
};

constexpr plat::MenuItem kFileItems[] = {
    {ID_FILE_OPEN, "&Open..."},
    {ID_FILE_SAVE, "&Save"},
    {0, ""},
    {ID_FILE_EXPORT_PNG, "Export chart as &PNG..."},
    {ID_FILE_EXPORT_CSV, "Export &CSV..."},
    {0, ""},
    {ID_FILE_EXIT, "E&xit"},
};

constexpr plat::MenuItem kViewItems[] = {
    {ID_VIEW_TIME_AXIS, "&Time axis", true},
    {ID_VIEW_ALL_INSTRUMENTS, "&All instruments", true},
};

constexpr plat::MenuItem kInstrumentItems[] = {
    {ID_INSTRUMENT_ADD, "&Add instrument"},
    {ID_INSTRUMENT_RENAME, "Re&name instrument..."},
    {ID_INSTRUMENT_REMOVE, "&Remove instrument"},
    {0, ""},
    {ID_CONNECT_ALL, "&Connect all"},
    {ID_DISCONNECT_ALL, "&Disconnect all"},
};

constexpr plat::MenuItem kAnalysisItems[] = {
    {ID_ANALYSIS_STATISTICS, "&Statistics..."},
};

constexpr plat::MenuItem kOptionsItems[] = {
    {ID_OPTIONS_RECONNECT, "&Reconnect automatically", true},
    {ID_OPTIONS_MQTT, "Publish to MQTT..."},
    {ID_OPTIONS_GPIB, "&GPIB address..."},
};

}  // namespace

const plat::DlgTemplate& MainDialogTemplate() { return kMainDialog; }

std::vector<plat::MenuPopup> MainMenu() { return {{"&File", kFileItems}, {"&View", kViewItems}, {"&Instruments", kInstrumentItems}, {"&Analysis", kAnalysisItems}, {"&Options", kOptionsItems}}; }

}  // namespace res
