#include "app/NameDlg.h"

#include "acquisition/InstrumentName.h"
#include "res/Resource.h"
#include "res/Templates.h"

CNameDlg::CNameDlg(std::string name) : CDialog(res::NameDialogTemplate()), m_name(std::move(name)) {}

bool CNameDlg::OnInitDialog() {
    SetDlgItemText(res::IDC_INSTRUMENT_NAME, m_name);
    return true;
}

void CNameDlg::OnOK() {
    const std::string name = GetDlgItemText(res::IDC_INSTRUMENT_NAME);
    if (!name.empty()) {
        if (const auto problem = InstrumentNameProblem(name)) {
            MessageBox(*problem, "Instrument name", plat::MB_OK | plat::MB_ICONEXCLAMATION);
            return;
        }
    }
    m_name = name;
    EndDialog(plat::IDOK);
}
