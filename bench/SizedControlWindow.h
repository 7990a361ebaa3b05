// A control window of a fixed size and nothing else, so a benchmark's chart
// is measured and set up the way the dialog's is, without a screen.
#pragma once
#include "platform/OwnerDraw.h"

class SizedControlWindow final : public plat::IControlWindow {
public:
    SizedControlWindow(int w, int h) : m_w(w), m_h(h) {}
    plat::HWND GetSafeHwnd() const override { return 0; }
    plat::RECT GetWindowRect() const override { return {0, 0, m_w, m_h}; }
    plat::RECT GetClientRect() const override { return {0, 0, m_w, m_h}; }
    void ModifyStyleOwnerDraw() override {}
    void SetRoundRectRgn(int, int, int, int, int, int, bool) override {}
    bool SetTimer(plat::UINT, plat::UINT) override { return true; }
    void KillTimer(plat::UINT) override {}
    void Invalidate(bool) override {}
    void InvalidateRect(const plat::RECT&) override {}
    void SetCursor(plat::CursorShape) override {}
    bool HasFocus() const override { return false; }

private:
    int m_w, m_h;
};
