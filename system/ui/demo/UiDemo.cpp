// UiDemo: the framework's main window with two grid windows: a task list as the calendar
// window's task pane uses it, and a table with a header column, list cells and colour cells.
// Ctrl+F1 (or the toolbar's first button) opens another task list.
#include "AMInst.h"
#include "AppObjectToolbar.h"
#include "ApplicationManager.h"
#include "FileManager.h"
#include "GridCellText.h"
#include "MReact.h"
#include "SysGrid.h"
#include "SysGridControl.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// First of the 30 message numbers reserved for the grid's notifications, 1690 to 1719. Both grids
// get it through SetMessageStart, and Handle subtracts it again to get the notification number.
constexpr UINT kBase = 1690;
HINSTANCE g_instance = nullptr;
// The table window's grid, set while that window handles WM_CREATE. WinMain and the timer
// procedure reach the grid through it, since the window object itself is not kept anywhere they
// can see.
SysGrid* g_tableGrid = nullptr;

struct DemoTask {
    const char* text;
    bool done;
    // Zero means no mark; another value makes SGN_BEFORETEXT draw a red dot before the text.
    int priority;
    COLORREF color;
};

// Entry i is shown in grid row i + 1, because row 0 holds the header. The notifications go back
// from row to entry with row - 1, so the order here must match the order in which FillTasks writes
// the rows.
const DemoTask kTasks[] = {
    {"Prepare the quarterly report", false, 2, RGB(255, 240, 200)},
    {"Call the tax office about the new forms", false, 0, RGB(220, 235, 255)},
    {"Order printer paper", true, 0, RGB(220, 235, 255)},
    {"Team meeting agenda", false, 5, RGB(225, 250, 225)},
    {"Renew the parking permit", true, 1, RGB(255, 240, 200)},
    {"Review holiday plan for July", false, 0, RGB(225, 250, 225)},
};
constexpr int kTaskCount = int(sizeof(kTasks) / sizeof(kTasks[0]));

// A program window made through the framework: the object arrives in the creation record.
class GridWindow {
public:
    explicit GridWindow(bool table) : m_table(table) {}
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The object pointer arrives with WM_NCCREATE and is put into the window's extra bytes,
        // where later messages find it. The slot starts as zero, so a message that comes before
        // this one gets the default processing below.
        if (message == WM_NCCREATE) {
            auto* self = static_cast<GridWindow*>(ApplicationManager::GetCreateParam(lParam));
            SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(self));
            if (self)
                self->m_hwnd = hwnd;
        }
        auto* self = reinterpret_cast<GridWindow*>(GetWindowLongPtrA(hwnd, 0));
        if (!self)
            return ApplicationManager::DefWindowProcAppl(hwnd, message, wParam, lParam);
        LRESULT r = self->Handle(hwnd, message, wParam, lParam);
        // WM_NCDESTROY is the last message a window receives. The object has already handled it
        // and the result is held in r, so the slot can be cleared and the object deleted without
        // another use of it.
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrA(hwnd, 0, 0);
            delete self;
        }
        return r;
    }

private:
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_CREATE:
            m_grid = new SysGrid();
            // The size is a placeholder: WM_SIZE fits the grid to the client area once the window
            // has its real measures.
            m_grid->CreateWin(hwnd, g_instance, 0, 0, 10, 10);
            if (m_table)
                FillTable();
            else
                FillTasks();
            // The task windows leave the pointer alone, so opening another task list does not
            // redirect the timer procedure.
            if (m_table)
                g_tableGrid = m_grid;
            return 0;
        case WM_SIZE:
            if (m_grid && m_grid->hwnd) {
                MoveWindow(m_grid->hwnd, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
                if (!m_table) {
                    m_grid->SetColumnWidth(0, 20);
                    // The text column takes what the 20 pixel check column and a vertical scroll
                    // bar leave, with 2 pixels to spare. In a client area 300 wide with a 17 pixel
                    // scroll bar it becomes 300 - 17 - 22 = 261.
                    m_grid->SetColumnWidth(1, LOWORD(lParam) - GetSystemMetrics(SM_CXVSCROLL) - 22);
                }
            }
            // The message goes on to the default processing, because an MDI child needs its
            // WM_SIZE there as well.
            break;
        case WM_SETFOCUS:
            // The window has no input of its own, so the focus is passed on and keys reach the
            // grid.
            if (m_grid && m_grid->hwnd)
                SetFocus(m_grid->hwnd);
            return 0;
        case 2027: {
            // A tooltip request: the text is written into the caller's structure, cut to the size
            // of its buffer. For wParam 118 it reads "Button 118".
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            snprintf(info->szText, sizeof(info->szText), "Button %d", int(wParam));
            return 0;
        }
        case 2028:
            ApplicationManager::SetStatusText(0, ("Button " + std::to_string(int(wParam)) + " pressed").c_str());
            return 0;
        default:
            // The window's numbers run from kBase to kBase + 29, so Notification gets 0 to 29. For
            // example, 1695 arrives there as 5.
            if (message >= kBase && message < kBase + 30)
                return Notification(int(message - kBase), wParam, lParam);
            break;
        }
        return ApplicationManager::DefWindowProcAppl(hwnd, message, wParam, lParam);
    }

    // Builds the two-column task list: a check mark and a text. Beside the header and the tasks it
    // has one empty row at the end, in which the user types a new task; SGN_COMMIT relies on that
    // row being the last.
    void FillTasks()
    {
        SysGrid& g = *m_grid;
        g.SetMessageStart(kBase);
        g.SetOption(sysgrid::kOptRowHeight, 20);
        g.SetMaxExtents(2, 100);
        g.SetHeader(0, 1);
        // Six tasks give 8 rows: row 0 is the header, rows 1 to 6 are the tasks and row 7 is the
        // empty one.
        g.SetExtents(2, kTaskCount + 2);
        g.SetOption(sysgrid::kOptHorizontalLines, 0);
        g.SetOption(sysgrid::kOptVerticalLines, 0);
        // The four options from here on go with the notifications answered below for cell colour,
        // the mark before the text, the entered row and the row font.
        g.SetOption(sysgrid::kOptAskColor, 1);
        g.SetOption(sysgrid::kOptBeforeText, 1);
        g.SetOption(sysgrid::kOptRowEntered, 1);
        g.SetOption(sysgrid::kOptAskRowFont, 1);
        g.Input(0, 0, "\x02");
        g.Input(1, 0, "Tasks");
        for (int i = 0; i < kTaskCount; ++i) {
            g.Input(0, i + 1, gridtext::CheckText(kTasks[i].done).c_str());
            g.Input(1, i + 1, kTasks[i].text);
        }
        // The empty row gets an unchecked box too, so a task typed there later already has one.
        g.Input(0, kTaskCount + 1, gridtext::CheckText(false).c_str());
        g.Input(1, kTaskCount + 1, "");
        g.SetCursor(1, 1);
    }

    // Builds the table of 7 columns and 6 rows, with row 0 and column 0 as headers. The controls
    // must be registered before the cells are filled, because SetControl refers to them by the
    // number RegisterControl answers.
    void FillTable()
    {
        SysGrid& g = *m_grid;
        g.SetMessageStart(kBase);
        g.SetMaxExtents(8, 10);
        g.SetHeader(1, 1);
        g.SetExtents(7, 6);
        g.SetOptionAllowLineSelect(1);
        auto* combo = new SysGridControlCombo(1, 0, 1);
        for (const char* s : {"0", "40", "56", "80", "128", "168"})
            combo->AddString(s);
        // One control object serves the whole column: the same number is given to the cells of
        // rows 1 to 5.
        int comboId = g.RegisterControl(combo);
        int colorId = g.RegisterControl(new SysGridControlColor());
        const char* headers[] = {
            "",   "Delete?", "Calendar-Name", "Color\nDouble-Click for Dialog", "Email for reminder", "Min. encryption",
            "SSL"};
        int widths[] = {24, 50, 140, 110, 150, 80, 40};
        for (int c = 0; c < 7; ++c) {
            g.Input(c, 0, headers[c]);
            g.SetColumnWidth(c, widths[c]);
        }
        const char* names[] = {"Office", "Anna Berger", "Meeting room 2", "Holidays"};
        const char* colors[] = {"255,128,0", "120,180,255", "150,220,150", "230,200,90"};
        for (int r = 1; r <= 4; ++r) {
            g.Input(1, r, gridtext::CheckText(false).c_str());
            g.Input(2, r, names[r - 1]);
            g.Input(3, r, colors[r - 1]);
            g.SetControl(3, r, colorId);
            g.Input(4, r, r == 2 ? "anna@example.org" : "");
            // Rows 1 and 3 get "4", rows 2 and 4 get "2", so the column shows more than one value.
            g.Input(5, r, r % 2 ? "4" : "2");
            g.SetControl(5, r, comboId);
            g.Input(6, r, gridtext::CheckText(r == 1).c_str());
        }
        // The last row has no name and no address, but it carries the same controls and check
        // boxes as the rows above.
        g.Input(1, 5, gridtext::CheckText(false).c_str());
        g.Input(3, 5, "255,128,0");
        g.SetControl(3, 5, colorId);
        g.Input(5, 5, "4");
        g.SetControl(5, 5, comboId);
        g.Input(6, 5, gridtext::CheckText(false).c_str());
        g.SetCursor(2, 2);
    }

    // Answers the grid's questions and events. The meaning of wParam and lParam depends on n: a
    // row number, a text, a device context or a pointer to a record that the answer is written
    // into. The result goes back to the grid as the message result.
    LRESULT Notification(int n, WPARAM wParam, LPARAM lParam)
    {
        // Read before a case changes the grid, so in SGN_COMMIT it remains the old row count and
        // rows - 1 is the row just edited.
        int rows = m_grid->GetExtentY();
        switch (n) {
        // Rows from 1 on may be edited; the header row 0 may not.
        case sysgrid::SGN_MAYEDIT: return int(lParam) >= 1 ? 1 : 0;
        case sysgrid::SGN_COMMIT:
            if (!m_table && m_grid->GetCursorY() == rows - 1 && m_grid->GetCursorX() == 1) {
                // A text in the last row becomes a new task and a new empty row follows.
                const char* text = reinterpret_cast<const char*>(lParam);
                // Leaving the last row empty adds no task and no further row.
                if (!*text)
                    return 0;
                // The grid must grow before the new row can be filled. With 8 rows, a text typed
                // in row 7 makes 9 rows, is stored in row 7, and row 8 becomes the new empty row
                // with the cursor in it.
                m_grid->SetExtents(2, rows + 1);
                m_grid->Input(1, rows - 1, text);
                m_grid->Input(0, rows, gridtext::CheckText(false).c_str());
                m_grid->Input(1, rows, "");
                m_grid->SetCursor(1, rows);
                return 0;
            }
            // Other cells, and the table as a whole, answer 1 here and change nothing themselves.
            return 1;
        case sysgrid::SGN_PICTURESIZE: {
            // wParam points to two ints that receive the picture's width and height.
            auto* size = reinterpret_cast<int*>(wParam);
            size[0] = size[1] = 7;
            return 0;
        }
        case sysgrid::SGN_DRAWPICTURE: {
            // Draws a tick on a grey ground, placed by the cell's centre. In a cell of 20 by 20
            // the pen goes from (6, 10) down to (9, 13) and up to (14, 7).
            HDC dc = reinterpret_cast<HDC>(wParam);
            int w = m_grid->GetColumnWidth(0), h = m_grid->GetRowHeight(0);
            RECT r = {1, 1, w - 2, h - 2};
            HBRUSH brush = CreateSolidBrush(RGB(192, 192, 192));
            FillRect(dc, &r, brush);
            DeleteObject(brush);
            HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, w / 2 - 4, h / 2, nullptr);
            LineTo(dc, w / 2 - 1, h / 2 + 3);
            LineTo(dc, w / 2 + 4, h / 2 - 3);
            // The old pen is selected again first, because GDI does not delete a pen properly
            // while a device context still uses it.
            SelectObject(dc, old);
            DeleteObject(pen);
            return 0;
        }
        case sysgrid::SGN_CELLCOLOR: {
            int row = int(lParam);
            // Rows beyond the built-in tasks have no entry in kTasks, so this test also keeps the
            // index row - 1 within the array.
            if (m_table || row < 1 || row > kTaskCount)
                return 0;
            // A checked task turns grey, whatever colour its entry has. The check is read from the
            // grid and not from kTasks, so a click by the user counts.
            return gridtext::IsChecked(m_grid->GetTextDirect(0, row)) ? RGB(200, 200, 200) : kTasks[row - 1].color;
        }
        case sysgrid::SGN_BEFORETEXT: {
            auto* rec = reinterpret_cast<sysgrid::GridTextRecord*>(lParam);
            // The row range is tested before the priority is read, which keeps the index valid. Of
            // the built-in tasks, rows 1, 4 and 5 get a dot.
            if (m_table || rec->row < 1 || rec->row > kTaskCount || kTasks[rec->row - 1].priority == 0)
                return 0;
            HDC dc = reinterpret_cast<HDC>(wParam);
            RECT dot = {rec->left + 3, rec->top + 5, rec->left + 13, rec->bottom - 5};
            HBRUSH brush = CreateSolidBrush(RGB(200, 40, 40));
            HGDIOBJ old = SelectObject(dc, brush);
            Ellipse(dc, dot.left, dot.top, dot.right, dot.bottom);
            SelectObject(dc, old);
            DeleteObject(brush);
            // Moves the start of the text in the grid's own record. The dot covers left + 3 to
            // left + 13, so the text begins 2 pixels after it.
            rec->left += 15;
            return 0;
        }
        case sysgrid::SGN_ROWFONT: {
            int row = int(lParam);
            // No upper limit is needed here, because the grid's text is read and kTasks is not.
            // Tasks the user added can therefore be struck out too.
            if (m_table || row < 1 || !gridtext::IsChecked(m_grid->GetTextDirect(0, row)))
                return 0;
            // The TRUE is the strike-out flag, which draws a line through a finished task. The
            // negative height asks for a character height of 12 without the internal leading.
            return reinterpret_cast<LRESULT>(CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, TRUE, DEFAULT_CHARSET,
                                                         0, 0, DRAFT_QUALITY, 0, "Arial"));
        }
        case sysgrid::SGN_ROWENTERED:
            ApplicationManager::SetStatusText(0, m_grid->GetTextDirect(1, int(lParam)));
            return 0;
        case sysgrid::SGN_MAYCOPY:
        case sysgrid::SGN_MAYPASTECOLUMN:
        // The two cases above share this answer: copying and pasting are open in the table and
        // closed in the task list.
        case sysgrid::SGN_MAYPASTETEXT: return m_table ? 1 : 0;
        case sysgrid::SGN_PASTEROWS: {
            auto* record = reinterpret_cast<sysgrid::GridPasteRecord*>(lParam);
            int at = m_grid->GetCursorY();
            // Makes room at the cursor's row for as many rows as the record announces.
            m_grid->InsertRows(at, record->rows);
            return 1;
        }
        // The last row is kept for new entries, so it answers 0. With 8 rows, row 6 gives 2 and
        // row 7 gives 0.
        case sysgrid::SGN_DELETELINE: return int(lParam) < rows - 1 ? 2 : 0;
        default: return 0;
        }
    }

    bool m_table;
    HWND m_hwnd = nullptr;
    SysGrid* m_grid = nullptr;
};

// Picture number and command number come first in an entry. The command number is what the window
// gets back as wParam of messages 2027 and 2028. Entries with BTNS_SEP are gaps between groups and
// carry no command.
const TBBUTTON kButtons[] = {
    {0, 0, TBSTATE_ENABLED, BTNS_SEP, {0}, 0, 0},        {71, 118, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {0, 0, TBSTATE_ENABLED, BTNS_SEP, {0}, 0, 0},        {7, 115, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {43, 116, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},  {34, 117, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {0, 0, TBSTATE_ENABLED, BTNS_SEP, {0}, 0, 0},        {19, 100, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {94, 101, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},  {93, 102, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {20, 119, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},  {21, 103, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {95, 104, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},  {23, 105, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {0, 0, TBSTATE_ENABLED, BTNS_SEP, {0}, 0, 0},        {104, 113, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {96, 107, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},  {97, 108, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {98, 109, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},  {0, 0, TBSTATE_ENABLED, BTNS_SEP, {0}, 0, 0},
    {63, 106, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},  {105, 121, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {106, 122, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0}, {107, 123, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {112, 127, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0}, {113, 128, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
    {114, 129, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0},
};

// Registers the window class at the first call and then makes one window of either kind. The flag
// table decides which contents GridWindow builds in WM_CREATE, and that happens before
// CreateWindowAppl returns.
void OpenWindow(bool table, int x, int y, int w, int h)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    if (!GetClassInfoExA(g_instance, "UiDemoWindow", &wc)) {
        wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &GridWindow::WndProc;
        // Room for one pointer per window; WndProc keeps its GridWindow at offset 0 of it.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = g_instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "UiDemoWindow";
        RegisterClassExA(&wc);
    }
    // The object travels as the creation parameter. Once WM_NCCREATE has stored it, it belongs to
    // the window and is deleted with WM_NCDESTROY.
    auto* window = new GridWindow(table);
    HWND hwnd = ApplicationManager::CreateWindowAppl(
        "UiDemoWindow", table ? "Calendars" : "Tasks", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, w, h, nullptr,
        g_instance, window, nullptr, kButtons, int(sizeof(kButtons) / sizeof(kButtons[0])), 0);
    if (!hwnd)
        delete window;
}

void OpenTaskWindow()
{
    OpenWindow(false, 30, 30, 300, 260);
}

void CALLBACK OpenListLater(HWND, UINT, UINT_PTR id, DWORD)
{
    // A Windows timer repeats, so it is stopped first to make this run once. A timer without a
    // window is known by the number the system gave it, which arrives as id.
    KillTimer(nullptr, id);
    if (!g_tableGrid)
        return;
    // The table's window may lie behind the task list; it is activated before its grid takes the
    // focus and opens the editor.
    SendMessageA(ApplicationManager::mdiwin, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(GetParent(g_tableGrid->hwnd)), 0);
    SetFocus(g_tableGrid->hwnd);
    // Column 5 holds the list control, so the editor opened next is the list of row 2.
    g_tableGrid->SetCursor(5, 2);
    g_tableGrid->OpenEditor(true);
}

class DemoToolbar : public AppObjectToolbar {
public:
    explicit DemoToolbar(MReact* reaction) { AddEntry("New Task-Window (Strg+F1)", VK_F1, reaction); }
};

}   // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    g_instance = instance;
    // Built before the manager and therefore destroyed after it.
    FileManager files;
    ApplicationManager manager("Tidora", 0, instance);
    static MReactProc reaction(&OpenTaskWindow);
    // The toolbar object is handed over before BuildMainTools, so its entry is known when the main
    // window is built.
    manager << new DemoToolbar(&reaction);
    manager.AboutDlgVersionString("Tidora Version 4.0i (%s)");
    if (manager.BuildMainTools() != 0)
        return 1;
    SetWindowPos(ApplicationManager::mainwin, nullptr, 20, 20, 900, 560, SWP_NOZORDER);
    // g_tableGrid is set inside this call, which is why the command line is examined after it.
    OpenWindow(true, 300, 10, 560, 300);
    OpenWindow(false, 10, 10, 280, 300);
    // "/edit" opens the list of a list cell in the table, to show the in-cell editor.
    if (strstr(GetCommandLineA(), "/edit") && g_tableGrid)
        SetTimer(nullptr, 0, 1500, &OpenListLater);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // An answer other than 0 means the framework used the message, such as Ctrl+F1, and it
        // must not be dispatched a second time.
        if (!ApplicationManager::AMTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return 0;
}
