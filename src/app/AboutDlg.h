// The about box: name, version, what this version brought, year.
#pragma once
#include "platform/Dialog.h"

class CAboutDlg : public plat::CDialog {
public:
    CAboutDlg();
};
