// An owner-drawn control: a plain widget that the program paints through a
// CDC and that hands its mouse, wheel, key and timer events to the sink.
#pragma once
#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/OwnerDraw.h"
#include "platform/qt/DialogImpl.h"

class QTimer;

namespace plat::qt {

class OwnerDrawWidget final : public QWidget {
public:
    OwnerDrawWidget(CDialog::Impl& impl, IOwnerDrawSink& sink, QWidget* parent);
    ~OwnerDrawWidget() override;
    void Detach();
    HWND Handle() const { return m_hwnd; }
    bool StartTimer(UINT id, UINT ms);
    void StopTimer(UINT id);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    CDialog::Impl* m_impl;
    IOwnerDrawSink& m_sink;
    HWND m_hwnd = 0;
    std::map<UINT, QTimer*> m_timers;
};

// IControlWindow over the widget; inert once the widget is gone.
class ControlWindow final : public IControlWindow {
public:
    explicit ControlWindow(OwnerDrawWidget* w) : m_widget(w) {}
    QWidget* Widget() const { return m_widget; }

    HWND GetSafeHwnd() const override;
    RECT GetWindowRect() const override;
    RECT GetClientRect() const override;
    void ModifyStyleOwnerDraw() override {}
    void SetRoundRectRgn(int left, int top, int right, int bottom, int ellipseW, int ellipseH, bool redraw) override;
    bool SetTimer(UINT id, UINT ms) override;
    void KillTimer(UINT id) override;
    void Invalidate(bool erase) override;
    void InvalidateRect(const RECT& rc) override;
    void SetCursor(CursorShape shape) override;
    bool HasFocus() const override;

private:
    QPointer<OwnerDrawWidget> m_widget;
};

}  // namespace plat::qt
