// The widgets of a dialog: the top-level window and its client area.
#pragma once
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "platform/qt/DialogImpl.h"

namespace plat::qt {

// A message posted to a window handle, delivered on the UI thread.
class PostedMessageEvent final : public QEvent {
public:
    PostedMessageEvent(UINT msg, WPARAM wParam, LPARAM lParam)
        : QEvent(TypeId()), msg(msg), wParam(wParam), lParam(lParam) {}
    static QEvent::Type TypeId();
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class DialogWindow final : public QWidget {
public:
    DialogWindow(CDialog::Impl& impl, QWidget* parent, Qt::WindowFlags flags);
    ~DialogWindow() override;
    // After this the widget calls nothing of the program any more.
    void Detach() { m_impl = nullptr; }
    CDialog::Impl* Owner() const { return m_impl; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    CDialog::Impl* m_impl;
    // The window is drawn at most about once a display frame: a readout that
    // changes a thousand times a second is seen sixty times a second anyway.
    // Two drawings may follow each other closely (a reading just after a
    // timer's labels) while the window keeps to a frame's pace on average:
    // a wake only to draw would cost more than the drawing.
    QElapsedTimer m_clock;
    qint64 m_frameDue = 0;  // m_clock's ms at which the pace would allow the next drawing
    QTimer m_nextFrame;
};

// The area below the menu bar: the controls' parent and the surface OnPaint draws on.
class ClientArea final : public QWidget {
public:
    ClientArea(CDialog::Impl& impl, QWidget* parent) : QWidget(parent), m_impl(&impl) {}
    void Detach() { m_impl = nullptr; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    CDialog::Impl* m_impl;
};

}  // namespace plat::qt
