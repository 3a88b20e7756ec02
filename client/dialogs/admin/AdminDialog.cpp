/*
 * Runs administration dialogs modally: Run passes the dialog object as the creation parameter, the
 * thunk is instantiated with Proc, and Proc hands each message to the virtual Handle of the
 * derived dialog. Helpers read and fill controls, addressing list and combo boxes through one flag
 * and identifying entries by item data. The list grid functions share one layout: row 0 is the
 * header, the last row stays empty for new input, and the entries lie between.
 */
#include "AdminDialog.h"

#include "CalendarAdminTexts.h"
#include "KalDialogThunks.h"
#include "KalWindow.h"
#include "SysGrid.h"

#include <vector>

namespace {

INT_PTR CALLBACK AdminDialogThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return KalDialogThunk<AdminDialog, &AdminDialog::Proc>(dialog, message, wParam, lParam);
}

}   // namespace

INT_PTR AdminDialog::Run(int templateId, HWND owner, bool suspend)
{
    // The date and list view classes must be registered before the template is created, or a
    // dialog containing such controls fails to open.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_DATE_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    if (suspend)
        m_window.SuspendRefresh();
    // Returns only once the dialog has ended, so this object outlives its window; a failed
    // creation returns too, and the refresh is still resumed.
    const INT_PTR result = DialogBoxParamA(m_window.Instance(), MAKEINTRESOURCEA(templateId), owner, &AdminDialogThunk,
                                           reinterpret_cast<LPARAM>(this));
    if (suspend)
        m_window.ResumeRefresh();
    return result;
}

INT_PTR AdminDialog::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Handle(dialog, message, wParam, lParam);
}

OmbraKalender& AdminDialog::K()
{
    return m_window.GetKalender();
}

FileSet* AdminDialog::Fs()
{
    return m_window.GetKalender().GetFileSet();
}

bool AdminDialog::GridNotification(UINT message, int base, int& n)
{
    n = int(message) - base;
    // The lower bound is needed because a message below base gives a negative n, which would pass
    // the upper test. With base 1000, message 1003 gives n = 3. n is written even when the answer
    // is false.
    return message >= UINT(base) && n <= sysgrid::kSgnLast;
}

INT_PTR AdminDialog::Answer(HWND dialog, LRESULT result)
{
    // Set last before returning TRUE, since another message handled in between could overwrite the
    // stored result.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

int AdminBox(HWND owner, int textId, int captionId, UINT style)
{
    return MessageBoxA(owner, AdminText(textId), AdminText(captionId), style);
}

int AdminBoxText(HWND owner, const std::string& text, int captionId, UINT style)
{
    return MessageBoxA(owner, text.c_str(), AdminText(captionId), style);
}

std::string ControlText(HWND dialog, int id, int limit)
{
    // One extra byte holds the terminator; the zero fill yields an empty string if the control
    // cannot be read.
    std::vector<char> text(size_t(limit) + 1, '\0');
    GetDlgItemTextA(dialog, id, text.data(), limit + 1);
    return text.data();
}

LPARAM ListSelectionData(HWND list, bool combo, LPARAM fallback)
{
    const LRESULT index = SendMessageA(list, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (index < 0)
        return fallback;
    return SendMessageA(list, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(index), 0);
}

int AddListEntry(HWND list, bool combo, const std::string& text, LPARAM data)
{
    const LRESULT index =
        SendMessageA(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // A sorted list may insert anywhere, so the data goes to the index returned. A negative index
    // is an error and is passed back.
    if (index >= 0)
        SendMessageA(list, combo ? CB_SETITEMDATA : LB_SETITEMDATA, WPARAM(index), data);
    return int(index);
}

int SelectListData(HWND list, bool combo, LPARAM data)
{
    const LRESULT count = SendMessageA(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageA(list, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(i), 0) == data) {
            SendMessageA(list, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(i), 0);
            return int(i);
        }
    SendMessageA(list, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(-1), 0);
    return -1;
}

bool Clicked(WPARAM wParam)
{
    return HIWORD(wParam) == BN_CLICKED;
}

SysGrid* CreateGridOver(HWND dialog, int placeholder, int base)
{
    HWND place = GetDlgItem(dialog, placeholder);
    RECT r = {};
    GetWindowRect(place, &r);
    // Two points convert both corners of the rectangle from screen to dialog coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    ShowWindow(place, SW_HIDE);
    auto* grid = new SysGrid();
    if (!grid->CreateWin(dialog, reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)), r.left, r.top,
                         r.right - r.left, r.bottom - r.top)) {
        delete grid;
        return nullptr;
    }
    grid->SetMessageStart(base);
    grid->SetOptionShowCursorAlways(0);
    return grid;
}

void FillListGrid(SysGrid& grid, const std::vector<std::vector<std::string>>& rows, int columns)
{
    // Three entries give five rows: header 0, entries 1 to 3, empty row 4. Missing cells are
    // written as empty text.
    grid.SetExtents(columns, int(rows.size()) + 2);
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns; ++c)
            grid.Input(c, int(r) + 1, c < int(rows[r].size()) ? rows[r][size_t(c)].c_str() : "");
    for (int c = 0; c < columns; ++c)
        grid.Input(c, int(rows.size()) + 1, "");
}

LRESULT ListGridCommit(SysGrid& grid, int column, const char* text)
{
    const int rows = grid.GetExtentY();
    const int row = grid.GetCursorY();
    if (row < 1 || column != 0)
        return 1;
    const bool empty = !text || !*text;
    if (row == rows - 1) {
        if (empty)
            return 1;
        // With five rows, text entered in row 4 grows the grid to six and row 5 becomes the new
        // empty row.
        grid.SetExtents(-1, rows + 1);
        grid.Input(0, row, text);
        for (int c = 0; c < grid.GetExtentX(); ++c)
            grid.Input(c, rows, "");
        return 0;
    }
    if (!empty)
        return 1;
    // Answering 0 keeps the empty text from being stored in the entry that moves up into this row.
    grid.DeleteRows(row, 1);
    return 0;
}

bool ListGridDelete(SysGrid& grid)
{
    const int row = grid.GetCursorY();
    if (row < 1 || row >= grid.GetExtentY() - 1)
        return false;
    grid.DeleteRows(row, 1);
    return true;
}
