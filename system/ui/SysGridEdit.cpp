// SysGrid: the cell editors.
#include "SysGrid.h"

#include "GridCellText.h"
#include "SysGridControl.h"

using namespace sysgrid;

namespace {
// Property that links the EDIT window to its SysGrid. StartEdit sets it, EditSubclass looks it up,
// and WM_NCDESTROY removes it.
const char* const kEditProp = "SysGridEditor";
}   // namespace

// Closes the editor and throws its text away without moving the focus, repainting or telling the
// owner. CancelEdit does the first two, and EndEdit(false) also sends SGN_EDITCANCELLED.
void SysGrid::DropEditor()
{
    if (!m_editing)
        return;
    m_editing = false;
    // Opening or closing an editor raises the serial, which marks commits already posted as stale.
    // If edit 5 loses the focus and is then closed, the serial is 6, and the posted 5 no longer
    // matches.
    ++m_editSerial;
    // A control owns its window, so it is merely told to finish; the plain EDIT belongs to the
    // grid and is destroyed.
    if (m_editControl)
        m_editControl->EndEdit();
    else if (m_editWindow && IsWindow(m_editWindow))
        DestroyWindow(m_editWindow);
    m_editWindow = nullptr;
    m_editControl = nullptr;
}

// Entry point for SysGridControlCombo::ShowList. An editor that is already open counts as success,
// and showList then has no effect.
int SysGrid::OpenEditor(bool showList)
{
    if (m_editing)
        return 1;
    int column = m_model.CursorColumn(), row = m_model.CursorRow();
    if (!m_model.IsDataCell(column, row))
        return 0;
    return StartEdit(0, showList, true) ? 1 : 0;
}

void SysGrid::CancelEdit()
{
    if (!m_editing)
        return;
    int column = m_editColumn, row = m_editRow;
    ++m_editSerial;
    // Cleared before SetFocus, because the editor's WM_KILLFOCUS arrives during that call and
    // OnEditorLostFocus must find no edit to commit.
    m_editing = false;
    // The focus goes back to the grid before the editor goes away.
    if ((GetFocus() == m_editWindow || IsChild(m_editWindow, GetFocus())) && hwnd)
        SetFocus(hwnd);
    if (m_editControl)
        m_editControl->EndEdit();
    else if (m_editWindow)
        DestroyWindow(m_editWindow);
    m_editWindow = nullptr;
    m_editControl = nullptr;
    InvalidateCell(column, row);
}

// Opens an editor on the cursor cell and returns whether one is open. typedChar above 0 starts
// with that character in place of the old text. The owner can destroy the grid or start an edit
// during a notification, so the state is checked again after each step that may call out.
bool SysGrid::StartEdit(int typedChar, bool showList, bool askMayEdit)
{
    if (m_editing || IsGone())
        return m_editing;
    int column = m_model.CursorColumn(), row = m_model.CursorRow();
    if (!m_model.IsDataCell(column, row))
        return false;
    // Scrolling comes first because GetCellRect below has to find the cell on screen, and the text
    // is requested before its kind is examined.
    EnsureVisible(column, row);
    AskForText(column, row);
    if (IsGone())
        return false;
    // OnChar has already asked SGN_MAYEDIT and passes false, so the owner is not asked twice for
    // one key.
    if (askMayEdit) {
        if (!Notify(SGN_MAYEDIT, WPARAM(column), row) || IsGone())
            return false;
        if (m_editing)
            return true;
    }
    std::string text = m_model.GetText(column, row);
    // Cells of another kind, such as check cells, have no text editor; ToggleCheck changes those.
    if (gridtext::KindOf(text) != gridtext::CellKind::Text)
        return false;
    RECT cell;
    if (!GetCellRect(column, row, cell))
        return false;
    SysGridControl* control = GetControlObject(m_model.GetControl(column, row));

    // The whole edit state is in place before BeginEdit, since that call moves the focus and
    // messages may reach the grid while it runs. If no window comes back, the state is undone.
    m_editColumn = column;
    m_editRow = row;
    ++m_editSerial;
    if (control && control->HasEditor()) {
        m_editControl = control;
        m_editing = true;
        m_editWindow = control->BeginEdit(cell, text, typedChar, showList);
        if (!m_editWindow) {
            m_editing = false;
            m_editControl = nullptr;
            return false;
        }
        InvalidateCell(column, row);
        return true;
    }
    bool password = IsPasswordColumn(column);
    if (IsGone())
        return false;
    // Created without WS_VISIBLE, so it appears only after its font, text and selection are set.
    DWORD style = WS_CHILD | ES_AUTOHSCROLL | (password ? ES_PASSWORD : 0);
    HWND edit = CreateWindowExA(0, "EDIT", "", style, cell.left + 1, cell.top + 1, cell.right - cell.left - 2,
                                cell.bottom - cell.top - 2, hwnd, nullptr,
                                reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE)), nullptr);
    if (!edit)
        return false;
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    SendMessageA(edit, EM_LIMITTEXT, 32767, 0);
    // Must come before the subclassing: EditSubclass treats a window without this property as a
    // stranger and bypasses the EDIT procedure.
    SetPropA(edit, kEditProp, this);
    m_editOldProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclass)));
    m_editWindow = edit;
    m_editControl = nullptr;
    m_editing = true;
    // A typed character replaces the old text, with the caret behind it at position 1. Otherwise
    // the old text is fully selected, so that typing replaces it and an arrow key keeps it.
    if (typedChar > 0) {
        char typed[2] = {char(typedChar), 0};
        SetWindowTextA(edit, typed);
        SendMessageA(edit, EM_SETSEL, 1, 1);
    } else {
        std::string shown = gridtext::SingleLine(text);
        SetWindowTextA(edit, shown.c_str());
        SendMessageA(edit, EM_SETSEL, 0, -1);
    }
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    InvalidateCell(column, row);
    // Taking the focus can run code that ends the edit or destroys the grid, so the result is read
    // afresh.
    return !IsGone() && m_editing;
}

// Keeps the editor over its cell after the layout or scroll position changes. A cell out of view
// just hides the editor; the edit itself goes on.
void SysGrid::PositionEditor()
{
    if (!m_editing || !m_editWindow)
        return;
    RECT cell;
    if (!GetCellRect(m_editColumn, m_editRow, cell)) {
        ShowWindow(m_editWindow, SW_HIDE);
        return;
    }
    if (m_editControl) {
        RECT r;
        // A control's editor chooses its own height in BeginEdit, so only its position and width
        // follow the cell.
        GetWindowRect(m_editWindow, &r);
        SetWindowPos(m_editWindow, nullptr, cell.left, cell.top, cell.right - cell.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // A cell of 100 by 20 gives an EDIT of 98 by 18, the same inset as in StartEdit.
        // SWP_SHOWWINDOW brings back one that was hidden while its cell was out of view.
        SetWindowPos(m_editWindow, nullptr, cell.left + 1, cell.top + 1, cell.right - cell.left - 2,
                     cell.bottom - cell.top - 2, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

// Ends the edit in a fixed order: read the text, return the focus, remove the editor, then tell
// the owner. By the time the owner hears of it no editor is left, so the owner may open another or
// destroy the grid. Callers must test IsGone afterwards.
void SysGrid::EndEdit(bool commit)
{
    if (!m_editing)
        return;
    int column = m_editColumn, row = m_editRow;
    ++m_editSerial;
    std::string text;
    // Also stops re-entry: an EndEdit call or focus loss arising from the steps below finds no
    // edit.
    m_editing = false;
    if (!m_editControl && m_editWindow) {
        // GetWindowTextLength may report more than is really copied, so the string is cut to the
        // count GetWindowText returns.
        int length = GetWindowTextLengthA(m_editWindow);
        if (length > 0) {
            text.assign(size_t(length) + 1, '\0');
            int got = GetWindowTextA(m_editWindow, &text[0], length + 1);
            text.resize(size_t(got > 0 ? got : 0));
        }
    }
    // The focus goes back to the grid before the editor goes away.
    if ((GetFocus() == m_editWindow || IsChild(m_editWindow, GetFocus())) && hwnd)
        SetFocus(hwnd);
    if (IsGone())
        return;
    // A control turns its selection into cell text as it closes, so its text is fetched here and
    // not above.
    if (m_editControl)
        text = m_editControl->EndEdit();
    else if (m_editWindow)
        DestroyWindow(m_editWindow);
    m_editWindow = nullptr;
    m_editControl = nullptr;
    if (!commit) {
        InvalidateCell(column, row);
        Notify(SGN_EDITCANCELLED, WPARAM(column), row);
        return;
    }
    CommitText(column, row, text);
}

// Common path for a finished editor, a toggled check and a colour chosen by double click. The
// owner's nonzero answer stores the text; zero leaves the model as it is.
void SysGrid::CommitText(int column, int row, const std::string& text)
{
    // An unchanged text is no change: the owner hears only of real edits.
    if (m_model.HasText(column, row) && m_model.GetText(column, row) == text) {
        InvalidateCell(column, row);
        return;
    }
    // A cell without a text that is left empty stays without one.
    if (!m_model.HasText(column, row) && text.empty()) {
        InvalidateCell(column, row);
        return;
    }
    // During the notification the cursor and the input cell are the edited cell.
    if (m_model.CursorColumn() != column || m_model.CursorRow() != row)
        m_model.SetCursor(column, row);
    m_model.SetInputCell(column, row);
    LRESULT keep = Notify(SGN_COMMIT, WPARAM(column), reinterpret_cast<LPARAM>(text.c_str()));
    if (IsGone())
        return;
    // The owner may have removed rows or columns during the notification, so the position is
    // checked again. A header row's text can affect the layout, hence the wider update.
    if (keep && m_model.InRoom(column, row)) {
        m_model.SetText(column, row, text);
        if (row < m_model.HeaderRows())
            AfterLayoutChange();
    }
    InvalidateCell(column, row);
}

// An open edit is committed first. The text is read after the owner has agreed, so a change made
// during SGN_MAYEDIT is included.
void SysGrid::ToggleCheck(int column, int row)
{
    if (m_editing) {
        EndEdit(true);
        if (IsGone())
            return;
    }
    if (!Notify(SGN_MAYEDIT, WPARAM(column), row) || IsGone())
        return;
    CommitText(column, row, gridtext::ToggledCheck(m_model.GetText(column, row)));
}

// EndEdit and CancelEdit clear m_editing before moving the focus, so only a loss they did not
// cause gets past this test.
void SysGrid::OnEditorLostFocus()
{
    if (!m_editing || !hwnd)
        return;
    // Closed later, outside the editor's own focus message; a newer edit ignores it.
    PostMessageA(hwnd, kMsgPostedCommit, m_editSerial, 0);
}

// Shared by both subclass procedures. With handled left false the key goes on to the editor's own
// procedure, whatever is returned; with true the caller must stop, because the editor may already
// be destroyed.
LRESULT SysGrid::EditorKey(HWND editor, UINT key, bool& handled)
{
    handled = false;
    bool functionKey = key >= VK_F1 && key <= VK_F24;
    bool combo = m_editControl != nullptr;
    // A control's editor is addressed with combo box messages here, so another kind of control
    // window would have to answer them suitably.
    bool listShown = combo && SendMessageA(editor, CB_GETDROPPEDSTATE, 0, 0);
    // The owner gets first refusal on Escape and function keys, and a nonzero answer consumes the
    // key. Escape that merely closes a list is not offered.
    if (key == VK_ESCAPE || functionKey) {
        if (!(key == VK_ESCAPE && listShown)) {
            if (Notify(SGN_KEY, key, 0)) {
                handled = true;
                return 0;
            }
            // The owner closed the editor itself, so the key must not be passed on to it.
            if (IsGone() || !m_editing) {
                handled = true;
                return 0;
            }
        }
    }
    switch (key) {
    case VK_ESCAPE:
        if (listShown)
            return 0;   // the list closes, the edit goes on
        handled = true;
        EndEdit(false);
        return 0;
    case VK_RETURN:
        if (listShown)
            SendMessageA(editor, CB_SHOWDROPDOWN, FALSE, 0);
        handled = true;
        EndEdit(true);
        return 0;
    case VK_TAB: {
        handled = true;
        // Read before EndEdit, which can run owner code for a while.
        bool back = GetKeyState(VK_SHIFT) < 0;
        EndEdit(true);
        if (!IsGone())
            MoveByKey(back ? GridMove::Previous : GridMove::Next);
        return 0;
    }
    // In a text editor these keys commit and move the cursor.
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        if (combo)
            return 0;   // the list's own keys
        handled = true;
        EndEdit(true);
        if (!IsGone())
            MoveByKey(key == VK_UP      ? GridMove::Up
                      : key == VK_DOWN  ? GridMove::Down
                      : key == VK_PRIOR ? GridMove::PageUp
                                        : GridMove::PageDown);
        return 0;
    default: return 0;
    }
}

LRESULT CALLBACK SysGrid::EditSubclass(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* grid = static_cast<SysGrid*>(GetPropA(editor, kEditProp));
    if (!grid)
        return DefWindowProcA(editor, message, wParam, lParam);
    // Held in a local because EditorKey can end the edit before this call returns.
    WNDPROC old = grid->m_editOldProc;
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProcA(old, editor, message, wParam, lParam);
        auto* msg = reinterpret_cast<MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN: {
        // A window that is no longer the current editor can still receive messages while it is
        // being closed; those must not touch a newer edit.
        if (grid->m_editing && grid->m_editWindow == editor) {
            bool handled = false;
            LRESULT r = grid->EditorKey(editor, UINT(wParam), handled);
            if (handled)
                return r;
        }
        break;
    }
    case WM_CHAR:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB)
            return 0;
        break;
    case WM_KILLFOCUS: {
        LRESULT r = CallWindowProcA(old, editor, message, wParam, lParam);
        if (grid->m_editing && grid->m_editWindow == editor)
            grid->OnEditorLostFocus();
        return r;
    }
    // The last message of the window. The property goes and the old procedure is restored, so
    // nothing leads from this window to the grid any more.
    case WM_NCDESTROY: {
        RemovePropA(editor, kEditProp);
        SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        return CallWindowProcA(old, editor, message, wParam, lParam);
    }
    default: break;
    }
    return CallWindowProcA(old, editor, message, wParam, lParam);
}
