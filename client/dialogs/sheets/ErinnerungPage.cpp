// The reminder page of every object sheet: a relative or fixed reminder, the e-mail addresses
// in a grid that always ends with one empty row, and the mail-only box; the apply goes through
// ReminderPage::Apply. A KalWindow member, reached through its page trampoline.
#include "KalPropertySheet.h"
#include "KalWindow.h"
#include "ObjectSheetIds.h"
#include "ObjectSheets.h"
#include "OmbraObject.h"
#include "ReminderPageValues.h"
#include "ResString.h"
#include "SheetControls.h"
#include "SysGrid.h"

using namespace sheetctl;

namespace {

// Messages the page sends to itself. Each of the first four sets a box together with the enabled
// state of its fields, so the two cannot drift apart; the callers keep the boxes exclusive by
// unticking one before ticking the other.
constexpr UINT kUntickRelative = 1690, kUntickFixed = 1691, kTickRelative = 1692, kTickFixed = 1693, kMailPart = 1694;
constexpr int kGridBase = 1801;
constexpr int kNumberLimit = 6;
constexpr int kNumberRead = 99;

// Needs an edit object; the page procedure returns early without one.
bool HasTime(KalObjectSheet& sheet)
{
    return sheet.EditObject->HasTime() != 0;
}
bool AnyReminder(HWND page)
{
    return IsChecked(page, IDC_REM_RELATIVE) || IsChecked(page, IDC_REM_FIXED);
}

// The address rows: 1 to the row before the empty last one.
int AddressCount(SysGrid& grid)
{
    // Row 0 is the header and the last row is the empty one: 5 rows hold 3 addresses, in rows 1 to
    // 3. A grid of 2 rows holds none.
    return grid.GetExtentY() > 2 ? grid.GetExtentY() - 2 : 0;
}

void UpdateMailOnly(HWND page, SysGrid* grid)
{
    Enable(page, IDC_REM_MAIL_ONLY, grid && AddressCount(*grid) > 0);
}

// Depends on the selected unit as well as on the object, so it has to run after each change of the
// unit.
void UpdateAtTime(HWND page, KalObjectSheet& sheet)
{
    Enable(page, IDC_REM_AT, ReminderPage::AtTimeEnabled(GetSelection(page, IDC_REM_UNIT), HasTime(sheet)));
}

// The flag records whether the mail part is switched on, and AlignMailPart compares it with the
// boxes to notice a change. It is set even if there is no grid to repaint.
void SetGridActive(KalObjectSheet& sheet, bool active)
{
    SysGrid* grid = sheet.ErinnerungGrid;
    sheet.reminderGridActive = active;
    if (!grid)
        return;
    grid->SetOptionBackgroundColor(GetSysColor(active ? COLOR_WINDOW : COLOR_BTNFACE));
    InvalidateRect(grid->hwnd, nullptr, TRUE);
}

// Cuts the grid down to the header and one empty row, the smallest shape that the row arithmetic
// here allows. The addresses in it are lost.
void EmptyGrid(SysGrid& grid, HINSTANCE instance, int headerText)
{
    grid.SetExtents(1, 2);
    grid.Input(0, 0, LoadResString(instance, UINT(headerText)).c_str());
    grid.Input(0, 1, "");
}

// Puts the grid exactly where the template's placeholder stands and takes over its font. Addresses
// are loaded only if the object has a reminder; otherwise the grid starts inactive with its empty
// row.
void MakeGrid(KalWindow& window, KalObjectSheet& sheet, HWND page, bool valid)
{
    HWND placeholder = GetDlgItem(page, IDC_GRID_PLACEHOLDER);
    RECT r;
    GetWindowRect(placeholder, &r);
    // The rectangle is in screen coordinates, but a child window is placed in those of its parent.
    // The count 2 converts both corners.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    ShowWindow(placeholder, SW_HIDE);
    auto* grid = new SysGrid();
    if (!grid->CreateWin(page, window.Instance(), r.left, r.top, r.right - r.left, r.bottom - r.top)) {
        // The sheet's grid pointer is not set in this case, so the rest of the page works without
        // an address list.
        delete grid;
        return;
    }
    SendMessageA(grid->hwnd, WM_SETFONT, WPARAM(SendMessageA(placeholder, WM_GETFONT, 0, 0)), TRUE);
    sheet.ErinnerungGrid = grid;
    grid->SetMessageStart(kGridBase);
    grid->SetOptionShowCursorAlways(0);
    grid->SetOptionAskColor(1);
    const OmbraErinnerung& reminder = sheet.EditObject->GetErinnerung();
    const int addresses = valid ? reminder.GetEMailCount() : 0;
    // Two rows more than addresses, for the header and the empty last row: 3 addresses need 5
    // rows.
    grid->SetMaxExtents(1, addresses + 2);
    grid->SetExtents(1, addresses + 2);
    grid->SetHeader(0, 1);
    // Leaves room for a vertical scroll bar, so that the column still fits once the list is long
    // enough to scroll.
    grid->SetColumnWidth(0, (r.right - r.left) - GetSystemMetrics(SM_CXVSCROLL) - 3);
    grid->Input(0, 0, LoadResString(window.Instance(), IDS_EMAIL_HEADER).c_str());
    String address;
    for (int i = 0; i < addresses && reminder.GetEMail(i, address); ++i)
        grid->Input(0, i + 1, address.GetS());
    grid->Input(0, addresses + 1, "");
    SetGridActive(sheet, valid);
    SetWindowLongPtrA(grid->hwnd, GWL_STYLE, GetWindowLongPtrA(grid->hwnd, GWL_STYLE) | WS_TABSTOP);
    // The tab key follows the z-order of the controls; placing the grid behind the time field
    // makes it the next stop after it.
    SetWindowPos(grid->hwnd, GetDlgItem(page, IDC_REM_TIME), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void InitPage(KalWindow& window, KalObjectSheet& sheet, HWND page)
{
    const OmbraObject& object = *sheet.EditObject;
    const bool hasTime = HasTime(sheet);
    // An object without a time of day skips the first two units, so the same index means another
    // unit there. That is why the index is always judged together with HasTime.
    FillListRange(page, IDC_REM_UNIT, window.Instance(), hasTime ? IDS_UNIT_MINUTES : IDS_UNIT_MINUTES + 2,
                  ReminderPage::UnitCount(hasTime));
    Select(page, IDC_REM_UNIT, 0);
    SendDlgItemMessageA(page, IDC_REM_NUMBER, EM_LIMITTEXT, kNumberLimit, 0);
    SetPicture(page, IDC_REM_AT, sheet.texts.GetTimePicture());
    SetPicture(page, IDC_REM_TIME, sheet.texts.GetTimePicture());
    SetPicture(page, IDC_REM_DATE, sheet.texts.GetShortDatePicture());

    const ReminderPage::Controls c = ReminderPage::FromObject(object);
    if (!c.relative && !c.fixed) {
        SendMessageA(page, kUntickRelative, 0, 0);
        SendMessageA(page, kUntickFixed, 0, 0);
    } else if (c.relative) {
        SendMessageA(page, kUntickFixed, 0, 0);
        SetDlgItemTextA(page, IDC_REM_NUMBER, c.number.c_str());
        // The unit must be selected before the tick message is sent, since its handler reads the
        // unit to decide whether the time field is enabled.
        Select(page, IDC_REM_UNIT, c.unitIndex);
        SetTime(page, IDC_REM_AT, c.at);
        SendMessageA(page, kTickRelative, 0, 0);
    } else {
        SendMessageA(page, kUntickRelative, 0, 0);
        SetDate(page, IDC_REM_DATE, c.fixedDate);
        SetTime(page, IDC_REM_TIME, c.fixedTime);
        SendMessageA(page, kTickFixed, 0, 0);
    }
    // For a recurring object the fixed reminder cannot be chosen on this page.
    if (object.IsWiederkehrend())
        Enable(page, IDC_REM_FIXED, false);
    // Comes after the boxes are set, because the grid asks the page for its cell colour and the
    // answer depends on them.
    MakeGrid(window, sheet, page, c.relative || c.fixed);
    UpdateMailOnly(page, sheet.ErinnerungGrid);
    Check(page, IDC_REM_MAIL_ONLY, c.mailOnly);
}

// Message 1694: the e-mail part follows the reminder boxes.
void AlignMailPart(KalWindow& window, KalObjectSheet& sheet, HWND page)
{
    SysGrid* grid = sheet.ErinnerungGrid;
    if (!grid)
        return;
    const bool any = AnyReminder(page);
    // Acts only on a change between some reminder and none. Switching from relative to fixed
    // leaves the addresses alone, as the message arrives after both boxes have their new state.
    if (!any && sheet.reminderGridActive) {
        // An open cell editor is closed without taking its text before the rows beneath it
        // disappear.
        grid->CancelEdit();
        EmptyGrid(*grid, window.Instance(), IDS_EMAIL_HEADER_OFF);
        SetGridActive(sheet, false);
        Enable(page, IDC_REM_MAIL_ONLY, false);
    } else if (any && !sheet.reminderGridActive) {
        SetGridActive(sheet, true);
        UpdateMailOnly(page, grid);
    }
}

void DeleteAddressRow(HWND page, SysGrid& grid, int row)
{
    // Neither the header nor the empty last row may be deleted. With 5 rows only 1 to 3 pass.
    if (row < 1 || row > AddressCount(grid))
        return;
    grid.DeleteRows(row, 1);
    InvalidateRect(grid.hwnd, nullptr, TRUE);
    UpdateMailOnly(page, &grid);
}

// 1802: a text entered into the current cell.
INT_PTR TextEntered(HWND page, SysGrid& grid, const char* text)
{
    // Keeps exactly one empty row at the end. The answer 1 leaves the entered text to the grid; 0
    // is given where the page has already changed the rows itself.
    const int row = grid.GetCursorY();
    if (row <= 0)
        return AnswerSheet(page, 1);
    const bool empty = !text || !*text;
    const bool lastRow = row == grid.GetExtentY() - 1;
    // Emptying an address removes its row, so that no gap remains between the addresses.
    if (empty && !lastRow) {
        DeleteAddressRow(page, grid, row);
        return AnswerSheet(page, 0);
    }
    // Text in the last row makes it an address and a new empty row follows: with 4 rows the text
    // goes into row 3, the grid grows to 5 and row 4 is cleared.
    if (!empty && lastRow) {
        grid.Input(0, row, text);
        grid.SetMaxExtents(1, grid.GetExtentY() + 1);
        grid.SetExtents(1, grid.GetExtentY() + 1);
        grid.Input(0, grid.GetExtentY() - 1, "");
        Enable(page, IDC_REM_MAIL_ONLY, true);
        InvalidateRect(grid.hwnd, nullptr, TRUE);
        return AnswerSheet(page, 0);
    }
    return AnswerSheet(page, 1);
}

INT_PTR Apply(KalWindow& window, KalObjectSheet& sheet, HWND page)
{
    ReminderPage::Controls c;
    c.relative = IsChecked(page, IDC_REM_RELATIVE);
    c.fixed = IsChecked(page, IDC_REM_FIXED);
    c.unitIndex = GetSelection(page, IDC_REM_UNIT);
    c.number = GetText(page, IDC_REM_NUMBER, kNumberRead);
    c.at = GetTime(page, IDC_REM_AT);
    c.fixedDate = GetDate(page, IDC_REM_DATE);
    c.fixedTime = GetTime(page, IDC_REM_TIME);
    if (SysGrid* grid = sheet.ErinnerungGrid) {
        // Address i of the list comes from row i + 1, which the handling of a bad address below
        // relies on.
        for (int row = 1; row <= AddressCount(*grid); ++row)
            c.addresses.push_back(grid->GetTextDirect(0, row));
    }
    c.mailOnly = IsChecked(page, IDC_REM_MAIL_ONLY);
    XDatum today;
    today.SetLocal();
    XTime now;
    now.SetCurrent();
    const ReminderPage::Result result = ReminderPage::Apply(c, *sheet.EditObject, today, now);
    switch (result.outcome) {
    case ReminderPage::Outcome::kNoBaseDate:
        ResMessageBox(window.GetHwnd(), window.Instance(), IDS_NEED_BASE_DATE, IDS_NEED_BASE_DATE_CAPTION, MB_ICONHAND);
        return RefuseObjectApply(sheet, page);
    case ReminderPage::Outcome::kBadAddress: {
        const std::string& address = c.addresses[size_t(result.badRow)];
        MessageBoxA(window.GetHwnd(), FormatResString(window.Instance(), IDS_BAD_EMAIL, {address}).c_str(),
                    LoadResString(window.Instance(), IDS_BAD_EMAIL_CAPTION).c_str(), MB_ICONHAND);
        // The bad row is counted from 0 without the header, so the first address, 0, puts the
        // cursor on row 1.
        if (sheet.ErinnerungGrid)
            sheet.ErinnerungGrid->SetCursor(0, result.badRow + 1);
        return RefuseObjectApply(sheet, page);
    }
    // A reminder in the past brings only a warning; the page still counts as applied.
    case ReminderPage::Outcome::kInPast:
        ResMessageBox(window.GetHwnd(), window.Instance(), IDS_REMINDER_PAST, IDS_REMINDER_PAST_CAPTION,
                      MB_ICONEXCLAMATION);
        break;
    case ReminderPage::Outcome::kApplied: break;
    }
    // Reached only if the values were accepted, since both refusals return before it.
    sheet.SheetApplied = 1;
    return FALSE;
}

}   // namespace

// Handles the page's own messages, its controls and the grid's notifications. All state lives in
// the sheet, so without a sheet or edit object nothing is handled.
INT_PTR KalWindow::ErinnerungPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    KalObjectSheet* sheet = GetObjectSheet();
    if (!sheet || !sheet->EditObject)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: InitPage(*this, *sheet, page); return TRUE;
    case kUntickRelative:
        Check(page, IDC_REM_RELATIVE, false);
        Enable(page, IDC_REM_NUMBER, false);
        Enable(page, IDC_REM_UNIT, false);
        Enable(page, IDC_REM_AT, false);
        return TRUE;
    case kUntickFixed:
        Check(page, IDC_REM_FIXED, false);
        Enable(page, IDC_REM_DATE, false);
        Enable(page, IDC_REM_TIME, false);
        return TRUE;
    case kTickRelative:
        Check(page, IDC_REM_RELATIVE, true);
        Enable(page, IDC_REM_NUMBER, true);
        Enable(page, IDC_REM_UNIT, true);
        UpdateAtTime(page, *sheet);
        return TRUE;
    case kTickFixed:
        Check(page, IDC_REM_FIXED, true);
        Enable(page, IDC_REM_DATE, true);
        Enable(page, IDC_REM_TIME, true);
        return TRUE;
    case kMailPart: AlignMailPart(*this, *sheet, page); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (HIWORD(wParam) == BN_CLICKED && id == IDC_REM_RELATIVE) {
            if (IsChecked(page, id)) {
                // The other reminder is unticked first, so that at most one is on when the mail
                // part is aligned.
                SendMessageA(page, kUntickFixed, 0, 0);
                SendMessageA(page, kTickRelative, 0, 0);
            } else {
                SendMessageA(page, kUntickRelative, 0, 0);
            }
            SendMessageA(page, kMailPart, 0, 0);
            return TRUE;
        }
        if (HIWORD(wParam) == BN_CLICKED && id == IDC_REM_FIXED) {
            if (IsChecked(page, id)) {
                SendMessageA(page, kUntickRelative, 0, 0);
                SendMessageA(page, kTickFixed, 0, 0);
            } else {
                SendMessageA(page, kUntickFixed, 0, 0);
            }
            SendMessageA(page, kMailPart, 0, 0);
            return TRUE;
        }
        if (HIWORD(wParam) == CBN_SELCHANGE && id == IDC_REM_UNIT) {
            // Without a selection the first unit is taken, so that UpdateAtTime gets a valid
            // index.
            if (GetSelection(page, id) < 0)
                Select(page, id, 0);
            UpdateAtTime(page, *sheet);
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: return AnswerPageNotify(page, lParam, [&] { return Apply(*this, *sheet, page); });
    case kGridBase + sysgrid::SGN_MAYEDIT: return AnswerSheet(page, AnyReminder(page) && int(lParam) > 0 ? 1 : 0);
    case kGridBase + sysgrid::SGN_COMMIT:
        if (!sheet->ErinnerungGrid)
            return AnswerSheet(page, 1);
        return TextEntered(page, *sheet->ErinnerungGrid, reinterpret_cast<const char*>(lParam));
    case kGridBase + sysgrid::SGN_KEY:
        // The key deletes a row only while the grid itself has the focus, not while another window
        // such as a cell editor has it.
        if (wParam == VK_DELETE && sheet->ErinnerungGrid && GetFocus() == sheet->ErinnerungGrid->hwnd)
            DeleteAddressRow(page, *sheet->ErinnerungGrid, sheet->ErinnerungGrid->GetCursorY());
        return AnswerSheet(page, wParam == VK_DELETE ? 1 : 0);
    case kGridBase + sysgrid::SGN_CELLCOLOR:
        // Follows the boxes directly, giving the same two colours that SetGridActive uses for the
        // background.
        return AnswerSheet(page, LONG_PTR(GetSysColor(AnyReminder(page) ? COLOR_WINDOW : COLOR_BTNFACE)));
    // The grid's window is destroyed together with the page, so the pointer is cleared to keep
    // later calls from using it.
    case WM_DESTROY: sheet->ErinnerungGrid = nullptr; return FALSE;
    default: return FALSE;
    }
}
