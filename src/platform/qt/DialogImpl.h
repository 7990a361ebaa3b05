// The Qt side of CDialog: the window, its client area, its controls by id,
// its timers and the calls into the program's handlers.
#pragma once
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Dialog.h"
#include "platform/qt/TextFit.h"

class QButtonGroup;
class QComboBox;
class QEventLoop;
class QKeyEvent;
class QMenuBar;
class QAction;
class QScrollArea;
class QScrollBar;
class QTimer;

namespace plat::qt {

class DialogWindow;
class ClientArea;
class ControlWindow;

struct ControlRec {
    int id = -1;
    CtlKind kind = CtlKind::Static;
    unsigned style = 0;
    QPointer<QWidget> widget;
    bool ownerDrawn = false;
    std::string rawText;        // statics and owner-drawn controls: the text as set, '&' included
    SCROLLINFO scroll{};        // scroll bars: the values the program set
    bool arrowsEnabled = true;  // scroll bars: EnableScrollBarArrows
    bool enabled = true;        // EnableDlgItem
    QRect base;                 // anchored controls: the place at the template size
    double fitPoints = 0;       // readouts: the largest size at which their own text fits
    int fitLacking = 0;         // readouts: the pixels their text lacks at the least size
    // Calls that set something of it (text, place, visibility, state, scroll
    // values), whether or not they changed it: what a refresh costs, for tests.
    std::uint64_t sets = 0;
};

// The top-level widget of a window handle, for owners of message boxes (UI thread only).
QWidget* WidgetForHandle(HWND hwnd);

// Puts a control at `r`. A label's size is fixed there, so that a new text
// asks for no new layout (which would wake the event loop on every reading).
void Place(QWidget* w, const QRect& r);

// A combo box's own tooltip is its current item's (none without one).
void ShowCurrentItemTip(QComboBox* box);

}  // namespace plat::qt

namespace plat {

// The units of a dialog in `font` (or the pinned ones), and the font dialogs get.
DialogUnits MeasureDialogUnits(const QFont& font);
QFont DialogFont();

struct CDialog::Impl {
    Impl(CDialog& self, const DlgTemplate& tpl, std::vector<MenuPopup> menu);
    ~Impl();

    CDialog& self;
    const DlgTemplate& tpl;
    std::vector<MenuPopup> menu;

    std::unique_ptr<QObject> guard;  // context of every connection into the program
    QPointer<qt::DialogWindow> window;
    QPointer<qt::ClientArea> client;
    // Around the client area of a resizable window whose controls cannot
    // close up: on a screen smaller than its template it scrolls.
    QPointer<QScrollArea> scroller;
    QPointer<QMenuBar> menuBar;
    std::unordered_map<UINT, QPointer<QAction>> menuActions;  // the checkable items by id
    std::vector<qt::ControlRec> controls;
    std::unordered_map<int, std::size_t> controlIndex;  // id -> place in `controls`, made on first look-up
    std::size_t controlIndexOf = 0;                     // the number of controls it was made for
    DialogUnits units;  // measured from the window's font when it is built
    QSize templateClient;       // the client size the template asks for, pixels
    // The least client size the dialog asked for (SetMinTrackSize), which
    // stands for the template's; invalid until asked.
    QSize leastClient;
    QSize lastClient;           // the client size OnSize last reported
    // Tooltips of parts of the client area that are no control (a drawn
    // lamp): key -> area in client pixels and text.
    std::map<int, std::pair<QRect, QString>> areaTips;
    std::string placementKey;   // where the window's place is saved on close (empty: nowhere)
    // Widths of texts already measured in `widthFont`: the axis labels ask
    // for the same few texts at every reading, and shaping them is costly.
    QFont widthFont;
    std::unordered_map<std::string, int> textWidths;
    // The owner-drawn controls' window objects stay valid (and inert) after
    // the window is gone, because the program may still hold them.
    std::vector<std::unique_ptr<qt::ControlWindow>> ownerDrawn;
    std::map<UINT, QTimer*> timers;
    HWND hwnd = 0;
    int result = -1;
    bool ended = false;
    int depth = 0;  // handlers of this dialog now running
    QEventLoop* modalLoop = nullptr;

    // Runs a handler of the program, counted so that a window destroyed by
    // its own handler is deleted only once the handler has returned. A
    // handler of something from outside is followed by OnActivity.
    enum class Cause { Outside, TimerOrPaint };
    template <class F>
    void Call(F&& f, Cause cause = Cause::Outside) {
        if (!window) return;
        ++depth;
        f();
        --depth;
        if (cause == Cause::Outside && window) self.OnActivity();
    }

    // Life of the window.
    bool Create(CDialog* parent, bool modal);
    void Destroy();
    void WindowDeleted();  // the widget went away under us (its Qt parent was deleted)

    // Building (DialogBuild.cpp).
    void Build(CDialog* parent);
    void BuildControl(const DlgControl& c, QButtonGroup*& radioGroup);
    void BuildMenu();
    void AddAboutItem(UINT id, const std::string& text);
    void Relayout();
    void SetFrameSize(int clientW, int clientH);
    // The growth of the client area beyond the template size, never negative.
    QSize Growth() const;
    void PlaceAnchored(qt::ControlRec& rec);
    // Closes up the controls flagged DA_SQUEEZE_X (or _Y) when the client is
    // smaller than the template along that axis.
    void Squeeze(bool horizontal);
    bool CanSqueeze() const;
    // The controls that close up along one axis, in order along it, at
    // their template places: each with the gap before it and how much of
    // that gap and of its own size it can give up.
    struct SqueezeItem {
        qt::ControlRec* rec = nullptr;
        int lead = 0, size = 0;
        int gap = 0, gapSlack = 0, sizeSlack = 0;
    };
    struct SqueezeLine {
        std::vector<SqueezeItem> items;
        int start = 0;  // where the line begins (pixels from the client's edge)
        int gap = 1;    // the least gap between two of its controls
    };
    SqueezeLine LineToSqueeze(bool horizontal) const;
    // The smallest window (menu bar included) in which every control fits:
    // the template's size less what the squeezed lines can give up.
    QSize LeastWindowSize() const;
    void UpdateLeastSize();
    // The client size inside the scroll area: the template's, or the room
    // the scroll area shows when that is larger.
    QSize ScrolledClientSize() const;
    // A combo box's items or a multi-line static's text changed: the window
    // may close up more or less than before.
    void ContentsChanged();
    void SavePlacement();
    void WatchWidget(QWidget* w);
    void UpdateTabOrder();
    void FocusFirstTabStop();

    // Events from the widgets.
    bool KeyPress(QWidget* target, QKeyEvent* e);
    void Command(UINT id);
    void CloseRequested();
    void Paint(CDC& dc);
    void Timer(UINT id);
    void Message(UINT msg, WPARAM wParam, LPARAM lParam);
    void ScrollAction(qt::ControlRec& rec, int action);
    void ScrollReleased(int id);
    void ScrollMouseUp(int id);

    // Controls.
    qt::ControlRec* Find(int id);
    const qt::ControlRec* Find(int id) const;
    qt::ControlRec* Find(const DlgItem& item);
    const qt::ControlRec* Find(const DlgItem& item) const;
    void Show(qt::ControlRec& rec, bool show);
    void Move(qt::ControlRec& rec, int x, int y, int cx, int cy);
    void Enable(qt::ControlRec& rec, bool enable);
    void SetScroll(qt::ControlRec& rec, const SCROLLINFO& si);
    void EnableArrows(qt::ControlRec& rec, bool enable);
    qt::ControlRec* FindByWidget(const QWidget* w);
    void ApplyScroll(qt::ControlRec& rec);
    void ApplyEnabled(qt::ControlRec& rec);
    void SetText(qt::ControlRec& rec, const std::string& text);
    // The readouts (sunken statics) share one font: the largest at which
    // each of their texts fits its box, so they never mix sizes.
    void FitReadouts(qt::ControlRec& changed);
    // The pixels a readout's text may take at its template width.
    int ReadoutRoom(const qt::ControlRec& rec) const;
    int readoutGrowth = 0;  // pixels every readout is widened by, to the left
    qt::TextFitCache fitCache;  // the readouts' fitted fonts
    IControlWindow* Subclass(int id, IOwnerDrawSink& sink);
    IControlWindow* AddOwnerDrawn(int id, IOwnerDrawSink& sink);
};

}  // namespace plat
