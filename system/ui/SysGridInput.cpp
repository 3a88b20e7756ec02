// SysGrid: keyboard, mouse, scrolling and the clipboard.
#include "SysGrid.h"

#include "GridCellText.h"
#include "SysGridControl.h"

#include <cstring>
#include <map>

using namespace sysgrid;

namespace {
// GetKeyState sets the high bit of its result while the key is down, which makes it negative. It
// reflects the key as of the message being handled, not the present moment.
bool KeyDown(int key)
{
    return GetKeyState(key) < 0;
}
}   // namespace

// GridComputeMove receives the cursor cell and replaces it with the target; false means there is
// nowhere to go. The number of visible rows sets the length of a page move.
void SysGrid::MoveByKey(GridMove move)
{
    int column = m_model.CursorColumn(), row = m_model.CursorRow();
    GridGeometry g = Geometry();
    if (!GridComputeMove(m_model, move, g.VisibleRows(), column, row))
        return;
    MoveCursorByUser(column, row);
}

// The owner sees the key first; a nonzero answer consumes it.
void SysGrid::OnKeyDown(UINT key)
{
    if (Notify(SGN_KEY, key, 0))
        return;
    if (IsGone())
        return;
    bool control = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    long dlgCode = m_model.GetOption(kOptDlgCode);
    switch (key) {
    // Arrow and page keys do nothing with Ctrl held, while Home and End then go to the first or
    // last cell instead of the ends reached without it.
    case VK_LEFT:
        if (!control)
            MoveByKey(GridMove::Left);
        break;
    case VK_RIGHT:
        if (!control)
            MoveByKey(GridMove::Right);
        break;
    case VK_UP:
        if (!control)
            MoveByKey(GridMove::Up);
        break;
    case VK_DOWN:
        if (!control)
            MoveByKey(GridMove::Down);
        break;
    case VK_PRIOR:
        if (!control)
            MoveByKey(GridMove::PageUp);
        break;
    case VK_NEXT:
        if (!control)
            MoveByKey(GridMove::PageDown);
        break;
    case VK_HOME: MoveByKey(control ? GridMove::First : GridMove::Home); break;
    case VK_END: MoveByKey(control ? GridMove::Last : GridMove::End); break;
    case VK_TAB:
        // Tab moves the cursor only if the grid's dialog code option claims it; otherwise it is
        // left for moving between controls.
        if (dlgCode & (DLGC_WANTTAB | DLGC_WANTALLKEYS))
            MoveByKey(shift ? GridMove::Previous : GridMove::Next);
        break;
    case VK_RETURN: {
        int column = m_model.CursorColumn(), row = m_model.CursorRow();
        if (!m_model.IsDataCell(column, row))
            break;
        // Enter switches a check cell and opens the editor on other data cells. Both paths ask the
        // owner SGN_MAYEDIT.
        if (gridtext::KindOf(m_model.GetText(column, row)) == gridtext::CellKind::Check)
            ToggleCheck(column, row);
        else
            StartEdit(0, false, true);
        break;
    }
    case VK_DELETE:
        if (m_model.HasLineSelection())
            DeleteSelectedLines();
        break;
    case 'C':
        if (control && !shift)
            CopyToClipboard();
        break;
    case 'V':
        // Pasting replaces whole lines, so it needs the line selection option; copying does not.
        if (control && !shift && m_model.GetOption(kOptLineSelect))
            PasteLines();
        break;
    default: break;
    }
}

void SysGrid::OnChar(UINT ch)
{
    if (m_editing)
        return;
    // Control characters also arrive here, for example 3 for Ctrl+C, and must not start an edit.
    if (ch < 32 || ch == 127)
        return;
    int column = m_model.CursorColumn(), row = m_model.CursorRow();
    if (!m_model.IsDataCell(column, row))
        return;
    AskForText(column, row);
    if (IsGone())
        return;
    // A check cell reacts to the space bar alone; other characters are dropped.
    if (gridtext::KindOf(m_model.GetText(column, row)) == gridtext::CellKind::Check) {
        if (ch == ' ')
            ToggleCheck(column, row);
        return;
    }
    if (!Notify(SGN_MAYEDIT, WPARAM(column), row) || IsGone())
        return;
    // The answer counts the other way round from SGN_MAYEDIT: nonzero stops the grid from opening
    // its editor.
    if (m_model.GetOption(kOptAskTyping)) {
        if (Notify(SGN_TYPINGEDIT, 0, row) != 0 || IsGone())
            return;
    }
    // Permission has been obtained above, so askMayEdit is false.
    StartEdit(int(ch), false, false);
}

// Handles, in this order, a column border, a line header and a cell. Each call that can reach the
// owner is followed by an IsGone test, since the owner may destroy the grid there.
void SysGrid::OnMouseDown(int x, int y, bool right, bool doubleClick)
{
    // The grid takes the focus unless it is already in the grid or in its open editor.
    if (GetFocus() != hwnd && !(m_editing && (GetFocus() == m_editWindow || IsChild(m_editWindow, GetFocus())))) {
        SetFocus(hwnd);
        if (IsGone())
            return;
    }
    int column, row;
    GridHit hit = Geometry().HitTest(x, y, column, row);
    if (!right && !doubleClick && hit == GridHit::ColumnBorder) {
        if (m_editing)
            EndEdit(true);
        if (IsGone())
            return;
        // The starting position and width are remembered so that OnMouseMove works out each width
        // from the start of the drag, without adding up rounding or clamping.
        m_drag = Drag::Column;
        m_dragColumn = column;
        m_dragStartX = x;
        m_dragStartWidth = m_model.ColumnWidth(column);
        SetCapture(hwnd);
        return;
    }
    if (hit == GridHit::HeaderColumn && !right && m_model.GetOption(kOptLineSelect)) {
        if (m_editing)
            EndEdit(true);
        if (IsGone())
            return;
        int anchor = (KeyDown(VK_SHIFT) && m_model.HasLineSelection()) ? m_dragAnchor : row;
        m_dragAnchor = anchor;
        m_model.SetLineSelection(anchor, row);
        m_drag = Drag::Lines;
        SetCapture(hwnd);
        InvalidateAll();
        return;
    }
    if (hit != GridHit::Cell)
        return;
    if (m_model.HasLineSelection()) {
        m_model.ClearLineSelection();
        InvalidateAll();
    }
    // The move can be refused, or the owner can put the cursor elsewhere while being told of it.
    // The click then has no further effect on the cell under the mouse.
    if (!MoveCursorByUser(column, row) || IsGone())
        return;
    if (m_model.CursorColumn() != column || m_model.CursorRow() != row)
        return;
    if (right) {
        Notify(SGN_RIGHTCLICK, 0, MAKELPARAM(x, y));
        return;
    }
    AskForText(column, row);
    if (IsGone())
        return;
    std::string text = m_model.GetText(column, row);
    bool check = gridtext::KindOf(text) == gridtext::CellKind::Check;
    if (doubleClick) {
        if (Notify(SGN_DBLCLICK, WPARAM(column), row) || IsGone())
            return;
        if (check)
            return;   // the first click has switched it already
        SysGridControl* control = GetControlObject(m_model.GetControl(column, row));
        // A control without an editor, such as the colour control, handles the double click
        // itself. Its new text goes through CommitText, so the owner hears of it like a typed
        // edit.
        if (control && !control->HasEditor()) {
            if (!Notify(SGN_MAYEDIT, WPARAM(column), row) || IsGone())
                return;
            std::string changed;
            if (control->DoubleClick(text, changed) && !IsGone())
                CommitText(column, row, changed);
            return;
        }
        StartEdit(0, false, true);
        return;
    }
    if (check) {
        RECT cell, box;
        // The box accepts clicks up to two pixels outside it: one spanning 10 to 23 across takes x
        // from 8 to 24. Elsewhere in the cell a click just moves the cursor.
        if (GetCellRect(column, row, cell) && CheckBoxRect(cell, box) && x >= box.left - 2 && x < box.right + 2 &&
            y >= box.top - 2 && y < box.bottom + 2)
            ToggleCheck(column, row);
    }
}

void SysGrid::OnMouseMove(int x, int y)
{
    if (m_drag == Drag::Column) {
        // A column 80 wide grabbed at x = 200 becomes 30 at x = 150. At x = 100 the sum is -20 and
        // the width is held at 2, so the border can still be grabbed.
        int width = m_dragStartWidth + (x - m_dragStartX);
        if (width < 2)
            width = 2;
        if (width != m_model.ColumnWidth(m_dragColumn))
            SetColumnWidth(m_dragColumn, width);
    } else if (m_drag == Drag::Lines) {
        GridGeometry g = Geometry();
        int row;
        // Dragging above the data scrolls up by one row per mouse move, and dragging below the
        // window brings the next row into view; the selection follows up to the first or last row.
        if (y < g.HeaderHeight()) {
            row = m_top > m_model.HeaderRows() ? m_top - 1 : m_model.HeaderRows();
            SetTopRow(row);
        } else if (y >= g.ClientHeight()) {
            row = g.LastVisibleRow() + 1 < m_model.Rows() ? g.LastVisibleRow() + 1 : m_model.Rows() - 1;
            EnsureVisible(m_model.CursorColumn(), row);
        } else {
            // With top row 10, headers 20 high and rows 16 high, y = 60 gives 10 + 40 / 16 = 12.
            // Below the last row the result is held there.
            long long r = m_top + (y - g.HeaderHeight()) / DataRowHeight();
            row = int(r >= m_model.Rows() ? m_model.Rows() - 1 : r);
        }
        m_model.SetLineSelection(m_dragAnchor, row);
        InvalidateAll();
    }
}

void SysGrid::OnMouseUp()
{
    if (m_drag != Drag::None) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; the drag must
        // already be over by then.
        m_drag = Drag::None;
        ReleaseCapture();
    }
}

void SysGrid::OnScroll(int bar, int code)
{
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    // SIF_ALL also fetches nTrackPos, which holds the full thumb position, while the scroll
    // message itself carries just 16 bits.
    si.fMask = SIF_ALL;
    GetScrollInfo(hwnd, bar, &si);
    GridGeometry g = Geometry();
    int pos = bar == SB_VERT ? m_top : m_left;
    int page = bar == SB_VERT ? g.VisibleRows() : (si.nPage > 0 ? int(si.nPage) : 1);
    switch (code) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK: pos = si.nTrackPos; break;
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = bar == SB_VERT ? m_model.Rows() : m_model.Columns(); break;
    // Other codes, such as the one that ends a scroll, leave an open edit alone.
    default: return;
    }
    // The edit is committed before the cells move beneath it.
    if (m_editing) {
        EndEdit(true);
        if (IsGone())
            return;
    }
    // The position may lie outside the range here, for example -1 after a line up at the top;
    // limiting it is left to the setters.
    if (bar == SB_VERT)
        SetTopRow(pos);
    else
        SetLeftColumn(pos);
}

// Copies the selected lines across all data columns, or just the cursor cell when no lines are
// selected. All texts are collected before the clipboard is opened, so it is not held while the
// owner answers notifications.
void SysGrid::CopyToClipboard()
{
    int from, to;
    std::vector<int> columns;
    if (m_model.HasLineSelection()) {
        from = m_model.LineSelectFrom();
        to = m_model.LineSelectTo();
        for (int c = m_model.HeaderColumns(); c < m_model.Columns(); ++c)
            columns.push_back(c);
    } else {
        from = to = m_model.CursorRow();
        columns.push_back(m_model.CursorColumn());
    }
    // Also covers a grid without data columns, where the list is empty and column -1 stands for no
    // cell.
    if (!m_model.IsDataCell(columns.empty() ? -1 : columns.front(), from))
        return;
    std::map<int, bool> allowed;
    bool any = false;
    for (int c : columns) {
        // Permission is asked once per column, not per cell. If no column is allowed, the
        // clipboard keeps its content.
        allowed[c] = Notify(SGN_MAYCOPY, WPARAM(c), 0) != 0;
        if (IsGone())
            return;
        any = any || allowed[c];
    }
    if (!any)
        return;
    std::vector<std::vector<std::string>> table;
    for (int r = from; r <= to; ++r) {
        std::vector<std::string> line;
        for (int c : columns) {
            if (allowed[c]) {
                AskForText(c, r);
                if (IsGone())
                    return;
            }
            // A refused column yields empty cells and is not left out, so the others keep their
            // places: with the middle of three refused, a line is "a", "", "c".
            line.push_back(allowed[c] ? m_model.GetText(c, r) : std::string());
        }
        table.push_back(std::move(line));
    }
    // A single cell is copied as its bare text, without the table format.
    std::string text = columns.size() == 1 && from == to ? table[0][0] : gridtext::BuildClipboardTable(table);
    if (!OpenClipboard(hwnd))
        return;
    EmptyClipboard();
    // The clipboard needs movable memory, and CF_TEXT needs a terminating zero, hence the extra
    // byte.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (memory) {
        if (void* p = GlobalLock(memory)) {
            memcpy(p, text.c_str(), text.size() + 1);
            GlobalUnlock(memory);
            // On success the system owns the block and it must not be freed here; on failure it is
            // still ours.
            if (!SetClipboardData(CF_TEXT, memory))
                GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

// Writes clipboard lines over the rows from the cursor row down, starting at the first data column
// whatever column the cursor is in. Cells are stored directly, not through CommitText, so the
// owner gets the paste notifications and no SGN_COMMIT.
void SysGrid::PasteLines()
{
    if (m_editing)
        return;
    std::string text;
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(hwnd))
        return;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        SIZE_T size = GlobalSize(data);
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            // Bounded by the block's size: a block without its terminating zero ends there.
            size_t n = 0;
            while (n < size && p[n])
                ++n;
            text.assign(p, n);
            GlobalUnlock(data);
        }
    }
    // Closed before the first notification, so owner code can use the clipboard.
    CloseClipboard();
    auto table = gridtext::ParseClipboardTable(text);
    if (table.empty() || !m_model.HasDataCells())
        return;
    size_t width = 0;
    for (const auto& line : table)
        width = line.size() > width ? line.size() : width;
    // The lines go to the cursor row as it is now, whatever the owner does to make room.
    int start = m_model.CursorRow(), cursorColumn = m_model.CursorColumn();
    // Tells the owner the widest line's cell count and the number of lines, so that it can make
    // room. A zero answer refuses the whole paste.
    GridPasteRecord record = {hwnd, int(width), int(table.size())};
    if (!Notify(SGN_PASTEROWS, 0, reinterpret_cast<LPARAM>(&record)) || IsGone())
        return;
    std::map<int, bool> columnAllowed;
    for (size_t i = 0; i < table.size(); ++i) {
        int row = start + int(i);
        // Lines beyond the last row are dropped: five lines pasted at row 8 of a grid with 10 rows
        // fill rows 8 and 9. Surplus columns are dropped likewise.
        if (row >= m_model.Rows())
            break;
        for (size_t j = 0; j < table[i].size(); ++j) {
            int column = m_model.HeaderColumns() + int(j);
            if (column >= m_model.Columns())
                break;
            // Each column is asked about once, when its first cell comes up, and the answer holds
            // for the rest of the paste.
            auto it = columnAllowed.find(column);
            if (it == columnAllowed.end()) {
                it = columnAllowed.emplace(column, Notify(SGN_MAYPASTECOLUMN, WPARAM(column), 0) != 0).first;
                if (IsGone())
                    return;
            }
            if (!it->second)
                continue;
            // Set before the question, so that during SGN_MAYPASTETEXT the input cell tells the
            // owner the row, which the message itself does not carry.
            m_model.SetInputCell(column, row);
            if (Notify(SGN_MAYPASTETEXT, WPARAM(column), reinterpret_cast<LPARAM>(table[i][j].c_str())) && !IsGone())
                m_model.SetText(column, row, table[i][j]);
            if (IsGone())
                return;
        }
    }
    Notify(SGN_ROWSPASTED, 0, reinterpret_cast<LPARAM>(&record));
    if (IsGone())
        return;
    AfterLayoutChange();
    // The owner may have moved the cursor while making room; it returns to where the paste began
    // if that cell still exists.
    if (m_model.IsDataCell(cursorColumn, start) &&
        (m_model.CursorRow() != start || m_model.CursorColumn() != cursorColumn))
        SetCursorInternal(cursorColumn, start);
}

void SysGrid::DeleteSelectedLines()
{
    int from = m_model.LineSelectFrom(), to = m_model.LineSelectTo();
    if (from < 0)
        return;
    // The range is held in locals by now, and the selection would point at wrong rows once lines
    // go.
    m_model.ClearLineSelection();
    bool changed = false;
    // Runs from the bottom up, so a deletion does not shift the lines still to come: for 3 to 5,
    // removing 5 leaves 3 and 4 in place.
    for (int row = to; row >= from; --row) {
        // The owner may have removed rows itself during an earlier notification.
        if (row >= m_model.Rows())
            continue;
        LRESULT answer = Notify(SGN_DELETELINE, WPARAM(m_model.Rows()), row);
        if (IsGone())
            return;
        // Only the answer 2 makes the grid delete the row from its model; after any other answer
        // the grid leaves it.
        if (answer == 2) {
            m_model.DeleteRows(row, 1);
            changed = true;
        }
    }
    if (changed)
        AfterLayoutChange();
    else
        InvalidateAll();
}
