/*
 * Shows and edits grid cells that carry a control: plain text in the base class, a choice from a
 * real combo box, or a colour with a swatch. The grid attaches a control, asks it to draw, and for
 * one with its own editor calls BeginEdit and later EndEdit, whose returned string becomes the
 * candidate cell text. The combo box window exists independently of any grid, moving between a
 * hidden parking window and the grid's window on Attach and Detach. While editing, its subclass
 * procedure hands keys and focus loss back to the grid, which decides when the edit ends.
 */
#include "SysGridControl.h"

#include "GridCellText.h"
#include "SysGrid.h"

#include <commdlg.h>

#include <cstdio>

namespace {

// Combo boxes live as children of this hidden window until a grid takes them.
HWND ParkingWindow()
{
    // Created on first use and again if the window has since been destroyed. A WS_CHILD combo box
    // cannot be created without a parent, so this window stands in before a grid is known.
    static HWND parking = nullptr;
    if (!parking || !IsWindow(parking))
        parking = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    return parking;
}

// Property name under which the control's pointer is kept on the combo box window, so that the
// static ComboSubclass can find its object.
const char* const kComboProp = "SysGridCombo";

}   // namespace

// ---- SysGridControl -----------------------------------------------------------------------

SysGridControl::~SysGridControl() = default;

std::string SysGridControl::DisplayText(const std::string& cellText) const
{
    return gridtext::SingleLine(cellText);
}

// Draws on one line, with an ellipsis when the text is too wide. DT_NOPREFIX keeps an ampersand in
// the text visible instead of turning it into an underline.
void SysGridControl::DrawCell(HDC dc, const RECT& cell, const std::string& cellText, COLORREF textColor)
{
    std::string shown = DisplayText(cellText);
    RECT r = cell;
    r.left += 3;
    r.right -= 2;
    SetTextColor(dc, textColor);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, shown.c_str(), int(shown.size()), &r,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Default for a control without an editor. SysGrid::StartEdit checks HasEditor first and opens its
// own EDIT window for such a control, so a class that returns true there must override both
// BeginEdit and EndEdit.
HWND SysGridControl::BeginEdit(const RECT&, const std::string&, int, bool)
{
    return nullptr;
}

std::string SysGridControl::EndEdit()
{
    return std::string();
}

bool SysGridControl::DoubleClick(const std::string&, std::string&)
{
    return false;
}

void SysGridControl::SetFont(HFONT) {}

// Stores a plain pointer without taking ownership; Detach clears it again. Overrides must call
// these base versions, because GetGrid and the editing code rely on m_grid.
void SysGridControl::Attach(SysGrid* grid)
{
    m_grid = grid;
}

void SysGridControl::Detach()
{
    m_grid = nullptr;
}

// ---- SysGridControlCombo ------------------------------------------------------------------

SysGridControlCombo::SysGridControlCombo(int listOnly, int sorted, int indexText) : m_indexText(indexText)
{
    // CBS_DROPDOWNLIST limits the user to the entries, while CBS_DROPDOWN also accepts typed text,
    // which EndEdit has to handle separately.
    DWORD style = WS_CHILD | WS_VSCROLL | CBS_HASSTRINGS | (listOnly ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
    if (sorted)
        style |= CBS_SORT;
    m_combo = CreateWindowExA(0, "COMBOBOX", "", style, 0, 0, 100, 200, ParkingWindow(), nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (m_combo) {
        // The property is set before the procedure is replaced, because ComboSubclass sends
        // messages to DefWindowProc when it finds no property, bypassing the combo box's own code.
        SetPropA(m_combo, kComboProp, this);
        m_oldProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(m_combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboSubclass)));
    }
}

SysGridControlCombo::~SysGridControlCombo()
{
    // The window may already have gone with a parent, hence IsWindow. The old procedure is
    // restored before the property is removed, so the messages of DestroyWindow go straight to the
    // combo box code and no longer reach this object.
    if (m_combo && IsWindow(m_combo)) {
        SetWindowLongPtrA(m_combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
        RemovePropA(m_combo, kComboProp);
        DestroyWindow(m_combo);
    }
}

// Null text, a missing window and a combo box error all give -1. In a sorted box the index is the
// entry's place at that moment; a later entry sorted before it moves it up by one.
int SysGridControlCombo::AddString(const char* text)
{
    if (!m_combo || !text)
        return -1;
    LRESULT r = SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    return r < 0 ? -1 : int(r);
}

int SysGridControlCombo::GetCount() const
{
    if (!m_combo)
        return 0;
    LRESULT n = SendMessageA(m_combo, CB_GETCOUNT, 0, 0);
    return n < 0 ? 0 : int(n);
}

HWND SysGridControlCombo::GetListWindow() const
{
    if (!m_combo)
        return nullptr;
    // cbSize must be filled in before GetComboBoxInfo, which rejects a structure of unknown size.
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    return GetComboBoxInfo(m_combo, &info) ? info.hwndList : nullptr;
}

int SysGridControlCombo::IsListShown() const
{
    return m_combo && SendMessageA(m_combo, CB_GETDROPPEDSTATE, 0, 0) ? 1 : 0;
}

int SysGridControlCombo::ShowList(int show)
{
    if (!m_combo)
        return 0;
    // An open editor just has its list shown or hidden. Otherwise only showing can do something:
    // the cursor cell must carry this very control, and the grid then opens the editor, which
    // comes back through BeginEdit with showList set.
    if (m_editing) {
        SendMessageA(m_combo, CB_SHOWDROPDOWN, show ? TRUE : FALSE, 0);
        return 1;
    }
    if (!show || !m_grid)
        return 0;
    const GridModel& model = m_grid->Model();
    int number = model.GetControl(model.CursorColumn(), model.CursorRow());
    if (number <= 0 || m_grid->GetControlObject(number) != this)
        return 0;
    return m_grid->OpenEditor(true);
}

// Maps a cell text to an entry, or -1 for none. With index text, "2" means the third entry, and in
// a box of three entries "3" gives -1. Otherwise the whole entry text must match, ignoring case as
// CB_FINDSTRINGEXACT does. Callers check m_combo first.
int SysGridControlCombo::IndexOf(const std::string& cellText) const
{
    if (m_indexText) {
        long index = gridtext::LeadingNumber(cellText);
        return index >= 0 && index < GetCount() ? int(index) : -1;
    }
    LRESULT found = SendMessageA(m_combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(cellText.c_str()));
    return found < 0 ? -1 : int(found);
}

std::string SysGridControlCombo::DisplayText(const std::string& cellText) const
{
    if (!m_combo)
        return std::string();
    if (!m_indexText)
        return gridtext::SingleLine(cellText);
    // With index text the cell holds a number but shows the entry it points to; an index outside
    // the list shows nothing.
    int index = IndexOf(cellText);
    if (index < 0)
        return std::string();
    LRESULT length = SendMessageA(m_combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length <= 0 || length > 65535)
        return std::string();
    // CB_GETLBTEXTLEN does not count the terminating zero, which CB_GETLBTEXT does write, so one
    // more byte is reserved and then cut off.
    std::string text(size_t(length) + 1, '\0');
    SendMessageA(m_combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(size_t(length));
    return text;
}

HWND SysGridControlCombo::BeginEdit(const RECT& cell, const std::string& cellText, int typedChar, bool showList)
{
    if (!m_combo || !m_grid)
        return nullptr;
    int height = cell.bottom - cell.top;
    // Item height -1 addresses the closed selection field. A cell 20 high gives a field of 14, and
    // a cell 12 high is held at the minimum of 8.
    int itemHeight = height - 6 > 8 ? height - 6 : 8;
    SendMessageA(m_combo, CB_SETITEMHEIGHT, WPARAM(-1), itemHeight);
    // A combo box's window height includes its dropped list. Room for eight entries is added: with
    // entries 13 high that is 8 * 15 = 120, so a cell 20 high gives a window height of 140.
    int listHeight = 8 * (int(SendMessageA(m_combo, CB_GETITEMHEIGHT, 0, 0)) + 2);
    MoveWindow(m_combo, cell.left, cell.top, cell.right - cell.left, height + listHeight, FALSE);
    // An index of -1 clears the selection, so a text without a matching entry does not leave the
    // previous cell's choice standing.
    SendMessageA(m_combo, CB_SETCURSEL, WPARAM(IndexOf(cellText)), 0);
    // A typed character picks the first entry beginning with it. If none does, CB_SELECTSTRING
    // leaves the selection made from the cell text.
    if (typedChar > 0) {
        char prefix[2] = {char(typedChar), 0};
        SendMessageA(m_combo, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(prefix));
    }
    // Set before the focus moves, because ComboSubclass passes keys and focus loss to the grid
    // only while this flag is on.
    m_editing = true;
    SetWindowPos(m_combo, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetFocus(m_combo);
    if (showList)
        SendMessageA(m_combo, CB_SHOWDROPDOWN, TRUE, 0);
    return m_combo;
}

std::string SysGridControlCombo::EndEdit()
{
    if (!m_combo)
        return std::string();
    // Cleared first, so that a focus loss caused by hiding the box is not reported to the grid as
    // a reason to commit.
    m_editing = false;
    std::string text;
    LRESULT sel = SendMessageA(m_combo, CB_GETCURSEL, 0, 0);
    if (sel >= 0) {
        // The result has the form IndexOf reads back: choosing the third entry gives "2" with
        // index text, otherwise the entry's own text.
        if (m_indexText) {
            text = std::to_string(sel);
        } else {
            LRESULT length = SendMessageA(m_combo, CB_GETLBTEXTLEN, WPARAM(sel), 0);
            if (length > 0 && length < 65536) {
                text.assign(size_t(length) + 1, '\0');
                SendMessageA(m_combo, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(&text[0]));
                text.resize(size_t(length));
            }
        }
    } else if (!m_indexText) {
        int length = GetWindowTextLengthA(m_combo);
        text.assign(size_t(length) + 1, '\0');
        GetWindowTextA(m_combo, &text[0], length + 1);
        text.resize(size_t(length));
    }
    SendMessageA(m_combo, CB_SHOWDROPDOWN, FALSE, 0);
    ::ShowWindow(m_combo, SW_HIDE);
    return text;
}

void SysGridControlCombo::SetFont(HFONT font)
{
    if (m_combo)
        SendMessageA(m_combo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// Moves the box from the parking window into the grid, hidden and in the grid's font. A grid
// without a window yet only gets the pointer stored.
void SysGridControlCombo::Attach(SysGrid* grid)
{
    SysGridControl::Attach(grid);
    if (m_combo && grid && grid->hwnd) {
        SetParent(m_combo, grid->hwnd);
        ::ShowWindow(m_combo, SW_HIDE);
        SetFont(grid->GetFont());
    }
}

// Destroying a window destroys its children, so the box must leave the grid before the grid's
// window goes. Its entries survive and the control can be attached again.
void SysGridControlCombo::Detach()
{
    if (m_combo && IsWindow(m_combo)) {
        ::ShowWindow(m_combo, SW_HIDE);
        SetParent(m_combo, ParkingWindow());
    }
    m_editing = false;
    SysGridControl::Detach();
}

LRESULT CALLBACK SysGridControlCombo::ComboSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<SysGridControlCombo*>(GetPropA(hwnd, kComboProp));
    if (!self)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    // Read before any handler runs, since ending the edit can change the control's state.
    WNDPROC old = self->m_oldProc;
    if (self->m_editing && self->m_grid) {
        if (message == WM_GETDLGCODE) {
            LRESULT code = CallWindowProcA(old, hwnd, message, wParam, lParam);
            auto* msg = reinterpret_cast<MSG*>(lParam);
            // DLGC_WANTMESSAGE claims Enter and Escape for the editor; in a dialog they would
            // otherwise trigger the default or cancel button.
            if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        if (message == WM_KEYDOWN) {
            bool handled = false;
            LRESULT r = self->m_grid->EditorKey(hwnd, UINT(wParam), handled);
            if (handled)
                return r;
        }
        // These characters accompany keys that are dealt with as WM_KEYDOWN, so the box must not
        // take them as input too.
        if (message == WM_CHAR && (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB))
            return 0;
        if (message == WM_KILLFOCUS) {
            // The combo box finishes its own focus handling first. That can notify its parent and
            // run other code, so m_grid is tested again afterwards.
            LRESULT r = CallWindowProcA(old, hwnd, message, wParam, lParam);
            if (self->m_grid)
                self->m_grid->OnEditorLostFocus();
            return r;
        }
    }
    return CallWindowProcA(old, hwnd, message, wParam, lParam);
}

// ---- SysGridControlColor ------------------------------------------------------------------

COLORREF SysGridControlColor::GetColorFromString(const char* text)
{
    return COLORREF(gridtext::ColorFromString(text ? text : ""));
}

void SysGridControlColor::DrawCell(HDC dc, const RECT& cell, const std::string& cellText, COLORREF textColor)
{
    // The swatch is a square at most 14 wide, centred vertically. A cell 20 high gives 16, cut to
    // 14, with 3 above and below. At 2 or less it is not drawn.
    int size = cell.bottom - cell.top - 4;
    if (size > 14)
        size = 14;
    RECT swatch = {cell.left + 3, cell.top + (cell.bottom - cell.top - size) / 2, 0, 0};
    swatch.right = swatch.left + size;
    swatch.bottom = swatch.top + size;
    if (size > 2) {
        HBRUSH brush = CreateSolidBrush(GetColorFromString(cellText.c_str()));
        FillRect(dc, &swatch, brush);
        DeleteObject(brush);
        FrameRect(dc, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    RECT rest = cell;
    // The base class adds its own margin of 3, so with a swatch of 14 the text starts 21 from the
    // cell's left edge.
    rest.left = swatch.right + 1;
    SysGridControl::DrawCell(dc, rest, cellText, textColor);
}

bool SysGridControlColor::DoubleClick(const std::string& cellText, std::string& newText)
{
    // Shared by all colour controls: the dialog writes the user's custom colours back here, and
    // they last until the process ends.
    static COLORREF custom[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    CHOOSECOLORA choose = {};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = m_grid ? m_grid->hwnd : nullptr;
    choose.rgbResult = GetColorFromString(cellText.c_str());
    choose.lpCustColors = custom;
    // CC_RGBINIT makes the dialog start from the cell's present colour in rgbResult.
    choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    // Cancelling returns false and leaves newText untouched, so the grid commits nothing.
    if (!ChooseColorA(&choose))
        return false;
    newText = gridtext::ColorToString(choose.rgbResult);
    return true;
}
