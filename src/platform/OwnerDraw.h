// An owner-drawn control: the program paints it and takes its mouse, wheel,
// key and timer events; the platform gives it its native window.
#pragma once
#include "platform/Gdi.h"
#include "platform/Types.h"

namespace plat {

// The native window of an owner-drawn control (valid while its dialog window exists).
class IControlWindow {
public:
    virtual ~IControlWindow() = default;
    virtual HWND GetSafeHwnd() const = 0;
    virtual RECT GetWindowRect() const = 0;  // screen pixels
    virtual RECT GetClientRect() const = 0;  // left = top = 0
    virtual void ModifyStyleOwnerDraw() = 0;
    // A rounded-rectangle window region; drawing outside it never shows.
    virtual void SetRoundRectRgn(int left, int top, int right, int bottom, int ellipseW, int ellipseH, bool redraw) = 0;
    // Starts (or restarts) timer id; OnTimer(id) of the sink follows every `ms` milliseconds.
    virtual bool SetTimer(UINT id, UINT ms) = 0;
    virtual void KillTimer(UINT id) = 0;
    // Asks for a repaint of the whole control (no background erase: the paint covers it all).
    virtual void Invalidate(bool erase) = 0;
    // Only `rc` (client pixels) is painted again; rectangles asked for before
    // the paint add up.
    virtual void InvalidateRect(const RECT& rc) = 0;
    virtual void SetCursor(CursorShape shape) = 0;
    virtual bool HasFocus() const = 0;
};

// What the control does with its events. Called on the UI thread.
class IOwnerDrawSink {
public:
    virtual ~IOwnerDrawSink() = default;
    virtual void DrawItem(CDC& dc) = 0;
    // Pointer moves only (with or without a button held); presses and releases
    // are not moves, so a press after a release continues from the last move.
    virtual void OnMouseMoveEvent(UINT nFlags, int x, int y) = 0;
    virtual void OnMouseWheelEvent(UINT nFlags, int zDelta, int x, int y) = 0;
    // The left button pressed at (x, y) (client pixels); nothing for a sink that does not click.
    virtual void OnLButtonDown(UINT nFlags, int x, int y) { (void)nFlags, (void)x, (void)y; }
    virtual void OnKeyDownEvent(UINT nChar) = 0;
    virtual void OnTimer(UINT nIDEvent) = 0;
};

}  // namespace plat
