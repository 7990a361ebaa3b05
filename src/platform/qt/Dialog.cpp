// The life of a dialog window and the calls into the program's handlers.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QFontMetrics>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <map>

#include "platform/AtomicFile.h"
#include "platform/Messages.h"
#include "platform/Prompter.h"
#include "platform/qt/AppIcon.h"
#include "platform/qt/CaretRest.h"
#include "platform/qt/DialogWindow.h"
#include "platform/qt/OwnerDrawWidget.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/ScreenFit.h"

namespace plat::qt {
namespace {

// ~/.config/quillon/quillon.conf (XDG_CONFIG_HOME is honoured), beside the port folder.
QSettings PlacementSettings() { return QSettings(QStringLiteral("quillon"), QStringLiteral("quillon")); }

std::map<HWND, QPointer<QWidget>>& HandleWidgets() {
    static std::map<HWND, QPointer<QWidget>> map;
    return map;
}

}  // namespace

QWidget* WidgetForHandle(HWND hwnd) {
    auto it = HandleWidgets().find(hwnd);
    return it == HandleWidgets().end() ? nullptr : it->second.data();
}

}  // namespace plat::qt

namespace plat {

CDialog::Impl::Impl(CDialog& self, const DlgTemplate& tpl, std::vector<MenuPopup> menu)
    : self(self), tpl(tpl), menu(std::move(menu)) {}

CDialog::Impl::~Impl() { Destroy(); }

bool CDialog::Impl::Create(CDialog* parent, bool modal) {
    if (window) return true;
    ended = false;
    result = -1;
    qt::InstallCaretRest();
    Build(parent);
    qt::DialogWindow* w = window;
    // The sink runs on any thread and only queues; the registry drops it before the widget goes.
    hwnd = RegisterWindow([w](UINT msg, WPARAM wParam, LPARAM lParam) {
        QCoreApplication::postEvent(w, new qt::PostedMessageEvent(msg, wParam, lParam));
    });
    qt::HandleWidgets()[hwnd] = w;
    if (modal) window->setWindowModality(Qt::ApplicationModal);

    const bool focusDefault = self.OnInitDialog();
    if (!window) return false;  // destroyed during start-up: never shown
    if (focusDefault) FocusFirstTabStop();
    if (!ended) {
        window->show();
        window->activateWindow();
    }
    return true;
}

void CDialog::Impl::SavePlacement() {
    if (!window || placementKey.empty()) return;
    QSettings settings = qt::PlacementSettings();
    settings.beginGroup(qt::ToQString(placementKey));
    // A maximised window keeps the place it goes back to when restored.
    const bool maximised = window->isMaximized();
    const QRect normal = maximised ? window->normalGeometry() : window->geometry();
    settings.setValue(QStringLiteral("pos"), maximised ? normal.topLeft() : window->pos());
    settings.setValue(QStringLiteral("size"), normal.size());
    settings.setValue(QStringLiteral("maximised"), maximised);
    settings.endGroup();
    settings.sync();
}

void CDialog::Impl::Destroy() {
    if (!window) return;
    SavePlacement();
    qt::DialogWindow* w = window;
    if (modalLoop) modalLoop->exit();
    UnregisterWindow(hwnd);
    qt::HandleWidgets().erase(hwnd);
    hwnd = 0;
    guard.reset();
    w->Detach();
    if (client) client->Detach();
    for (auto& cw : ownerDrawn) {
        if (auto* od = static_cast<qt::OwnerDrawWidget*>(cw->Widget())) od->Detach();
    }
    for (auto& [id, t] : timers) t->stop();
    timers.clear();
    controls.clear();
    controlIndex.clear();
    controlIndexOf = 0;
    window = nullptr;
    client = nullptr;
    menuBar = nullptr;
    w->hide();
    // A window destroyed by one of its own handlers goes once that handler has returned.
    if (depth > 0) w->deleteLater();
    else delete w;
}

void CDialog::Impl::WindowDeleted() {
    guard.reset();
    UnregisterWindow(hwnd);
    qt::HandleWidgets().erase(hwnd);
    hwnd = 0;
    if (modalLoop) modalLoop->exit();
    timers.clear();
    controls.clear();
    controlIndex.clear();
    controlIndexOf = 0;
    for (auto& cw : ownerDrawn) {
        if (auto* od = static_cast<qt::OwnerDrawWidget*>(cw->Widget())) od->Detach();
    }
}

bool CDialog::Impl::KeyPress(QWidget* target, QKeyEvent* e) {
    const UINT vk = qt::ToVirtualKey(e->key());
    bool swallowed = false;
    Call([&] { swallowed = self.PreTranslateKey(vk); });
    if (swallowed || !window) return true;
    switch (e->key()) {
    case Qt::Key_Escape:
        Call([&] { self.OnCancel(); });
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter presses the push button that has the focus, otherwise it is OK.
        qt::ControlRec* rec = FindByWidget(target);
        auto* button = rec ? qobject_cast<QPushButton*>(rec->widget.data()) : nullptr;
        if (button && button->isEnabled()) button->click();
        else if (!button) Call([&] { self.OnOK(); });
        return true;
    }
    default:
        return false;
    }
}

void CDialog::Impl::Command(UINT id) {
    Call([&] {
        if (id == UINT(IDOK)) self.OnOK();
        else if (id == UINT(IDCANCEL)) self.OnCancel();
        else self.OnCommand(id);
    });
}

void CDialog::Impl::CloseRequested() { Call([&] { self.OnClose(); }); }
void CDialog::Impl::Paint(CDC& dc) { Call([&] { self.OnPaint(dc); }, Cause::TimerOrPaint); }
void CDialog::Impl::Timer(UINT id) { Call([&] { self.OnTimer(id); }, Cause::TimerOrPaint); }
void CDialog::Impl::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
    Call([&] { self.OnMessage(msg, wParam, lParam); });
}

// ---- CDialog -------------------------------------------------------------

CDialog::CDialog(const DlgTemplate& tpl, std::vector<MenuPopup> menu)
    : m_impl(std::make_unique<Impl>(*this, tpl, std::move(menu))) {}

CDialog::~CDialog() = default;

bool CDialog::Create(CDialog* parent) { return m_impl->Create(parent, false); }

int CDialog::DoModal(CDialog* parent) {
    Impl& d = *m_impl;
    if (!d.Create(parent, true)) return -1;
    QEventLoop loop;
    d.modalLoop = &loop;
    // The loop keeps dispatching timers and posted messages of every window.
    while (!d.ended && d.window) loop.exec(QEventLoop::DialogExec);
    d.modalLoop = nullptr;
    const int result = d.ended ? d.result : -1;
    d.Destroy();
    return result;
}

void CDialog::EndDialog(int result) {
    Impl& d = *m_impl;
    d.result = result;
    d.ended = true;
    if (d.window) d.window->hide();
    if (d.modalLoop) d.modalLoop->exit();
}

void CDialog::DestroyWindow() { m_impl->Destroy(); }
bool CDialog::HasWindow() const { return m_impl->window != nullptr; }
HWND CDialog::GetSafeHwnd() const { return m_impl->hwnd; }

void CDialog::SetWindowText(const std::string& text) {
    if (m_impl->window) m_impl->window->setWindowTitle(qt::ToQString(text));
}

void CDialog::SetForegroundWindow() { BringToFront(); }

void CDialog::BringToFront() {
    QWidget* w = m_impl->window;
    if (!w) return;
    if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

std::string CDialog::GetWindowText() const {
    return m_impl->window ? qt::ToStdString(m_impl->window->windowTitle()) : std::string();
}

RECT CDialog::GetWindowRect() const {
    return m_impl->window ? qt::ToRect(m_impl->window->frameGeometry()) : RECT{};
}

RECT CDialog::GetClientRect() const {
    if (!m_impl->client) return RECT{};
    return RECT{0, 0, m_impl->client->width(), m_impl->client->height()};
}

bool CDialog::SetTimer(UINT id, UINT ms) {
    Impl& d = *m_impl;
    if (!d.window) return false;
    QTimer*& t = d.timers[id];
    if (!t) {
        t = new QTimer(d.window);
        QObject::connect(t, &QTimer::timeout, t, [&d, id] { d.Timer(id); });
    }
    t->start(int(std::min<UINT>(ms, 0x7FFFFFFF)));
    return true;
}

void CDialog::KillTimer(UINT id) {
    Impl& d = *m_impl;
    auto it = d.timers.find(id);
    if (it == d.timers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    d.timers.erase(it);
}

void CDialog::Invalidate() {
    if (m_impl->client) m_impl->client->update();
}

void CDialog::InvalidateRect(const RECT& rc) {
    if (m_impl->client) m_impl->client->update(qt::ToQRect(rc));
}

void CDialog::SetAppIcon() {
    if (m_impl->window) m_impl->window->setWindowIcon(qt::AppIcon());
}

void CDialog::AppendAboutItem(UINT id, const std::string& text) { m_impl->AddAboutItem(id, text); }

int CDialog::MessageBox(const std::string& text, const std::string& caption, UINT type) {
    return plat::MessageBox(GetSafeHwnd(), text, caption, type);
}

bool CDialog::SaveDlgItemsPng(const RECT& rc, std::span<const int> ids, const std::string& path,
                              std::string* reason) const {
    const QRect area(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    if (!m_impl->client || area.isEmpty()) {
        if (reason) *reason = "there is nothing to save";
        return false;
    }
    // Each control paints itself at its place; whatever else lies in the
    // rectangle (the readouts beside the chart) is left out.
    const qreal dpr = m_impl->client->devicePixelRatioF();
    QImage image(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(m_impl->client->palette().color(m_impl->client->backgroundRole()));
    {
        QPainter painter(&image);
        for (int id : ids) {
            const qt::ControlRec* rec = m_impl->Find(id);
            if (!rec || !rec->widget || rec->widget->isHidden()) continue;
            const QRect r = rec->widget->geometry();
            if (!r.intersects(area)) continue;
            rec->widget->render(&painter, r.topLeft() - area.topLeft(), QRegion(), QWidget::DrawChildren);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        if (reason) *reason = "the image could not be encoded";
        return false;
    }
    return WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), reason);
}

DialogUnits CDialog::GetDialogUnits() const {
    return m_impl->window ? m_impl->units : MeasureDialogUnits(DialogFont());
}

RECT CDialog::MapDialogRect(const RECT& dlu) const {
    // As the template's boxes are placed: the corner, then the size.
    const DialogUnits u = GetDialogUnits();
    const int left = u.X(dlu.left), top = u.Y(dlu.top);
    return RECT{left, top, left + u.X(dlu.right - dlu.left), top + u.Y(dlu.bottom - dlu.top)};
}

int CDialog::GetTextWidth(const std::string& text) const {
    // Enough for every label text of a long run's axes; past it the cache starts again.
    constexpr std::size_t kMostKept = 4096;
    Impl& d = *m_impl;
    const QFont font = d.window ? d.window->font() : DialogFont();
    if (!(font == d.widthFont) || d.textWidths.size() >= kMostKept) {
        d.textWidths.clear();
        d.widthFont = font;
    }
    if (const auto it = d.textWidths.find(text); it != d.textWidths.end()) return it->second;
    const int width = QFontMetrics(font).horizontalAdvance(qt::ToQString(text));
    d.textWidths.emplace(text, width);
    return width;
}

void CDialog::RestoreWindowPlacement(const std::string& key) {
    Impl& d = *m_impl;
    d.placementKey = key;
    if (!d.window || key.empty()) return;
    QSettings settings = qt::PlacementSettings();
    settings.beginGroup(qt::ToQString(key));
    const QSize size = settings.value(QStringLiteral("size")).toSize();
    const QVariant pos = settings.value(QStringLiteral("pos"));
    const bool maximised = settings.value(QStringLiteral("maximised"), false).toBool();
    settings.endGroup();
    // A place and size saved on a larger screen (or at a smaller scale)
    // are brought inside the free area of the screen the window comes back
    // on, or of the primary one when that screen has gone.
    const QMargins margins = qt::FrameMargins(d.window);
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize wanted = size.isValid() ? size.expandedTo(d.window->minimumSize()) : d.window->size();
    const QRect saved(pos.isValid() ? pos.toPoint() : d.window->frameGeometry().topLeft(), wanted + extra);
    const QScreen* screen = qt::ScreenFor(saved);
    const QRect fitted =
        screen ? qt::FrameInside(saved, margins, d.window->minimumSize(), screen->availableGeometry()) : saved;
    d.window->resize(fitted.size() - extra);
    if (pos.isValid()) d.window->move(fitted.topLeft());
    if (maximised) d.window->setWindowState(d.window->windowState() | Qt::WindowMaximized);
    d.Relayout();
}

void CDialog::CheckMenuItem(UINT id, bool checked) {
    const auto it = m_impl->menuActions.find(id);
    if (it != m_impl->menuActions.end() && it->second) it->second->setChecked(checked);
}

bool CDialog::IsMenuItemChecked(UINT id) const {
    const auto it = m_impl->menuActions.find(id);
    return it != m_impl->menuActions.end() && it->second && it->second->isChecked();
}

int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue) {
    QSettings settings = qt::PlacementSettings();
    bool ok = false;
    const int v = settings.value(qt::ToQString(section + "/" + entry), defaultValue).toInt(&ok);
    return ok ? v : defaultValue;
}

void WriteProfileInt(const std::string& section, const std::string& entry, int value) {
    QSettings settings = qt::PlacementSettings();
    settings.setValue(qt::ToQString(section + "/" + entry), value);
    settings.sync();
}

void ForgetWindowPlacement(const std::string& key) {
    QSettings settings = qt::PlacementSettings();
    settings.remove(qt::ToQString(key));
    settings.sync();
}

void CDialog::OnSysCommand(UINT id, LPARAM lParam) {
    (void)lParam;
    if ((id & 0xFFF0u) == SC_CLOSE) OnClose();
}

IControlWindow* CDialog::SubclassDlgItem(int id, IOwnerDrawSink& sink) { return m_impl->Subclass(id, sink); }
IControlWindow* CDialog::AddOwnerDrawnControl(int id, IOwnerDrawSink& sink) { return m_impl->AddOwnerDrawn(id, sink); }

}  // namespace plat
