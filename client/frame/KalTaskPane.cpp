/*
 * Shows the calendar's tasks in a two-column grid, check mark and text, below a header row and
 * above an empty row for typing a new task. Reload fetches the task list, builds m_rows from it
 * and fills the grid; from then on m_rows translates grid rows into tasks for drawing, editing and
 * deleting. The grid reports back through messages that HandleMessage passes to OnNotify. Changes
 * are saved through m_delegate and either stay on the listed task or end in another Reload, after
 * which task pointers taken earlier must not be used.
 */
#include "KalTaskPane.h"

#include <string>

#include "ApplicationManager.h"
#include "FileManager.h"
#include "KalBitmapDrawing.h"
#include "KalCommandIds.h"
#include "KalTaskPaneTexts.h"
#include "KalWindow.h"
#include "OmbraAufgabeW.h"
#include "ResString.h"
#include "SysGrid.h"

using namespace sysgrid;

KalQuietScope::KalQuietScope(KalWindow* window) : m_loop(FileManager::SwitchMessageLoop(0)), m_hold(window) {}

// The body runs before the members are destroyed, so the message loop is back in its former state
// by the time m_hold is released.
KalQuietScope::~KalQuietScope()
{
    FileManager::SwitchMessageLoop(m_loop);
}

// A null window is allowed and makes the hold do nothing. Otherwise each suspend is paired with
// one resume, whichever way the scope is left.
KalRefreshHold::KalRefreshHold(KalWindow* window) : m_window(window)
{
    if (m_window)
        m_window->SuspendRefresh();
}

KalRefreshHold::~KalRefreshHold()
{
    if (m_window)
        m_window->ResumeRefresh();
}

KalTaskPane::KalTaskPane(OmbraKalender* kalender) : KalObjectPane(kalender) {}

KalTaskPane::~KalTaskPane()
{
    if (m_font)
        DeleteObject(m_font);
}

// Without a delegate the resources come from the program's own module.
HINSTANCE KalTaskPane::Module() const
{
    return m_delegate ? m_delegate->Instance() : GetModuleHandleA(nullptr);
}

// Without a grid the answer is 0, so callers need no check of their own but cannot tell this from
// a real 0.
LRESULT KalTaskPane::Grid(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_grid && m_grid->hwnd ? SendMessageA(m_grid->hwnd, message, wParam, lParam) : 0;
}

// The cursor is read from the grid's members (what SGM_GETCURSORX/Y answer, without a message:
// the toolbar asks for every button after each reload and cursor move).
int KalTaskPane::CursorRow() const
{
    return m_grid && m_grid->hwnd ? m_grid->GetCursorY() : 0;
}

int KalTaskPane::CursorColumn() const
{
    return m_grid && m_grid->hwnd ? m_grid->GetCursorX() : 0;
}

void KalTaskPane::UpdateToolbar()
{
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

HWND KalTaskPane::Create(HWND parent, int x, int y, int width, int height, int childId)
{
    HWND hwnd = KalWinWindow::Create(parent, x, y, width, height, childId);
    if (!hwnd)
        return nullptr;
    if (m_delegate)
        m_options = KalTaskPaneOptions::FromSettings(m_delegate->GetSettings());
    // m_grid is set only once the grid's window exists. If that fails, the pane still comes up,
    // and the other methods treat a null m_grid as having nothing to show.
    auto* grid = new SysGrid;
    if (grid->CreateWin(hwnd, Module(), 0, 0, width, height))
        m_grid = grid;
    else
        delete grid;
    FinishCreate();
    if (m_grid)
        ShowWindow(m_grid->hwnd, SW_SHOW);
    return hwnd;
}

// Needs a grid; Reload, which calls it, has checked for one. Equal text is skipped so that the
// cell is not invalidated.
void KalTaskPane::PutText(int column, int row, const char* text)
{
    if (m_grid->Model().GetText(column, row) != text)
        m_grid->Input(column, row, text);
}

// Moves the grid's input cell and leaves it there, so a caller in the middle of an edit has to
// restore it, as OnCommit does.
void KalTaskPane::SetCell(int column, int row, const std::string& text)
{
    Grid(SGM_SETINPUTCELL, WPARAM(column), LPARAM(row));
    Grid(SGM_INPUT, 0, LPARAM(text.c_str()));
}

// ---- reload ----------------------------------------------------------------------------------

void KalTaskPane::Reload(int mode, int32_t kalId)
{
    if (!m_grid)
        return;
    KalQuietScope quiet(m_delegate);
    // The list stays as it is during an edit, since refilling would change rows and tasks under
    // the cell being typed in.
    if (m_grid->IsEditActive())
        return;

    // A grid without columns has never been filled: there is no cursor or width to keep, and the
    // defaults above apply.
    const bool hadColumns = m_grid->GetExtentX() > 0;
    int width0 = 10, width1 = 10, cursorColumn = 1;
    int32_t cursorId = 0, cursorLink = 0;
    bool onNewRow = true;
    if (hadColumns) {
        if (!IsCreating()) {
            width0 = int(Grid(SGM_GETCOLUMNWIDTH, 0));
            width1 = int(Grid(SGM_GETCOLUMNWIDTH, 1));
        }
        cursorColumn = CursorColumn();
        // The cursor's task is remembered by id and linked calendar, because neither its pointer
        // nor its row number need survive the new list.
        if (const OmbraAufgabe* task = CursorTask()) {
            cursorId = task->GetId();
            cursorLink = task->GetLinkedKalId();
            onNewRow = false;
        }
    }
    // The rows refer to tasks of m_list, so they are emptied before that list is handed over
    // below.
    m_rows.Clear();

    // The grid draws nothing until it is filled (each step would invalidate a cell); it is
    // invalidated once at the end if anything changed. The grid's members are its messages'
    // code; a value the grid holds already is not set again, so a reload of an unchanged list
    // costs little more than reading it.
    SysGrid& grid = *m_grid;
    grid.HoldRedraw(true);
    auto option = [&grid](int number, long value) {
        if (grid.GetOption(number) != value)
            grid.SetOption(number, value);
    };
    auto width = [&grid](int column, int pixels) {
        if (grid.GetColumnWidth(column) != pixels)
            grid.SetColumnWidth(column, pixels);
    };

    if (grid.GetMessageStart() != kFirstNotification)
        grid.SetMessageStart(kFirstNotification);
    // The row leaves 6 pixels beyond the font height: a font of 13 gives rows of 19.
    option(kOptRowHeight, m_options.fontHeight + 6);
    if (grid.Model().MaxColumns() < 2 || grid.Model().MaxRows() < 100)
        grid.SetMaxExtents(2, 100);
    if (grid.Model().HeaderColumns() != 0 || grid.Model().HeaderRows() != 1)
        grid.SetHeader(0, 1);
    // Two rows are the least the pane can have, the header and the new-task row.
    if (grid.GetExtentX() != 2 || grid.GetExtentY() < 2)
        grid.SetExtents(2, 2);
    width(0, width0);
    width(1, width1);
    for (int number : {kOptShowCursorAlways, kOptHorizontalLines, kOptVerticalLines})
        option(number, 0);
    for (int number : {kOptAskColor, kOptBeforeText, kOptAskTyping, kOptAskRowFont, kOptRowEntered})
        option(number, 1);
    // The grid gets the new font before the old one is deleted, so it never holds a deleted
    // handle.
    if (!m_font || m_fontHeight != m_options.fontHeight) {
        HFONT font = KalTaskGridFont(m_options.fontHeight, 0);
        SendMessageA(grid.hwnd, WM_SETFONT, WPARAM(font), FALSE);
        if (m_font)
            DeleteObject(m_font);
        m_font = font;
        m_fontHeight = m_options.fontHeight;
    }
    option(kOptLineColor, long(GetSysColor(COLOR_GRAYTEXT)));

    const char picture[2] = {kPictureMark, 0};
    PutText(0, 0, picture);
    PutText(1, 0, LoadResString(Module(), IDS_TASKS_HEADER).c_str());

    // The old list is moved in and the returned one takes its place; between the two, m_list must
    // not be read.
    m_list = m_kalender->UpdateAufgaben(std::move(m_list), 1, mode, kalId, m_options.showOverdue);
    const int showDone = m_options.ShowsDone();
    m_rows.Build(m_list, [&](const OmbraAufgabe* t) { return m_kalender->IsToShowAufgabe(t, showDone); });
    const int n = m_rows.Count();
    // The rows of all tasks and the new-task row at once: one layout instead of one per row.
    if (grid.GetExtentY() != n + 2)
        grid.SetExtents(2, n + 2);
    for (int row = 1; row <= n; ++row) {
        const OmbraAufgabe* task = m_rows.TaskOfRow(row);
        PutText(0, row, KalTaskCheckText(task->GetErledigt()).c_str());
        PutText(1, row, task->GetText().GetS());
    }
    PutText(0, n + 1, KalTaskCheckText(0).c_str());
    PutText(1, n + 1, "");

    if (hadColumns) {
        // If the task is no longer listed, or the cursor was on the new-task row, it goes to the
        // new-task row: row 6 with 5 tasks.
        int row = onNewRow ? 0 : m_rows.RowOf(cursorId, cursorLink);
        Grid(SGM_SETCURSOR, WPARAM(cursorColumn), LPARAM(row > 0 ? row : n + 1));
    }

    RECT client;
    GetClientRect(m_window, &client);
    // The pane sends itself its present size so that OnSize fits the columns while redrawing is
    // still held.
    SendMessageA(m_window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    grid.HoldRedraw(false);
    UpdateToolbar();
}

void KalTaskPane::CancelEdit()
{
    if (m_grid)
        m_grid->CancelEdit();
}

// The row is looked up in the list as last loaded. A task that is filtered out is therefore
// reported to the user instead of being fetched.
void KalTaskPane::ShowById(int32_t objectId, int32_t linkedKalId)
{
    const int row = m_rows.RowOf(objectId, linkedKalId);
    if (row > 0) {
        Grid(SGM_SETCURSOR, 1, LPARAM(row));
        return;
    }
    KalRefreshHold hold(m_delegate);
    MessageBoxA(m_window, LoadResString(Module(), IDS_TASK_NOT_SHOWN).c_str(),
                LoadResString(Module(), IDS_TASK_NOT_SHOWN_CAPTION).c_str(), MB_ICONEXCLAMATION);
}

// ---- messages and notifications --------------------------------------------------------------

LRESULT KalTaskPane::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Reload gives the grid the same first message number, so subtracting it yields the SGN_ code.
    if (message >= UINT(kFirstNotification) && message <= UINT(kFirstNotification + kSgnLast))
        return OnNotify(int(message) - kFirstNotification, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        // OnSize is skipped during creation; the WM_SIZE that Reload sends meets the same
        // condition.
        if (!IsCreating())
            OnSize();
        break;
    case WM_SETFOCUS:
        // The pane itself takes no input, so the focus goes on to the grid.
        if (m_grid)
            SetFocus(m_grid->hwnd);
        break;
    }
    return KalObjectPane::HandleMessage(hwnd, message, wParam, lParam);
}

void KalTaskPane::OnSize()
{
    if (!m_grid)
        return;
    RECT client;
    GetClientRect(m_window, &client);
    RECT now;
    GetWindowRect(m_grid->hwnd, &now);
    // GetWindowRect answers in screen coordinates, so only width and height are compared. An
    // unchanged grid is not moved and so not repainted.
    if (now.right - now.left != client.right || now.bottom - now.top != client.bottom)
        MoveWindow(m_grid->hwnd, 0, 0, client.right, client.bottom, TRUE);
    // The text column takes what is left beside the check column and a scroll bar. With a client
    // width of 300 and a bar of 17 it gets 261, which leaves 2 pixels spare.
    const int widths[2] = {20, client.right - GetSystemMetrics(SM_CXVSCROLL) - 22};
    for (int column = 0; column < 2; ++column)
        if (m_grid->GetColumnWidth(column) != widths[column])
            m_grid->SetColumnWidth(column, widths[column]);
}

// The meaning of wParam, lParam and the result changes with each notification: a column, row or
// text, a device context or a pointer. Rows outside the tasks give a null task, which the cases
// answer with a neutral value.
LRESULT KalTaskPane::OnNotify(int n, WPARAM wParam, LPARAM lParam)
{
    const int count = m_rows.Count();
    switch (n) {
    case SGN_MAYEDIT: {
        return KalTaskMayEdit(int(wParam), int(lParam), count);
    }
    case SGN_COMMIT: return OnCommit(int(wParam), reinterpret_cast<const char*>(lParam));
    case SGN_KEY: return OnKey(int(wParam));
    case SGN_DBLCLICK:
        if (m_options.doubleProperty) {
            ExecuteCommand(IDM_PROPERTIES);
            return 1;
        }
        return 0;
    case SGN_PICTURESIZE: {
        KalTaskHeaderPictureSize(reinterpret_cast<int32_t*>(wParam));
        return 0;
    }
    case SGN_DRAWPICTURE: DrawHeaderPicture(reinterpret_cast<HDC>(wParam)); return 0;
    case SGN_CELLCOLOR: {
        const OmbraAufgabe* task = m_rows.TaskOfRow(int(lParam));
        if (!task)
            return 0;
        // erledigtDisplay chooses how completed tasks look: 1 greys the text here, 0 strikes it
        // through in SGN_ROWFONT, and with 2 OnCommit reloads the list once a task is completed.
        if (task->GetErledigt() && m_options.erledigtDisplay == 1)
            return RGB(128, 128, 128);
        return LRESULT(uint32_t(m_kalender->GetColorAufgabe(task)));
    }
    case SGN_RIGHTCLICK: {
        // The casts to short keep the sign; a coordinate of -5 would otherwise arrive as 65531.
        POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
        ClientToScreen(m_grid->hwnd, &p);
        if (m_delegate)
            m_delegate->TrackContextMenu(p.x, p.y);
        return 0;
    }
    case SGN_SETFOCUS:
        NoteFocus(m_grid->hwnd);
        UpdateToolbar();
        return 0;
    case SGN_CURSORMOVED: UpdateToolbar(); return 0;
    case SGN_BEFORETEXT: DrawSymbols(reinterpret_cast<HDC>(wParam), reinterpret_cast<void*>(lParam)); return 0;
    case SGN_ROWENTERED: {
        const OmbraAufgabe* task = m_rows.TaskOfRow(int(lParam));
        ApplicationManager::SetStatusText(0, task ? task->GetText().GetS() : "");
        return 0;
    }
    case SGN_ROWFONT: {
        const OmbraAufgabe* task = m_rows.TaskOfRow(int(lParam));
        // 0 means no font of its own for this row.
        if (!task || !task->GetErledigt() || m_options.erledigtDisplay != 0)
            return 0;
        // The grid deletes the font after the row.
        return LRESULT(KalTaskGridFont(m_options.fontHeight, 1));
    }
    case SGN_TYPINGEDIT: {
        return KalAskTypingEdit(m_window, Module(), m_delegate, m_options, int(lParam), count);
    }
    }
    return 0;
}

void KalTaskPane::DrawHeaderPicture(HDC dc)
{
    const int width = int(Grid(SGM_GETCOLUMNWIDTH, 0));
    const int height = m_grid ? m_grid->GetRowHeight(0) : 0;
    KalDrawTaskHeaderPicture(dc, width, height);
}

void KalTaskPane::DrawSymbols(HDC dc, void* recordPointer)
{
    auto* record = static_cast<GridTextRecord*>(recordPointer);
    // The symbols belong in front of the text, so the check column is left alone.
    if (!record || record->column != 1)
        return;
    const OmbraAufgabe* task = m_rows.TaskOfRow(record->row);
    if (!task)
        return;
    KalDrawTaskSymbols(dc, record, *task, *m_grid, m_options, *m_kalender, TaskKal(*task), Module());
}

// ---- in-place changes ------------------------------------------------------------------------

int KalTaskPane::AskDelete(const OmbraAufgabe& task)
{
    return KalAskDeleteTask(m_window, Module(), m_delegate, m_options, task);
}

// Takes a finished cell edit. The result is 1 when the change was stored and the row may stand,
// and 0 when nothing was stored or the grid was refilled, because the typed text then no longer
// belongs to the row.
LRESULT KalTaskPane::OnCommit(int column, const char* text)
{
    const std::string newText = text ? text : "";
    const int row = CursorRow();
    const int count = m_rows.Count();
    OmbraAufgabe* task = m_rows.TaskOfRow(row);
    if (!m_delegate) {
        return 0;
    }

    // The new-task row has no task behind it, so text typed there creates one. An empty text
    // matches no branch and saves nothing.
    if (column == 1 && row == count + 1 && !newText.empty()) {
        std::unique_ptr<OmbraAufgabe> created = m_kalender->CreateAufgabe();
        created->SetText(String(newText.c_str()));
        int32_t out = 0;
        m_delegate->SaveAufgabeChecked(nullptr, created.get(), &out);
        created.reset();
        Reload(0, 0);
        // The cursor returns to the new-task row, so that several tasks can be typed one after
        // another.
        Grid(SGM_SETCURSOR, 1, LPARAM(m_rows.NewTaskRow()));
        UpdateToolbar();
        return 0;
    }

    if (column == 1 && task) {
        std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(*task);
        if (newText.empty()) {
            // Clearing the text deletes the task: asked like the Delete key when the setting is on.
            if (!AskDelete(*task)) {
                UpdateToolbar();
                return 0;
            }
            // Read before the save and the reload, since the reload replaces the list that task
            // belongs to.
            const int32_t link = task->GetLinkedKalId();
            int32_t out = 0;
            // A null new state asks for deletion, just as a null previous state creates a task
            // above.
            m_delegate->SaveAufgabeChecked(previous.get(), nullptr, &out);
            Reload(0, link);
            return 0;
        }
        if (KalSaveTaskText(*m_delegate, *task, *previous, newText))
            return 1;
        UpdateToolbar();
        return 0;
    }

    // Here the text of the check column is turned into a state. It is set on the listed task
    // itself, so a refused save has to put wasDone back.
    if (column == 0 && task) {
        std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(*task);
        const int wasDone = task->GetErledigt();
        const int done = KalTaskCheckTextDone(newText);
        task->SetErledigt(done);
        int32_t out = 0;
        if (m_delegate->SaveAufgabeChecked(previous.get(), task, &out) <= 0) {
            task->SetErledigt(wasDone);
            return 0;
        }
        switch (m_options.erledigtDisplay) {
        case 0:
        case 1: {
            // The text again, so that the grid draws the row in its new font or colour.
            const int inputColumn = int(Grid(SGM_GETINPUTX)), inputRow = int(Grid(SGM_GETINPUTY));
            SetCell(1, row, task->GetText().GetS());
            Grid(SGM_SETINPUTCELL, WPARAM(inputColumn), LPARAM(inputRow));
            return 1;
        }
        case 2:
            // Only completing a task can take it off the list in this mode. Taking the mark away
            // leaves it listed, so the row simply stands.
            if (done) {
                Reload(0, task->GetLinkedKalId());
                return 0;
            }
            return 1;
        default: return 1;
        }
    }

    UpdateToolbar();
    return 0;
}

// ---- keys --------------------------------------------------------------------------------------

int KalTaskPane::OnKey(int key)
{
    const int shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    const int alt = GetKeyState(VK_MENU) < 0;
    if (key == VK_F10 && !shift && !control && !alt) {
        ExecuteCommand(IDM_PRINT);
        return 1;
    }
    // During an edit Escape belongs to the grid alone and must not reach the delegate, which would
    // also act on it.
    if (key == VK_ESCAPE && m_grid && m_grid->IsEditActive())
        return 0;
    if (m_delegate)
        m_delegate->TranslatePaneKey(WM_KEYDOWN, key, shift, control);
    if (key == VK_DELETE) {
        OmbraAufgabe* task = CursorTask();
        if (task)
            DeleteTask(task);
        // The pointer is only compared with null here, because DeleteTask may have reloaded the
        // list. The key counts as handled even if the user said no.
        return task ? 1 : 0;
    }
    return 0;
}

// Takes the task out of one calendar and deletes it only when no calendar remains. If calendar 5
// is to be left, a task in 3 and 5 is saved with 3 alone and without a question, while a task only
// in 5 is asked about and deleted.
void KalTaskPane::DeleteTask(OmbraAufgabe* task)
{
    if (!m_delegate)
        return;
    // Position and link are taken before the save, as the reload replaces both the rows and the
    // task.
    const int oldColumn = CursorColumn(), oldRow = CursorRow();
    const int top = int(Grid(SGM_GETTOPROW));
    const int32_t link = task->GetLinkedKalId();
    // One copy stays untouched as the state to check against, and the other loses the calendar.
    // The listed task is not altered, so answering No needs no undoing.
    std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(*task);
    std::unique_ptr<OmbraAufgabe> working = KalTaskCopy(*task);
    const OmbraBenutzer* current = m_kalender->GetAktBenutzer();
    const int32_t leaving = KalTaskCalendarToLeave(working->GetIdList(), current ? current->GetId() : 0);
    working->GetIdList().RemoveId(leaving);
    int32_t out = 0;
    if (working->GetIdList().GetCount() > 0) {
        m_delegate->SaveAufgabeChecked(previous.get(), working.get(), &out);
    } else {
        if (!AskDelete(*task))
            return;
        m_delegate->SaveAufgabeChecked(previous.get(), nullptr, &out);
    }
    Reload(0, link);
    const int newRow = m_rows.NewTaskRow();
    // The list may have become shorter, so the top row is limited to the new-task row. Deleting
    // the last of 3 tasks makes row 3 the new-task row, and the cursor, put back to row 3, stands
    // there.
    Grid(SGM_SETTOPROW, WPARAM(top <= newRow ? top : newRow));
    if (oldRow <= newRow)
        Grid(SGM_SETCURSOR, WPARAM(oldColumn), LPARAM(oldRow));
    UpdateToolbar();
}
