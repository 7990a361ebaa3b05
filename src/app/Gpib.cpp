// An instrument on GPIB behind a Prologix-style adapter on the port: its
// address (Options > GPIB address), the check at Connect that it can be
// asked, and the adapter's own words on the port's status tooltip.
#include <string>

#include "app/GpibDlg.h"
#include "app/LoggerDlg.h"
#include "app/PortStatus.h"
#include "res/Strings.h"
#include "serial/GpibAdapter.h"

void CLoggerDlg::OnGpibOptions() {
    CGpibDlg dlg(m_pShown->gpib);
    if (dlg.DoModal(this) != plat::IDOK) return;
    // The shown instrument's; the next Connect takes it.
    m_pShown->gpib = dlg.Address();
    if (m_instruments.size() > 1)
        SaveInstruments();
    else
        SaveGpibAddress(m_pShown->gpib);
}

bool CLoggerDlg::PrepareGpib() {
    const std::optional<unsigned> address = m_pCur->gpib;
    // On GPIB an instrument speaks only when it is read: one that talks on
    // its own would never be heard.
    const CInstrumentTalk& talk = m_acq->Talk();
    if (address && !talk.Queried()) {
        MessageBox(res::text::GpibNeedsQuery(*address, talk.Profile().name), res::text::kWrong, plat::MB_OK);
        return false;
    }
    m_comm->SetGpib(address, CGpibAdapter::ReadTimeoutMs(talk.Profile().timeoutS));
    return true;
}

void CLoggerDlg::ShowGpibStatus() {
    const auto address = m_comm->GpibAddress();
    if (!address || !m_comm->IsOpen()) return;
    ShowPortStatus(portstatus::Gpib(m_comm->Port(), m_comm->Line().BaudRate, *address, m_comm->GpibAdapterVersion()));
}
