#include "app/InstrumentStrip.h"

#include <algorithm>
#include <string_view>

namespace {

// `text` cut to `width` pixels, with "..." where it was cut.
std::string Fitted(const plat::CDC& dc, const std::string& text, int width) {
    if (width <= 0) return {};
    if (dc.GetTextExtent(text).x <= width) return text;
    std::string cut = text;
    while (!cut.empty()) {
        cut.pop_back();
        // Never inside a UTF-8 sequence.
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
        if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0x80)) cut.pop_back();
        if (dc.GetTextExtent(cut + "...").x <= width) return cut + "...";
    }
    return {};
}

}  // namespace

plat::COLORREF CInstrumentStrip::LampColour(State state) {
    switch (state) {
        case State::Recording: return 0x0000C000;   // green
        case State::Waiting: return 0x0000A0FF;     // amber
        case State::Unanswered: return 0x000060FF;  // orange
        case State::Failed: return 0x000000E0;      // red
        case State::Idle: break;
    }
    return 0x00B0B0B0;  // grey
}

void CInstrumentStrip::SetCells(std::vector<Cell> cells) {
    auto same = [](const Cell& a, const Cell& b) {
        return a.name == b.name && a.port == b.port && a.records == b.records && a.current == b.current &&
               a.stateText == b.stateText && a.state == b.state && a.publishing == b.publishing && a.shown == b.shown;
    };
    if (cells.size() == m_cells.size() && std::equal(cells.begin(), cells.end(), m_cells.begin(), same)) return;
    m_cells = std::move(cells);
    if (m_invalidate) m_invalidate();
}

void CInstrumentStrip::SetSize(int width, int rowHeight) {
    m_nWidth = std::max(0, width);
    m_nRowHeight = std::max(0, rowHeight);
}

plat::RECT CInstrumentStrip::CellRect(std::size_t i) const {
    const std::size_t n = m_cells.size();
    if (i >= n) return {};
    const int perRow = int(std::min<std::size_t>(n, kCellsPerRow));
    const int row = int(i) / kCellsPerRow, col = int(i) % kCellsPerRow;
    const int left = m_nWidth * col / perRow, right = m_nWidth * (col + 1) / perRow;
    return {left, row * m_nRowHeight, right, (row + 1) * m_nRowHeight};
}

int CInstrumentStrip::CellAt(int x, int y) const {
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const plat::RECT r = CellRect(i);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return int(i);
    }
    return -1;
}

void CInstrumentStrip::OnMouseMoveEvent(plat::UINT nFlags, int x, int y) { (void)nFlags, (void)x, (void)y; }

void CInstrumentStrip::OnLButtonDown(plat::UINT nFlags, int x, int y) {
    (void)nFlags;
    const int cell = CellAt(x, y);
    if (cell >= 0 && m_onChoose) m_onChoose(cell);
}

void CInstrumentStrip::DrawItem(plat::CDC& dc) {
    const plat::RECT clip = dc.GetClipBox();
    dc.FillSolidRect({clip.left, clip.top, clip.right, clip.bottom}, kFill);
    const int line = std::max(1, dc.GetTextExtent("Ag").y);
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const Cell& c = m_cells[i];
        const plat::RECT r = CellRect(i);
        const plat::RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        dc.FillSolidRect(inner, c.shown ? kShownFill : kFill);
        // The cell's edge; the shown cell's is dark along its bottom as a raised tab.
        dc.SelectPen({plat::PenStyle::Solid, 1, kEdge});
        dc.MoveTo(r.left, r.top);
        dc.LineTo(r.right - 1, r.top);
        dc.LineTo(r.right - 1, r.bottom - 1);
        dc.LineTo(r.left, r.bottom - 1);
        dc.LineTo(r.left, r.top);
        if (c.shown) {
            dc.FillSolidRect({inner.left, inner.bottom - 2, inner.right, inner.bottom}, 0x00C08000);
        }
        // The lamp: the state's colour.
        const int lamp = std::min(line - 2, 10);
        const int lx = r.left + 5, ly = r.top + 3 + (line - lamp) / 2;
        dc.SelectPen({plat::PenStyle::Solid, 1, 0x00404040});
        const auto prevBrush = dc.SelectBrush(LampColour(c.state));
        dc.Ellipse({lx, ly, lx + lamp, ly + lamp});
        dc.SelectBrush(prevBrush);
        const int textLeft = lx + lamp + 4, width = r.right - 4 - textLeft;
        const std::string title = c.name + (c.port.empty() ? std::string() : "  " + c.port) +
                                  (c.publishing ? "  MQTT" : std::string());
        dc.TextOut(textLeft, r.top + 3, Fitted(dc, title, width), plat::TA_LEFT | plat::TA_TOP, 0x00000000);
        const std::string counts = c.records + "   " + c.current;
        dc.TextOut(textLeft, r.top + 3 + line, Fitted(dc, counts, width), plat::TA_LEFT | plat::TA_TOP, 0x00303030);
    }
}
