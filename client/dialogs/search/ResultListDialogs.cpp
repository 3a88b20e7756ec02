// The result list (122), the choice of confirmations (141) and the confirmation list (122):
// the grid, its icons and tick, the layout, OK's way to the hit (see SearchDialogs.h).
#include "SearchDialogs.h"

#include <memory>
#include <string>
#include <vector>

#include "ClientTexts.h"
#include "DateTimeTexts.h"
#include "KalBitmapDrawing.h"
#include "KalCommandIds.h"
#include "KalDialogThunks.h"
#include "KalSearch.h"
#include "KalWinWindow.h"
#include "KalWindow.h"
#include "KalWindowOpeners.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "OmbraLogin.h"
#include "ResString.h"
#include "ResultListPrint.h"
#include "ResultRows.h"
#include "ResultTexts.h"
#include "SearchCriteria.h"
#include "SysGrid.h"

namespace {

using namespace sysgrid;

constexpr int kResultDialog = 122, kConfirmationSearchDialog = 141;
constexpr int kPrintButton = 3;
constexpr int kGridRoom = 100;   // rows the grid is made with; it grows past them
constexpr COLORREF kTitleRowColor = RGB(220, 220, 220);
constexpr COLORREF kTickCellColor = RGB(192, 192, 192);
constexpr WORD kSmallTick = 103;
constexpr int kIconSize = 16;
constexpr int kRowHeight = 16;
// The four boxes of dialog 141 in the order of the window's confirmation criteria.
constexpr int kConfirmationBoxes[4] = {1110, 1067, 1068, 1069};

// SendMessageA returns only after the grid has handled the message, so a pointer passed in lParam
// has to live just for the length of the call.
LRESULT Grid(HWND grid, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendMessageA(grid, message, wParam, lParam);
}

// Reading takes two messages: the first selects the input cell, the second asks for the text of
// that cell. They must stay together, and the call leaves the grid's input cell changed. The text
// is copied into the result, so later grid messages cannot disturb it; a null answer becomes the
// empty string.
std::string CellText(HWND grid, int column, int row)
{
    Grid(grid, SGM_SETINPUTCELL, WPARAM(column), LPARAM(row));
    const char* text = reinterpret_cast<const char*>(Grid(grid, SGM_GETTEXT));
    return text ? text : "";
}

// Selects the cell first, because SGM_INPUT names no cell and writes to the one selected.
void SetCell(HWND grid, int column, int row, const std::string& text)
{
    Grid(grid, SGM_SETINPUTCELL, WPARAM(column), LPARAM(row));
    Grid(grid, SGM_INPUT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Appends a row (the extents grow with it) and writes its cells.
void AddRow(HWND grid, int shownColumns, const std::vector<std::string>& cells)
{
    // The row count before the append is the index of the new row: with just the header present it
    // is 1, and the first hit lands in row 1.
    const int row = int(Grid(grid, SGM_GETEXTENTY));
    // The extent must grow before the cells are written. The width stays at the shown columns even
    // when a row brings more cells than that; the surplus cells are written as well and serve as
    // row data.
    Grid(grid, SGM_SETEXTENTS, WPARAM(shownColumns), LPARAM(row + 1));
    for (size_t c = 0; c < cells.size(); ++c)
        SetCell(grid, int(c), row, cells[c]);
}

// The grid of both lists with its header row, options and font.
HWND MakeResultGrid(KalWindow& window, HWND dialog, const ResultColumns& columns, bool askRowColors)
{
    // The object is deleted here only when its window could not be created. Otherwise the pointer
    // is dropped and the window handle is what the rest of the code works with.
    auto* grid = new SysGrid;
    HWND hwnd = grid->CreateWin(dialog, window.Instance(), 0, 0, 10, 10);
    if (!hwnd) {
        delete grid;
        return nullptr;
    }
    SetWindowLongPtrA(hwnd, GWLP_ID, kResultGridId);
    // The dialog procedures take the grid from the window when they handle WM_SIZE, OK and the
    // grid's notifications, so it is stored before the grid is set up further.
    window.SetResultGrid(hwnd);
    Grid(hwnd, SGM_SETMAXEXTENTS, WPARAM(askRowColors ? 5 : 6), kGridRoom);
    // Makes row 0 the header, which is why hits are counted from row 1 in the rest of the code.
    Grid(hwnd, SGM_SETHEADER, 0, 1);
    Grid(hwnd, SGM_SETOPTION, kOptShowCursorAlways, 0);
    Grid(hwnd, SGM_SETOPTION, kOptHorizontalLines, 1);
    Grid(hwnd, SGM_SETOPTION, kOptVerticalLines, 1);
    Grid(hwnd, SGM_SETOPTION, kOptBeforeText, 1);
    Grid(hwnd, SGM_SETOPTION, kOptLineColor, LPARAM(GetSysColor(COLOR_GRAYTEXT)));
    // The grid adds its notification codes to this base, and the dialog procedures catch them as
    // kResultGridMessages + SGN_....
    Grid(hwnd, SGM_SETMESSAGESTART, 0, kResultGridMessages);
    Grid(hwnd, SGM_SETOPTION, kOptRowHeight, kRowHeight);
    // Asks for SGN_CELLCOLOR, which only the confirmation list's procedure answers, to set its
    // title rows apart.
    if (askRowColors)
        Grid(hwnd, SGM_SETOPTION, kOptAskColor, 1);
    LOGFONTA font = {};
    // A negative height asks for the height of the characters; a positive one would include the
    // internal leading and give smaller letters.
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfQuality = DRAFT_QUALITY;
    lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
    // The window keeps the font because the grid needs it as long as the list is open.
    // DropResultList deletes it.
    window.SetResultFont(CreateFontIndirectA(&font));
    Grid(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(window.GetResultFont()), TRUE);
    const int shown = int(columns.shown.size());
    // A kind without shown columns leaves an empty grid, and the result list then adds no rows to
    // it.
    if (shown == 0)
        return hwnd;
    Grid(hwnd, SGM_SETEXTENTS, WPARAM(shown), 1);
    for (int c = 0; c < shown; ++c) {
        const ResultColumn& column = columns.shown[c];
        SetCell(hwnd, c, 0, column.titleId ? LoadResString(window.Instance(), column.titleId) : kResultTickHeader);
        Grid(hwnd, SGM_SETCOLUMNWIDTH, WPARAM(c), column.width);
    }
    // Columns behind the shown ones get no width, so their cells stay off the screen but can still
    // be read with CellText.
    for (int c = shown; c < columns.cellColumns; ++c)
        Grid(hwnd, SGM_SETCOLUMNWIDTH, WPARAM(c), 0);
    return hwnd;
}

// The end of both lists' start: cursor on the first hit, the grid shown and focused.
void FinishResultList(KalWindow& window, HWND dialog, HWND grid)
{
    // Takes back the wait cursor set at the start of the WM_INITDIALOG handlers.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    SetWindowLongPtrA(grid, GWL_STYLE, GetWindowLongPtrA(grid, GWL_STYLE) | WS_TABSTOP);
    Grid(grid, SGM_SETCURSOR, 0, 1);
    ShowWindow(grid, SW_SHOW);
    HICON icon = LoadIconA(window.Instance(), MAKEINTRESOURCEA(IDI_TIDORA));
    if (icon)
        SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    RECT client;
    GetClientRect(dialog, &client);
    // The grid was made 10 by 10 pixels in size. Sending WM_SIZE by hand runs LayOut through the
    // dialog procedure and gives it its real place. The client rectangle starts at 0,0, so right
    // and bottom are the width and height.
    SendMessageA(dialog, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    SetFocus(grid);
}

// OK at the bottom left, "&Print" beside it, Cancel at the bottom right, the grid above them.
void LayOut(HWND dialog, HWND grid, int width, int height)
{
    // The rectangle starts at zero, so a control the dialog does not have counts as 0 by 0 and
    // does not spoil the layout.
    auto size = [dialog](int id, int& w, int& h) {
        RECT r = {};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        w = r.right - r.left;
        h = r.bottom - r.top;
    };
    int okW, okH, cancelW, cancelH, printW, printH;
    size(IDOK, okW, okH);
    size(IDCANCEL, cancelW, cancelH);
    size(kPrintButton, printW, printH);
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // With a height of 300 and a button 23 high, OK starts at 267 and ends 10 above the edge; the
    // grid gets 300 - 23 - 30 = 247 and ends at 257, 10 above the button.
    SetWindowPos(GetDlgItem(dialog, IDOK), nullptr, 10, height - okH - 10, 0, 0, flags);
    SetWindowPos(GetDlgItem(dialog, IDCANCEL), nullptr, width - cancelW - 10, height - cancelH - 10, 0, 0, flags);
    // A hidden print button is left where it is. The test also fails while the dialog itself is
    // hidden, so the button is moved only by a WM_SIZE that arrives once the dialog shows.
    if (IsWindowVisible(GetDlgItem(dialog, kPrintButton)))
        SetWindowPos(GetDlgItem(dialog, kPrintButton), nullptr, okW + 20, height - printH - 10, 0, 0, flags);
    // WM_SIZE can come while there is no grid: before it is made and after DropResultList.
    if (grid)
        MoveWindow(grid, 10, 10, width - 20, height - okH - 30, TRUE);
}

// Notification "before the text": the row's icons, as many rows of them as the cell holds.
LRESULT DrawRowIcons(HWND grid, HDC dc, GridTextRecord& record, int textColumn, int flagsColumn)
{
    // The header row and the other columns have no icons and keep their text position.
    if (record.row < 1 || record.column != textColumn)
        return 0;
    // The icons follow from the flags stored in another cell of the same row, so nothing has to be
    // looked up in the calendar while painting.
    const std::string flags = CellText(grid, flagsColumn, record.row);
    const std::vector<ResultIcon> icons = ResultRowIcons(flags, record.selected != 0);
    if (icons.empty())
        return 0;
    const ResultIconLayout layout = ResultIconLayoutOf(int(icons.size()), record.bottom - record.top);
    const int saved = SaveDC(dc);
    // Keeps icons that do not fit from running into the neighbouring cells. RestoreDC lifts the
    // clipping again before the grid draws its text.
    IntersectClipRect(dc, record.left, record.top, record.right, record.bottom);
    for (size_t k = 0; k < icons.size(); ++k) {
        const int x = record.left + int(k % layout.columns) * kIconSize;
        const int y = record.top + int(k / layout.columns) * kIconSize;
        DrawBitmap(dc, x, y, WORD(icons[k].bitmap), WORD(icons[k].mask), kIconSize);
    }
    RestoreDC(dc, saved);
    // The record belongs to the sender of the notification, so the new left edge goes back with it
    // and the text starts behind the icons.
    record.left += layout.textOffset;
    return 0;
}

// Notification "picture cell": the tick header of the tasks' done column.
void DrawTickCell(HWND grid, HDC dc, LPARAM cell)
{
    // The cell comes packed in one value, column in the low word and row in the high word.
    const int column = LOWORD(cell), row = HIWORD(cell);
    const int width = int(Grid(grid, SGM_GETCOLUMNWIDTH, WPARAM(column)));
    const int height = int(Grid(grid, SGM_GETROWHEIGHT, WPARAM(row)));
    // Drawing is relative to the cell, so no cell offset is added; the margin leaves the grid
    // lines uncovered.
    RECT box = {1, 1, width - 2, height - 2};
    HBRUSH grey = CreateSolidBrush(kTickCellColor);
    FillRect(dc, &box, grey);
    DeleteObject(grey);
    // Centres the 7-pixel tick: in a cell 20 wide it starts at 10 - 4 = 6 and covers 6 to 12.
    DrawBitmap(dc, width / 2 - 4, height / 2 - 4, kSmallTick, 0, 7);
}

// The return value of a dialog procedure only tells whether the message was handled; the sender's
// result is read from DWLP_MSGRESULT. It has to be set last, since another message handled in
// between could overwrite it.
INT_PTR Answer(HWND dialog, LRESULT value)
{
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, value);
    return TRUE;
}

// Takes the window to the object of a row: appointments (kind 0, 3) and events (1) on their
// day in the pane of the display mode (the day view instead of the task view), tasks (2) in
// the task view or the task pane; the pane becomes the window to focus after the list.
void ShowFound(KalWindow& window, int kind, const ResultRowKey& key)
{
    // A row whose key could not be read leads nowhere; the callers close the list all the same.
    if (!key.valid)
        return;
    if (kind == kResultTasks) {
        // A task may come without a valid date, and then the window stays on the day it shows.
        if (key.date.IsValid())
            window.SetDatum(key.date);
        KalObjectPane* pane = window.GetDisplayMode() == 3 ? window.GetTaskView() : window.GetTaskPane();
        if (!pane)
            return;
        window.SetFocusAfterDialog(pane->GetWindow());
        pane->ShowById(key.id, key.linkedKalId);
        return;
    }
    // Has to come before the pane is fetched below, because GetDayModePane is asked for the mode
    // then in force.
    if (window.GetDisplayMode() == 3)
        window.ExecuteCommand(IDM_DAYVIEW);
    // Tested after the command has run, so that a window gone by then is not touched.
    if (!window.GetHwnd())
        return;
    window.SetDatum(key.date);
    KalDayPane* pane = window.GetDayModePane();
    if (!pane)
        return;
    window.SetFocusAfterDialog(pane->GetWindow());
    if (kind == kResultEvents)
        pane->ShowEreignisById(key.id, key.linkedKalId);
    else
        pane->ShowById(key.id, key.linkedKalId);
}

// The grid's cursor row when it is a hit's row, else 0.
int ChosenRow(HWND grid)
{
    // Row 0 serves as "nothing chosen", which works because it is the header and never a hit.
    if (!grid)
        return 0;
    const int row = int(Grid(grid, SGM_GETCURSORY));
    const int rows = int(Grid(grid, SGM_GETEXTENTY));
    // Three hits make 4 rows, so 1 to 3 pass. In an empty list only the header exists and nothing
    // passes, although FinishResultList asked for row 1.
    return row >= 1 && row <= rows - 1 ? row : 0;
}

// Both lists use the same two slots of the window, so they are emptied for the next one. The grid
// window is not destroyed here; it goes with its dialog.
void DropResultList(KalWindow& window)
{
    if (window.GetResultFont())
        DeleteObject(window.GetResultFont());
    window.SetResultFont(nullptr);
    window.SetResultGrid(nullptr);
}

}   // namespace

// ---- the result list ---------------------------------------------------------------------------

INT_PTR KalWindow::SearchResultDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read anew for each message, so the search record must keep its kind as long as the list is
    // open. The columns, and with them the key and flags cells, are derived from it.
    const int kind = m_search.SearchFor;
    const ResultColumns columns = ResultColumnsOf(kind);
    switch (message) {
    case WM_INITDIALOG: {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        HWND grid = MakeResultGrid(*this, dialog, columns, false);
        // TRUE leaves the focus to the dialog manager. The normal way out returns FALSE, because
        // FinishResultList has already put the focus on the grid.
        if (!grid)
            return TRUE;
        const DateTimeTexts texts;
        const int shown = int(columns.shown.size());
        // Each hit is freed at the end of its turn. Only the cell texts remain, and OK finds the
        // object again through the key cell.
        while (std::unique_ptr<OmbraObject> hit = SearchNext()) {
            std::vector<std::string> cells = ResultRowOf(kind, *hit, texts);
            // Hits that give no cells are skipped, but the loop still runs until the search is
            // exhausted.
            if (shown > 0 && !cells.empty())
                AddRow(grid, shown, cells);
        }
        FinishResultList(*this, dialog, grid);
        return FALSE;
    }
    case WM_SIZE: LayOut(dialog, m_resultGrid, LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_DESTROY: DropResultList(*this); return FALSE;
    case kResultListPrint: PrintResultList(m_hwnd, m_resultGrid, kind, Instance()); return TRUE;
    case kResultGridMessages + SGN_DRAWPICTURE:
        DrawTickCell(m_resultGrid, reinterpret_cast<HDC>(wParam), lParam);
        return Answer(dialog, 0);
    case kResultGridMessages + SGN_BEFORETEXT:
        return Answer(dialog, DrawRowIcons(m_resultGrid, reinterpret_cast<HDC>(wParam),
                                           *reinterpret_cast<GridTextRecord*>(lParam), columns.textColumn,
                                           columns.flagsColumn));
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK: {
            // Without a valid row the dialog still closes with 1, so that result does not promise
            // that an object was shown.
            if (int row = ChosenRow(m_resultGrid)) {
                const ResultRowKey key = ParseResultRowKey(CellText(m_resultGrid, columns.keyColumn, row));
                // Overlapping hits are appointments and are shown the same way. This runs while
                // the list is still open, so ShowFound only notes the window to focus afterwards.
                ShowFound(*this, kind == kResultOverlapping ? kResultAppointments : kind, key);
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        // Sent, not posted: the click is finished only when PrintResultList has returned.
        case kPrintButton: SendMessageA(dialog, kResultListPrint, 0, 0); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// ---- the choice of confirmations ---------------------------------------------------------------

INT_PTR KalWindow::ConfirmationSearchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // Box i stands for section i of the confirmation list, so the order of the boxes and of
        // the sections must stay the same.
        for (int i = 0; i < 4; ++i)
            CheckDlgButton(dialog, kConfirmationBoxes[i], m_confirmationCriteria[i] ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    if (LOWORD(wParam) == IDOK) {
        // The criteria change only on OK, and then all four at once; Cancel leaves them as they
        // were.
        for (int i = 0; i < 4; ++i)
            m_confirmationCriteria[i] = IsDlgButtonChecked(dialog, kConfirmationBoxes[i]) == BST_CHECKED ? 1 : 0;
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

// ---- the confirmation list ---------------------------------------------------------------------

INT_PTR KalWindow::ConfirmationResultDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The columns are fixed here, since the searches below keep changing SearchFor. The kind of a
    // hit is therefore read from its row.
    const ResultColumns columns = ResultColumnsOf(kResultConfirmations);
    switch (message) {
    case WM_INITDIALOG: {
        ShowWindow(GetDlgItem(dialog, kPrintButton), SW_HIDE);
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        HWND grid = MakeResultGrid(*this, dialog, columns, true);
        if (!grid)
            return TRUE;
        const DateTimeTexts texts;
        const OmbraLogin* login = m_kalender.GetAktLogin();
        const OmbraBenutzer* current = m_kalender.GetAktBenutzer();
        // Gathers the ids of all calendars once; the sections after the first search all of them.
        std::vector<int32_t> everyCalendar;
        for (OmbraBenutzer* kal = m_kalender.GetBenutzer(); kal; kal = kal->GetNext())
            everyCalendar.push_back(kal->GetId());
        const int shown = int(columns.shown.size());
        int rows = 0;
        // Each ticked section runs one search for each of the three kinds, so four ticks make
        // twelve. Both loops stop as soon as the window is gone.
        for (int section = 0; section < 4 && m_hwnd; ++section) {
            if (!m_confirmationCriteria[section])
                continue;
            for (int kind = kResultAppointments; kind <= kResultTasks && m_hwnd; ++kind) {
                KalSearch& s = m_search;
                // The record is the one the ordinary search uses and still holds the values of the
                // last run, so it is filled anew before each search.
                s.SearchFor = kind;
                s.StartDate = m_kalender.GetDatum();
                s.SearchText = String("");
                s.Progress = 0;
                s.ProgressMax = 0;
                s.TypeFilter = -1;
                s.CompletedFilter = -1;
                s.PrivateFilter = -1;
                s.NoteFilter = -1;
                s.NoteText = String("");
                m_searchToList = 1;
                s.LocalKalIds.ClearList();
                s.ServerKalIds.ClearList();
                // One answer flag is set for each search. Section 0 asks for open ones in the
                // current calendar alone, and without a current calendar both id lists stay empty.
                // Sections 1, 2 and 3 ask for denied, open and accepted ones in all calendars,
                // together with the id of the login, or 0 when there is none.
                s.AskDenied = s.AskAccepted = s.AskOpen = s.AskLogin = 0;
                if (section == 0) {
                    if (current)
                        s.LocalKalIds.AddId(current->GetId());
                    s.AskOpen = 1;
                } else {
                    SplitSearchCalendars(m_kalender, everyCalendar, s);
                    if (section == 1)
                        s.AskDenied = 1;
                    if (section == 2)
                        s.AskOpen = 1;
                    if (section == 3)
                        s.AskAccepted = 1;
                    s.AskLogin = login ? login->GetId() : 0;
                }
                // Comes after the record is complete and before the first SearchNext.
                BeginSearch();
                bool titled = false;
                while (std::unique_ptr<OmbraObject> hit = SearchNext()) {
                    std::vector<std::string> cells = ConfirmationRowOf(*hit, texts);
                    if (cells.empty())
                        continue;
                    // The title waits for the first usable hit, so a kind without hits leaves no
                    // lone title in the list.
                    if (!titled) {
                        // The text ids are counted up from a first one: section 2 and kind 1 take
                        // the third section text and the second kind text. The resource ids must
                        // therefore be consecutive and in loop order. The row has this one cell,
                        // and its empty kind cell marks it as a title.
                        AddRow(grid, shown,
                               {LoadResString(Instance(), IDS_CONFIRM_SECTION_FIRST + section) +
                                LoadResString(Instance(), IDS_CONFIRM_KIND_FIRST + kind)});
                        titled = true;
                        ++rows;
                    }
                    AddRow(grid, shown, cells);
                    ++rows;
                }
            }
        }
        // Kinds counted one past tasks, as the search loop leaves them.
        m_search.SearchFor = kResultTasks + 1;
        // Posted, so the list closes only after this handler has finished. The high word of
        // IDCANCEL is 0, the value of BN_CLICKED, so the message passes the test under WM_COMMAND
        // like a real click.
        if (rows == 0 && m_startupConfirmations)
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        FinishResultList(*this, dialog, grid);
        return FALSE;
    }
    case WM_SIZE: LayOut(dialog, m_resultGrid, LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_DESTROY: DropResultList(*this); return FALSE;
    // Here lParam is the row. Rows with no kind are the titles and get the grey; for the others
    // the answer is 0.
    case kResultGridMessages + SGN_CELLCOLOR: {
        const std::string kind = CellText(m_resultGrid, columns.kindColumn, int(lParam));
        return Answer(dialog, kind.empty() || kind == "0" ? LRESULT(kTitleRowColor) : 0);
    }
    case kResultGridMessages + SGN_BEFORETEXT:
        return Answer(dialog, DrawRowIcons(m_resultGrid, reinterpret_cast<HDC>(wParam),
                                           *reinterpret_cast<GridTextRecord*>(lParam), columns.textColumn,
                                           columns.flagsColumn));
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        if (LOWORD(wParam) == IDOK) {
            if (int row = ChosenRow(m_resultGrid)) {
                const std::string kind = CellText(m_resultGrid, columns.kindColumn, row);
                const ResultRowKey key = ParseResultRowKey(CellText(m_resultGrid, columns.keyColumn, row));
                // The stored kind is one higher than the list's own number, so appointments are
                // "1". A title row matches none of the three, and OK then just closes the list.
                if (kind == "1")
                    ShowFound(*this, kResultAppointments, key);
                else if (kind == "2")
                    ShowFound(*this, kResultEvents, key);
                else if (kind == "3")
                    ShowFound(*this, kResultTasks, key);
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// ---- the dispatcher's dialogs ------------------------------------------------------------------

namespace {

// The confirmation list, with the window's search record and output-into-list flag (and the
// hits still pending) as they were before it.
INT_PTR RunConfirmationList(KalWindow& window, HWND owner)
{
    KalSearch& search = window.GetSearch();
    // The confirmation list overwrites the shared search record for each of its searches, so the
    // values are copied before the dialog starts.
    const KalSearch saved = search;
    // The pending hits have a single owner and are moved out, not copied. The list's own searches
    // thus start without them and cannot use them up.
    std::vector<std::unique_ptr<OmbraObject>> pending = std::move(search.Pending);
    const int toList = window.GetSearchToList();
    const INT_PTR result = DialogBoxParamA(window.Instance(), MAKEINTRESOURCEA(kResultDialog), owner,
                                           &KalDialogThunk<KalWindow, &KalWindow::ConfirmationResultDlgProc>,
                                           reinterpret_cast<LPARAM>(&window));
    // Runs after the modal dialog has ended, also when it could not be opened. The pending hits go
    // back after this assignment, so that it cannot overwrite them.
    search = saved;
    search.Pending = std::move(pending);
    window.SetSearchToList(toList);
    return result;
}

}   // namespace

// Enters both dialogs under their ids. The choice of confirmations opens directly, since it
// changes nothing but the criteria; the list goes through RunConfirmationList, which restores the
// search afterwards. Both return what EndDialog was given, 1 for OK and 0 for Cancel.
void InstallConfirmationDialogs(KalWindowOpeners& openers)
{
    openers.dialogs[kConfirmationSearchDialog] = [](KalWindow& window, HWND owner) {
        return DialogBoxParamA(window.Instance(), MAKEINTRESOURCEA(kConfirmationSearchDialog), owner,
                               &KalDialogThunk<KalWindow, &KalWindow::ConfirmationSearchDlgProc>,
                               reinterpret_cast<LPARAM>(&window));
    };
    openers.dialogs[kResultDialog] = RunConfirmationList;
}
