/*
 * Stores grid cells sparsely by row and keeps the extents, header, cursor, input cell and line
 * selection consistent as they change. Reads go through FindCell, which creates nothing; writes go
 * through MakeCell, which grows the storage but refuses cells outside the room. Successful changes
 * of the extents, header or row count end in ClampCursor, because they can leave the cursor
 * outside the data cells. The maxima are raised when the extents outgrow them, so between calls
 * the room equals the maxima.
 */
#include "GridModel.h"

#include <iterator>

namespace {
// GetText returns a reference, so a missing cell needs a string that outlives the call.
const std::string kEmpty;

bool ValidExtent(int value, int limit)
{
    return value >= 0 && value <= limit;
}
}   // namespace

GridModel::GridModel()
{
    using namespace sysgrid;
    m_options[kOptShowCursorAlways] = 1;
    m_options[kOptHorizontalLines] = 1;
    m_options[kOptVerticalLines] = 1;
    m_options[kOptBackground] = kSystemColor;
    m_options[kOptDlgCode] = 0x81;
    m_options[kOptLineColor] = kSystemColor;
}

int GridModel::SetMaxExtents(int columns, int rows)
{
    if (!ValidExtent(columns, sysgrid::kMaxColumns) || !ValidExtent(rows, sysgrid::kMaxRows))
        return -1;
    m_maxColumns = columns;
    m_maxRows = rows;
    // Cells outside the new room are dropped; the shown extents stay inside the room.
    if (m_columns > m_maxColumns)
        m_columns = m_maxColumns;
    if (m_rows > m_maxRows)
        m_rows = m_maxRows;
    // Taken only after the extents were cut, because the room is the larger of extents and maxima:
    // lowering the maximum from 20 to 10 with 20 rows shown would otherwise still give a room of
    // 20.
    int roomRows = RoomRows(), roomColumns = RoomColumns();
    m_cells.erase(m_cells.lower_bound(roomRows), m_cells.end());
    // Row vectors end at their highest column used, so only those longer than the room need
    // cutting.
    for (auto& row : m_cells)
        if (row.second && int(row.second->size()) > roomColumns)
            row.second->resize(size_t(roomColumns));
    if (m_selTo >= m_rows)
        ClearLineSelection();
    ClampCursor();
    return 0;
}

int GridModel::SetExtents(int columns, int rows)
{
    if (columns == -1)
        columns = m_columns;
    if (rows == -1)
        rows = m_rows;
    // Checked after -1 was replaced by the current value, and before any member changes, so a
    // refusal leaves the model as it was.
    if (!ValidExtent(columns, sysgrid::kMaxColumns) || !ValidExtent(rows, sysgrid::kMaxRows))
        return -1;
    m_columns = columns;
    m_rows = rows;
    if (m_maxColumns < columns)
        m_maxColumns = columns;
    if (m_maxRows < rows)
        m_maxRows = rows;
    // A selection of 3..8 in a grid cut to 6 rows becomes 3..5; one that starts at row 6 or later
    // is dropped.
    if (m_selFrom >= 0 && m_selTo >= m_rows) {
        if (m_selFrom >= m_rows)
            ClearLineSelection();
        else
            m_selTo = m_rows - 1;
    }
    ClampCursor();
    return 0;
}

int GridModel::SetHeader(int columns, int rows)
{
    if (!ValidExtent(columns, sysgrid::kMaxColumns) || !ValidExtent(rows, sysgrid::kMaxRows))
        return -1;
    m_headerColumns = columns;
    m_headerRows = rows;
    // A selection that starts in a row now belonging to the header is dropped whole, not trimmed:
    // 2..6 goes when the header grows to 3 rows.
    if (m_selFrom >= 0 && m_selFrom < m_headerRows)
        ClearLineSelection();
    ClampCursor();
    return 0;
}

bool GridModel::InRoom(int column, int row) const
{
    return column >= 0 && row >= 0 && column < RoomColumns() && row < RoomRows();
}

bool GridModel::IsShown(int column, int row) const
{
    return column >= 0 && row >= 0 && column < m_columns && row < m_rows;
}

bool GridModel::IsDataCell(int column, int row) const
{
    return IsShown(column, row) && column >= m_headerColumns && row >= m_headerRows;
}

// Finds a stored cell without creating one; null means that nothing is stored there, not that the
// position is invalid.
const GridModel::Cell* GridModel::FindCell(int column, int row) const
{
    if (column < 0 || row < 0)
        return nullptr;
    auto found = m_cells.find(row);
    if (found == m_cells.end())
        return nullptr;
    const Row* r = found->second.get();
    if (!r || column >= int(r->size()))
        return nullptr;
    return &(*r)[size_t(column)];
}

// Creates the row and its columns up to the one asked for. The pointer is for immediate use: a
// later call that lengthens the same row can move its cells.
GridModel::Cell* GridModel::MakeCell(int column, int row)
{
    if (!InRoom(column, row))
        return nullptr;
    auto& r = m_cells[row];
    if (!r)
        r = std::make_unique<Row>();
    if (column >= int(r->size()))
        r->resize(size_t(column) + 1);
    return &(*r)[size_t(column)];
}

int GridModel::SetText(int column, int row, const char* text)
{
    Cell* cell = MakeCell(column, row);
    if (!cell)
        return -1;
    // A null text is stored as empty and still counts as set, so HasText then answers true.
    cell->text.assign(text ? text : "");   // in the cell's own room: a refill allocates nothing
    cell->set = true;
    return 0;
}

int GridModel::SetText(int column, int row, const std::string& text)
{
    Cell* cell = MakeCell(column, row);
    if (!cell)
        return -1;
    cell->text = text;
    cell->set = true;
    return 0;
}

bool GridModel::HasText(int column, int row) const
{
    const Cell* cell = FindCell(column, row);
    return cell && cell->set;
}

const std::string& GridModel::GetText(int column, int row) const
{
    const Cell* cell = FindCell(column, row);
    return cell ? cell->text : kEmpty;
}

int GridModel::SetControl(int column, int row, int control)
{
    if (control < 0)
        return -1;
    // Removing a control from a cell that isn't stored must not create storage; only the room
    // check decides the answer.
    if (control == 0) {
        const Cell* found = FindCell(column, row);
        if (!found)
            return InRoom(column, row) ? 0 : -1;
    }
    Cell* cell = MakeCell(column, row);
    if (!cell)
        return -1;
    cell->control = control;
    return 0;
}

int GridModel::GetControl(int column, int row) const
{
    const Cell* cell = FindCell(column, row);
    return cell ? cell->control : 0;
}

int GridModel::InsertRows(int row, int count)
{
    if (row < 0 || row > m_rows || count < 0)
        return -1;
    if (count == 0)
        return 0;
    if (long(m_rows) + count > sysgrid::kMaxRows)
        return -1;
    ShiftRows(row, count);
    m_rows += count;
    if (m_maxRows < m_rows)
        m_maxRows = m_rows;
    // An insertion at the cursor's own row pushes the cursor down, so it stays with its contents.
    if (m_cursorRow >= row)
        m_cursorRow += count;
    if (m_inputRow >= row)
        m_inputRow += count;
    // Inserting 2 rows at 3 turns a selection of 3..5 into 5..7; inserting them at 4, inside it,
    // stretches it to 3..7.
    if (m_selFrom >= 0 && m_selFrom >= row) {
        m_selFrom += count;
        m_selTo += count;
    } else if (m_selFrom >= 0 && m_selTo >= row)
        m_selTo += count;
    ClampCursor();
    return 0;
}

int GridModel::DeleteRows(int row, int count)
{
    if (row < 0 || count < 0 || row >= m_rows)
        return -1;
    if (count == 0)
        return 0;
    // Cuts the count to the rows that exist: deleting 5 rows from row 8 of 10 removes 2.
    if (count > m_rows - row)
        count = m_rows - row;
    // The doomed rows must be gone before the shift, since the rows below take over their keys.
    m_cells.erase(m_cells.lower_bound(row), m_cells.lower_bound(row + count));
    ShiftRows(row + count, -count);
    m_rows -= count;
    // After deleting 3 rows from row 4, a cursor on row 8 moves to 5, and one on the deleted row 5
    // lands on 4. ClampCursor corrects it if row 4 no longer exists.
    if (m_cursorRow >= row + count)
        m_cursorRow -= count;
    else if (m_cursorRow >= row)
        m_cursorRow = row;
    if (m_inputRow >= row + count)
        m_inputRow -= count;
    else if (m_inputRow >= row)
        m_inputRow = row;
    if (m_selFrom >= 0)
        ClearLineSelection();
    ClampCursor();
    return 0;
}

void GridModel::ShiftRows(int row, int delta)
{
    if (delta == 0)
        return;
    // Rows are collected apart and put back afterwards. Reinserting during the walk with delta 2
    // would put row 5 on the key of an unmoved row 7, and the walk would meet it again. Only the
    // owning pointers move, not the cells.
    std::map<int, std::unique_ptr<Row>> moved;
    for (auto it = m_cells.lower_bound(row); it != m_cells.end();) {
        if (it->first + delta >= 0)
            moved.emplace(it->first + delta, std::move(it->second));
        it = m_cells.erase(it);
    }
    for (auto& row : moved)
        m_cells[row.first] = std::move(row.second);
}

void GridModel::ClearCells()
{
    m_cells.clear();
}

int GridModel::SetInputCell(int column, int row)
{
    // Header cells and hidden cells are accepted too, unlike for the cursor, which needs a shown
    // data cell.
    if (!InRoom(column, row))
        return -1;
    m_inputColumn = column;
    m_inputRow = row;
    return 0;
}

int GridModel::SetCursor(int column, int row)
{
    if (!IsDataCell(column, row))
        return -1;
    m_cursorColumn = column;
    m_cursorRow = row;
    return 0;
}

void GridModel::ClampCursor()
{
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    if (HasDataCells()) {
        m_cursorColumn = clamp(m_cursorColumn, m_headerColumns, m_columns - 1);
        m_cursorRow = clamp(m_cursorRow, m_headerRows, m_rows - 1);
    } else {
        // Without data cells the cursor waits where the first data cell would be, so it may lie
        // outside the extents.
        m_cursorColumn = m_headerColumns;
        m_cursorRow = m_headerRows;
    }
    // The input cell returns to the origin instead of the nearest cell.
    if (!InRoom(m_inputColumn, m_inputRow)) {
        m_inputColumn = 0;
        m_inputRow = 0;
    }
}

void GridModel::SetLineSelection(int anchor, int to)
{
    if (anchor > to) {
        int t = anchor;
        anchor = to;
        to = t;
    }
    // With 1 header row and 10 rows, a call with 12 and 0 is swapped to 0..12 and then cut to
    // 1..9. If nothing remains, the old selection is cleared as well.
    if (anchor < m_headerRows)
        anchor = m_headerRows;
    if (to >= m_rows)
        to = m_rows - 1;
    if (anchor > to) {
        ClearLineSelection();
        return;
    }
    m_selFrom = anchor;
    m_selTo = to;
}

void GridModel::ClearLineSelection()
{
    m_selFrom = m_selTo = -1;
}

int GridModel::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= sysgrid::kMaxColumns || width < 0 || width > 100000)
        return -1;
    // Skipped columns are filled with -1 so that they keep following the default width; 0 is a
    // real width and hides the column.
    if (column >= int(m_widths.size()))
        m_widths.resize(size_t(column) + 1, -1);
    m_widths[size_t(column)] = width;
    return 0;
}

int GridModel::ColumnWidth(int column) const
{
    if (column < 0)
        return 0;
    if (column < int(m_widths.size()) && m_widths[size_t(column)] >= 0)
        return m_widths[size_t(column)];
    return m_defaultWidth;
}

int GridModel::SetOption(int option, long value)
{
    if (option < 0 || option > 1000)
        return -1;
    if (option == sysgrid::kOptRowHeight && (value < 0 || value > 1000))
        return -1;
    m_options[option] = value;
    return 0;
}

long GridModel::GetOption(int option) const
{
    // Looks up without operator[], which would add an entry; an option never set reads as 0.
    auto it = m_options.find(option);
    return it == m_options.end() ? 0 : it->second;
}
