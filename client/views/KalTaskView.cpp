/*
 * Shows one task grid per visible calendar and turns what happens in the grids into saved changes
 * to tasks. Reload is the centre: it reads the options, makes grids when needed, takes a fresh
 * task list, fills the grids and lets OnSize place them. Grid notifications arrive through
 * HandleMessage, go to OnNotify and from there to OnCommit, OnKey or the drawing methods. The row
 * maps, m_current and m_firstRow are shared by nearly all methods, and they can change in a
 * reload, so task pointers and row numbers must not be carried across one.
 */
#include "KalTaskView.h"

#include <string>

#include "ApplicationManager.h"
#include "FileManager.h"
#include "KalBitmapDrawing.h"
#include "KalCommandIds.h"
#include "KalTaskPane.h"
#include "KalTaskPaneTexts.h"
#include "KalTaskViewTexts.h"
#include "KalWindow.h"
#include "KalWindowSettings.h"
#include "OmbraBenutzer.h"
#include "ResString.h"
#include "SysGrid.h"

using namespace sysgrid;

namespace {

// Nonzero, unlike the 0 that SGN_CELLCOLOR answers for the header row.
constexpr COLORREF kConnectionErrorColour = 0x10000;

}   // namespace

KalTaskView::KalTaskView(OmbraKalender* kalender) : KalObjectPane(kalender) {}

// Only the shared font is released here. The SysGrid objects belong to their windows and go with
// them, so deleting them here would free them twice.
KalTaskView::~KalTaskView()
{
    if (m_font)
        DeleteObject(m_font);
}

// Resources come from the delegate's module when there is a delegate, otherwise from the
// executable that started the process.
HINSTANCE KalTaskView::Module() const
{
    return m_delegate ? m_delegate->Instance() : GetModuleHandleA(nullptr);
}

// A snapshot by value: it does not follow later changes of m_firstRow or the grid count, so
// callers take a new one after changing either, as ScrollTo does with before and m.
KalTaskMatrix KalTaskView::Matrix() const
{
    return KalTaskMatrix(GridCount(), m_columns, m_visibleRows, m_firstRow);
}

// Answers 0 when the grid number is out of range or the grid has no window, so a caller cannot
// tell that from a real answer of 0.
LRESULT KalTaskView::Send(int grid, UINT message, WPARAM wParam, LPARAM lParam) const
{
    SysGrid* g = GridAt(grid);
    return g && g->hwnd ? SendMessageA(g->hwnd, message, wParam, lParam) : 0;
}

// The cursor is read from the grid's members (what SGM_GETCURSORX/Y answer, without a message:
// the toolbar asks for every button after each reload and cursor move).
int KalTaskView::CursorRow(int grid) const
{
    // Without a grid the answer is 0, which is also the header row's number; task rows start at 1.
    SysGrid* g = GridAt(grid);
    return g && g->hwnd ? g->GetCursorY() : 0;
}

int KalTaskView::CursorColumn(int grid) const
{
    SysGrid* g = GridAt(grid);
    return g && g->hwnd ? g->GetCursorX() : 0;
}

// The pointer belongs to the current task list and is good only until the next reload. Null means
// no grid or a row without a task, such as the entry row.
OmbraAufgabe* KalTaskView::CursorTask() const
{
    if (m_current >= GridCount())
        return nullptr;
    return m_grids[size_t(m_current)].rows.TaskOfRow(CursorRow(m_current));
}

// Looks the calendar up by id on each call instead of keeping a pointer from the last reload. Null
// when the pane has no calendar (id 0) or the id is no longer found, so callers must test it.
OmbraBenutzer* KalTaskView::KalOf(int grid) const
{
    const int32_t id = KalIdOf(grid);
    return id ? m_kalender->GetBenutzer(id) : nullptr;
}

int32_t KalTaskView::GetCurrentKal()
{
    return KalIdOf(m_current);
}

int KalTaskView::AskState(const OmbraAufgabe& task) const
{
    return task.GetIdList().GetAsk(KalIdOf(m_current));
}

// During a reload the toolbar is asked once, at its end (every grid's fill and the cursor's
// return would each ask for every button).
void KalTaskView::UpdateToolbar()
{
    if (m_toolbarHeld) {
        m_toolbarAsked = true;
        return;
    }
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

bool KalTaskView::FocusInside() const
{
    return HoldsFocus(GetFocus());
}

// IsChild also covers deeper descendants, so an editor window inside a grid counts as the view
// having the focus.
bool KalTaskView::HoldsFocus(HWND focus) const
{
    return focus && m_window && (focus == m_window || IsChild(m_window, focus));
}

HWND KalTaskView::Create(HWND parent, int x, int y, int width, int height, int childId)
{
    HWND hwnd = KalWinWindow::Create(parent, x, y, width, height, childId);
    if (!hwnd)
        return nullptr;
    // The vertical scroll bar moves the rows of grids.
    SetWindowLongPtrA(hwnd, GWL_STYLE, GetWindowLongPtrA(hwnd, GWL_STYLE) | WS_VSCROLL);
    // A style changed after creation has no effect on the frame until SWP_FRAMECHANGED makes
    // Windows work it out again; without it the scroll bar would get no room.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    FinishCreate();
    return hwnd;
}

void KalTaskView::ReadOptions()
{
    if (!m_delegate)
        return;
    const KalWindowSettings& settings = m_delegate->GetSettings();
    m_options = KalTaskPaneOptions::FromSettings(settings);
    m_columns = settings.Option("VollAufSpalten");
    m_visibleRows = settings.Option("VollAufZeilen");
    // The temporary matrix, made for 0 grids, serves only to bring the two settings into the range
    // the matrix accepts. The results are stored back because OnSize and ScrollTo calculate with
    // the members directly.
    const KalTaskMatrix clamped(0, m_columns, m_visibleRows);
    m_columns = clamped.Columns();
    m_visibleRows = clamped.VisibleRows();
}

// ---- reload ----------------------------------------------------------------------------------

void KalTaskView::Reload(int mode, int32_t kalId)
{
    KalQuietScope quiet(m_delegate);
    // Refilling would pull the rows from under an open editor. The return comes before anything is
    // changed, so options, list and row maps still fit together.
    for (const Pane& p : m_grids)
        if (p.grid && p.grid->IsEditActive())
            return;
    ReadOptions();

    std::vector<OmbraBenutzer*> shown;
    // The position in shown becomes the grid number, so pane i, notification range i and calendar
    // i all follow this order.
    for (OmbraBenutzer* k = m_kalender->GetBenutzer(); k; k = k->GetNext())
        if (k->GetShow())
            shown.push_back(k);
    if (int(shown.size()) > KalTaskMatrix::kMaxGrids) {
        // The message box runs its own message loop, so other messages are handled while it is
        // open; the hold lasts until the user has answered.
        KalRefreshHold hold(m_delegate);
        MessageBoxA(m_window, LoadResString(Module(), IDS_TASKVIEW_TOO_MANY).c_str(),
                    LoadResString(Module(), IDS_TASKVIEW_TOO_MANY_CAPTION).c_str(), MB_ICONSTOP);
        shown.resize(size_t(KalTaskMatrix::kMaxGrids));
    }
    const int count = int(shown.size());

    // Read before the rebuild below, because destroying the focused grid's window takes the focus
    // away and hadFocus would then be false.
    HWND focus = GetFocus();
    const bool hadFocus = HoldsFocus(focus);
    int cursorColumn = 1;
    int32_t cursorId = 0, cursorLink = 0;
    // onEntryRow stays true unless the cursor is on a task. After a rebuild remembered stays
    // false, and the new grid's cursor is left where it is.
    bool onEntryRow = true, remembered = false;
    if (KalTaskMatrix::NeedsRebuild(GridCount(), count, m_columns, m_visibleRows, m_firstRow, !m_grids.empty())) {
        m_firstRow = 0;
        m_current = 0;
        m_rebuilt = true;
        // The panes are moved out first, so while the windows are destroyed GridCount is 0 and
        // GridAt gives null; a message arriving then finds no half-destroyed pane.
        std::vector<Pane> old;
        old.swap(m_grids);
        for (Pane& p : old)
            if (p.grid && p.grid->hwnd)
                DestroyWindow(p.grid->hwnd);   // the grid object goes with its window
        for (int i = 0; i < count; ++i) {
            Pane p;
            auto* grid = new SysGrid;
            if (grid->CreateWin(m_window, Module(), 0, 0, 10, 10)) {
                p.grid = grid;
            } else {
                delete grid;
            }
            // The pane is added even when its window could not be made, with a null grid. Skipping
            // it would shift all later panes against shown, and FillGrid would put calendars in
            // the wrong places.
            m_grids.push_back(std::move(p));
        }
    } else if (!IsCreating() && m_current < GridCount() && hadFocus) {
        cursorColumn = CursorColumn(m_current);
        if (const OmbraAufgabe* task = CursorTask()) {
            // The two ids are kept rather than the pointer, because UpdateAufgaben below takes the
            // old list over and may drop its tasks.
            cursorId = task->GetId();
            cursorLink = task->GetLinkedKalId();
            onEntryRow = false;
        }
        remembered = true;
    }

    // The grid font: made anew when its height changed or a grid is new (a grid lays all its
    // rows out again for a font, so an unchanged one is not given again).
    const bool newGrids = m_fontGrids != GridCount() || m_rebuilt;
    // m_rebuilt is needed besides the count: a rebuild for a changed column setting can give the
    // same number of grids, all of them still without the font.
    if (!m_font || m_fontHeight != m_options.fontHeight || newGrids) {
        HFONT font = KalTaskGridFont(m_options.fontHeight, 0);
        for (const Pane& p : m_grids)
            if (p.grid)
                SendMessageA(p.grid->hwnd, WM_SETFONT, WPARAM(font), FALSE);
        // Deleted only after every grid has been given the new font, since WM_SETFONT does not
        // hand ownership to the grids and they use the old one until then.
        if (m_font)
            DeleteObject(m_font);
        m_font = font;
        m_fontHeight = m_options.fontHeight;
        m_fontGrids = GridCount();
    }
    m_rebuilt = false;

    // From here until FillGrid has run, the row maps may still refer to tasks of the old list, so
    // nothing in between may ask them for a task.
    m_list = m_kalender->UpdateAufgaben(std::move(m_list), 1, mode, kalId, m_options.showOverdue);
    {
        // Each grid draws once for the whole reload, the cursor's return included (every cell
        // and cursor change would otherwise invalidate on its own), and the toolbar is asked
        // once at the end.
        struct Held {
            KalTaskView& view;
            bool outer;   // a reload of a notification inside a reload leaves the hold to the outer one
            explicit Held(KalTaskView& v) : view(v), outer(!v.m_toolbarHeld)
            {
                view.m_toolbarHeld = true;
                if (outer)
                    view.m_toolbarAsked = false;
                for (const Pane& p : view.m_grids)
                    if (p.grid)
                        p.grid->HoldRedraw(true);
            }
            // For the outermost reload this clears m_toolbarHeld; for a nested one it stays true.
            // The test after this block relies on that to see whether another reload is still
            // running.
            ~Held()
            {
                view.ReleaseGrids();
                view.m_toolbarHeld = !outer;
            }
        } held(*this);
        for (int i = 0; i < count; ++i)
            FillGrid(i, *shown[size_t(i)]);

        OnSize();   // the grids placed for their number (what WM_SIZE does)
        if (hadFocus && m_current < GridCount() && GridAt(m_current)) {
            // A grid that has the focus keeps it (setting it again costs a round trip).
            if (focus != GridAt(m_current)->hwnd)
                SetFocus(GridAt(m_current)->hwnd);
            if (remembered) {
                const KalTaskRows& rows = m_grids[size_t(m_current)].rows;
                // RowOf finds nothing when the task was deleted or is no longer shown; the cursor
                // then goes to the entry row, as it does when it stood there before.
                const int row = onEntryRow ? 0 : rows.RowOf(cursorId, cursorLink);
                GridAt(m_current)->SetCursor(cursorColumn, row > 0 ? row : rows.NewTaskRow());
            }
        }
    }
    if (m_toolbarHeld) {
        m_toolbarAsked = true;   // the outer reload asks
        return;
    }
    if (!m_delegate)
        return;
    if (hadFocus && GridAt(m_current))
        m_delegate->UpdateToolbarFor(this);   // the focus is in the current grid: this pane's
    else if (m_toolbarAsked)
        m_delegate->UpdateToolbar();
}

// Ends the reload's hold of every grid: the shown grids that changed are invalidated through
// the view in one call (one round trip to the window server instead of one per grid).
void KalTaskView::ReleaseGrids()
{
    std::vector<const Pane*> changed;
    for (const Pane& p : m_grids) {
        if (!p.grid || !p.grid->ReleaseRedrawDeferred() || !p.grid->hwnd)
            continue;
        // The grid's own style bit is read instead of IsWindowVisible, which would also say no
        // whenever a parent window is hidden.
        if (!(GetWindowLongPtrA(p.grid->hwnd, GWL_STYLE) & WS_VISIBLE))
            continue;   // drawn whole when it is shown again
        // A visible grid that OnSize has not placed yet has no rectangle to add to the common
        // region, so it is invalidated alone.
        if (p.isPlaced)
            changed.push_back(&p);
        else
            InvalidateRect(p.grid->hwnd, nullptr, FALSE);
    }
    if (changed.size() == 1) {
        InvalidateRect(changed[0]->grid->hwnd, nullptr, FALSE);
        return;
    }
    // Several: their places in the view, invalidated in the view and its children at once (the
    // view's own part of that region is covered by the grids and draws nothing).
    HRGN region = nullptr;
    for (const Pane* p : changed) {
        HRGN cell = CreateRectRgnIndirect(&p->placed);
        if (!cell) {
            InvalidateRect(p->grid->hwnd, nullptr, FALSE);
            continue;
        }
        if (!region) {
            // The first rectangle becomes the region itself and is deleted at the end; later ones
            // are merged into it and deleted at once, so no region handle is left over.
            region = cell;
            continue;
        }
        CombineRgn(region, region, cell, RGN_OR);
        DeleteObject(cell);
    }
    if (region) {
        RedrawWindow(m_window, nullptr, region, RDW_INVALIDATE | RDW_ALLCHILDREN);
        DeleteObject(region);
    } else {
        for (const Pane* p : changed)
            InvalidateRect(p->grid->hwnd, nullptr, FALSE);
    }
}

// Brings grid i into line with a calendar by comparing before setting, so a reload without changes
// touches almost nothing. The id and the emptied row map are set even if there is no grid window,
// so KalIdOf still answers for that pane.
void KalTaskView::FillGrid(int i, const OmbraBenutzer& kal)
{
    Pane& pane = m_grids[size_t(i)];
    pane.kalId = kal.GetId();
    pane.rows.Clear();
    SysGrid* g = pane.grid;
    if (!g)
        return;
    SysGrid& grid = *g;
    // The grid draws nothing until it is filled (each change would invalidate a cell).
    grid.HoldRedraw(true);
    auto option = [&grid](int number, long value) {
        if (grid.GetOption(number) != value)
            grid.SetOption(number, value);
    };
    // A text the cell holds already is not set again (no copy of an unchanged text).
    auto put = [&grid](int column, int row, const char* text) {
        if (grid.Model().GetText(column, row) != text)
            grid.Input(column, row, text);
    };

    // Must be the same numbering that Demultiplex undoes in HandleMessage, otherwise a
    // notification would be credited to another grid.
    const int base = int(KalTaskMatrix::NotificationBase(i));
    if (grid.GetMessageStart() != base)
        grid.SetMessageStart(base);
    option(kOptRowHeight, m_options.fontHeight + 6);
    if (grid.Model().MaxColumns() < 2 || grid.Model().MaxRows() < 100)
        grid.SetMaxExtents(2, 100);
    if (grid.Model().HeaderColumns() != 0 || grid.Model().HeaderRows() != 1)
        grid.SetHeader(0, 1);
    if (grid.GetExtentX() != 2 || grid.GetExtentY() < 2)
        grid.SetExtents(2, 2);
    for (int number : {kOptShowCursorAlways, kOptHorizontalLines, kOptVerticalLines})
        option(number, 0);
    for (int number : {kOptAskColor, kOptBeforeText, kOptAskRowFont, kOptRowEntered, kOptAskTyping})
        option(number, 1);
    option(kOptLineColor, long(GetSysColor(COLOR_GRAYTEXT)));
    option(kOptAccentColor, m_kalender->GetConnectionErrorCode(&kal) ? 0 : long(kal.GetFarbe()));
    if (grid.GetExtentY() < 2) {
        grid.SetColumnWidth(0, 10);
        grid.SetColumnWidth(1, 10);
    }
    const char picture[2] = {kPictureMark, 0};
    put(0, 0, picture);
    put(1, 0, kal.GetText().GetS());

    const int showDone = m_options.ShowsDone();
    const int32_t kalId = kal.GetId();
    // A task listed for several calendars passes this test once for each, so it can appear in
    // several grids as the same object.
    pane.rows.Build(m_list, [&](const OmbraAufgabe* t) {
        return t->GetIdList().IsIdIn(kalId) && m_kalender->IsToShowAufgabe(t, &kal, showDone);
    });
    const int n = pane.rows.Count();
    // One header row, n task rows and one entry row. With 3 tasks that makes 5 rows: 0 is the
    // header, 1 to 3 are tasks and 4 is the entry row.
    if (grid.GetExtentY() != n + 2)
        grid.SetExtents(2, n + 2);
    for (int row = 1; row <= n; ++row) {
        const OmbraAufgabe* task = pane.rows.TaskOfRow(row);
        put(0, row, KalTaskCheckText(task->GetErledigt()).c_str());
        put(1, row, task->GetText().GetS());
    }
    put(0, n + 1, KalTaskCheckText(0).c_str());
    put(1, n + 1, "");
    // The list may have become shorter: a cursor on row 6 moves to row 4 when only 3 tasks are
    // left.
    if (grid.GetCursorY() > n + 1)
        grid.SetCursor(grid.GetCursorX(), n + 1);
    grid.HoldRedraw(false);
}

void KalTaskView::CancelEdit()
{
    for (const Pane& p : m_grids)
        if (p.grid)
            p.grid->CancelEdit();
}

// Goes to the first grid, in calendar order, that has the task, even if the current grid shows it
// too. The message appears only when no grid has it.
void KalTaskView::ShowById(int32_t objectId, int32_t linkedKalId)
{
    for (int i = 0; i < GridCount(); ++i) {
        const int row = m_grids[size_t(i)].rows.RowOf(objectId, linkedKalId);
        if (row <= 0 || !GridAt(i))
            continue;
        FocusGrid(i);
        Send(i, SGM_SETCURSOR, 1, LPARAM(row));
        return;
    }
    KalRefreshHold hold(m_delegate);
    MessageBoxA(m_window, LoadResString(Module(), IDS_TASKVIEW_NOT_SHOWN).c_str(),
                LoadResString(Module(), IDS_TASKVIEW_NOT_SHOWN_CAPTION).c_str(), MB_ICONEXCLAMATION);
}

// Gives grid i the focus, scrolled into view: the calendar window's last focused pane window,
// the current grid.
void KalTaskView::FocusGrid(int grid)
{
    if (!GridAt(grid))
        return;
    KalTaskMatrix m = Matrix();
    if (!m.IsVisible(grid)) {
        const int row = m.RowOf(grid);
        // Scrolls no further than needed: a grid above becomes the top row, one below the bottom
        // row. With 3 columns, 2 visible rows and first row 0, grid 7 lies in row 2, so the first
        // row becomes 2 - 2 + 1 = 1.
        m_firstRow = m.Clamp(row < m_firstRow ? row : row - m_visibleRows + 1);
        OnSize();
    }
    m_current = grid;
    SetFocus(GridAt(grid)->hwnd);
    NoteFocus(GridAt(grid)->hwnd);
    UpdateToolbar();
}

// ---- layout and scrolling --------------------------------------------------------------------

void KalTaskView::UpdateScrollBar()
{
    for (const Pane& p : m_grids)
        if (p.grid && p.grid->IsEditActive())
            return;
    const KalTaskMatrix m = Matrix();
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // Never below the current position, or Windows would pull the thumb back to a place that
    // differs from m_firstRow. With a page of 1 the thumb can reach nMax itself.
    info.nMax = m.ScrollMax() > m_firstRow ? m.ScrollMax() : m_firstRow;
    info.nPage = 1;
    info.nPos = m_firstRow;
    // Set only when it changes (setting redraws the bar; a reload sets the same again).
    if (m_barSet && m_barMax == info.nMax && m_barPos == info.nPos)
        return;
    SetScrollInfo(m_window, SB_VERT, &info, TRUE);
    m_barSet = true;
    m_barMax = info.nMax;
    m_barPos = info.nPos;
}

void KalTaskView::OnSize()
{
    if (IsCreating())
        return;
    // Has to come before GetClientRect: a range of 0 to 0 makes Windows hide the bar and a larger
    // one shows it again, which changes the client width.
    UpdateScrollBar();
    RECT client;
    GetClientRect(m_window, &client);
    const KalTaskMatrix m = Matrix();
    const int scrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    for (int i = 0; i < GridCount(); ++i) {
        Pane& pane = m_grids[size_t(i)];
        SysGrid* grid = pane.grid;
        if (!grid || !grid->hwnd)
            continue;
        const bool visible = (GetWindowLongPtrA(grid->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
        if (!m.IsVisible(i)) {
            if (visible)
                ShowWindow(grid->hwnd, SW_HIDE);
            continue;
        }
        // Only this view places its grids: where it put one last is where it is.
        const KalTaskCell cell = m.Cell(i, client.right, client.bottom);
        const RECT wanted = {cell.left, cell.top, cell.left + cell.width, cell.top + cell.height};
        if (!pane.isPlaced || !EqualRect(&pane.placed, &wanted)) {
            MoveWindow(grid->hwnd, cell.left, cell.top, cell.width, cell.height, TRUE);
            pane.placed = wanted;
            pane.isPlaced = true;
        }
        // Room for a vertical scroll bar is always kept free. For a cell 300 wide and a bar of 17,
        // the text column gets 300 - 17 - 22 = 261, and with the 20 of the check column 2 pixels
        // remain.
        const int widths[2] = {20, cell.width - scrollWidth - 22};
        for (int column = 0; column < 2; ++column)
            if (grid->GetColumnWidth(column) != widths[column])
                grid->SetColumnWidth(column, widths[column]);
        // Shown only after it has been moved and its columns set, so it does not flash up at the
        // old place. SW_SHOWNA leaves the activation alone.
        if (!visible)
            ShowWindow(grid->hwnd, SW_SHOWNA);
    }
}

// Changes the first visible row and, if the focused grid scrolls out of sight, moves the focus to
// a visible one. Does nothing when the clamped row is the present one.
void KalTaskView::ScrollTo(int firstRow, bool downwards)
{
    const KalTaskMatrix before = Matrix();
    firstRow = before.Clamp(firstRow);
    if (firstRow == m_firstRow)
        return;
    // An open editor loses the focus to its grid (and so takes its text) first.
    for (const Pane& p : m_grids)
        if (p.grid && p.grid->IsEditActive())
            SetFocus(p.grid->hwnd);
    m_firstRow = firstRow;
    OnSize();
    const KalTaskMatrix m = Matrix();
    if (FocusInside() && !m.IsVisible(m_current)) {
        // Takes the grid nearest to the side the old one left by. With 3 columns and 2 visible
        // rows, scrolling down to row 1 gives grid 3, and scrolling up to row 0 gives (0 + 2) * 3
        // - 1 = 5. The last row may be incomplete, hence the limit below.
        int target = downwards ? m_firstRow * m_columns : (m_firstRow + m_visibleRows) * m_columns - 1;
        if (target >= GridCount())
            target = GridCount() - 1;
        FocusGrid(target);
    }
}

void KalTaskView::OnScroll(int code)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    // The position in WM_VSCROLL's wParam has only 16 bits, so the drag position is fetched here.
    // nPos is the position last set and does not follow the dragging by itself.
    info.fMask = SIF_TRACKPOS | SIF_POS;
    GetScrollInfo(m_window, SB_VERT, &info);
    const int thumb = code == SB_THUMBTRACK ? info.nTrackPos : info.nPos;
    const int row = Matrix().Scrolled(code, code == SB_THUMBPOSITION ? info.nTrackPos : thumb);
    ScrollTo(row, row > m_firstRow);
}

// ---- messages and notifications --------------------------------------------------------------

LRESULT KalTaskView::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Tested first, and against the present number of grids, so OnNotify may index m_grids with
    // the result without checking it again.
    if (auto note = KalTaskMatrix::Demultiplex(message, GridCount()))
        return OnNotify(note->grid, note->code, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        if (!IsCreating())
            OnSize();
        return 0;
    case WM_VSCROLL: OnScroll(LOWORD(wParam)); return 0;
    case WM_SETFOCUS:
        // The view itself does not keep the focus; it passes it on to the current grid. Without
        // one, the base class handles the message.
        if (GridAt(m_current)) {
            SetFocus(GridAt(m_current)->hwnd);
            return 0;
        }
        break;
    }
    return KalObjectPane::HandleMessage(hwnd, message, wParam, lParam);
}

// Answers one notification of grid i. What wParam, lParam and the result mean depends on the code
// n; for the row-related ones lParam is the row, and TaskOfRow gives null for rows without a task.
LRESULT KalTaskView::OnNotify(int i, int n, WPARAM wParam, LPARAM lParam)
{
    const Pane& pane = m_grids[size_t(i)];
    const int count = pane.rows.Count();
    const OmbraBenutzer* kal = KalOf(i);
    const bool broken = kal && m_kalender->GetConnectionErrorCode(kal) != 0;
    switch (n) {
    case SGN_MAYEDIT: {
        return KalTaskMayEdit(int(wParam), int(lParam), count);
    }
    case SGN_COMMIT: return OnCommit(i, int(wParam), reinterpret_cast<const char*>(lParam));
    case SGN_KEY: return OnKey(i, int(wParam));
    case SGN_DBLCLICK:
        if (m_options.doubleProperty) {
            // Set before the command runs, because commands act on the current grid and the click
            // may have come from another one.
            m_current = i;
            ExecuteCommand(IDM_PROPERTIES);
            return 1;
        }
        return 0;
    case SGN_PICTURESIZE: {
        KalTaskHeaderPictureSize(reinterpret_cast<int32_t*>(wParam));
        return 0;
    }
    case SGN_DRAWPICTURE: DrawHeaderPicture(i, reinterpret_cast<HDC>(wParam)); return 0;
    // The order decides: the header gets 0, a connection error outranks everything else, then
    // completed tasks turn grey if erledigtDisplay is 1, and the rest take the calendar's colour.
    // The value 0 is shown through the font instead, under SGN_ROWFONT.
    case SGN_CELLCOLOR: {
        const OmbraAufgabe* task = pane.rows.TaskOfRow(int(lParam));
        if (int(lParam) == 0)
            return 0;
        if (broken)
            return LRESULT(kConnectionErrorColour);
        if (task && task->GetErledigt() && m_options.erledigtDisplay == 1)
            return RGB(128, 128, 128);
        return kal ? LRESULT(uint32_t(kal->GetFarbe())) : 0;
    }
    case SGN_RIGHTCLICK: {
        // The casts to short keep the sign; without them a coordinate of -1 would become 65535.
        POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
        ClientToScreen(pane.grid->hwnd, &p);
        if (m_delegate)
            m_delegate->TrackContextMenu(p.x, p.y);
        return 0;
    }
    case SGN_SETFOCUS:
        NoteFocus(pane.grid->hwnd);
        // Set before UpdateToolbar, since the state of the buttons depends on the task in the
        // current grid.
        m_current = i;
        UpdateToolbar();
        return 0;
    case SGN_CURSORMOVED: UpdateToolbar(); return 0;
    case SGN_BEFORETEXT: DrawSymbols(i, reinterpret_cast<HDC>(wParam), reinterpret_cast<void*>(lParam)); return 0;
    case SGN_ROWENTERED: {
        if (broken) {
            ApplicationManager::SetStatusText(0, m_kalender->GetConnectionErrorString(kal).GetS());
            return 0;
        }
        const OmbraAufgabe* task = pane.rows.TaskOfRow(int(lParam));
        ApplicationManager::SetStatusText(0, task ? task->GetText().GetS() : "");
        return 0;
    }
    case SGN_ROWFONT: {
        const OmbraAufgabe* task = pane.rows.TaskOfRow(int(lParam));
        if (!task || !task->GetErledigt() || m_options.erledigtDisplay != 0)
            return 0;
        return LRESULT(KalTaskGridFont(m_options.fontHeight, 1));   // the grid deletes it after the row
    }
    case SGN_TYPINGEDIT: {
        return KalAskTypingEdit(m_window, Module(), m_delegate, m_options, int(lParam), count);
    }
    }
    return 0;
}

void KalTaskView::DrawHeaderPicture(int i, HDC dc)
{
    SysGrid* grid = GridAt(i);
    if (!grid)
        return;
    const int width = grid->GetColumnWidth(0);
    const int height = grid->GetRowHeight(0);
    KalDrawTaskHeaderPicture(dc, width, height);
}

void KalTaskView::DrawSymbols(int i, HDC dc, void* recordPointer)
{
    auto* record = static_cast<GridTextRecord*>(recordPointer);
    // Symbols belong to the text column alone, and rows without a task, such as the header and the
    // entry row, get none.
    if (!record || record->column != 1)
        return;
    const OmbraAufgabe* task = m_grids[size_t(i)].rows.TaskOfRow(record->row);
    if (!task)
        return;
    KalDrawTaskSymbols(dc, record, *task, *GridAt(i), m_options, *m_kalender, KalIdOf(i), Module());
}

// ---- in-place changes ------------------------------------------------------------------------

int KalTaskView::AskDelete(const OmbraAufgabe& task)
{
    return KalAskDeleteTask(m_window, Module(), m_delegate, m_options, task);
}

// Handles a finished edit in one of three ways: text in the entry row creates a task, text in a
// task row changes or deletes it, and the check column sets it completed or open. Anything else,
// such as an empty entry row, only updates the toolbar.
LRESULT KalTaskView::OnCommit(int i, int column, const char* text)
{
    // Copied at once, so nothing below depends on how long the grid's pointer stays valid.
    const std::string newText = text ? text : "";
    // The notification carries only column and text, so the row is taken from the cursor.
    const int row = CursorRow(i);
    const KalTaskRows& rows = m_grids[size_t(i)].rows;
    const int count = rows.Count();
    OmbraAufgabe* task = rows.TaskOfRow(row);
    OmbraBenutzer* kal = KalOf(i);
    if (!m_delegate || !kal) {
        UpdateToolbar();
        return 0;
    }
    m_current = i;

    if (column == 1 && row == count + 1 && !newText.empty()) {
        std::unique_ptr<OmbraAufgabe> created = m_kalender->CreateAufgabe();
        // The current user's id is taken out and the grid's calendar put in, so a task typed in
        // another calendar's grid does not also land in the user's own. If both are the same
        // calendar, the id is simply added back.
        if (const OmbraBenutzer* akt = m_kalender->GetAktBenutzer())
            created->GetIdList().RemoveId(akt->GetId());
        if (!created->GetIdList().IsIdIn(kal->GetId()))
            created->GetIdList().AddId(kal->GetId());
        created->SetText(String(newText.c_str()));
        int32_t out = 0;
        // The first argument is the old state and the second the new one: no old state means
        // creation, and no new state, as further down, means deletion.
        m_delegate->SaveAufgabeChecked(nullptr, created.get(), &out);
        created.reset();
        const int32_t reloadKal = kal->GetServerName().Length() > 0 ? kal->GetId() : 0;
        Reload(0, reloadKal);
        // The added task pushes the entry row down, for example from 4 to 5, so the cursor is sent
        // after it and the next task can be typed straight away.
        Send(i, SGM_SETCURSOR, 1, LPARAM(m_grids[size_t(i)].rows.NewTaskRow()));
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
            // Read before the reload, after which task may no longer exist.
            const int32_t link = task->GetLinkedKalId();
            int32_t out = 0;
            m_delegate->SaveAufgabeChecked(previous.get(), nullptr, &out);
            Reload(0, link);
            UpdateToolbar();
            return 0;
        }
        // Unlike the other branches, this one does not call Reload itself, and it reports a stored
        // text with 1.
        const int stored = KalSaveTaskText(*m_delegate, *task, *previous, newText) ? 1 : 0;
        UpdateToolbar();
        return stored ? 1 : 0;
    }

    if (column == 0 && task) {
        std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(*task);
        std::unique_ptr<OmbraAufgabe> changed = KalTaskCopy(*task);
        // The change is made to a copy, so a refused save leaves the listed task as it was; a
        // reload follows only when the save returns more than 0.
        changed->SetErledigt(KalTaskCheckTextDone(newText));
        int32_t out = 0;
        const int32_t link = task->GetLinkedKalId();
        if (m_delegate->SaveAufgabeChecked(previous.get(), changed.get(), &out) > 0) {
            Reload(0, link);
            UpdateToolbar();
            return 0;
        }
        UpdateToolbar();
        return 0;
    }

    UpdateToolbar();
    return 0;
}

// ---- keys --------------------------------------------------------------------------------------

int KalTaskView::OnKey(int i, int key)
{
    // GetKeyState sets the top bit while a key is down, which makes the short negative.
    const int shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    const int alt = GetKeyState(VK_MENU) < 0;
    m_current = i;
    if (key == VK_F10 && !shift && !control && !alt) {
        ExecuteCommand(IDM_PRINT);
        return 1;
    }
    SysGrid* grid = GridAt(i);
    if (key == VK_ESCAPE && grid && grid->IsEditActive())
        return 0;
    if (key == VK_TAB) {
        // Without a next grid Tab gives no move, and the key goes on to the general key handling
        // below.
        if (auto move = Matrix().Tab(i, shift != 0)) {
            if (move->firstRow != m_firstRow) {
                // The move brings its own first row. Laid out here, the target is already visible
                // when FocusGrid looks, so it does not scroll again by its own rule.
                m_firstRow = move->firstRow;
                OnSize();
            }
            FocusGrid(move->grid);
            return 1;
        }
    }
    if (m_delegate)
        m_delegate->TranslatePaneKey(WM_KEYDOWN, key, shift, control);
    if (key == VK_DELETE) {
        // The key handling above may have reloaded: the row is looked up again.
        if (i >= GridCount())
            return 1;
        OmbraAufgabe* task = m_grids[size_t(i)].rows.TaskOfRow(CursorRow(i));
        if (task)
            DeleteTask(i, task);
        return task ? 1 : 0;
    }
    return 0;
}

// Takes the task out of this grid's calendar and deletes it only when no calendar is left. A task
// listed for calendars 4 and 7 and removed in the grid of 4 stays in that of 7, without a
// question.
void KalTaskView::DeleteTask(int i, OmbraAufgabe* task)
{
    if (!m_delegate)
        return;
    // Noted before the reload, which does not find the removed task and would leave the cursor on
    // the entry row.
    const int oldColumn = CursorColumn(i), oldRow = CursorRow(i);
    const int32_t link = task->GetLinkedKalId();
    std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(*task);
    std::unique_ptr<OmbraAufgabe> working = KalTaskCopy(*task);
    working->GetIdList().RemoveId(KalIdOf(i));
    int32_t out = 0;
    if (working->GetIdList().GetCount() > 0) {
        m_delegate->SaveAufgabeChecked(previous.get(), working.get(), &out);
    } else {
        if (!AskDelete(*task))
            return;
        m_delegate->SaveAufgabeChecked(previous.get(), nullptr, &out);
    }
    Reload(0, link);
    if (i < GridCount()) {
        const int newRow = m_grids[size_t(i)].rows.NewTaskRow();
        // Keeping the row number puts the cursor on the task that moved up. The entry row is the
        // limit if the list has become shorter than that.
        Send(i, SGM_SETCURSOR, WPARAM(oldColumn), LPARAM(oldRow <= newRow ? oldRow : newRow));
    }
    UpdateToolbar();
}
