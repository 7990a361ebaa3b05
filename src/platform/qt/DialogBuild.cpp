// Building a dialog's window from its template.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <cmath>
#include <vector>
#include <optional>

#include "platform/qt/AppIcon.h"
#include "platform/qt/DialogWindow.h"
#include "platform/qt/MultiLineEdit.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/LineLabel.h"
#include "platform/qt/ScreenFit.h"

namespace plat {
namespace {

constexpr int kIconPx = 32;
// What a window manager's frame may take around a window: a title bar (at
// a scale of 2) and the borders.
constexpr QSize kFrameRoom(8, 40);

std::optional<DialogUnits>& PinnedUnits() {
    static std::optional<DialogUnits> pinned;
    return pinned;
}

Qt::Alignment StaticAlignment(unsigned style) {
    Qt::Alignment a = (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    if (style & SS_CENTER) return a | Qt::AlignHCenter;
    if (style & SS_RIGHT) return a | Qt::AlignRight;
    return a | Qt::AlignLeft;
}

// The drop list shows as many rows as the template's height leaves below the
// box, but never fewer than ten: a list of one row at a time (the port and
// baud lists' templates are that low) is no way to pick from nine baud rates.
constexpr int kMinDropRows = 10;
void SetDropHeight(QComboBox* box, int dropPx) {
    const int row = std::max(1, box->fontMetrics().height());
    box->setMaxVisibleItems(std::max(kMinDropRows, (dropPx - box->height()) / row));
}

// The width a combo box needs to show each of its items whole in its edit
// field. Its own size hint is made once, when it is first shown: a list
// filled again later (the ports) may need more.
int ComboWidthForItems(const QComboBox* box) {
    const QFontMetrics fm = box->fontMetrics();
    int text = 0;
    for (int i = 0; i < box->count(); ++i) text = std::max(text, fm.horizontalAdvance(box->itemText(i)));
    // The edit field's text margins, 2 pixels a side.
    constexpr int kEditMargins = 4;
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    const QSize need = box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                                      QSize(text + kEditMargins, fm.height()), box);
    return std::max(need.width(), box->sizeHint().width());
}

}  // namespace

void PinDialogUnitsForTesting(std::optional<DialogUnits> units) { PinnedUnits() = units; }

DialogUnits MeasureDialogUnits(const QFont& font) {
    if (PinnedUnits()) return *PinnedUnits();
    // The average width of the 52 letters, rounded, as the dialog manager
    // the templates were drawn for takes it; the height is one line.
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits{std::max(1, (letters + 26) / 52), std::max(1, fm.height())};
}

QFont DialogFont() { return QApplication::font(); }

void CDialog::Impl::Build(CDialog* parent) {
    QWidget* parentWidget = parent ? parent->impl().window.data() : nullptr;
    // A main window gets minimise and maximise; a fixed modal frame does not.
    const Qt::WindowFlags flags = tpl.resizable ? Qt::WindowFlags(Qt::Window)
                                                : Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    // Every connection to the program ends with this object, before the widgets go.
    guard = std::make_unique<QObject>();
    window = new qt::DialogWindow(*this, parentWidget, flags);
    window->setWindowTitle(qt::ToQString(tpl.caption ? tpl.caption : ""));
    // The desktop's own font, whatever its size: the units follow it.
    window->setFont(DialogFont());
    units = MeasureDialogUnits(window->font());
    templateClient = QSize(units.X(tpl.cx), units.Y(tpl.cy));

    client = new qt::ClientArea(*this, window);
    // A resizable window whose controls cannot close up (the statistics
    // window) scrolls on a screen smaller than its template, such as
    // 1280 x 800 at a scale of 2: its frame still fits the screen.
    if (tpl.resizable && !CanSqueeze()) {
        scroller = new QScrollArea(window);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(false);
        scroller->setWidget(client);
    }
    BuildMenu();

    QButtonGroup* radioGroup = nullptr;
    for (const DlgControl& c : tpl.controls) BuildControl(c, radioGroup);
    // Template data for the combo boxes, in order and never sorted.
    for (const ComboItems& ci : tpl.comboItems) {
        if (qt::ControlRec* rec = Find(ci.id)) {
            if (auto* box = qobject_cast<QComboBox*>(rec->widget.data())) {
                for (const char* item : ci.items) box->addItem(qt::ToQString(item ? item : ""));
                box->setCurrentIndex(-1);
            }
        }
    }
    window->installEventFilter(window);
    // Its frame stays inside the screen's free area (a small or scaled screen).
    qt::KeepOnScreen(window);
    UpdateTabOrder();
    SetFrameSize(units.X(tpl.cx), units.Y(tpl.cy));
    if (parentWidget) {
        const QRect pr = parentWidget->frameGeometry();
        window->move(pr.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

void CDialog::Impl::BuildControl(const DlgControl& c, QButtonGroup*& radioGroup) {
    qt::ControlRec rec;
    rec.id = c.id;
    rec.kind = c.kind;
    rec.style = c.style;
    const QRect geo(units.X(c.x), units.Y(c.y), units.X(c.cx), units.Y(c.cy));
    const std::string text = c.text ? c.text : "";
    // A control that starts a group ends the radio group before it.
    if (c.style & WS_GROUP) radioGroup = nullptr;

    QWidget* w = nullptr;
    switch (c.kind) {
    case CtlKind::Static: {
        // A one-line label keeps its laid-out text: a readout's changes with
        // every reading, and the Rx label is drawn again with its lamp.
        auto* label = (c.style & SS_MULTILINE) ? new QLabel(client) : new qt::LineLabel(client);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(StaticAlignment(c.style));
        label->setWordWrap((c.style & SS_MULTILINE) != 0);
        if (c.style & SS_FIXEDFONT) label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        if (c.style & SS_SUNKEN) {
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setLineWidth(1);
            // A readout changes at every reading and nothing is drawn under
            // its panel: filling its own background spares the window
            // beneath from painting that area again each time.
            label->setAutoFillBackground(true);
            // The text's distance from the border, as Qt gives a framed label
            // (half an 'x'), fixed: a smaller font for a long text keeps it.
            label->setIndent(std::max(1, label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2));
        }
        w = label;
        // A one-line label lower than a line of its font would cut the
        // descenders ("Copyright"): it grows downwards to the line height.
        QRect labelGeo = geo;
        if (!(c.style & (SS_MULTILINE | SS_SUNKEN | SS_CENTERIMAGE)))
            labelGeo.setHeight(std::max(geo.height(), label->fontMetrics().height()));
        qt::Place(w, labelGeo);
        break;
    }
    case CtlKind::IconStatic: {
        auto* label = new QLabel(client);
        label->setPixmap(qt::AppIcon().pixmap(kIconPx, kIconPx));
        w = label;
        qt::Place(w, QRect(geo.x(), geo.y(), kIconPx, kIconPx));  // an icon shows at its own size
        break;
    }
    case CtlKind::PushButton:
    case CtlKind::DefPushButton: {
        auto* button = new QPushButton(qt::ToQString(text), client);
        button->setAutoDefault(false);
        button->setDefault(c.kind == CtlKind::DefPushButton);
        const UINT id = UINT(c.id);
        QObject::connect(button, &QPushButton::clicked, guard.get(), [this, id] { Command(id); });
        w = button;
        w->setGeometry(geo);
        break;
    }
    case CtlKind::ComboBox: {
        auto* box = new QComboBox(client);
        box->setEditable(!(c.style & CBS_DROPDOWNLIST));
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setDuplicatesEnabled(true);
        if (box->isEditable()) box->setCompleter(nullptr);
        // The template height is the drop list's; the box keeps its own height.
        box->setGeometry(geo.x(), geo.y(), geo.width(), box->sizeHint().height());
        SetDropHeight(box, geo.height());
        // A chosen item shows from its start: the narrow edit fields would
        // otherwise scroll to the end and cut the front ("gilent 53131A").
        // The closed box shows the chosen item's tip (a port's device and adapter) too.
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] {
            if (QLineEdit* edit = box->lineEdit()) edit->setCursorPosition(0);
            qt::ShowCurrentItemTip(box);
        });
        // An item chosen from the list is a command of the box's id (CBN_SELCHANGE).
        const UINT id = UINT(c.id);
        QObject::connect(box, &QComboBox::activated, guard.get(), [this, id] { Command(id); });
        w = box;
        break;
    }
    case CtlKind::AutoRadio: {
        auto* radio = new QRadioButton(qt::ToQString(text), client);
        if (!radioGroup) {
            radioGroup = new QButtonGroup(client);
            radioGroup->setExclusive(true);
        }
        radioGroup->addButton(radio);
        const UINT id = UINT(c.id);
        QObject::connect(radio, &QRadioButton::clicked, guard.get(), [this, id] { Command(id); });
        w = radio;
        // With a small font the box gets lower than the round mark, which
        // keeps its size in pixels: the box grows about its middle.
        const int need = std::max(radio->fontMetrics().height(),
                                  radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, radio));
        const int grow = std::max(0, need - geo.height());
        w->setGeometry(geo.adjusted(0, -grow / 2, 0, grow - grow / 2));
        break;
    }
    case CtlKind::Edit: {
        if (c.style & ES_MULTILINE) {
            w = qt::MakeMultiLineEdit(client, c.style);
            w->setGeometry(geo);
            break;
        }
        auto* edit = new QLineEdit(client);
        w = edit;
        w->setGeometry(geo.x(), geo.y(), geo.width(), std::max(geo.height(), edit->sizeHint().height()));
        break;
    }
    case CtlKind::AutoCheckBox: {
        auto* box = new QCheckBox(qt::ToQString(text), client);
        const UINT id = UINT(c.id);
        QObject::connect(box, &QCheckBox::clicked, guard.get(), [this, id] { Command(id); });
        w = box;
        const int need = std::max(box->fontMetrics().height(),
                                  box->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, box));
        const int grow = std::max(0, need - geo.height());
        w->setGeometry(geo.adjusted(0, -grow / 2, 0, grow - grow / 2));
        break;
    }
    case CtlKind::HScrollBar: {
        auto* bar = new QScrollBar(Qt::Horizontal, client);
        bar->setTracking(false);
        const int id = c.id;
        QObject::connect(bar, &QAbstractSlider::actionTriggered, guard.get(), [this, id](int action) {
            if (qt::ControlRec* r = Find(id)) ScrollAction(*r, action);
        });
        QObject::connect(bar, &QAbstractSlider::sliderMoved, guard.get(), [this, id](int pos) {
            Call([&] { self.OnHScroll(SB_THUMBTRACK, UINT(pos), id); });
        });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, guard.get(), [this, id] { ScrollReleased(id); });
        w = bar;
        w->setGeometry(geo);
        break;
    }
    }
    w->setFocusPolicy((c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    rec.widget = w;
    rec.base = w->geometry();
    controls.push_back(std::move(rec));
    qt::ControlRec& stored = controls.back();
    if (c.kind == CtlKind::Static || c.kind == CtlKind::PushButton || c.kind == CtlKind::DefPushButton ||
        c.kind == CtlKind::AutoRadio || c.kind == CtlKind::AutoCheckBox || c.kind == CtlKind::Edit) {
        SetText(stored, text);
    }
    if (c.kind == CtlKind::HScrollBar) ApplyScroll(stored);
    WatchWidget(w);
}

void CDialog::Impl::WatchWidget(QWidget* w) {
    // Keys are seen at the control before it takes them, inner widgets (a
    // combo box's edit field) included, but not the combo box's popup.
    w->installEventFilter(window);
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (child->window() == window) child->installEventFilter(window);
    }
}

void CDialog::Impl::BuildMenu() {
    if (menu.empty()) return;
    if (!menuBar) {
        menuBar = new QMenuBar(window);
        menuBar->setNativeMenuBar(false);
    }
    for (const MenuPopup& popup : menu) {
        QMenu* m = menuBar->addMenu(qt::ToQString(popup.text ? popup.text : ""));
        for (const MenuItem& item : popup.items) {
            if (item.id == 0) {
                m->addSeparator();
                continue;
            }
            QAction* a = m->addAction(qt::ToQString(item.text ? item.text : ""));
            const UINT id = item.id;
            if (item.checkable) {
                a->setCheckable(true);
                menuActions[id] = a;
            }
            QObject::connect(a, &QAction::triggered, guard.get(), [this, id] { Call([&] { self.OnCommand(id); }); });
        }
    }
}

void CDialog::Impl::AddAboutItem(UINT id, const std::string& text) {
    if (!window || text.empty()) return;
    const int clientW = client->width();
    const int clientH = client->height();
    if (!menuBar) {
        menuBar = new QMenuBar(window);
        menuBar->setNativeMenuBar(false);
    }
    // The window menu belongs to the window manager here, so the item gets a Help menu of its own.
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    QAction* a = help->addAction(qt::ToQString(text));
    QObject::connect(a, &QAction::triggered, guard.get(), [this, id] { Call([&] { self.OnSysCommand(id, 0); }); });
    menuBar->show();
    SetFrameSize(clientW, clientH);
}

bool CDialog::Impl::CanSqueeze() const {
    for (const DlgControl& c : tpl.controls)
        if (c.style & (DA_SQUEEZE_X | DA_SQUEEZE_Y)) return true;
    return false;
}

void CDialog::Impl::SetFrameSize(int clientW, int clientH) {
    const int menuH = menuBar ? menuBar->heightForWidth(clientW) : 0;
    const int h = clientH + std::max(0, menuH);
    if (tpl.resizable) {
        QSize least = LeastWindowSize();
        // A window that scrolls may be smaller than its template: as small
        // as the screen leaves beside a window manager's frame.
        if (scroller)
            if (const QScreen* screen = window->screen())
                least = least.boundedTo(screen->availableGeometry().size() - kFrameRoom);
        window->setMinimumSize(least);
        QSize size(std::max(clientW, templateClient.width()), h);
        // Never larger than the screen's free area; the frame, once the
        // window manager has put it on, is fitted in when the window shows.
        if (const QScreen* screen = window->screen()) size = size.boundedTo(screen->availableGeometry().size());
        window->resize(size.expandedTo(least));
    } else {
        window->setFixedSize(clientW, h);
    }
    Relayout();
}

QSize CDialog::Impl::LeastWindowSize() const {
    const int menuH = menuBar ? std::max(0, menuBar->heightForWidth(templateClient.width())) : 0;
    QSize least(templateClient.width(), templateClient.height());
    for (bool horizontal : {true, false}) {
        const SqueezeLine line = LineToSqueeze(horizontal);
        if (line.items.empty()) continue;
        int slack = 0;
        for (const SqueezeItem& item : line.items) slack += item.gapSlack + item.sizeSlack;
        if (horizontal) least.setWidth(std::max(1, least.width() - slack));
        else least.setHeight(std::max(1, least.height() - slack));
    }
    return QSize(least.width(), least.height() + menuH);
}

void CDialog::Impl::UpdateLeastSize() {
    if (!window || !tpl.resizable) return;
    const QSize least = LeastWindowSize();
    if (window->minimumSize() != least) window->setMinimumSize(least);
}

void CDialog::Impl::ContentsChanged() {
    // What a combo box's items or a multi-line static's text need sets how
    // far the window may close up; the first layout ran before the window
    // was shown, when a box's size hint was not yet its own.
    if (!window || !client || !CanSqueeze()) return;
    const QSize before = window->minimumSize();
    UpdateLeastSize();
    Relayout();
    // A window made to grow by what its controls now need stays on its screen.
    if (window->isVisible() && before.expandedTo(window->minimumSize()) != before) qt::FitFrameToScreen(window);
}

void CDialog::Impl::Relayout() {
    if (!window || !client) return;
    int menuH = 0;
    if (menuBar) {
        menuH = std::max(0, menuBar->heightForWidth(window->width()));
        menuBar->setGeometry(0, 0, window->width(), menuH);
    }
    const QRect area(0, menuH, window->width(), std::max(0, window->height() - menuH));
    if (scroller) {
        scroller->setGeometry(area);
        client->resize(ScrolledClientSize());
    } else {
        client->setGeometry(area);
    }
    for (qt::ControlRec& rec : controls) PlaceAnchored(rec);
    Squeeze(true);
    Squeeze(false);
    if (client->size() != lastClient) {
        lastClient = client->size();
        const QSize size = lastClient;
        Call([&] { self.OnSize(size.width(), size.height()); });
    }
}

QSize CDialog::Impl::ScrolledClientSize() const {
    // A scroll bar for the axis the template does not fit takes room from the other.
    // The least size the dialog asked for stands for the template's.
    const QSize least = leastClient.isValid() ? leastClient : templateClient;
    const QSize view = scroller->maximumViewportSize();
    const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    bool acrossBar = least.width() > view.width(), downBar = least.height() > view.height();
    if (acrossBar && !downBar) downBar = least.height() > view.height() - bar;
    if (downBar && !acrossBar) acrossBar = least.width() > view.width() - bar;
    const QSize shown(view.width() - (downBar ? bar : 0), view.height() - (acrossBar ? bar : 0));
    return shown.expandedTo(least);
}

// Negative when the window is smaller than its template.
QSize CDialog::Impl::Growth() const {
    if (!client) return {};
    return QSize(client->width() - templateClient.width(), client->height() - templateClient.height());
}

CDialog::Impl::SqueezeLine CDialog::Impl::LineToSqueeze(bool horizontal) const {
    SqueezeLine line;
    const unsigned flag = horizontal ? DA_SQUEEZE_X : DA_SQUEEZE_Y;
    auto lead = [&](const QRect& r) { return horizontal ? r.left() : r.top(); };
    auto extent = [&](const QRect& r) { return horizontal ? r.width() : r.height(); };
    for (const qt::ControlRec& rec : controls) {
        if (!(rec.style & flag) || !rec.widget) continue;
        SqueezeItem item;
        item.rec = const_cast<qt::ControlRec*>(&rec);
        item.lead = lead(rec.base);
        item.size = extent(rec.base);
        int least = item.size;
        if (auto* box = qobject_cast<QComboBox*>(rec.widget.data()); box && horizontal) {
            // A combo box narrows to what its items need.
            least = std::min(item.size, std::max(ComboWidthForItems(box), units.X(20)));
        } else if (auto* label = qobject_cast<QLabel*>(rec.widget.data()); label && !horizontal && label->wordWrap()) {
            // A multi-line static keeps what its text needs: nothing when empty.
            least = label->text().isEmpty() ? 0 : std::min(item.size, label->heightForWidth(rec.base.width()));
        }
        item.sizeSlack = std::max(0, item.size - least);
        line.items.push_back(item);
    }
    if (line.items.empty()) return line;
    std::stable_sort(line.items.begin(), line.items.end(),
                     [](const SqueezeItem& a, const SqueezeItem& b) { return a.lead < b.lead; });
    line.start = line.items.front().lead;
    if (!horizontal && tpl.squeezeTop > 0) line.start = std::min(line.start, units.Y(tpl.squeezeTop));
    line.gap = std::max(1, horizontal ? units.X(2) : units.Y(1));
    int end = line.start;
    for (SqueezeItem& item : line.items) {
        item.gap = std::max(0, item.lead - end);
        item.gapSlack = std::max(0, item.gap - (&item == &line.items.front() && line.start == item.lead ? 0 : line.gap));
        end = std::max(end, item.lead + item.size);
    }
    return line;
}

// The controls of the line keep their order and close up: the gaps between
// them and the room combo boxes and empty statics can spare shrink, each by
// the same share of what it can spare, until the line fits the window.
void CDialog::Impl::Squeeze(bool horizontal) {
    const int shortfall = horizontal ? templateClient.width() - client->width() : templateClient.height() - client->height();
    if (shortfall <= 0) return;
    SqueezeLine line = LineToSqueeze(horizontal);
    if (line.items.empty()) return;
    int slack = 0;
    for (const SqueezeItem& item : line.items) slack += item.gapSlack + item.sizeSlack;
    const double share = slack > 0 ? std::min(1.0, double(shortfall) / slack) : 0.0;
    double at = line.start;
    for (const SqueezeItem& item : line.items) {
        at += item.gap - share * item.gapSlack;
        const int start = int(std::lround(at));
        const int size = item.size - int(std::lround(share * item.sizeSlack));
        QRect r = item.rec->widget->geometry();
        if (horizontal) r.moveLeft(start), r.setWidth(size);
        else r.moveTop(start), r.setHeight(size);
        if (auto* box = qobject_cast<QComboBox*>(item.rec->widget.data())) box->setGeometry(r);
        else qt::Place(item.rec->widget, r);
        at = start + size;
    }
}

void CDialog::Impl::PlaceAnchored(qt::ControlRec& rec) {
    // A squeezed control starts again from its template place.
    constexpr unsigned kAnchors = DA_RIGHT | DA_BOTTOM | DA_GROW_X | DA_GROW_Y | DA_SQUEEZE_X | DA_SQUEEZE_Y;
    const bool readout = rec.kind == CtlKind::Static && (rec.style & SS_SUNKEN);
    if ((!(rec.style & kAnchors) && !readout) || !rec.widget) return;
    const QSize g = Growth();
    QRect r = rec.base;
    // The readouts widen to the left for a text that no font size fits.
    if (readout) r.setLeft(r.left() - readoutGrowth);
    if (rec.style & DA_RIGHT) r.translate(g.width(), 0);
    if (rec.style & DA_BOTTOM) r.translate(0, g.height());
    if (rec.style & DA_GROW_X) r.setWidth(r.width() + g.width());
    if (rec.style & DA_GROW_Y) r.setHeight(r.height() + g.height());
    qt::Place(rec.widget, r);
}

void CDialog::Impl::UpdateTabOrder() {
    QWidget* prev = nullptr;
    for (const qt::ControlRec& rec : controls) {
        QWidget* w = rec.widget;
        if (!w || w->focusPolicy() == Qt::NoFocus) continue;
        if (prev) QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

void CDialog::Impl::FocusFirstTabStop() {
    for (const qt::ControlRec& rec : controls) {
        QWidget* w = rec.widget;
        if (w && (rec.style & WS_TABSTOP) && !w->isHidden() && rec.enabled) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

}  // namespace plat
