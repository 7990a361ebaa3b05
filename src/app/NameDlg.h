// Instruments > Rename instrument: a name checked before it is kept.
#pragma once
#include <string>

#include "platform/Dialog.h"

class CNameDlg : public plat::CDialog {
public:
    explicit CNameDlg(std::string name);
    const std::string& Name() const { return m_name; }

protected:
    bool OnInitDialog() override;
    // A name that cannot be is said, and the dialog stays.
    void OnOK() override;

private:
    std::string m_name;
};
