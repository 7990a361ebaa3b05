// The Tx and Rx lamps. Their state is kept here and they are drawn with the
// dialog's own paint, so a repaint of the window never loses them.
#include <chrono>

#include "app/LoggerDlg.h"

namespace {
constexpr plat::COLORREF kLampOff = 0x00AFAFAF;
constexpr plat::COLORREF kLampOn = 0x0000FF00;
constexpr plat::UINT kLampMs = 400;  // a lit lamp stays lit this long
// A notification that finds the Rx lamp lit this long puts it out itself:
// the lamp blinks as its timer would blink it between steady readings (out,
// then lit by the next one), and the thread is not woken for the timer a
// moment before that reading. Kept clear of multiples of 100 ms, the
// interval of the usual instrument rates.
constexpr auto kBlinkOutAfter = std::chrono::milliseconds(270);

// 13 units right of the left edge of its label (at y 5, 8 units high),
// centred on its height. The label moves when a narrow window closes up its row.
plat::POINT LampPos(const plat::CDialog& dlg, int labelId) {
    const plat::DialogUnits u = dlg.GetDialogUnits();
    const int left = dlg.HasDlgItem(labelId) ? dlg.GetDlgItemClientPos(labelId).left : u.X(labelId == res::IDC_TX_LABEL ? 87 : 112);
    return plat::POINT{left + u.X(13), u.Y(5) + (u.Y(8) - CLoggerDlg::kLampSize) / 2};
}
}  // namespace

plat::POINT CLoggerDlg::TxLampPos() const { return LampPos(*this, res::IDC_TX_LABEL); }
plat::POINT CLoggerDlg::RxLampPos() const { return LampPos(*this, res::IDC_RX_LABEL); }

void CLoggerDlg::DrawLamp(plat::CDC& dc, int x, int y, int state) {
    const plat::LogPen black{plat::PenStyle::Solid, 2, 0x00000000};
    const plat::LogPen white{plat::PenStyle::Solid, 2, 0x00FFFFFF};
    const plat::LogPen oldPen = dc.SelectPen(black);
    const auto oldBrush = dc.SelectBrush(state == LAMP_ON ? kLampOn : kLampOff);
    dc.Ellipse(plat::RECT{x, y, x + kLampSize, y + kLampSize});
    // A small highlight in the upper left.
    dc.SelectPen(white);
    dc.MoveTo(x + 4, y + 4);
    dc.LineTo(x + 5, y + 5);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// The outline's pen is two pixels wide: one may fall outside the square.
plat::RECT CLoggerDlg::LampArea(plat::POINT at) {
    return plat::RECT{at.x - 2, at.y - 2, at.x + kLampSize + 2, at.y + kLampSize + 2};
}

void CLoggerDlg::LampChanged(plat::POINT at, plat::UINT timer, int state) {
    if (state == LAMP_ON)
        SetTimer(timer, kLampMs);
    else
        KillTimer(timer);
    InvalidateRect(LampArea(at));
}

void CLoggerDlg::SetTxLamp(int state) {
    if (!Shown()) return;
    if (state == m_nTxLamp) return;
    m_nTxLamp = state;
    LampChanged(TxLampPos(), TIMER_TX_LAMP, state);
}

void CLoggerDlg::SetRxLamp(int state) {
    if (!Shown()) return;
    if (state == m_nRxLamp) return;
    m_nRxLamp = state;
    if (state == LAMP_ON) m_rxLampLit = std::chrono::steady_clock::now();
    LampChanged(RxLampPos(), TIMER_RX_LAMP, state);
}

void CLoggerDlg::BlinkRxLamp() {
    if (!Shown()) return;
    const bool litLong = m_nRxLamp == LAMP_ON && std::chrono::steady_clock::now() - m_rxLampLit >= kBlinkOutAfter;
    SetRxLamp(litLong ? LAMP_OFF : LAMP_ON);
}
