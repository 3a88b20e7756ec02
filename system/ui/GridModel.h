#pragma once
// GridModel: everything a grid control holds apart from its window: extents, header rows and
// columns, cell texts and cell controls, the input cell, the cursor, the line selection,
// column widths and options. Portable; the Win32 control SysGrid draws and edits it.
//
// - Columns 0 .. headerColumns - 1 and rows 0 .. headerRows - 1 are header cells; the others
//   are data cells. The extents are the columns and rows that exist and are shown.
// - Cells may hold texts anywhere inside the room (the larger of the maximum extents and the
//   extents), so columns beyond the shown extents can carry hidden values. Storage holds only
//   the rows that hold a cell, not the extents, so a grid of millions of rows whose texts are
//   supplied on demand stays small, and a cell far down costs what one near the top does.
// - A cell that was never given a text "has no text" (HasText is false); its text reads as
//   the empty text.
// Every setter checks its arguments and answers 0 for success and -1 for a refusal; nothing
// is changed by a refused call.
#include "SysGridProtocol.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class GridModel {
public:
    GridModel();

    // ---- extents -----------------------------------------------------------------------
    int SetMaxExtents(int columns, int rows);
    // columns or rows of -1 keep the current value. Raises the maximum when needed; moves the
    // cursor and the input cell into the new extents and drops a line selection outside them.
    int SetExtents(int columns, int rows);
    int SetHeader(int columns, int rows);
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int MaxColumns() const { return m_maxColumns; }
    int MaxRows() const { return m_maxRows; }
    int HeaderColumns() const { return m_headerColumns; }
    int HeaderRows() const { return m_headerRows; }
    int RoomColumns() const { return m_columns > m_maxColumns ? m_columns : m_maxColumns; }
    int RoomRows() const { return m_rows > m_maxRows ? m_rows : m_maxRows; }
    bool InRoom(int column, int row) const;
    bool IsShown(int column, int row) const;
    bool IsDataCell(int column, int row) const;
    bool HasDataCells() const { return m_columns > m_headerColumns && m_rows > m_headerRows; }

    // ---- cells -------------------------------------------------------------------------
    int SetText(int column, int row, const char* text);
    int SetText(int column, int row, const std::string& text);
    bool HasText(int column, int row) const;
    const std::string& GetText(int column, int row) const;   // the empty text when none
    int SetControl(int column, int row, int control);        // 0 removes the control
    int GetControl(int column, int row) const;
    // Inserts count empty rows before row (Rows() grows) or removes count rows from row on
    // (Rows() shrinks); cells, controls, the cursor and the line selection move with them.
    int InsertRows(int row, int count);
    int DeleteRows(int row, int count);
    void ClearCells();
    // One past the highest row that holds any cell (for tests and diagnostics).
    int StoredRows() const { return m_cells.empty() ? 0 : m_cells.rbegin()->first + 1; }

    // ---- input cell (the cell that the text messages address) ---------------------------
    int SetInputCell(int column, int row);
    int InputColumn() const { return m_inputColumn; }
    int InputRow() const { return m_inputRow; }
    const std::string& InputText() const { return GetText(m_inputColumn, m_inputRow); }

    // ---- cursor --------------------------------------------------------------------------
    int CursorColumn() const { return m_cursorColumn; }
    int CursorRow() const { return m_cursorRow; }
    // Places the cursor on a data cell; refused outside the data cells.
    int SetCursor(int column, int row);
    // Puts the cursor on the nearest data cell (after a change of extents or header).
    void ClampCursor();

    // ---- line selection -------------------------------------------------------------------
    void SetLineSelection(int anchor, int to);   // data rows, in either order
    void ClearLineSelection();
    int LineSelectFrom() const { return m_selFrom; }
    int LineSelectTo() const { return m_selTo; }
    bool HasLineSelection() const { return m_selFrom >= 0; }
    bool IsLineSelected(int row) const { return m_selFrom >= 0 && row >= m_selFrom && row <= m_selTo; }

    // ---- column widths --------------------------------------------------------------------
    int SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;
    void SetDefaultColumnWidth(int width) { m_defaultWidth = width < 0 ? 0 : width; }
    int DefaultColumnWidth() const { return m_defaultWidth; }

    // ---- options --------------------------------------------------------------------------
    int SetOption(int option, long value);
    long GetOption(int option) const;

private:
    struct Cell {
        std::string text;
        bool set = false;
        int control = 0;
    };
    using Row = std::vector<Cell>;
    const Cell* FindCell(int column, int row) const;
    Cell* MakeCell(int column, int row);

    int m_maxColumns = 0, m_maxRows = 0;
    int m_columns = 0, m_rows = 0;
    int m_headerColumns = 0, m_headerRows = 0;
    // Moves the rows from row on by delta (rows that would go before row are dropped).
    void ShiftRows(int row, int delta);
    std::map<int, std::unique_ptr<Row>> m_cells;   // by row
    int m_inputColumn = 0, m_inputRow = 0;
    int m_cursorColumn = 0, m_cursorRow = 0;
    int m_selFrom = -1, m_selTo = -1;
    std::vector<int> m_widths;   // -1 = default
    int m_defaultWidth = 80;
    std::map<int, long> m_options;
};
