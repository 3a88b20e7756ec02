// The calendars page of every object sheet: a grid of the engine's calendars with a tick, the
// confirmation state and the login that set it; the apply writes the working copy's calendar
// list and refuses an empty one. A KalWindow member, reached through its page trampoline.
#include "KalPropertySheet.h"
#include "KalWindow.h"
#include "KalSchema.h"
#include "ObjectSheetIds.h"
#include "ObjectSheets.h"
#include "OmbraBenutzer.h"
#include "OmbraObject.h"
#include "FileSet.h"
#include "ResString.h"
#include "Select.h"
#include "SheetControls.h"
#include "SubTransaction.h"
#include "SysGrid.h"
#include "SysGridControl.h"
#include "Table.h"
#include "TableZugriff.h"

#include <memory>

namespace {

// The grid reports to the page with messages numbered from this base. SetMessageStart and the case
// labels in KalenderPageProc must use the same value, or the edit requests go unanswered.
constexpr int kGridBase = 1690;
// Column 4 lies within the five columns of SetMaxExtents but beyond the four of SetExtents. It
// carries the calendar id of its row, which ties the row back to the list at the apply.
constexpr int kTickColumn = 0, kNameColumn = 1, kStateColumn = 2, kLoginColumn = 3, kIdColumn = 4;
// The mark is the second character, which is where IsTicked looks. A mark that is itself a hex
// digit would be swallowed by the \x escape, so it would need a split literal.
const char kTicked[] = "\x01X";
const char kUnticked[] = "\x01 ";

bool IsTicked(SysGrid& grid, int row)
{
    return grid.GetTextDirect(kTickColumn, row)[1] == 'X';
}

int32_t CalendarId(SysGrid& grid, int row)
{
    return int32_t(atol(grid.GetTextDirect(kIdColumn, row)));
}

// The combo entries of the logins of table 15, in table order, each with its id.
void FillLogins(SysGridControlCombo& combo, FileSet* fs)
{
    // Without a file set the combo stays empty, so LoginIndex finds nothing and the login cells
    // start blank.
    if (!fs)
        return;
    // Declared before the select, so it is destroyed after it and spans the reading of all rows.
    SubTransaction tx(1);
    std::unique_ptr<Select> rows(fs->SelectTables(KalTable::Login, static_cast<TBed*>(nullptr)));
    for (long i = 0; rows && i < rows->GetCount(); ++i) {
        Table* row = rows->GetTable(i);
        if (!row)
            continue;
        long id = 0;
        String name;
        (*row)(1) >> id;
        (*row)(2) >> name;
        fs->FreeTable(row);
        // The id is attached at the index the combo returns, not at i: skipped rows make the two
        // differ.
        const int index = combo.AddString(name.GetS());
        if (index >= 0)
            SendMessageA(combo.GetWindow(), CB_SETITEMDATA, WPARAM(index), LPARAM(id));
    }
}

// Translates a stored login id into the combo index that the grid cell holds; -1 when no entry
// carries that id. Apply goes the opposite way through CB_GETITEMDATA.
int LoginIndex(SysGridControlCombo& combo, int32_t login)
{
    const int count = int(SendMessageA(combo.GetWindow(), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (int32_t(SendMessageA(combo.GetWindow(), CB_GETITEMDATA, WPARAM(i), 0)) == login)
            return i;
    return -1;
}

// Builds the grid and fills one row per calendar. The state and login cells hold combo indexes as
// decimal text, not the words of the entries, and Apply reads them back with atol.
void InitPage(KalWindow& window, KalObjectSheet& sheet, HWND page)
{
    HINSTANCE instance = window.Instance();
    OmbraKalender& engine = window.GetKalender();
    const OmbraBenIdList& list = sheet.EditObject->GetIdList();

    auto* states = new SysGridControlCombo();
    // Entry i stands for confirmation state i, so the four strings must have consecutive ids in
    // the order of the states.
    for (int i = 0; i < 4; ++i)
        states->AddString(LoadResString(instance, UINT(IDS_ASK_NO + i)).c_str());
    auto* logins = new SysGridControlCombo();
    FillLogins(*logins, engine.GetFileSet());

    HWND placeholder = GetDlgItem(page, IDC_GRID_PLACEHOLDER);
    RECT r;
    GetWindowRect(placeholder, &r);
    // GetWindowRect gives screen coordinates, while a child window is placed in its parent's. The
    // RECT is converted as two points, hence the count of 2.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    ShowWindow(placeholder, SW_HIDE);
    auto* grid = new SysGrid();
    // The combos are not registered with a grid yet, so they are freed here along with it. Neither
    // sheet pointer is written on this path.
    if (!grid->CreateWin(page, instance, r.left, r.top, r.right - r.left, r.bottom - r.top)) {
        delete grid;
        delete states;
        delete logins;
        return;
    }
    SendMessageA(grid->hwnd, WM_SETFONT, WPARAM(SendMessageA(placeholder, WM_GETFONT, 0, 0)), TRUE);
    sheet.KalenderGrid = grid;
    sheet.AskLoginCombo = logins;
    const int stateControl = grid->RegisterControl(states);
    const int loginControl = grid->RegisterControl(logins);

    // The calendars are counted first because the extents are set before any cell is written. Row
    // 0 is the header: 3 calendars need 4 rows.
    int n = 0;
    for (OmbraBenutzer* kal = engine.GetBenutzer(); kal; kal = kal->GetNext())
        ++n;
    grid->SetMaxExtents(5, n + 1);
    grid->SetExtents(4, n + 1);
    grid->SetHeader(0, 1);
    grid->SetOptionShowCursorAlways(0);
    grid->SetMessageStart(kGridBase);
    grid->Input(kTickColumn, 0, "");
    grid->Input(kNameColumn, 0, LoadResString(instance, IDS_KAL_COLUMN).c_str());
    grid->Input(kStateColumn, 0, LoadResString(instance, IDS_KAL_COLUMN + 1).c_str());
    grid->Input(kLoginColumn, 0, LoadResString(instance, IDS_KAL_COLUMN + 2).c_str());

    int row = 1;
    for (OmbraBenutzer* kal = engine.GetBenutzer(); kal; kal = kal->GetNext(), ++row) {
        const int32_t id = kal->GetId();
        const bool in = list.IsIdIn(id) != 0;
        grid->Input(kTickColumn, row, in ? kTicked : kUnticked);
        grid->Input(kNameColumn, row, kal->GetText().GetS());
        // Only 1 to 3 are taken over; a stored 5 shows as entry 0, and a ticked row left that way
        // is stored as 0.
        const int32_t state = in ? list.GetAsk(id) : 0;
        grid->Input(kStateColumn, row, std::to_string(state >= 1 && state <= 3 ? state : 0).c_str());
        grid->SetCell(kStateColumn, row);
        grid->SetControl(kStateColumn, row, stateControl);
        const int32_t login = in ? list.GetAskLogin(id) : 0;
        // A blank cell means no login. Index 0 cannot serve for that, as it is the first entry of
        // the combo.
        const int index = login != 0 ? LoginIndex(*logins, login) : -1;
        grid->Input(kLoginColumn, row, index >= 0 ? std::to_string(index).c_str() : "");
        grid->SetCell(kLoginColumn, row);
        grid->SetControl(kLoginColumn, row, loginControl);
        grid->Input(kIdColumn, row, std::to_string(id).c_str());
    }
    SetWindowLongPtrA(grid->hwnd, GWL_STYLE, GetWindowLongPtrA(grid->hwnd, GWL_STYLE) | WS_TABSTOP);
    SetWindowPos(grid->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetFocus(grid->hwnd);
}

// Changes only the tick cells; the calendar list follows at the apply, and the state and login
// cells keep their contents. Without a current calendar the id compared is 0.
void TickRows(KalWindow& window, SysGrid& grid, bool onlyCurrent)
{
    OmbraBenutzer* current = window.GetKalender().GetAktBenutzer();
    const int32_t currentId = current ? current->GetId() : 0;
    for (int row = 1; row < grid.GetExtentY(); ++row) {
        const bool tick = !onlyCurrent || CalendarId(grid, row) == currentId;
        grid.Input(kTickColumn, row, tick ? kTicked : kUnticked);
    }
    InvalidateRect(grid.hwnd, nullptr, TRUE);
}

INT_PTR Apply(KalWindow& window, KalObjectSheet& sheet, HWND page)
{
    SysGrid* grid = sheet.KalenderGrid;
    OmbraBenIdList& list = sheet.EditObject->GetIdList();
    if (grid) {
        // Starts at 1 to pass over the header row. Calendars in the list that have no row in the
        // grid are not touched.
        for (int row = 1; row < grid->GetExtentY(); ++row) {
            const int32_t id = CalendarId(*grid, row);
            if (!IsTicked(*grid, row)) {
                list.RemoveId(id);
                continue;
            }
            list.AddId(id);
            int32_t state = int32_t(atol(grid->GetTextDirect(kStateColumn, row)));
            if (state < 0)
                state = 0;
            const char* loginText = grid->GetTextDirect(kLoginColumn, row);
            // The empty text is tested first because atol would turn it into 0, which is the first
            // login.
            const long index = *loginText ? atol(loginText) : -1;
            int32_t login = 0;
            if (index >= 0 && sheet.AskLoginCombo)
                login = int32_t(SendMessageA(sheet.AskLoginCombo->GetWindow(), CB_GETITEMDATA, WPARAM(index), 0));
            // CB_GETITEMDATA answers CB_ERR for an index outside the combo; that is stored as no
            // login.
            if (login == CB_ERR)
                login = 0;
            list.SetAsk(id, state, login);
        }
    }
    // A first id of 0 marks the empty list. The test follows the loop, so it sees the list as the
    // ticks have left it, and SheetApplied is not set on a refusal.
    if (list[0] == 0) {
        ResMessageBox(window.GetHwnd(), window.Instance(), IDS_NEED_CALENDAR, IDS_NEED_CALENDAR_CAPTION, MB_ICONHAND);
        return RefuseObjectApply(sheet, page);
    }
    sheet.SheetApplied = 1;
    return FALSE;
}

}   // namespace

INT_PTR KalWindow::KalenderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    KalObjectSheet* sheet = GetObjectSheet();
    if (!sheet || !sheet->EditObject)
        return FALSE;
    switch (message) {
    // FALSE keeps the focus that InitPage gave to the grid; TRUE would let the dialog manager set
    // its default focus.
    case WM_INITDIALOG: InitPage(*this, *sheet, page); return FALSE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && sheet->KalenderGrid &&
            (LOWORD(wParam) == IDC_KAL_ALL || LOWORD(wParam) == IDC_KAL_CURRENT)) {
            TickRows(*this, *sheet->KalenderGrid, LOWORD(wParam) == IDC_KAL_CURRENT);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: return AnswerPageNotify(page, lParam, [&] { return Apply(*this, *sheet, page); });
    // wParam is the column and lParam the row: column 2 in row 3 may be edited, the name column
    // and the header row may not.
    case kGridBase + sysgrid::SGN_MAYEDIT:
        return AnswerSheet(page, int(wParam) != kNameColumn && int(lParam) > 0 ? 1 : 0);
    case kGridBase + sysgrid::SGN_COMMIT: return AnswerSheet(page, 1);
    // Apply and the two tick buttons test these pointers, so they must be null once the windows
    // are gone.
    case WM_DESTROY:
        sheet->KalenderGrid = nullptr;   // the grid goes with the page's window
        sheet->AskLoginCombo = nullptr;
        return FALSE;
    default: return FALSE;
    }
}
