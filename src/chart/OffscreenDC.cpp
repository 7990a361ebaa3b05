/*
 * Drawing goes to an off-screen surface the size of the target's clip box, and the destructor
 * copies it to the target in one blit, so the target changes only then. With an empty clip box or
 * no surface, drawing calls do nothing, while the calls that return state still give usable
 * values.
 */
#include "chart/OffscreenDC.h"

#include <utility>

COffscreenDC::COffscreenDC(plat::CDC& target) : m_pTargetDC(&target), m_rcArea(target.GetClipBox()) {
    if (m_rcArea.Width() <= 0 || m_rcArea.Height() <= 0) return;
    m_bmpSurface = target.CreateCompatible(m_rcArea.Width(), m_rcArea.Height());
    // A point drawn at (x, y) lands where the target would have put it.
    if (m_bmpSurface) m_bmpSurface->SetWindowOrg(m_rcArea.left, m_rcArea.top);
}

COffscreenDC::~COffscreenDC() {
    if (!m_bmpSurface) return;
    // Only a pointer to the target is kept, so the target must outlive this object.
    m_pTargetDC->BitBlt(m_rcArea.left, m_rcArea.top, m_rcArea.Width(), m_rcArea.Height(), *m_bmpSurface,
                        m_rcArea.left, m_rcArea.top);
}

void COffscreenDC::SetWindowOrg(int x, int y) {
    if (m_bmpSurface) m_bmpSurface->SetWindowOrg(x, y);
}

plat::POINT COffscreenDC::GetWindowOrg() const {
    // Without a surface, this is the origin the constructor would have set, (40, 10) for a clip
    // box starting there; SetWindowOrg does not change it.
    return m_bmpSurface ? m_bmpSurface->GetWindowOrg() : plat::POINT{m_rcArea.left, m_rcArea.top};
}

void COffscreenDC::FillSolidRect(const plat::RECT& rc, plat::COLORREF color) {
    if (m_bmpSurface) m_bmpSurface->FillSolidRect(rc, color);
}

plat::LogPen COffscreenDC::SelectPen(const plat::LogPen& pen) {
    if (m_bmpSurface) return m_bmpSurface->SelectPen(pen);
    // The previous pen is handed back even without a surface, so a caller can select and restore
    // as usual.
    return std::exchange(m_pen, pen);
}

std::optional<plat::COLORREF> COffscreenDC::SelectBrush(std::optional<plat::COLORREF> brush) {
    if (m_bmpSurface) return m_bmpSurface->SelectBrush(brush);
    return std::exchange(m_brush, brush);
}

void COffscreenDC::MoveTo(int x, int y) {
    if (m_bmpSurface) m_bmpSurface->MoveTo(x, y);
}

void COffscreenDC::LineTo(int x, int y) {
    if (m_bmpSurface) m_bmpSurface->LineTo(x, y);
}

void COffscreenDC::Polyline(std::span<const plat::POINT> points) {
    if (m_bmpSurface) m_bmpSurface->Polyline(points);
}

void COffscreenDC::Ellipse(const plat::RECT& box) {
    if (m_bmpSurface) m_bmpSurface->Ellipse(box);
}

void COffscreenDC::BitBlt(int x, int y, int w, int h, plat::CDC& src, int sx, int sy) {
    if (m_bmpSurface) m_bmpSurface->BitBlt(x, y, w, h, src, sx, sy);
}
