// Dialog 100, the about box: icon, name and version, what 0.3 brought, year.
// Under the name stands the build's own version, the one --version prints.
#include "res/BuildVersion.h"
#include "res/Resource.h"
#include "res/Templates.h"

namespace res {
namespace {

using plat::CtlKind;
using plat::DlgControl;

constexpr DlgControl kControls[] = {
    {-1, CtlKind::IconStatic, "", 11, 17, 20, 20, 0},
    {-1, CtlKind::Static, "Quillon Ver 0.3", 41, 10, 119, 8, plat::SS_NOPREFIX},
    {-1, CtlKind::Static, "Version " QUILLON_VERSION, 41, 22, 119, 8, plat::SS_NOPREFIX},
    {-1, CtlKind::Static,
     "New in version 0.3: the chart can be zoomed and dragged along the X axis and the Y axis. "
     "Drag to move the view; the wheel zooms the values, Shift and the wheel the samples.",
     41, 45, 235, 48, plat::SS_MULTILINE},
    {-1, CtlKind::Static, "Copyright (C) 2012", 42, 96, 119, 8, 0},
    {1, CtlKind::DefPushButton, "OK", 266, 7, 50, 14, plat::WS_GROUP | plat::WS_TABSTOP},
};

constexpr plat::DlgTemplate kAboutDialog{
    IDD_ABOUTBOX, "About Quillon Ver0.3", 0, 0, 323, 117, 0, false, kControls, {},
};

}  // namespace

const plat::DlgTemplate& AboutDialogTemplate() { return kAboutDialog; }

}  // namespace res
