// A device context that collects one paint in a memory surface the size of
// the target's clip box and copies it to the target in one transfer when it
// is destroyed, so a repaint never shows half-drawn.
#pragma once
#include <memory>

#include "platform/Gdi.h"

class COffscreenDC : public plat::CDC {
public:
    explicit COffscreenDC(plat::CDC& target);
    ~COffscreenDC() override;
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    // The area covered, in the target's logical coordinates.
    plat::RECT GetClipBox() const override { return m_rcArea; }
    void SetWindowOrg(int x, int y) override;
    plat::POINT GetWindowOrg() const override;
    void FillSolidRect(const plat::RECT& rc, plat::COLORREF color) override;
    plat::LogPen SelectPen(const plat::LogPen& pen) override;
    std::optional<plat::COLORREF> SelectBrush(std::optional<plat::COLORREF> brush) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(std::span<const plat::POINT> points) override;
    void Ellipse(const plat::RECT& box) override;
    void BitBlt(int x, int y, int w, int h, plat::CDC& src, int sx, int sy) override;
    std::unique_ptr<plat::CDC> CreateCompatible(int w, int h) override { return m_pTargetDC->CreateCompatible(w, h); }

    // False when the area is empty (or no surface could be made): drawing
    // then goes nowhere and nothing is copied.
    bool HasSurface() const { return m_bmpSurface != nullptr; }

private:
    std::unique_ptr<plat::CDC> m_bmpSurface;  // the memory surface, owned
    plat::CDC* m_pTargetDC;                    // not owned
    plat::RECT m_rcArea;
    // What a surface-less context reports back.
    plat::LogPen m_pen{};
    std::optional<plat::COLORREF> m_brush;
};
