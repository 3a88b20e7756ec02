// The user table (201, "Benutzer konfigurieren"): every login as a row of one grid, stored all
// at once at OK.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KalUserDialogState.h"
#include "KalUserDialogs.h"
#include "KalWindow.h"
#include "LoginAdministration.h"
#include "UserDialogControls.h"
#include "UserDialogTexts.h"
#include "UserTableRows.h"

namespace {

using namespace sysgrid;

// Shows all logins in a SysGrid laid over a placeholder control and stores them together at OK.
// WM_INITDIALOG builds the grid, its two list cells, the titles, one row per login and an empty
// last row for a new one. While the user works, the grid asks about edits, pastes and deletions
// through messages counted from kNotifyBase, and the cells alone hold what was entered. At OK,
// ReadRows turns the cells into rows, which are checked as a whole and then stored. Grid pointers,
// lists and layout measures are shared through UserDialogs().
constexpr int kPlaceholder = 1020;
constexpr int kNotifyBase = 1690;
// The grid reserves ten columns and shows nine. The login id travels in a cell of its row that has
// no title in kTitles.
constexpr int kShownColumns = 9, kAllColumns = 10;
constexpr int kTableDlgCode = 0x85;
constexpr char kTicked[] = {kCheckMark, 'X', 0};
constexpr char kClear[] = {kCheckMark, ' ', 0};

const char* Check(bool on)
{
    return on ? kTicked : kClear;
}
// An empty cell fails the first test, so the character behind its terminating zero is not read.
bool IsTicked(const char* cell)
{
    return cell[0] == kCheckMark && cell[1] == 'X';
}

// text is a number for UserDialogText; width 0 leaves the column at the width the grid gives it.
struct ColumnTitle {
    int column, text, width;
};
const ColumnTitle kTitles[] = {
    {UserColumn::Delete, UserText::TableDelete, 0},
    {UserColumn::Name, 748, 200},
    {UserColumn::Password, 749, 200},
    {UserColumn::Confirm, UserText::TableConfirmPassword, 200},
    {UserColumn::DefaultKal, 750, 200},
    {UserColumn::Admin, 751, 0},
    {UserColumn::Web, 752, 0},
    {UserColumn::Schema, 753, 200},
};

bool IsPasswordColumn(int column)
{
    return column == UserColumn::Password || column == UserColumn::Confirm;
}

// Row 0 is the titles and the last row the empty one. With three logins the extent is 5: titles 0,
// logins 1 to 3, empty row 4, which is the result.
int LastRow(const SysGrid& grid)
{
    return grid.GetExtentY() - 1;
}

void GiveListCells(KalUserDialogState& state, int row)
{
    state.UserGrid->SetControl(UserColumn::DefaultKal, row, state.kalComboNumber);
    state.UserGrid->SetControl(UserColumn::Schema, row, state.schemaComboNumber);
}

// The cells of an empty row (the last one, for a new login).
void FillEmptyRow(KalUserDialogState& state, int row)
{
    SysGrid& grid = *state.UserGrid;
    grid.Input(UserColumn::Delete, row, Check(false));
    for (int column : {UserColumn::Name, UserColumn::Password, UserColumn::Confirm})
        grid.Input(column, row, "");
    grid.Input(UserColumn::DefaultKal, row, "0");
    grid.Input(UserColumn::Admin, row, Check(false));
    grid.Input(UserColumn::Web, row, Check(false));
    grid.Input(UserColumn::Schema, row, "");
    // Id 0 marks a row without a stored login; SGN_DELETELINE tells new rows from stored ones by
    // it.
    grid.Input(UserColumn::Id, row, "0");
    GiveListCells(state, row);
}

// Entry 0 is blank and has id 0. From then on ids[i] belongs to entry i of the list, so entries
// must be added through AddEntry, which extends both together. The grid owns the registered
// control.
SysGridControlCombo* MakeList(KalUserDialogState& state, std::vector<int32_t>& ids, int& number)
{
    auto* combo = new SysGridControlCombo(1, 0, 1);
    number = state.UserGrid->RegisterControl(combo);
    combo->AddString("");
    ids.assign(1, 0);
    return combo;
}

void AddEntry(SysGridControlCombo* combo, std::vector<int32_t>& ids, const std::string& text, int32_t id)
{
    combo->AddString(text.c_str());
    ids.push_back(id);
}

// Finds the list position that a cell stores in place of the id. With ids 0, 12, 15 the id 15
// gives 2; an id not in the list gives 0, the blank entry.
int IndexOf(const std::vector<int32_t>& ids, int32_t id)
{
    for (size_t i = 1; i < ids.size(); ++i)
        if (ids[i] == id)
            return int(i);
    return 0;
}

// Reads the rows between the titles and the empty last row, so grid row r becomes element r - 1.
// The two list cells are passed on as text holding a list position, not an id.
std::vector<UserTableRow> ReadRows(const SysGrid& grid)
{
    std::vector<UserTableRow> rows;
    for (int r = 1; r < LastRow(grid); ++r) {
        UserTableRow row;
        row.remove = IsTicked(grid.GetTextDirect(UserColumn::Delete, r));
        row.name = grid.GetTextDirect(UserColumn::Name, r);
        row.password = grid.GetTextDirect(UserColumn::Password, r);
        row.confirm = grid.GetTextDirect(UserColumn::Confirm, r);
        row.kalCell = grid.GetTextDirect(UserColumn::DefaultKal, r);
        row.admin = IsTicked(grid.GetTextDirect(UserColumn::Admin, r));
        row.web = IsTicked(grid.GetTextDirect(UserColumn::Web, r));
        row.schemaCell = grid.GetTextDirect(UserColumn::Schema, r);
        row.id = int32_t(std::atol(grid.GetTextDirect(UserColumn::Id, r)));
        rows.push_back(row);
    }
    return rows;
}

RECT ChildRect(HWND dialog, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    // A null source window means screen coordinates; the RECT is converted as two points, its
    // corners.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}   // namespace

INT_PTR KalWindow::ConfigureUsersDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    KalUserDialogState& state = UserDialogs();
    FileSet* fs = m_kalender.GetFileSet();
    if (message >= UINT(kNotifyBase) && message <= UINT(kNotifyBase + kSgnLast)) {
        // Without a grid, as after WM_DESTROY, there is nothing to answer for.
        if (!state.UserGrid)
            return FALSE;
        SysGrid& grid = *state.UserGrid;
        const int last = LastRow(grid);
        switch (int(message) - kNotifyBase) {
        case SGN_MAYEDIT: {
            const int column = int(wParam), row = int(lParam);
            // Column 0 is not editable, and the empty last row cannot be ticked for deletion
            // because it holds no login.
            return AnswerDialogMessage(dialog, column >= 1 && !(column == UserColumn::Delete && row == last));
        }
        case SGN_COMMIT: {
            const int row = grid.GetCursorY();
            // Text entered in a row above the last is left to the grid. In the empty last row it
            // makes a new login, so the table has to grow by another empty row.
            if (row != last)
                return AnswerDialogMessage(dialog, 1);
            // The extent is a count: with last = 4 it becomes 6, and row 5 is the new empty row.
            // It must grow before FillEmptyRow writes there. The text is entered here, hence the
            // answer 0.
            grid.SetExtents(-1, last + 2);
            grid.Input(int(wParam), row, reinterpret_cast<const char*>(lParam));
            FillEmptyRow(state, last + 1);
            return AnswerDialogMessage(dialog, 0);
        }
        case SGN_ISPASSWORD: return AnswerDialogMessage(dialog, IsPasswordColumn(int(wParam)));
        // Password cells can be typed into but not copied out.
        case SGN_MAYCOPY: return AnswerDialogMessage(dialog, !IsPasswordColumn(int(wParam)));
        case SGN_MAYPASTETEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            const int column = int(wParam);
            // A list cell holds an entry's position, so pasted text is tested against the number
            // of entries; the other columns take any text.
            if (column == UserColumn::DefaultKal)
                return AnswerDialogMessage(dialog, ListCellAccepts(text, int(state.lists.kalIds.size())));
            if (column == UserColumn::Schema)
                return AnswerDialogMessage(dialog, ListCellAccepts(text, int(state.lists.schemaIds.size())));
            return AnswerDialogMessage(dialog, 1);
        }
        case SGN_PASTEROWS: {
            const auto* paste = reinterpret_cast<const GridPasteRecord*>(lParam);
            // Only rows copied from this same grid are accepted; a missing record or an empty one
            // is refused too.
            if (!paste || paste->gridWindow != grid.GetHwnd() || paste->rows <= 0)
                return AnswerDialogMessage(dialog, 0);
            const int row = grid.GetCursorY();
            grid.InsertRows(row, paste->rows);
            // Gives list cells to every row from the insertion point down, covering the inserted
            // rows as well as those that moved.
            for (int r = row; r <= LastRow(grid); ++r)
                GiveListCells(state, r);
            // SGN_ROWSPASTED takes the first pasted row from the cursor, so the cursor has to
            // stand on it.
            grid.SetCursor(0, row);
            return AnswerDialogMessage(dialog, 1);
        }
        case SGN_ROWSPASTED: {
            const auto* paste = reinterpret_cast<const GridPasteRecord*>(lParam);
            const int row = grid.GetCursorY();
            // A pasted row brings along the id of the row it was copied from. Without the reset,
            // copying login 7 would leave two rows claiming id 7; with 0 the copy counts as a new
            // login. The empty last row is left out.
            for (int r = row; paste && r < row + paste->rows && r < LastRow(grid); ++r)
                grid.Input(UserColumn::Id, r, "0");
            return AnswerDialogMessage(dialog, 0);
        }
        case SGN_MAYPASTECOLUMN: return AnswerDialogMessage(dialog, 1);
        case SGN_DELETELINE: {
            const int row = int(lParam);
            if (row <= 0 || row >= last)
                return AnswerDialogMessage(dialog, 0);
            // A row that was never stored gets the answer 2 and no tick. A stored login is only
            // ticked, so it stays visible and can be unticked until OK.
            if (std::string(grid.GetTextDirect(UserColumn::Id, row)) == "0")
                return AnswerDialogMessage(dialog, 2);
            grid.Input(UserColumn::Delete, row, Check(true));
            return AnswerDialogMessage(dialog, 0);
        }
        default: return FALSE;
        }
    }

    switch (message) {
    case WM_INITDIALOG: {
        const RECT place = ChildRect(dialog, kPlaceholder), ok = ChildRect(dialog, IDOK),
                   cancel = ChildRect(dialog, IDCANCEL);
        RECT client;
        GetClientRect(dialog, &client);
        // The measures are margins, taken once from the template and applied at every WM_SIZE.
        // okBottom runs from the lower edge to the top of OK: with a client height of 400 and OK
        // at 370 it is 30, so at height 500 the buttons move to 470.
        state.okLeft = ok.left;
        state.okBottom = client.bottom - ok.top;
        state.placeTop = place.top;
        state.placeBottom = client.bottom - place.bottom;
        // Room for both buttons, three margins and 50 pixels more: a margin of 10 and buttons 75
        // wide give 230.
        state.minWidth = 3 * ok.left + (ok.right - ok.left) + (cancel.right - cancel.left) + 50;
        state.minHeight = 2 * (client.bottom - ok.top) + 50;

        state.UserGrid = new SysGrid();
        if (!state.UserGrid->CreateWin(dialog, Instance(), place.left, place.top, place.right - place.left,
                                       place.bottom - place.top)) {
            // No window exists that could take the grid down with it, so it is deleted here.
            delete state.UserGrid;
            state.UserGrid = nullptr;
            EndDialog(dialog, 0);
            return TRUE;
        }
        SysGrid& grid = *state.UserGrid;
        SendMessageA(grid.GetHwnd(), WM_SETFONT, SendDlgItemMessageA(dialog, kPlaceholder, WM_GETFONT, 0, 0), FALSE);
        state.UserKalCombo = MakeList(state, state.lists.kalIds, state.kalComboNumber);
        state.UserSchemaCombo = MakeList(state, state.lists.schemaIds, state.schemaComboNumber);
        // Only calendars without a server name are offered as a default calendar.
        for (OmbraBenutzer* kal = m_kalender.GetBenutzer(); kal; kal = kal->GetNext())
            if (kal->GetServerName().Length() == 0)
                AddEntry(state.UserKalCombo, state.lists.kalIds, kal->GetText().GetS(), kal->GetId());
        for (const LoginRow& schema : ReadSchemaRows(fs))
            AddEntry(state.UserSchemaCombo, state.lists.schemaIds, OmbraLogin(fs, schema.id, 1).GetName().GetS(),
                     schema.id);

        const std::vector<LoginRow> logins = ReadLoginRows(fs);
        // One row for the titles and one for the empty row at the end.
        const int rows = int(logins.size()) + 2;
        grid.SetMaxExtents(kAllColumns, rows);
        grid.SetExtents(kShownColumns, rows);
        grid.SetHeader(1, 1);
        grid.SetOptionShowCursorAlways(0);
        grid.SetOptionAllowLineSelect(1);
        grid.SetOptionAskForPassword(1);
        grid.SetOptionDlgCode(kTableDlgCode);
        grid.SetMessageStart(kNotifyBase);
        for (const ColumnTitle& title : kTitles) {
            grid.Input(title.column, 0, UserDialogText(title.text));
            if (title.width)
                grid.SetColumnWidth(title.column, title.width);
        }
        int row = 1;
        for (const LoginRow& entry : logins) {
            const OmbraLogin login(fs, entry.id);
            grid.Input(UserColumn::Delete, row, Check(false));
            grid.Input(UserColumn::Name, row, login.GetName().GetS());
            // The password cells start blank; the stored password is not put into the table.
            grid.Input(UserColumn::Password, row, "");
            grid.Input(UserColumn::Confirm, row, "");
            grid.Input(UserColumn::DefaultKal, row,
                       std::to_string(IndexOf(state.lists.kalIds, login.GetDefaultKal())).c_str());
            grid.Input(UserColumn::Admin, row, Check(login.GetAdmin() != 0));
            // Bit 0 of the login's rights is the Web tick.
            grid.Input(UserColumn::Web, row, Check((login.GetRechte() & 1) != 0));
            grid.Input(UserColumn::Schema, row, "0");
            grid.Input(UserColumn::Id, row, std::to_string(login.GetId()).c_str());
            GiveListCells(state, row);
            ++row;
        }
        FillEmptyRow(state, row);
        grid.Input(UserColumn::Schema, row, "0");
        // The style lets the Tab key reach the grid, which is not part of the dialog template.
        SetWindowLongPtrA(grid.GetHwnd(), GWL_STYLE, GetWindowLongPtrA(grid.GetHwnd(), GWL_STYLE) | WS_TABSTOP);
        ShowWindow(grid.GetHwnd(), SW_SHOW);
        SetFocus(grid.GetHwnd());
        return FALSE;   // the focus is set
    }

    case WM_SIZE: {
        const int width = LOWORD(lParam), height = HIWORD(lParam);
        const RECT cancel = ChildRect(dialog, IDCANCEL);
        // OK keeps its left margin and Cancel gets the same one on the right; both keep their
        // distance from the lower edge, and the grid takes the space left over.
        const int buttonTop = height - state.okBottom;
        SetWindowPos(GetDlgItem(dialog, IDOK), nullptr, state.okLeft, buttonTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetWindowPos(GetDlgItem(dialog, IDCANCEL), nullptr, width - state.okLeft - (cancel.right - cancel.left),
                     buttonTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        if (state.UserGrid)
            SetWindowPos(state.UserGrid->GetHwnd(), nullptr, state.okLeft, state.placeTop, width - 2 * state.okLeft,
                         height - state.placeTop - state.placeBottom, SWP_NOZORDER);
        return TRUE;
    }

    case WM_GETMINMAXINFO: {
        // minWidth is 0 until WM_INITDIALOG has measured the dialog. The inner query sent below
        // also leaves here, which keeps the procedure from calling itself without end.
        if (state.inMinMaxQuery || state.minWidth == 0)
            return FALSE;
        state.inMinMaxQuery = 1;
        // Lets the default handling fill in the limits first; they are then only raised, never
        // lowered.
        SendMessageA(dialog, WM_GETMINMAXINFO, wParam, lParam);
        state.inMinMaxQuery = 0;
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (info->ptMinTrackSize.x < state.minWidth)
            info->ptMinTrackSize.x = state.minWidth;
        if (info->ptMinTrackSize.y < state.minHeight)
            info->ptMinTrackSize.y = state.minHeight;
        return TRUE;
    }

    case WM_DESTROY:
        state.UserGrid = nullptr;   // the grid and its list cells go with their window
        state.UserKalCombo = state.UserSchemaCombo = nullptr;
        // The state outlives the dialog, so at the next opening the old limits must not apply
        // before new ones are measured.
        state.minWidth = 0;
        return FALSE;

    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK && state.UserGrid) {
            SysGrid& grid = *state.UserGrid;
            const std::vector<UserTableRow> rows = ReadRows(grid);
            const UserTableProblem problem = CheckUserTableRows(rows);
            if (problem.text) {
                ShowUserText(dialog, problem.text, UserText::TableNote, MB_OK | MB_ICONSTOP);
                // problem.row counts from 0 without the title row, so element 0 is grid row 1.
                grid.SetCursor(problem.column, int(problem.row) + 1);
                SetFocus(grid.GetHwnd());
                return TRUE;
            }
            if (StoreUserTableRows(m_kalender, rows, state.lists) != 0) {
                ShowStoreFailed(dialog);
                return TRUE;
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}
