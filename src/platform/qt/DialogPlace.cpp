// Where a dialog's window stands on the screen and how small it may be made.
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include "platform/qt/DialogWindow.h"
#include "platform/qt/QtConvert.h"

namespace plat {

RECT CDialog::GetWorkArea() const {
    const QWidget* w = m_impl->window;
    const QScreen* screen = w ? w->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? qt::ToRect(screen->availableGeometry()) : RECT{};
}

void CDialog::MoveWindow(const RECT& frame) {
    Impl& d = *m_impl;
    QWidget* w = d.window;
    if (!w) return;
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    const QSize extra = outer.size() - inner.size();
    const QSize size = (QSize(frame.right - frame.left, frame.bottom - frame.top) - extra).expandedTo(w->minimumSize());
    if (d.tpl.resizable && size != w->size()) w->resize(size);
    // A top-level window's position is its frame's.
    w->move(frame.left, frame.top);
    d.Relayout();
}

void CDialog::SetMinTrackSize(int cx, int cy) {
    Impl& d = *m_impl;
    if (!d.window || !d.tpl.resizable) return;
    const int menuH = d.menuBar ? std::max(0, d.menuBar->heightForWidth(cx)) : 0;
    d.window->setMinimumSize(std::max(1, cx), std::max(1, cy) + menuH);
    // A window that lays its controls out for itself scrolls only below this size, not below the template's.
    d.leastClient = QSize(std::max(1, cx), std::max(1, cy));
    if (d.scroller) d.Relayout();
}

int CDialog::GetDlgItemHeightForLines(int id, int lines) const {
    const qt::ControlRec* rec = m_impl->Find(id);
    QWidget* w = rec ? rec->widget.data() : nullptr;
    if (!w) return 0;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        // The field lays its lines out at the font's full height, which a
        // fractional line spacing rounds up.
        const double spacing = std::max(QFontMetricsF(edit->font()).lineSpacing(), QFontMetricsF(edit->font()).height());
        const double margin = edit->document()->documentMargin();
        return int(std::ceil(lines * std::ceil(spacing) + 2 * margin)) + 2 * edit->frameWidth();
    }
    if (qobject_cast<QLabel*>(w)) return lines * w->fontMetrics().lineSpacing();
    return 0;
}

}  // namespace plat
