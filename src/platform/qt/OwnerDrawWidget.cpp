#include "platform/qt/OwnerDrawWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "platform/Messages.h"
#include "platform/qt/DialogWindow.h"
#include "platform/qt/PainterDC.h"
#include "platform/qt/QtConvert.h"

namespace plat::qt {
namespace {

UINT KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    UINT flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (mods & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (mods & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

}  // namespace

OwnerDrawWidget::OwnerDrawWidget(CDialog::Impl& impl, IOwnerDrawSink& sink, QWidget* parent)
    : QWidget(parent), m_impl(&impl), m_sink(sink) {
    setMouseTracking(true);
    // The program's paint covers the whole control, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_hwnd = RegisterWindow([](UINT, WPARAM, LPARAM) {});
}

OwnerDrawWidget::~OwnerDrawWidget() { Detach(); }

void OwnerDrawWidget::Detach() {
    m_impl = nullptr;
    if (m_hwnd) UnregisterWindow(m_hwnd);
    m_hwnd = 0;
    for (auto& [id, t] : m_timers) t->stop();
}

bool OwnerDrawWidget::StartTimer(UINT id, UINT ms) {
    if (!m_impl) return false;
    QTimer*& t = m_timers[id];
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, id] {
            if (m_impl) m_impl->Call([&] { m_sink.OnTimer(id); }, CDialog::Impl::Cause::TimerOrPaint);
        });
    }
    t->start(int(std::min<UINT>(ms, 0x7FFFFFFF)));
    return true;
}

void OwnerDrawWidget::StopTimer(UINT id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

void OwnerDrawWidget::paintEvent(QPaintEvent* e) {
    if (!m_impl) return;
    QPainter painter(this);
    WidgetDC dc(painter, e->rect());
    m_impl->Call([&] { m_sink.DrawItem(dc); }, CDialog::Impl::Cause::TimerOrPaint);
}

void OwnerDrawWidget::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (!m_impl) return;
    const QPoint p = e->position().toPoint();
    const UINT flags = KeyFlags(e->buttons(), e->modifiers());
    m_impl->Call([&] { m_sink.OnMouseMoveEvent(flags, p.x(), p.y()); });
}

void OwnerDrawWidget::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    if (!m_impl || e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    const UINT flags = KeyFlags(e->buttons(), e->modifiers());
    m_impl->Call([&] { m_sink.OnLButtonDown(flags, p.x(), p.y()); });
}

void OwnerDrawWidget::wheelEvent(QWheelEvent* e) {
    e->accept();
    if (!m_impl) return;
    // Some platforms turn Shift+wheel into a horizontal turn; it is the same notch.
    int delta = e->angleDelta().y();
    if (delta == 0) delta = e->angleDelta().x();
    if (delta == 0) return;
    const UINT flags = KeyFlags(e->buttons(), e->modifiers());
    // The pointer position of a wheel turn is in screen pixels.
    const QPoint p = e->globalPosition().toPoint();
    m_impl->Call([&] { m_sink.OnMouseWheelEvent(flags, delta, p.x(), p.y()); });
}

void OwnerDrawWidget::keyPressEvent(QKeyEvent* e) {
    e->accept();
    if (!m_impl) return;
    const UINT vk = ToVirtualKey(e->key());
    if (vk == 0) return;
    m_impl->Call([&] { m_sink.OnKeyDownEvent(vk); });
}

// ---- ControlWindow ------------------------------------------------------------

HWND ControlWindow::GetSafeHwnd() const { return m_widget ? m_widget->Handle() : 0; }

RECT ControlWindow::GetWindowRect() const {
    if (!m_widget) return {};
    return ToRect(QRect(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size()));
}

RECT ControlWindow::GetClientRect() const {
    return m_widget ? RECT{0, 0, m_widget->width(), m_widget->height()} : RECT{};
}

void ControlWindow::SetRoundRectRgn(int left, int top, int right, int bottom, int ellipseW, int ellipseH, bool redraw) {
    if (!m_widget) return;
    const int w = right - left;
    const int h = bottom - top;
    if (w <= 0 || h <= 0) return;
    const int ew = std::clamp(ellipseW, 0, w);
    const int eh = std::clamp(ellipseH, 0, h);
    // Two bands and four corner ellipses make the rounded rectangle.
    QRegion rgn(left + ew / 2, top, w - ew, h);
    rgn += QRegion(left, top + eh / 2, w, h - eh);
    if (ew > 0 && eh > 0) {
        rgn += QRegion(left, top, ew, eh, QRegion::Ellipse);
        rgn += QRegion(right - ew, top, ew, eh, QRegion::Ellipse);
        rgn += QRegion(left, bottom - eh, ew, eh, QRegion::Ellipse);
        rgn += QRegion(right - ew, bottom - eh, ew, eh, QRegion::Ellipse);
    }
    m_widget->setMask(rgn);
    if (redraw) m_widget->update();
}

bool ControlWindow::SetTimer(UINT id, UINT ms) { return m_widget && m_widget->StartTimer(id, ms); }

void ControlWindow::KillTimer(UINT id) {
    if (m_widget) m_widget->StopTimer(id);
}

void ControlWindow::Invalidate(bool erase) {
    (void)erase;  // the control is painted whole; no erase
    if (m_widget) m_widget->update();
}

void ControlWindow::InvalidateRect(const RECT& rc) {
    if (m_widget && rc.Width() > 0 && rc.Height() > 0) m_widget->update(rc.left, rc.top, rc.Width(), rc.Height());
}

void ControlWindow::SetCursor(CursorShape shape) {
    if (!m_widget) return;
    switch (shape) {
    case CursorShape::None: return;
    case CursorShape::Arrow: m_widget->setCursor(Qt::ArrowCursor); return;
    case CursorShape::Hand: m_widget->setCursor(Qt::PointingHandCursor); return;
    case CursorShape::Cross: m_widget->setCursor(Qt::CrossCursor); return;
    case CursorShape::SizeWE: m_widget->setCursor(Qt::SizeHorCursor); return;
    case CursorShape::SizeNS: m_widget->setCursor(Qt::SizeVerCursor); return;
    }
}

bool ControlWindow::HasFocus() const { return m_widget && m_widget->hasFocus(); }

}  // namespace plat::qt
