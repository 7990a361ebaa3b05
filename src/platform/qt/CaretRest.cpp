/*
 * An event filter on the application restarts a single-shot timer at each key, click, wheel turn
 * or focus change. When the timer runs out, the flash time in Qt's style hints goes to zero, and
 * the next such event puts back the value read at construction. The filter object carries a name,
 * by which a second install finds it and stops.
 */
#include "platform/qt/CaretRest.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStyleHints>
#include <QTimer>

namespace plat::qt {
namespace {

const QString kName = QStringLiteral("quillon-caret-rest");

class CaretRest final : public QObject {
public:
    explicit CaretRest(QObject* app) : QObject(app), m_flashMs(QGuiApplication::styleHints()->cursorFlashTime()) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(kCaretBlinkMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { Rest(); });
        app->installEventFilter(this);
        m_timer.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::Wheel:
            case QEvent::FocusIn: Wake(); break;
            default: break;
        }
        // The base returns false, so the event still reaches its receiver.
        return QObject::eventFilter(watched, e);
    }

private:
    void Rest() {
        // With a cursor that was steady from the start there is nothing to stop or put back.
        if (m_flashMs <= 0) return;
        m_resting = true;
        QGuiApplication::styleHints()->setCursorFlashTime(0);  // a steady cursor
    }
    void Wake() {
        if (m_resting) {
            m_resting = false;
            QGuiApplication::styleHints()->setCursorFlashTime(m_flashMs);
        }
        m_timer.start();
    }

    const int m_flashMs;
    bool m_resting = false;
    QTimer m_timer;
};

}  // namespace

void InstallCaretRest() {
    auto* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app) || app->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
    // The application owns it (a Qt child) and ends it with itself.
    auto* rest = new CaretRest(app);
    rest->setObjectName(kName);
}

}  // namespace plat::qt
