/*
 * Replaces a placeholder control on a settings page by a one-column grid in which a list setting
 * is edited row by row. Row 0 is the header, the entries follow, and the last row is kept empty
 * for a new one. Create fills the grid from the stored text, Notify answers the grid's messages
 * and adds or removes rows, and Value turns the cells back into text. When calendars are given,
 * the rows below the header get a chooser whose item data carries the calendar ids.
 */
#include "WorkerListEditor_win32.h"

#include "SysGrid.h"
#include "SysGridControl.h"

namespace {
constexpr int kColumn = 0;
}

void WorkerListEditor::Create(HWND page, HINSTANCE module, int placeholderId, HWND behind, const std::string& header,
                              int base, const std::string& value,
                              const std::vector<WorkerPages::CalendarChoice>* calendars)
{
    HWND placeholder = GetDlgItem(page, placeholderId);
    RECT r{};
    GetWindowRect(placeholder, &r);
    // Treats the rectangle as two points and turns screen coordinates into those of the page.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    ShowWindow(placeholder, SW_HIDE);

    m_base = base;
    m_grid = new SysGrid();
    if (!m_grid->CreateWin(page, module, r.left, r.top, r.right - r.left, r.bottom - r.top)) {
        delete m_grid;
        // A null m_grid marks the failed creation; Window, Owns, Rows, SetInUse and Value test for
        // it.
        m_grid = nullptr;
        return;
    }
    HWND grid = m_grid->hwnd;
    // The hidden placeholder keeps its id, so the grid needs another: 1005 gives 11005.
    SetWindowLongPtrA(grid, GWLP_ID, placeholderId + 10000);
    m_grid->SetMessageStart(base);
    m_grid->SetOptionShowCursorAlways(0);
    SendMessageA(grid, WM_SETFONT, WPARAM(SendMessageA(placeholder, WM_GETFONT, 0, 0)), TRUE);
    // The place in the window order is also the place in the page's tab order, hence `behind`.
    SetWindowPos(grid, behind ? behind : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowLongPtrA(grid, GWL_STYLE, GetWindowLongPtrA(grid, GWL_STYLE) | WS_TABSTOP);
    SetWindowLongPtrA(grid, GWL_EXSTYLE, GetWindowLongPtrA(grid, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    // The new edge style takes effect only with SWP_FRAMECHANGED.
    SetWindowPos(grid, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);

    std::vector<std::string> entries =
        calendars ? WorkerPages::CalendarCells(value, *calendars) : WorkerSettings::ListEntries(value);
    // Header plus empty last row: three entries make 5 rows, with the entries in rows 1 to 3 and
    // row 4 empty.
    int rows = int(entries.size()) + 2;
    m_grid->SetMaxExtents(1, rows);
    m_grid->SetExtents(1, rows);
    m_grid->SetHeader(0, 1);
    m_grid->SetColumnWidth(kColumn,
                           (r.right - r.left) - GetSystemMetrics(SM_CXHSCROLL) - 3 - 2 * GetSystemMetrics(SM_CXEDGE));
    m_grid->Input(kColumn, 0, header.c_str());
    for (size_t i = 0; i < entries.size(); ++i)
        m_grid->Input(kColumn, int(i) + 1, entries[i].c_str());
    m_grid->Input(kColumn, rows - 1, "");
    m_grid->SetOptionAskColor(1);

    if (calendars) {
        m_combo = new SysGridControlCombo(1, 0, 1);
        m_comboNumber = m_grid->RegisterControl(m_combo);
        for (const WorkerPages::CalendarChoice& c : *calendars) {
            // A negative index means that the text was not added, so there is no item to carry the
            // id.
            int index = m_combo->AddString(c.text.c_str());
            if (index >= 0)
                SendMessageA(m_combo->GetWindow(), CB_SETITEMDATA, WPARAM(index), LPARAM(c.id));
        }
        // Starts at 1 because the header gets no chooser.
        for (int row = 1; row < rows; ++row)
            SetChooser(row);
    }
    ShowWindow(grid, SW_SHOW);
}

HWND WorkerListEditor::Window() const
{
    return m_grid ? m_grid->hwnd : nullptr;
}

bool WorkerListEditor::Owns(UINT message) const
{
    return m_grid && int(message) >= m_base && int(message) <= m_base + sysgrid::kSgnLast;
}

int WorkerListEditor::Rows() const
{
    return m_grid ? m_grid->GetExtentY() : 0;
}

void WorkerListEditor::SetChooser(int row)
{
    // Does nothing for a plain list, or when registering the chooser gave 0.
    if (m_combo && m_comboNumber)
        m_grid->SetControl(kColumn, row, m_comboNumber);
}

void WorkerListEditor::RemoveRow(int row)
{
    m_grid->DeleteRows(row, 1);
}

void WorkerListEditor::SetInUse(bool inUse)
{
    m_inUse = inUse;
    // The repaint makes the grid ask for its cell colour again, which Notify picks by m_inUse.
    if (m_grid)
        InvalidateRect(m_grid->hwnd, nullptr, TRUE);
}

// Call this just for messages that Owns accepts, since m_grid is used here without a test.
// `result` is set when true is returned and left alone otherwise; `changed` is reset on each call.
bool WorkerListEditor::Notify(UINT message, WPARAM wParam, LPARAM lParam, bool mayEdit, LRESULT& result, bool& changed)
{
    changed = false;
    int offset = int(message) - m_base;
    int last = Rows() - 1;
    switch (offset) {
    case sysgrid::SGN_MAYEDIT:
        if (int(lParam) == 0 || !mayEdit)
            return false;
        result = 1;
        return true;
    case sysgrid::SGN_COMMIT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        int row = m_grid->GetCursorY();
        bool empty = !text || !*text;
        // Text in the empty last row adds an entry. With last = 4 the grid grows to 6 rows, the
        // text goes into row 4, and row 5 becomes the new empty row with its chooser.
        if (!empty && row == last) {
            m_grid->SetExtents(1, last + 2);
            m_grid->Input(kColumn, row, text);
            m_grid->Input(kColumn, last + 1, "");
            SetChooser(last + 1);
            changed = true;
            result = 0;
            return true;
        }
        // Clearing an entry removes its row. The header and the last row are exempt, so the grid
        // keeps both. `result` is 0 where the rows were changed here and 1 for a plain edit.
        if (empty && row != last && row > 0) {
            RemoveRow(row);
            changed = true;
            result = 0;
            return true;
        }
        result = 1;
        return true;
    }
    case sysgrid::SGN_KEY: {
        // When another window has the focus, such as a cell's editor, the key is not taken as a
        // wish to remove the row.
        if (wParam != VK_DELETE || GetFocus() != m_grid->hwnd)
            return false;
        int row = m_grid->GetCursorY();
        if (row > 0 && row < last) {
            RemoveRow(row);
            changed = true;
        }
        // Also 1 on the header and the last row, where nothing is removed.
        result = 1;
        return true;
    }
    case sysgrid::SGN_CELLCOLOR: result = LRESULT(GetSysColor(m_inUse ? COLOR_WINDOW : COLOR_BTNFACE)); return true;
    default: return false;
    }
}

std::string WorkerListEditor::Value() const
{
    if (!m_grid)
        return std::string();
    std::vector<std::string> cells;
    // Skips the header but includes the empty last row, so the joining functions get an empty cell
    // as well.
    for (int row = 1; row < Rows(); ++row)
        cells.emplace_back(m_grid->GetTextDirect(kColumn, row));
    if (!m_combo)
        return WorkerPages::JoinRows(cells);
    // The ids from the chooser's item data.
    std::vector<WorkerPages::CalendarChoice> choices;
    // Entry i of the choices has the id of item i in the chooser; the texts are not filled in.
    int count = m_combo->GetCount();
    for (int i = 0; i < count; ++i) {
        WorkerPages::CalendarChoice c;
        c.id = int32_t(SendMessageA(m_combo->GetWindow(), CB_GETITEMDATA, WPARAM(i), 0));
        choices.push_back(c);
    }
    return WorkerPages::CalendarListFromCells(cells, choices);
}
