/*
 * Turns grid operations into synchronous window messages to m_grid, so that code written against
 * BrowseGrid can drive a real control. Cell texts take two steps: one message selects the input
 * cell, the next writes or reads there, so the pair must stay together and in that order. Notes to
 * the user go to m_owner, not to the grid.
 */
#pragma once
// A BrowseGrid on a grid window, through the grid's messages (Win32).
#include "BrowseGrid.h"

#include "SysGridProtocol.h"

#include <windows.h>

class SysGridBrowseGrid : public BrowseGrid {
public:
    // Both handles are only stored; this class never destroys the windows.
    SysGridBrowseGrid(HWND grid, HWND owner) : m_grid(grid), m_owner(owner) {}

    void SetMaxExtents(int columns, int rows) override { Send(sysgrid::SGM_SETMAXEXTENTS, columns, rows); }
    void SetHeader(int columns, int rows) override { Send(sysgrid::SGM_SETHEADER, columns, rows); }
    void SetExtents(int columns, int rows) override { Send(sysgrid::SGM_SETEXTENTS, WPARAM(columns), rows); }
    void SetText(int column, int row, const std::string& text) override
    {
        Send(sysgrid::SGM_SETINPUTCELL, column, row);
        SendMessageA(m_grid, sysgrid::SGM_INPUT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    std::string GetText(int column, int row) override
    {
        Send(sysgrid::SGM_SETINPUTCELL, column, row);
        // The answer is a pointer carried in an LRESULT. Its text is copied at once, and null
        // becomes the empty text.
        auto* text = reinterpret_cast<const char*>(SendMessageA(m_grid, sysgrid::SGM_GETTEXT, 0, 0));
        return text ? std::string(text) : std::string();
    }
    void SetCursor(int column, int row) override { Send(sysgrid::SGM_SETCURSOR, column, row); }
    void SetColumnWidth(int column, int width) override { Send(sysgrid::SGM_SETCOLUMNWIDTH, column, width); }
    void DropRowsFrom(int row) override
    {
        LRESULT rows = SendMessageA(m_grid, sysgrid::SGM_GETEXTENTY, 0, 0);
        // With an extent of 12 and row 1, this asks for 12 - 1 = 11 rows to go, starting at row 1.
        if (rows > row)
            Send(sysgrid::SGM_DELETEROWS, row, LPARAM(rows - row));
    }
    void Message(const std::string& text, const std::string& caption) override
    {
        MessageBoxA(m_owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }

private:
    void Send(UINT message, WPARAM wParam, LPARAM lParam) { SendMessageA(m_grid, message, wParam, lParam); }
    HWND m_grid;
    HWND m_owner;
};
