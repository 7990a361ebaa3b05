// The instrument strip: one cell per instrument of the bench, above the
// chart once there are two or more. A cell shows the instrument's lamp
// (its state as a colour), its name and port, and its Records and Current;
// the shown instrument's cell is raised. A click on a cell shows that
// instrument. Draws through a CDC, so it is tested without a display.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/OwnerDraw.h"

class CInstrumentStrip : public plat::IOwnerDrawSink {
public:
    enum class State { Idle, Recording, Waiting, Unanswered, Failed };
    struct Cell {
        std::string name, port, records, current;
        std::string stateText;  // "recording", "waiting for COM3"... (its tooltip)
        State state = State::Idle;
        bool publishing = false;
        bool shown = false;
    };
    static constexpr int kCellsPerRow = 4;
    static constexpr plat::COLORREF kShownFill = 0x00FFFFFF;
    static constexpr plat::COLORREF kFill = 0x00E8E8E8;
    static constexpr plat::COLORREF kEdge = 0x00A0A0A0;
    static plat::COLORREF LampColour(State state);

    void SetCells(std::vector<Cell> cells);
    const std::vector<Cell>& Cells() const { return m_cells; }
    // The strip's size: its width from the window, its rows from the cells.
    void SetSize(int width, int rowHeight);
    static int Rows(std::size_t cells) { return cells == 0 ? 0 : int((cells + kCellsPerRow - 1) / kCellsPerRow); }
    // Cell i's box (strip pixels), and the cell under a point (-1: none).
    plat::RECT CellRect(std::size_t i) const;
    int CellAt(int x, int y) const;

    void DrawItem(plat::CDC& dc) override;
    void OnMouseMoveEvent(plat::UINT nFlags, int x, int y) override;
    void OnMouseWheelEvent(plat::UINT, int, int, int) override {}
    // A press on a cell chooses it.
    void OnLButtonDown(plat::UINT nFlags, int x, int y) override;
    void SetOnChoose(std::function<void(int cell)> f) { m_onChoose = std::move(f); }
    void OnKeyDownEvent(plat::UINT) override {}
    void OnTimer(plat::UINT) override {}
    void SetInvalidate(std::function<void()> f) { m_invalidate = std::move(f); }

private:
    std::vector<Cell> m_cells;
    int m_nWidth = 0, m_nRowHeight = 0;
    std::function<void()> m_invalidate;
    std::function<void(int)> m_onChoose;
};
