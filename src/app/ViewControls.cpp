// Axis labels, view buttons, display mode and scroll bar: filled in with the view controls.
#include "app/LoggerDlg.h"

void CLoggerDlg::UpdateYAxisLabels() {}

void CLoggerDlg::UpdateXAxisLabels() {}

void CLoggerDlg::RefreshViewControls() {}

void CLoggerDlg::OnAutoY() {}

void CLoggerDlg::OnAutoX() {}

void CLoggerDlg::OnXScroll() {}

void CLoggerDlg::OnModeEquidistant() { m_chart.m_nDisplayMode = 0; }

void CLoggerDlg::OnModeAverage() { m_chart.m_nDisplayMode = 1; }

void CLoggerDlg::OnModePeakToPeak() { m_chart.m_nDisplayMode = 2; }

void CLoggerDlg::OnHScroll(plat::UINT nSBCode, plat::UINT nPos, int scrollBarId) {
    CDialog::OnHScroll(nSBCode, nPos, scrollBarId);
}
