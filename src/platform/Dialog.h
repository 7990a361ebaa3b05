// A dialog window built from a template table, its controls addressed by
// numeric id. The program's dialogs derive from CDialog and override the
// handlers they need; the Qt layer builds the widgets and calls them on the
// UI thread.
#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/DialogTemplate.h"
#include "platform/Gdi.h"
#include "platform/OwnerDraw.h"
#include "platform/Types.h"

namespace plat {

// Scroll codes of OnHScroll.
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;

struct SCROLLINFO {
    int nMin = 0;
    int nMax = 100;
    unsigned nPage = 0;
    int nPos = 0;
    bool operator==(const SCROLLINFO&) const = default;
};

// Command ids the window manager's menu would send.
constexpr UINT SC_CLOSE = 0xF060;

// A control found once by its id and reached again without a look-up: the
// controls a window changes with every reading are kept as these from their
// window's set-up. One that no longer names a control of the window (or a
// null one) reaches the control of its id, if any.
struct DlgItem {
    int id = -1;
    std::size_t index = 0;  // its place among the window's controls
};

class CDialog {
public:
    // menu: the popups of the menu bar (empty: none).
    CDialog(const DlgTemplate& tpl, std::vector<MenuPopup> menu = {});
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Builds the window from the template, runs OnInitDialog and shows it
    // (unless OnInitDialog destroyed it). Returns false when no window remains.
    bool Create(CDialog* parent = nullptr);
    // Create, then run the window's modal loop until EndDialog. Returns the
    // EndDialog result, or -1 when the window was destroyed during start-up.
    int DoModal(CDialog* parent = nullptr);
    void EndDialog(int result);
    void DestroyWindow();
    bool HasWindow() const;
    // The handle that PostMessage reaches this dialog by (0 without a window).
    HWND GetSafeHwnd() const;

    // The window.
    void SetWindowText(const std::string& text);
    // Shows the window again if it was minimised and brings it to the front with the focus.
    void SetForegroundWindow();
    std::string GetWindowText() const;
    // Shows the window again if it was minimised, raises it and asks for the focus.
    void BringToFront();
    RECT GetWindowRect() const;  // screen pixels, frame included as far as the platform tells
    RECT GetClientRect() const;
    // The free area (without panels and docks) of the screen the window is
    // on, or of the primary screen: screen pixels.
    RECT GetWorkArea() const;
    // Puts the window's frame at `frame` (screen pixels): the window's own
    // size is that less the frame the window manager has told of so far
    // (none before the window shows, nor without a window manager), never
    // below the least size.
    void MoveWindow(const RECT& frame);
    // The least size of the client area (pixels) instead of the template's
    // (a window that lays its controls out for itself, smaller screens in mind).
    void SetMinTrackSize(int cx, int cy);
    bool SetTimer(UINT id, UINT ms);  // an existing id restarts
    void KillTimer(UINT id);
    void Invalidate();                 // repaint the client area (OnPaint follows)
    void InvalidateRect(const RECT& rc);  // repaint part of it (client pixels)
    void SetAppIcon();                 // the application icon as big and small icon
    // The one item of the window menu a program may add on this platform: it
    // goes after the menu bar's popups (a Help menu); OnSysCommand(id) follows.
    void AppendAboutItem(UINT id, const std::string& text);
    // The check mark of a checkable menu item (choosing the item toggles it
    // before OnCommand runs; the handler may set it again).
    void CheckMenuItem(UINT id, bool checked);
    bool IsMenuItemChecked(UINT id) const;
    int MessageBox(const std::string& text, const std::string& caption, UINT type = MB_OK);
    // Saves the controls `ids` as they show inside rc (client pixels), on the
    // window's background and nothing else, as a PNG file that replaces
    // `path` whole or not at all. False with the reason when it cannot be written.
    bool SaveDlgItemsPng(const RECT& rc, std::span<const int> ids, const std::string& path,
                         std::string* reason = nullptr) const;
    // The dialog units of this window, measured from its font when it was
    // built (before that, from the font it will get).
    DialogUnits GetDialogUnits() const;
    // A rectangle in dialog units as client pixels, placed as the template's
    // boxes are: its corner, then its size.
    RECT MapDialogRect(const RECT& dlu) const;
    // The pixel width of `text` in the dialog's font.
    int GetTextWidth(const std::string& text) const;
    // Puts the window where it was when a window saved under `key` last
    // closed (its size at least the template's, maximised if it was), and
    // saves it there again when this window closes.
    void RestoreWindowPlacement(const std::string& key);

    // Controls by id, or by the handle GetDlgItem gives (the same calls).
    bool HasDlgItem(int id) const;
    DlgItem GetDlgItem(int id) const;
    void SetDlgItemText(const DlgItem& item, const std::string& text);
    void EnableDlgItem(const DlgItem& item, bool enable);
    bool IsDlgItemEnabled(const DlgItem& item) const;
    void ShowDlgItem(const DlgItem& item, bool show);
    bool IsDlgItemVisible(const DlgItem& item) const;
    void MoveDlgItem(const DlgItem& item, int x, int y, int cx, int cy, bool repaint = true);
    RECT GetDlgItemClientPos(const DlgItem& item) const;
    SCROLLINFO GetScrollInfo(const DlgItem& item) const;
    void SetScrollInfo(const DlgItem& item, const SCROLLINFO& si, bool redraw = true);
    void EnableScrollBarArrows(const DlgItem& item, bool enable);
    bool AreScrollBarArrowsEnabled(const DlgItem& item) const;
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void EnableDlgItem(int id, bool enable);
    bool IsDlgItemEnabled(int id) const;
    void ShowDlgItem(int id, bool show);
    bool IsDlgItemVisible(int id) const;
    void MoveDlgItem(int id, int x, int y, int cx, int cy, bool repaint = true);  // client pixels
    RECT GetDlgItemWindowRect(int id) const;  // screen pixels
    RECT GetDlgItemClientPos(int id) const;   // position within the dialog's client area
    // The height a text box or label needs to show `lines` lines of its own
    // font, its border and margins included (0 for other controls).
    int GetDlgItemHeightForLines(int id, int lines) const;
    int GetFocusId() const;                   // id of the control with the focus, 0 when none
    void SetFocusTo(int id);
    void SetDlgItemToolTip(int id, const std::string& tip);
    // A tooltip for an area of the client area that no control covers (what
    // OnPaint draws), under `key`; an empty tip takes it away.
    void SetAreaToolTip(int key, const RECT& area, const std::string& tip);
    // Shows the control's tooltip now, under it, as a hover would.
    void ShowDlgItemToolTip(int id);

    // Combo boxes.
    void ComboResetContent(int id);
    int ComboAddString(int id, const std::string& text);
    int ComboGetCount(int id) const;
    int ComboGetCurSel(int id) const;  // -1 when nothing is selected
    void ComboSetCurSel(int id, int index);
    std::string ComboGetLBText(int id, int index) const;
    void ComboSetItemTip(int id, int index, const std::string& tip);

    // Radio buttons.
    void CheckRadioButton(int firstId, int lastId, int checkId);
    // Check boxes (and radio buttons: IsDlgButtonChecked).
    void CheckDlgButton(int id, bool check);
    bool IsDlgButtonChecked(int id) const;

    // Scroll bars.
    SCROLLINFO GetScrollInfo(int id) const;
    void SetScrollInfo(int id, const SCROLLINFO& si, bool redraw = true);
    // Enables or disables both arrows (and the thumb) of the bar.
    void EnableScrollBarArrows(int id, bool enable);
    bool AreScrollBarArrowsEnabled(int id) const;

    // Makes control `id` an owner-drawn control served by `sink`; returns its window.
    IControlWindow* SubclassDlgItem(int id, IOwnerDrawSink& sink);
    // An owner-drawn control the template does not have, under the new id
    // `id`, served by `sink`: made hidden and of no size, for the program to
    // place and show. Nothing without a window or when the id is taken.
    IControlWindow* AddOwnerDrawnControl(int id, IOwnerDrawSink& sink);

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // A push button, radio button or menu command (BN_CLICKED / WM_COMMAND).
    virtual void OnCommand(UINT id) { (void)id; }
    // The window-menu item added by AppendAboutItem, and SC_CLOSE.
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnTimer(UINT id) { (void)id; }
    // The client area has a new size (client pixels); anchored controls have moved already.
    virtual void OnSize(int cx, int cy) { (void)cx; (void)cy; }
    // The close box, Alt+F4 and the like. The default ends the dialog with IDCANCEL.
    virtual void OnClose() { OnCancel(); }
    virtual void OnHScroll(UINT nSBCode, UINT nPos, int scrollBarId) { (void)nSBCode; (void)nPos; (void)scrollBarId; }
    // Paints the client area behind the controls (after the background).
    virtual void OnPaint(CDC& dc) { (void)dc; }
    // A message posted to GetSafeHwnd() (WM_USER range, WM_DEVICECHANGE ...).
    // Returns false to leave it to the default handling (nothing).
    virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) { (void)msg; (void)wParam; (void)lParam; return false; }
    // A key pressed while the dialog or one of its controls has the focus:
    // return true to swallow it before the dialog handles it.
    virtual bool PreTranslateKey(UINT vk) { (void)vk; return false; }
    // After each handler run for something from outside (input, a command, a
    // posted message, a new size), not after timers and paints: timers that
    // only watch for change may rest until this comes.
    virtual void OnActivity() {}

public:
    struct Impl;  // the Qt side
    Impl& impl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
    friend struct Impl;
};

// A number kept in the settings file (~/.config/quillon/quillon.conf) under
// [section] entry=, as the window's place is; `defaultValue` when absent.
int GetProfileInt(const std::string& section, const std::string& entry, int defaultValue);
void WriteProfileInt(const std::string& section, const std::string& entry, int value);

// Drops what RestoreWindowPlacement would restore for `key`.
void ForgetWindowPlacement(const std::string& key);

}  // namespace plat
