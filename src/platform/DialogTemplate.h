// Dialog templates as data: what a dialog holds, where, with which texts.
// Positions are in dialog units (1 unit = 1.5 pixels on both axes).
#pragma once
#include <span>

namespace plat {

enum class CtlKind {
    Static,         // text label
    IconStatic,     // the application icon
    PushButton,
    DefPushButton,  // the default button (Enter presses it)
    ComboBox,       // drop-down with edit field, vertical scroll
    AutoRadio,
    HScrollBar,
};

// Style flags of a control.
enum : unsigned {
    WS_TABSTOP = 0x0001,
    WS_GROUP = 0x0002,
    SS_LEFT = 0x0000,
    SS_CENTER = 0x0004,
    SS_RIGHT = 0x0008,
    SS_CENTERIMAGE = 0x0010,  // vertically centred text
    SS_SUNKEN = 0x0020,
    SS_NOPREFIX = 0x0040,     // '&' is shown, not a mnemonic
    SS_MULTILINE = 0x0080,    // text wraps over several lines
};

struct DlgControl {
    int id;          // -1 for statics without an id
    CtlKind kind;
    const char* text;
    int x, y, cx, cy;
    unsigned style;
};

struct ComboItems {
    int id;
    std::span<const char* const> items;
};

struct DlgTemplate {
    int id;
    const char* caption;
    int x, y, cx, cy;
    int menuId;                // 0: no menu
    bool resizable;            // main window frame (minimise/maximise) or a fixed modal frame
    std::span<const DlgControl> controls;   // also the tab order
    std::span<const ComboItems> comboItems; // added when the dialog is initialised
};

struct MenuItem {
    unsigned id;       // 0 for a separator
    const char* text;
};
struct MenuPopup {
    const char* text;
    std::span<const MenuItem> items;
};

constexpr double kDialogUnitPx = 1.5;
constexpr int DluToPx(int dlu) { return static_cast<int>(dlu * 3 / 2); }

}  // namespace plat
