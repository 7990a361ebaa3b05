// The dialog's controls, addressed by their numeric ids.
#include <QButtonGroup>
#include <QComboBox>
#include <QToolTip>
#include <QFontMetrics>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "platform/qt/DialogWindow.h"
#include "platform/qt/MultiLineEdit.h"
#include "platform/qt/OwnerDrawWidget.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/LineLabel.h"

namespace plat {
namespace {

// A label shows '&' as the mark of a mnemonic unless told otherwise: "&&" is
// one ampersand, "&x" shows as x.
QString LabelText(const std::string& raw, unsigned style) {
    // With SS_NOPREFIX the text is shown exactly as given, ampersands included.
    if (style & SS_NOPREFIX) return qt::ToQString(raw);
    std::string shown;
    shown.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&') {
            // Of a pair, the first '&' is written here and the second is skipped below, so "R&&D
            // &Go" comes out as "R&D Go". A single '&' at the very end has nothing to mark and is
            // dropped: "a&" shows as "a".
            if (i + 1 < raw.size() && raw[i + 1] == '&') shown += '&';
            ++i;
            if (i < raw.size() && raw[i] != '&') shown += raw[i];
            continue;
        }
        shown += raw[i];
    }
    return qt::ToQString(shown);
}

// Gives null when the record is null, holds no widget, or holds one of another type, so callers
// can pass the result of Find() straight in and test once.
template <class W>
W* As(const qt::ControlRec* rec) {
    return rec ? qobject_cast<W*>(rec->widget.data()) : nullptr;
}

}  // namespace

namespace qt {

// A label is held by a fixed size, and Qt clamps setGeometry() to a widget's minimum and maximum
// size. The fixed size therefore has to change first, with the position set apart from it. The
// comparisons spare Qt the layout work when nothing changed.
void Place(QWidget* w, const QRect& r) {
    if (qobject_cast<QLabel*>(w)) {
        if (w->minimumSize() != r.size() || w->maximumSize() != r.size()) w->setFixedSize(r.size());
        if (w->pos() != r.topLeft()) w->move(r.topLeft());
        return;
    }
    if (w->geometry() != r) w->setGeometry(r);
}

// A combo box has one tip of its own, so it borrows that of the selected item. With no selection,
// or an item that was given no tip, the box's tip becomes empty.
void ShowCurrentItemTip(QComboBox* box) {
    const int index = box->currentIndex();
    box->setToolTip(index >= 0 ? box->itemData(index, Qt::ToolTipRole).toString() : QString());
}

}  // namespace qt

// The result points into the controls array, so it must not be kept across anything that adds a
// control, such as AddOwnerDrawn(): growing the array may move the records. Id -1 stands for "no
// id" and finds nothing, even if records carry it.
qt::ControlRec* CDialog::Impl::Find(int id) {
    if (id == -1) return nullptr;
    // Readouts and labels are looked up many times a second: the index is
    // made again whenever controls were added since.
    if (controlIndexOf != controls.size()) {
        // Only the number of controls is compared, so a record must keep its id and its place once
        // it is in the array. Swapping its widget, as Subclass() does, leaves the index valid.
        controlIndex.clear();
        for (std::size_t i = 0; i < controls.size(); ++i) controlIndex.emplace(controls[i].id, i);
        controlIndexOf = controls.size();
    }
    const auto it = controlIndex.find(id);
    return it == controlIndex.end() ? nullptr : &controls[it->second];
}

// The const form shares the other's work and may rebuild the index, so it does write to the
// object.
const qt::ControlRec* CDialog::Impl::Find(int id) const { return const_cast<Impl*>(this)->Find(id); }

// A DlgItem remembers the array position, which saves the index lookup. The id at that position is
// compared first; if it does not match, the search falls back to the id alone.
qt::ControlRec* CDialog::Impl::Find(const DlgItem& item) {
    if (item.index < controls.size() && controls[item.index].id == item.id && item.id != -1)
        return &controls[item.index];
    return Find(item.id);
}

const qt::ControlRec* CDialog::Impl::Find(const DlgItem& item) const { return const_cast<Impl*>(this)->Find(item); }

qt::ControlRec* CDialog::Impl::FindByWidget(const QWidget* w) {
    // The widget itself or the control it is part of (a combo box's edit field).
    for (; w && w != client && w != window; w = w->parentWidget()) {
        // Every level of the climb is compared with all records, so the innermost control wins.
        // The climb ends without a result at the client area, at the window, or when the parents
        // run out; a null widget gives null at once.
        for (qt::ControlRec& rec : controls) {
            if (rec.widget == w) return &rec;
        }
    }
    return nullptr;
}

// A readout (sunken static) shows its whole text inside its border: a long
// reading gets a smaller font rather than losing its last digits at the
// frame, down to a size still read at a glance; a text longer still widens
// the readouts to the left. All readouts take the size the most crowded one
// needs, so a long Current does not stand in smaller digits than Maximum
// beside it.
namespace {
// In points; handed to the fit cache as the lower limit of its search.
constexpr double kReadoutLeastPoints = 6.0;
}  // namespace

// The width left for text: frame and margin count on both sides, the indent once. QLabel uses a
// negative indent for "choose one yourself", which counts as 0 here. With a base width of 80,
// frame 1, margin 2 and indent -1 the room is 80 - 2 - 4 - 0 = 74. The base rectangle is used, not
// the label's current geometry.
int CDialog::Impl::ReadoutRoom(const qt::ControlRec& rec) const {
    const auto* label = qobject_cast<const QLabel*>(rec.widget.data());
    if (!label) return 0;
    return rec.base.width() - 2 * label->frameWidth() - 2 * label->margin() - std::max(0, label->indent());
}

// Only the changed readout is measured; the others contribute the results kept in their records
// from their own last change. If three readouts fit at 9, 7.5 and 10 points, all are set to 7.5;
// if they lack 0, 4 and 0 in width, the growth is 4.
void CDialog::Impl::FitReadouts(qt::ControlRec& changed) {
    auto isReadout = [](const qt::ControlRec& rec) {
        return rec.kind == CtlKind::Static && (rec.style & SS_SUNKEN) && qobject_cast<QLabel*>(rec.widget.data());
    };
    auto* label = qobject_cast<QLabel*>(changed.widget.data());
    if (!label) return;
    // The parent's font is the starting point because the label's own may already have been shrunk
    // by an earlier call. Starting from that one, a shorter text could not bring the larger digits
    // back.
    const QFont base = label->parentWidget() ? label->parentWidget()->font() : label->font();
    const qt::TextFitCache::Fit own = fitCache.FontFor(base, ReadoutRoom(changed), label->text(), kReadoutLeastPoints);
    changed.fitPoints = own.font.pointSizeF();
    changed.fitLacking = own.lacking;
    QFont shared = own.font;
    int growth = 0;
    double points = changed.fitPoints;
    for (const qt::ControlRec& rec : controls) {
        if (!isReadout(rec)) continue;
        // Zero or less means there is no point size to compare: Qt reports -1 for a font sized in
        // pixels.
        if (rec.fitPoints > 0) points = std::min(points, rec.fitPoints);
        growth = std::max(growth, rec.fitLacking);
    }
    if (base.pointSizeF() > 0) shared.setPointSizeF(points);  // a pixel-sized font is left as it is
    // Setting even the same font makes Qt measure the label again.
    for (qt::ControlRec& rec : controls) {
        if (!isReadout(rec)) continue;
        // isReadout() has already checked that the widget is a QLabel.
        auto* readout = static_cast<QLabel*>(rec.widget.data());
        if (readout->font() != shared) readout->setFont(shared);
    }
    // The growth is worked out from zero on each call, so it also shrinks again when the long text
    // goes. A new layout is made only when the figure differs from the last one, which is stored
    // before Relayout() runs.
    if (growth != readoutGrowth) {
        readoutGrowth = growth;
        Relayout();
    }
}

void CDialog::Impl::SetText(qt::ControlRec& rec, const std::string& text) {
    // Counts every request, also one that changes nothing or finds no widget.
    ++rec.sets;
    QWidget* w = rec.widget;
    if (!w) return;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // A readout told what it shows already is not touched: no new
        // measure, no repaint.
        if (rec.rawText == text) return;
        // The text is kept as given, with its '&' marks, because the label holds only the stripped
        // form. GetDlgItemText() and the comparison above both need the original.
        rec.rawText = text;
        if (rec.kind == CtlKind::Static) {
            // A multi-line static that closes up keeps the room its text needs.
            const bool sized = label->wordWrap() && (rec.style & DA_SQUEEZE_Y);
            // Measured before the new text goes in, to be compared with the height after it. If a
            // text wraps to two lines where it had one, the heights differ and ContentsChanged()
            // is called; an empty text counts as height 0.
            const int need = sized ? (label->text().isEmpty() ? 0 : label->heightForWidth(rec.base.width())) : 0;
            if (auto* readout = dynamic_cast<qt::LineLabel*>(label))
                readout->ShowText(LabelText(text, rec.style));
            else
                label->setText(LabelText(text, rec.style));
            // Has to follow the text change, since FitReadouts() measures what the label holds
            // now.
            if (rec.style & SS_SUNKEN) FitReadouts(rec);
            if (sized && need != (label->text().isEmpty() ? 0 : label->heightForWidth(rec.base.width()))) ContentsChanged();
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(qt::ToQString(text));
    } else if (auto* box = qobject_cast<QComboBox*>(w)) {
        box->setEditText(qt::ToQString(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(qt::ToQString(text));
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(w)) {
        qt::SetMultiLineText(lines, qt::ToQString(text));
    } else {
        // Other widgets, owner-drawn ones among them, have no text property known here, so the
        // record is the only place the text lives.
        rec.rawText = text;
    }
}

void CDialog::Impl::ApplyEnabled(qt::ControlRec& rec) {
    // A scroll bar is enabled only when both flags are set. They are stored apart so that one does
    // not overwrite the other: with the arrows off, Enable(true) leaves the bar grey until
    // EnableArrows(true).
    if (rec.widget) rec.widget->setEnabled(rec.enabled && (rec.kind != CtlKind::HScrollBar || rec.arrowsEnabled));
}

void CDialog::Impl::ApplyScroll(qt::ControlRec& rec) {
    auto* bar = As<QScrollBar>(&rec);
    if (!bar) return;
    const SCROLLINFO& si = rec.scroll;
    // SCROLLINFO counts the page as part of the range, while Qt's maximum is the last position of
    // the thumb. Range 0 to 99 with page 10 gives 99 - 9 = 90; page 0 or 1 gives 99. The sum is
    // done in 64 bits because the limits may lie at the ends of int.
    const long long maxPos = std::max<long long>(si.nMin, (long long)si.nMax - std::max<long long>((long long)si.nPage - 1, 0));
    // Range and value are set by the program here, so the bar must not announce them as if the
    // user had scrolled.
    QSignalBlocker block(bar);
    bar->setRange(si.nMin, int(maxPos));
    bar->setPageStep(int(std::min<unsigned>(si.nPage, INT_MAX)));
    bar->setSingleStep(1);
    // While the user drags the thumb it stays under the pointer; the value follows on release.
    if (!bar->isSliderDown()) bar->setValue(si.nPos);
}

void CDialog::Impl::ScrollAction(qt::ControlRec& rec, int action) {
    auto* bar = As<QScrollBar>(&rec);
    if (!bar) return;
    UINT code = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    default:
        // The end of a drag or a wheel turn: the bar stays where the program put it.
        if (!bar->isSliderDown()) bar->setSliderPosition(rec.scroll.nPos);
        return;
    }
    // The bar never moves by itself: the program answers by setting the position.
    bar->setSliderPosition(rec.scroll.nPos);
    // The id is copied out first so that the handler's call does not read rec: the handler may add
    // controls, and that can move the records.
    const int id = rec.id;
    Call([&] { self.OnHScroll(code, 0, id); });
}

void CDialog::Impl::ScrollReleased(int id) {
    qt::ControlRec* rec = Find(id);
    auto* bar = As<QScrollBar>(rec);
    if (!bar) return;
    // The slider's position is read, not its value, as this is where the user let go. The stored
    // position stays as it was until the program answers with SetScrollInfo().
    const UINT pos = UINT(bar->sliderPosition());
    Call([&] { self.OnHScroll(SB_THUMBPOSITION, pos, id); });
}

// The id is captured, not the record, which may have moved by the time the queued call runs. Qt
// drops the call if the guard object is destroyed before then, so the lambda does not run on a
// dialog whose guard is gone.
void CDialog::Impl::ScrollMouseUp(int id) {
    // After Qt has finished with the release (and a drag's end position went out).
    QMetaObject::invokeMethod(
        guard.get(),
        [this, id] {
            qt::ControlRec* rec = Find(id);
            if (!rec) return;
            // ApplyScroll() leaves the thumb alone during a drag, so it is brought to the stored
            // position now, before the program hears that scrolling has ended.
            ApplyScroll(*rec);
            Call([&] { self.OnHScroll(SB_ENDSCROLL, 0, id); });
        },
        Qt::QueuedConnection);
}

// Replaces the control's widget by one that the sink paints, under the same id and in the same
// record. A second call for the same control returns the window made the first time and does not
// use the new sink. Gives null if the id is unknown or there is no widget or client area.
IControlWindow* CDialog::Impl::Subclass(int id, IOwnerDrawSink& sink) {
    qt::ControlRec* rec = Find(id);
    if (!rec || !rec->widget || !client) return nullptr;
    if (rec->ownerDrawn) {
        for (auto& cw : ownerDrawn) {
            if (cw->Widget() == rec->widget) return cw.get();
        }
    }
    QWidget* old = rec->widget;
    auto* w = new qt::OwnerDrawWidget(*this, sink, client);
    w->setGeometry(old->geometry());
    w->setFocusPolicy(old->focusPolicy());
    w->setEnabled(old->isEnabled());
    // isHidden() tells whether the control itself was hidden. isVisible() would also be false
    // while the dialog is not on screen yet, and the new widget would then stay hidden.
    w->setVisible(!old->isHidden());
    w->setToolTip(old->toolTip());
    // A button's text lives only in its widget, so it is saved before the widget is deleted;
    // GetDlgItemText() finds it in the record afterwards.
    if (auto* button = qobject_cast<QAbstractButton*>(old)) rec->rawText = qt::ToStdString(button->text());
    // The record points to the new widget before the old one goes, and the tab order is rebuilt
    // only after that.
    rec->widget = w;
    rec->ownerDrawn = true;
    delete old;
    WatchWidget(w);
    UpdateTabOrder();
    // The list holds the windows by pointer, so those already handed out stay valid when it grows.
    ownerDrawn.push_back(std::make_unique<qt::ControlWindow>(w));
    return ownerDrawn.back().get();
}

IControlWindow* CDialog::Impl::AddOwnerDrawn(int id, IOwnerDrawSink& sink) {
    // Refuses id -1 and an id already in use, since the new control could not be found by it.
    if (id == -1 || !client || Find(id)) return nullptr;
    auto* w = new qt::OwnerDrawWidget(*this, sink, client);
    // The control starts empty, hidden and without focus; it appears only after it has been moved
    // to a place and shown.
    w->setGeometry(0, 0, 0, 0);
    w->setFocusPolicy(Qt::NoFocus);
    w->setVisible(false);
    qt::ControlRec rec;
    rec.id = id;
    rec.kind = CtlKind::PushButton;
    rec.widget = w;
    rec.ownerDrawn = true;
    // Record pointers obtained from Find() before this line may now be stale. DlgItem handles
    // still work, because they hold a position and not an address.
    controls.push_back(std::move(rec));
    WatchWidget(w);
    ownerDrawn.push_back(std::make_unique<qt::ControlWindow>(w));
    return ownerDrawn.back().get();
}

// ---- CDialog: controls by id ---------------------------------------------

void CDialog::Impl::Show(qt::ControlRec& rec, bool show) {
    ++rec.sets;
    // isHidden() equal to show means the state is the opposite of the one asked for; otherwise
    // nothing is done.
    if (rec.widget && rec.widget->isHidden() == show) rec.widget->setVisible(show);
}

void CDialog::Impl::Move(qt::ControlRec& rec, int x, int y, int cx, int cy) {
    ++rec.sets;
    if (!rec.widget) return;
    if (auto* box = As<QComboBox>(&rec)) {
        // For a combo box cy includes the dropped list, so the box keeps its own height and the
        // rest sets the number of rows. With cy 120, height 20 and a font height of 16, (120 - 20)
        // / 16 gives 6 rows; there is always at least one.
        box->setGeometry(x, y, cx, box->height());
        box->setMaxVisibleItems(std::max(1, (cy - box->height()) / std::max(1, box->fontMetrics().height())));
    } else {
        qt::Place(rec.widget, QRect(x, y, cx, cy));
    }
    // An anchored control keeps following the window from its new place.
    const QSize g = Growth();
    // The base is the place the control would have without the window's growth, so the growth is
    // taken off again. If the window is 40 wider, a DA_RIGHT control moved to x = 200 gets base x
    // 160, and a DA_GROW_X control 100 wide gets base width 60. The geometry is read back because
    // a combo box did not take cy as its height.
    QRect base = rec.widget->geometry();
    if (rec.style & DA_RIGHT) base.translate(-g.width(), 0);
    if (rec.style & DA_BOTTOM) base.translate(0, -g.height());
    if (rec.style & DA_GROW_X) base.setWidth(base.width() - g.width());
    if (rec.style & DA_GROW_Y) base.setHeight(base.height() - g.height());
    rec.base = base;
}

void CDialog::Impl::Enable(qt::ControlRec& rec, bool enable) {
    ++rec.sets;
    rec.enabled = enable;
    ApplyEnabled(rec);
}

void CDialog::Impl::SetScroll(qt::ControlRec& rec, const SCROLLINFO& si) {
    ++rec.sets;
    if (rec.kind != CtlKind::HScrollBar) return;
    // Kept as the platform keeps them: page within the range, position within what the page leaves.
    SCROLLINFO s = si;
    // A reversed range collapses to the single position nMin.
    if (s.nMax < s.nMin) s.nMax = s.nMin;
    // In 64 bits, as the full range of int has more positions than int can count. For 0 to 99 the
    // span is 100, so a page of 200 is cut to 100, the last position becomes 0 and nPos is clamped
    // to 0.
    const long long span = (long long)s.nMax - s.nMin + 1;
    if ((long long)s.nPage > span) s.nPage = unsigned(span);
    const long long maxPos = (long long)s.nMax - std::max<long long>((long long)s.nPage - 1, 0);
    s.nPos = int(std::clamp<long long>(s.nPos, s.nMin, std::max<long long>(s.nMin, maxPos)));
    // Stored before ApplyScroll(), which reads the record. The whole structure replaces the old
    // one; no field is carried over.
    rec.scroll = s;
    ApplyScroll(rec);
}

void CDialog::Impl::EnableArrows(qt::ControlRec& rec, bool enable) {
    ++rec.sets;
    // Qt's bar has no separate state for its arrows, so ApplyEnabled() greys the whole bar. For
    // other kinds of control the flag is stored without effect.
    rec.arrowsEnabled = enable;
    ApplyEnabled(rec);
}

bool CDialog::HasDlgItem(int id) const { return m_impl->Find(id) != nullptr; }

DlgItem CDialog::GetDlgItem(int id) const {
    const qt::ControlRec* rec = m_impl->Find(id);
    if (!rec) return {};
    // The records lie in one contiguous array, so the distance from its start is the position that
    // Find(const DlgItem&) checks first.
    return DlgItem{id, static_cast<std::size_t>(rec - m_impl->controls.data())};
}

void CDialog::SetDlgItemText(int id, const std::string& text) {
    if (qt::ControlRec* rec = m_impl->Find(id)) m_impl->SetText(*rec, text);
}

void CDialog::SetDlgItemText(const DlgItem& item, const std::string& text) {
    if (qt::ControlRec* rec = m_impl->Find(item)) m_impl->SetText(*rec, text);
}

std::string CDialog::GetDlgItemText(int id) const {
    const qt::ControlRec* rec = m_impl->Find(id);
    if (!rec || !rec->widget) return {};
    // What the user can change is read from the widget. Labels and owner-drawn controls fall
    // through to rawText, so a label set to "R&&D" returns "R&&D" although it shows "R&D".
    if (auto* button = As<QAbstractButton>(rec)) return qt::ToStdString(button->text());
    if (auto* box = As<QComboBox>(rec)) return qt::ToStdString(box->currentText());
    if (auto* edit = As<QLineEdit>(rec)) return qt::ToStdString(edit->text());
    if (auto* lines = As<QPlainTextEdit>(rec)) return qt::ToStdString(lines->toPlainText());
    return rec->rawText;
}

void CDialog::EnableDlgItem(int id, bool enable) {
    if (qt::ControlRec* rec = m_impl->Find(id)) m_impl->Enable(*rec, enable);
}

void CDialog::EnableDlgItem(const DlgItem& item, bool enable) {
    if (qt::ControlRec* rec = m_impl->Find(item)) m_impl->Enable(*rec, enable);
}

bool CDialog::IsDlgItemEnabled(int id) const {
    const qt::ControlRec* rec = m_impl->Find(id);
    // Reports what was asked for through EnableDlgItem(), not the widget's state: a scroll bar
    // greyed by its arrows still counts as enabled.
    return rec && rec->enabled;
}

bool CDialog::IsDlgItemEnabled(const DlgItem& item) const {
    const qt::ControlRec* rec = m_impl->Find(item);
    return rec && rec->enabled;
}

void CDialog::ShowDlgItem(int id, bool show) {
    if (qt::ControlRec* rec = m_impl->Find(id)) m_impl->Show(*rec, show);
}

void CDialog::ShowDlgItem(const DlgItem& item, bool show) {
    if (qt::ControlRec* rec = m_impl->Find(item)) m_impl->Show(*rec, show);
}

bool CDialog::IsDlgItemVisible(int id) const {
    const qt::ControlRec* rec = m_impl->Find(id);
    // True for a control that is not itself hidden, even while the dialog is not on screen.
    return rec && rec->widget && !rec->widget->isHidden();
}

bool CDialog::IsDlgItemVisible(const DlgItem& item) const {
    const qt::ControlRec* rec = m_impl->Find(item);
    return rec && rec->widget && !rec->widget->isHidden();
}

void CDialog::MoveDlgItem(int id, int x, int y, int cx, int cy, bool repaint) {
    (void)repaint;  // Qt repaints what moved
    if (qt::ControlRec* rec = m_impl->Find(id)) m_impl->Move(*rec, x, y, cx, cy);
}

void CDialog::MoveDlgItem(const DlgItem& item, int x, int y, int cx, int cy, bool repaint) {
    (void)repaint;
    if (qt::ControlRec* rec = m_impl->Find(item)) m_impl->Move(*rec, x, y, cx, cy);
}

RECT CDialog::GetDlgItemWindowRect(int id) const {
    const qt::ControlRec* rec = m_impl->Find(id);
    if (!rec || !rec->widget) return {};
    QWidget* w = rec->widget;
    // In screen coordinates; GetDlgItemClientPos() gives the place relative to the parent widget.
    return qt::ToRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

RECT CDialog::GetDlgItemClientPos(int id) const {
    const qt::ControlRec* rec = m_impl->Find(id);
    return rec && rec->widget ? qt::ToRect(rec->widget->geometry()) : RECT{};
}

RECT CDialog::GetDlgItemClientPos(const DlgItem& item) const {
    const qt::ControlRec* rec = m_impl->Find(item);
    return rec && rec->widget ? qt::ToRect(rec->widget->geometry()) : RECT{};
}

int CDialog::GetFocusId() const {
    if (!m_impl->window) return 0;
    // The focus may lie on a part of a control, such as a combo box's edit field; the climb
    // through the parents turns that into the control's id. No focus, or a control without an id,
    // gives 0.
    const qt::ControlRec* rec = m_impl->FindByWidget(m_impl->window->focusWidget());
    return rec && rec->id != -1 ? rec->id : 0;
}

void CDialog::SetFocusTo(int id) {
    const qt::ControlRec* rec = m_impl->Find(id);
    if (rec && rec->widget) rec->widget->setFocus(Qt::OtherFocusReason);
}

void CDialog::SetDlgItemToolTip(int id, const std::string& tip) {
    const qt::ControlRec* rec = m_impl->Find(id);
    // On a combo box this tip lasts only until ShowCurrentItemTip() next puts the selected item's
    // tip in its place.
    if (rec && rec->widget) rec->widget->setToolTip(qt::ToQString(tip));
}

void CDialog::SetAreaToolTip(int key, const RECT& area, const std::string& tip) {
    // Each key holds one area: a new tip replaces the old one and an empty tip removes it.
    if (tip.empty())
        m_impl->areaTips.erase(key);
    else
        m_impl->areaTips[key] = {QRect(area.left, area.top, area.right - area.left, area.bottom - area.top),
                                 qt::ToQString(tip)};
}

void CDialog::ShowDlgItemToolTip(int id) {
    const qt::ControlRec* rec = m_impl->Find(id);
    // Here isVisible() is the right test, as the tip needs a control that is really on screen. Qt
    // takes an empty text as a request to hide the tip being shown, so that case returns early.
    if (!rec || !rec->widget || !rec->widget->isVisible() || rec->widget->toolTip().isEmpty()) return;
    QWidget* w = rec->widget;
    QToolTip::showText(w->mapToGlobal(QPoint(0, w->height())), w->toolTip(), w);
}

// ---- combo boxes ------------------------------------------------------------

void CDialog::ComboResetContent(int id) {
    if (auto* box = As<QComboBox>(m_impl->Find(id))) {
        box->clear();
        box->setEditText(QString());
        qt::ShowCurrentItemTip(box);
        m_impl->ContentsChanged();
    }
}

int CDialog::ComboAddString(int id, const std::string& text) {
    auto* box = As<QComboBox>(m_impl->Find(id));
    if (!box) return -1;
    // Taken before the item is added: when Qt selects the first item it also overwrites the edit
    // field, and with it anything already typed.
    const QString edit = box->currentText();
    const int current = box->currentIndex();
    box->addItem(qt::ToQString(text));
    // Adding an item never selects it (Qt selects the first item of an empty box).
    if (current == -1) {
        box->setCurrentIndex(-1);
        box->setEditText(edit);
    }
    m_impl->ContentsChanged();
    return box->count() - 1;
}

int CDialog::ComboGetCount(int id) const {
    auto* box = As<QComboBox>(m_impl->Find(id));
    return box ? box->count() : 0;
}

int CDialog::ComboGetCurSel(int id) const {
    auto* box = As<QComboBox>(m_impl->Find(id));
    return box ? box->currentIndex() : -1;
}

void CDialog::ComboSetCurSel(int id, int index) {
    auto* box = As<QComboBox>(m_impl->Find(id));
    if (!box) return;
    // An index outside the list, -1 included, clears both the selection and the edit field.
    if (index < 0 || index >= box->count()) {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    } else {
        box->setCurrentIndex(index);
    }
}

std::string CDialog::ComboGetLBText(int id, int index) const {
    auto* box = As<QComboBox>(m_impl->Find(id));
    if (!box || index < 0 || index >= box->count()) return {};
    return qt::ToStdString(box->itemText(index));
}

void CDialog::ComboSetItemTip(int id, int index, const std::string& tip) {
    auto* box = As<QComboBox>(m_impl->Find(id));
    if (!box || index < 0 || index >= box->count()) return;
    box->setItemData(index, qt::ToQString(tip), Qt::ToolTipRole);
    // The item may be the selected one, whose tip the box itself shows.
    qt::ShowCurrentItemTip(box);
}

// ---- radio buttons -----------------------------------------------------------

void CDialog::CheckRadioButton(int firstId, int lastId, int checkId) {
    // Goes through the records by id range and skips what is not a radio button. A checkId outside
    // the range, or one that is no radio button, leaves them all unchecked.
    for (qt::ControlRec& rec : m_impl->controls) {
        if (rec.id < firstId || rec.id > lastId) continue;
        auto* radio = As<QRadioButton>(&rec);
        if (!radio) continue;
        // An exclusive group refuses to uncheck its checked button, so it is opened for the change.
        QButtonGroup* group = radio->group();
        // The group is made exclusive again only if it was so before.
        const bool exclusive = group && group->exclusive();
        if (exclusive) group->setExclusive(false);
        radio->setChecked(rec.id == checkId);
        if (exclusive) group->setExclusive(true);
    }
}

void CDialog::CheckDlgButton(int id, bool check) {
    // Acts on check boxes only; a radio button's id is ignored here, though IsDlgButtonChecked()
    // reads both.
    if (auto* box = As<QCheckBox>(m_impl->Find(id))) box->setChecked(check);
}

bool CDialog::IsDlgButtonChecked(int id) const {
    auto* button = As<QAbstractButton>(m_impl->Find(id));
    return button && button->isChecked();
}

// ---- scroll bars ---------------------------------------------------------------

SCROLLINFO CDialog::GetScrollInfo(int id) const {
    const qt::ControlRec* rec = m_impl->Find(id);
    // Returns the stored values after SetScroll() has limited them, not the bar's own. During a
    // drag nPos is therefore still the position last set by the program.
    return rec ? rec->scroll : SCROLLINFO{};
}

SCROLLINFO CDialog::GetScrollInfo(const DlgItem& item) const {
    const qt::ControlRec* rec = m_impl->Find(item);
    return rec ? rec->scroll : SCROLLINFO{};
}

void CDialog::SetScrollInfo(int id, const SCROLLINFO& si, bool redraw) {
    (void)redraw;
    if (qt::ControlRec* rec = m_impl->Find(id)) m_impl->SetScroll(*rec, si);
}

void CDialog::SetScrollInfo(const DlgItem& item, const SCROLLINFO& si, bool redraw) {
    (void)redraw;
    if (qt::ControlRec* rec = m_impl->Find(item)) m_impl->SetScroll(*rec, si);
}

void CDialog::EnableScrollBarArrows(int id, bool enable) {
    if (qt::ControlRec* rec = m_impl->Find(id)) m_impl->EnableArrows(*rec, enable);
}

void CDialog::EnableScrollBarArrows(const DlgItem& item, bool enable) {
    if (qt::ControlRec* rec = m_impl->Find(item)) m_impl->EnableArrows(*rec, enable);
}

bool CDialog::AreScrollBarArrowsEnabled(int id) const {
    const qt::ControlRec* rec = m_impl->Find(id);
    // Only the arrow flag is read, so the answer can be true while EnableDlgItem() keeps the bar
    // grey.
    return rec && rec->arrowsEnabled;
}

bool CDialog::AreScrollBarArrowsEnabled(const DlgItem& item) const {
    const qt::ControlRec* rec = m_impl->Find(item);
    return rec && rec->arrowsEnabled;
}

}  // namespace plat
