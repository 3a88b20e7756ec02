/*
 * Runs the window side of a grid control: it creates the window, keeps texts, extents, options,
 * input cell and cursor in m_model, and turns window messages into calls on it. HandleMessage
 * sends the SGM_ messages to the same members an owner can call directly. A change of sizes goes
 * through AfterLayoutChange, a change of one cell through InvalidateCell, and the drawing follows
 * with WM_PAINT. Notify sends to the owner synchronously; the owner may destroy the grid or move
 * the cursor meanwhile, so code that goes on after a Notify tests IsGone first.
 */
#include "SysGrid.h"

#include "GridCellText.h"
#include "SysGridControl.h"

#include <cstring>

using namespace sysgrid;

namespace {
const char* const kGridClass = "SysGrid";
}   // namespace

SysGrid::SysGrid()
{
    // A stock object, so nobody has to delete it. It stays the font until CreateWin finds one at
    // the parent or WM_SETFONT brings another.
    m_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

SysGrid::~SysGrid()
{
    // An object deleted while its window lives: the editor, whose procedure knows this object,
    // goes first. Controls go with the grid; their windows are parked before (WM_DESTROY) or here.
    DropEditor();
    // Each control is detached from the grid before the first one is deleted by clear().
    for (auto& control : m_controls)
        if (control)
            control->Detach();
    m_controls.clear();
    hwnd = nullptr;
}

HWND SysGrid::CreateWin(HWND parent, HINSTANCE instance, int x, int y, int width, int height)
{
    // A second call creates nothing and returns the window that exists.
    if (GetHwnd())
        return GetHwnd();
    if (!instance)
        instance = GetModuleHandleA(nullptr);
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, which HandleMessage passes on as a
    // double click.
    if (!RegisterObjectClass(instance, kGridClass, CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), nullptr))
        return nullptr;
    m_owner = parent;
    // WS_CLIPCHILDREN keeps the grid's painting out of the area of its child windows, such as an
    // open editor.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN;
    HWND window = CreateObjectWindow(0, kGridClass, "", style, x, y, width, height, parent, nullptr, instance);
    if (!window)
        return nullptr;
    // Set only after the window exists: when CreateWin fails, the object still belongs to its
    // maker.
    SetDeleteWithWindow(true);
    hwnd = window;
    if (parent) {
        HFONT parentFont = reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0));
        if (parentFont)
            m_font = parentFont;
    }
    // The font is settled by now. The metrics come first because the scroll bars depend on the row
    // height, which depends on the text height.
    UpdateMetrics();
    UpdateScrollBars();
    return window;
}

// Sends message m_base + n to the owner and returns its answer. A base of 0 means that the owner
// has set no message range, and the result is then 0, as it is for a missing owner; callers read 0
// as "no answer".
LRESULT SysGrid::Notify(int n, WPARAM wParam, LPARAM lParam)
{
    if (!m_base || !m_owner || IsGone() || !IsWindow(m_owner))
        return 0;
    return SendMessageA(m_owner, UINT(m_base + n), wParam, lParam);
}

// ---- metrics and geometry ----------------------------------------------------------------

void SysGrid::UpdateMetrics()
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, m_font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    // The device context gets its old font back before it is released; m_font must not stay
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // The fallback of 13 keeps the row height above zero when the metrics can't be read.
    m_textHeight = tm.tmHeight > 0 ? tm.tmHeight : 13;
    m_headerHeightsValid = false;
    for (auto& control : m_controls)
        if (control)
            control->SetFont(m_font);
}

// A positive kOptRowHeight wins; otherwise the height follows the font. A text height of 13 gives
// rows of 13 + 4 = 17 pixels.
int SysGrid::DataRowHeight() const
{
    long option = m_model.GetOption(kOptRowHeight);
    if (option > 0)
        return int(option);
    return m_textHeight + 4;
}

// Computes the header heights on demand and keeps them until m_headerHeightsValid is cleared.
// Whatever changes a header text, the font, the row height or the extents must clear that flag, or
// the old heights stay in use.
const std::vector<int>& SysGrid::HeaderHeights() const
{
    if (!m_headerHeightsValid) {
        // At most 64 header rows are measured; GetRowHeight gives header rows beyond them the
        // height of a data row.
        m_headerHeights.assign(size_t(m_model.HeaderRows() < 64 ? m_model.HeaderRows() : 64), 0);
        int base = DataRowHeight();
        for (size_t r = 0; r < m_headerHeights.size(); ++r) {
            int lines = 1;
            for (int c = 0; c < m_model.Columns(); ++c) {
                const std::string& text = m_model.GetText(c, int(r));
                // Lines are counted by their line breaks: "a\nb" has one break and so two lines.
                // The cell with the most lines decides for its row.
                int n = 1;
                for (char ch : text)
                    n += ch == '\n';
                if (n > lines)
                    lines = n;
            }
            // With a text height of 13, two lines give 2 * 13 + 4 = 30 pixels. A header row is
            // never lower than a data row.
            int h = lines * m_textHeight + 4;
            m_headerHeights[r] = h > base ? h : base;
        }
        m_headerHeightsValid = true;
    }
    return m_headerHeights;
}

int SysGrid::GetRowHeight(int row) const
{
    if (row < 0 || row >= m_model.Rows())
        return 0;
    if (row < m_model.HeaderRows()) {
        const auto& h = HeaderHeights();
        return row < int(h.size()) ? h[size_t(row)] : DataRowHeight();
    }
    return DataRowHeight();
}

// Builds a snapshot from the model, the client size and the scroll position. Take a new one after
// changing any of these. Without a window the client area counts as empty.
GridGeometry SysGrid::Geometry() const
{
    RECT client = {0, 0, 0, 0};
    if (hwnd)
        GetClientRect(hwnd, &client);
    return GridGeometry(m_model, client.right, client.bottom, DataRowHeight(), HeaderHeights(), m_top, m_left);
}

// On false, rect keeps what it held before.
bool SysGrid::GetCellRect(int column, int row, RECT& rect) const
{
    GridRect r;
    if (!Geometry().CellRect(column, row, r))
        return false;
    rect = {r.left, r.top, r.right, r.bottom};
    return true;
}

void SysGrid::InvalidateCell(int column, int row)
{
    // Nothing is invalidated during painting, so a text that changes while the grid paints does
    // not cause another paint.
    if (!hwnd || m_inPaint)
        return;
    // The text may have gained or lost lines. This stands before the test for holds because the
    // heights are stale even when the drawing waits.
    if (row < m_model.HeaderRows())
        m_headerHeightsValid = false;
    if (m_redrawHolds > 0) {
        m_changedWhileHeld = true;
        return;
    }
    // A window that is not visible (hidden, or its redraw turned off) has no update region:
    // the rectangle would be dropped anyway, after a round trip for each cell.
    if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_VISIBLE))
        return;
    RECT r;
    if (GetCellRect(column, row, r))
        InvalidateRect(hwnd, &r, FALSE);
}

void SysGrid::InvalidateAll()
{
    m_headerHeightsValid = false;
    if (!hwnd || m_inPaint)
        return;
    if (m_redrawHolds > 0)
        m_changedWhileHeld = true;
    else
        InvalidateRect(hwnd, nullptr, FALSE);
}

// Holds are counted. After two holds the first release goes from 2 to 1 and does nothing; the
// second reaches 0 and invalidates the window if something changed. A release without a hold is
// ignored.
void SysGrid::HoldRedraw(bool hold)
{
    if (hold) {
        ++m_redrawHolds;
        return;
    }
    if (m_redrawHolds == 0 || --m_redrawHolds > 0)
        return;
    if (m_changedWhileHeld && hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
    m_changedWhileHeld = false;
}

bool SysGrid::ReleaseRedrawDeferred()
{
    // False also while an outer hold remains; the changes then stay noted for the last release.
    if (m_redrawHolds == 0 || --m_redrawHolds > 0)
        return false;
    const bool changed = m_changedWhileHeld && hwnd;
    m_changedWhileHeld = false;
    return changed;
}

// Brings m_top and m_left back into range after the extents, column widths or client size have
// changed.
void SysGrid::ClampScroll()
{
    GridGeometry g = Geometry();
    m_top = GridClampTopRow(m_model, m_top, g.VisibleRows());
    m_left = GridClampLeftColumn(m_model, m_left, g.ClientWidth() - g.HeaderWidth());
}

void SysGrid::UpdateScrollBars()
{
    // SetScrollInfo can show or hide a bar and so send WM_SIZE at once, whose handler calls this
    // method again. The flag stops that inner call.
    if (!hwnd || m_inScrollUpdate)
        return;
    m_inScrollUpdate = true;
    // Showing or hiding a bar changes the client area; two rounds settle it.
    for (int round = 0; round < 2; ++round) {
        ClampScroll();
        GridGeometry g = Geometry();
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = m_model.HeaderRows();
        si.nMax = m_model.Rows() > m_model.HeaderRows() ? m_model.Rows() - 1 : m_model.HeaderRows();
        si.nPage = UINT(g.VisibleRows());
        si.nPos = m_top;
        // When the data rows fit, the range shrinks to one position and the page is 2. A page
        // larger than the range makes Windows hide the bar.
        if (m_model.Rows() - m_model.HeaderRows() <= g.VisibleRows()) {
            si.nMax = si.nMin;
            si.nPage = 2;
        }
        bool changed = SetScrollBar(SB_VERT, si);
        int dataWidth = g.ClientWidth() - g.HeaderWidth();
        int maxLeft = GridMaxLeftColumn(m_model, dataWidth);
        si.nMin = m_model.HeaderColumns();
        si.nMax = m_model.Columns() > m_model.HeaderColumns() ? m_model.Columns() - 1 : m_model.HeaderColumns();
        // Counts the columns on show from m_left on, the last visible one included.
        int shown = g.LastVisibleColumn() - m_left + 1;
        long long total = 0;
        for (int c = m_model.HeaderColumns(); c < m_model.Columns(); ++c)
            total += m_model.ColumnWidth(c);
        // Same way of hiding the bar as for the rows, here when the data columns fit or there is
        // nowhere to scroll to.
        if (total <= dataWidth || maxLeft <= m_model.HeaderColumns()) {
            si.nMax = si.nMin;
            si.nPage = 2;
        } else {
            // The page is one column less than shown, but at least 1. With columns 1 to 9 and four
            // on show it is 3, so the thumb ends at position 9 - 3 + 1 = 7.
            si.nPage = UINT(shown > 1 ? shown - 1 : 1);
            // A page that covered the whole range would hide the bar although scrolling is needed.
            // For columns 1 to 3 the page is at most 2, which leaves positions 1 and 2.
            if (int(si.nPage) > si.nMax - si.nMin)
                si.nPage = UINT(si.nMax - si.nMin);
        }
        si.nPos = m_left;
        // The call stands before the ||, so the horizontal bar is set even when the vertical one
        // has already changed.
        changed = SetScrollBar(SB_HORZ, si) || changed;
        // Unchanged bars leave the client area as it was: the second round would set the same.
        if (!changed)
            break;
    }
    m_inScrollUpdate = false;
}

// Sets a bar unless it holds these values from the last time (a bar is set by this grid only;
// setting it redraws it).
bool SysGrid::SetScrollBar(int bar, const SCROLLINFO& info)
{
    ScrollValues values = {info.nMin, info.nMax, info.nPage, info.nPos, true};
    ScrollValues& last = bar == SB_VERT ? m_vertBar : m_horzBar;
    if (last.valid && last.min == values.min && last.max == values.max && last.page == values.page &&
        last.pos == values.pos)
        return false;
    SetScrollInfo(hwnd, bar, &info, TRUE);
    last = values;
    return true;
}

// Scrolls only when the cell asks for another top row or left column, and takes an open editor
// along with its cell.
void SysGrid::EnsureVisible(int column, int row)
{
    GridGeometry g = Geometry();
    int top = GridTopRowToShow(m_model, m_top, row, g.VisibleRows());
    int left = GridLeftColumnToShow(m_model, m_left, column, g.ClientWidth() - g.HeaderWidth());
    if (top != m_top || left != m_left) {
        m_top = top;
        m_left = left;
        if (m_editing)
            PositionEditor();
        UpdateScrollBars();
        InvalidateAll();
    }
}

// The common end of changes to extents, header, widths or row height. The editor is dropped first
// if its cell is gone, and placed only after the scroll bars have settled m_top and m_left.
void SysGrid::AfterLayoutChange()
{
    m_headerHeightsValid = false;
    if (m_editing && !m_model.IsDataCell(m_editColumn, m_editRow))
        CancelEdit();
    UpdateScrollBars();
    if (m_editing)
        PositionEditor();
    InvalidateAll();
}

// ---- extents and cells -------------------------------------------------------------------

int SysGrid::SetMaxExtents(int columns, int rows)
{
    // The model reports success as 0, while the grid's members return 1 for success and 0 for
    // failure. The setters below translate in the same way.
    if (m_model.SetMaxExtents(columns, rows) != 0)
        return 0;
    AfterLayoutChange();
    return 1;
}

int SysGrid::SetExtents(int columns, int rows)
{
    if (m_model.SetExtents(columns, rows) != 0)
        return 0;
    AfterLayoutChange();
    return 1;
}

int SysGrid::SetHeader(int columns, int rows)
{
    if (m_model.SetHeader(columns, rows) != 0)
        return 0;
    AfterLayoutChange();
    return 1;
}

int SysGrid::SetColumnWidth(int column, int width)
{
    if (m_model.SetColumnWidth(column, width) != 0)
        return 0;
    AfterLayoutChange();
    return 1;
}

int SysGrid::InsertRows(int row, int count)
{
    // The editor remembers its cell by row number, which would mean another row after the shift.
    // Its text is dropped, even if the model then refuses the change.
    if (m_editing)
        CancelEdit();
    if (m_model.InsertRows(row, count) != 0)
        return 0;
    AfterLayoutChange();
    return 1;
}

int SysGrid::DeleteRows(int row, int count)
{
    if (m_editing)
        CancelEdit();
    // AfterLayoutChange also brings the scroll position back into range when the last rows have
    // gone.
    if (m_model.DeleteRows(row, count) != 0)
        return 0;
    AfterLayoutChange();
    return 1;
}

int SysGrid::SetMessageStart(int base)
{
    // Notifications are sent as base + n, so the limit keeps base + kSgnLast at or below 0xBFFF.
    // From 0xC000 on, Windows hands out registered messages.
    if (base < int(WM_USER) || base > 0xBFFF - kSgnLast)
        return 0;
    m_base = base;
    return 1;
}

int SysGrid::SetOption(int option, long value)
{
    if (m_model.SetOption(option, value) != 0)
        return 0;
    // Only the row height moves cells; for other options a redraw is enough.
    if (option == kOptRowHeight)
        AfterLayoutChange();
    else
        InvalidateAll();
    return 1;
}

COLORREF SysGrid::GetOptionBackgroundColor() const
{
    long value = m_model.GetOption(kOptBackground);
    // kSystemColor is looked up at each call, so a changed system colour is picked up.
    return value == kSystemColor ? GetSysColor(COLOR_WINDOW) : COLORREF(value);
}

int SysGrid::SetCell(int column, int row)
{
    return m_model.SetInputCell(column, row) == 0 ? 1 : 0;
}

// Null counts as the empty text. The input cell stays where it is, so a second Input replaces the
// first.
int SysGrid::Input(const char* text)
{
    int column = m_model.InputColumn(), row = m_model.InputRow();
    if (m_model.SetText(column, row, text ? text : "") != 0)
        return 0;
    // A header text can change the height of its row and so the whole layout. During painting the
    // heights are only marked stale, because the layout must not move under the paint.
    if (row < m_model.HeaderRows()) {
        m_headerHeightsValid = false;
        if (!m_inPaint)
            AfterLayoutChange();
    } else {
        InvalidateCell(column, row);
    }
    return 1;
}

// The cell stays the input cell afterwards.
int SysGrid::Input(int column, int row, const char* text)
{
    if (!SetCell(column, row))
        return 0;
    return Input(text);
}

int SysGrid::GetText(char* buffer, int size) const
{
    const std::string& text = m_model.InputText();
    if (buffer && size > 0) {
        // One byte is kept for the terminator. With size 5 and a text of 7 characters, 4 are
        // copied and 7 is returned, so a result of size or more tells the caller that the text was
        // cut.
        size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
        memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return int(text.size());
}

int SysGrid::SetCursor(int column, int row)
{
    // Tested before the editor is touched: a refused move leaves it open. Unlike a move by the
    // user, this one drops the edited text and does not send SGN_LEAVEROW.
    if (!m_model.IsDataCell(column, row))
        return 0;
    if (m_editing)
        CancelEdit();
    SetCursorInternal(column, row);
    return 1;
}

void SysGrid::SetCursorInternal(int column, int row)
{
    int oldColumn = m_model.CursorColumn(), oldRow = m_model.CursorRow();
    if (m_model.SetCursor(column, row) != 0)
        return;
    // Both cells are redrawn, the one the cursor left and the one it reached.
    InvalidateCell(oldColumn, oldRow);
    InvalidateCell(column, row);
    EnsureVisible(column, row);
    if (row != oldRow && m_model.GetOption(kOptRowEntered)) {
        Notify(SGN_ROWENTERED, 0, row);
        if (IsGone())
            return;
    }
    // The position is read from the model again because the owner may have moved the cursor while
    // it handled SGN_ROWENTERED.
    Notify(SGN_CURSORMOVED, WPARAM(m_model.CursorColumn()), m_model.CursorRow());
}

// Returns false when the grid is gone or the target is no data cell. True means that the caller
// may go on, though the cursor may stand elsewhere if the owner moved it.
bool SysGrid::MoveCursorByUser(int column, int row)
{
    if (m_editing) {
        // Commits before the target is checked, since the owner may change the extents while it
        // takes the text.
        EndEdit(true);
        if (IsGone())
            return false;
    }
    if (!m_model.IsDataCell(column, row))
        return false;
    int oldColumn = m_model.CursorColumn(), oldRow = m_model.CursorRow();
    if (column == oldColumn && row == oldRow) {
        EnsureVisible(column, row);
        return true;
    }
    if (row != oldRow) {
        Notify(SGN_LEAVEROW, WPARAM(oldRow), row);
        if (IsGone())
            return false;
        // The owner moved the cursor itself: its move stands.
        if (m_model.CursorColumn() != oldColumn || m_model.CursorRow() != oldRow)
            return true;
        // Checked again: the owner may have deleted rows while it handled SGN_LEAVEROW.
        if (!m_model.IsDataCell(column, row))
            return false;
    }
    SetCursorInternal(column, row);
    return !IsGone();
}

// A row out of range is clamped, not refused, so the result is 1 in either case.
int SysGrid::SetTopRow(int row)
{
    GridGeometry g = Geometry();
    int top = GridClampTopRow(m_model, row, g.VisibleRows());
    if (top != m_top) {
        m_top = top;
        if (m_editing)
            PositionEditor();
        UpdateScrollBars();
        InvalidateAll();
    }
    return 1;
}

int SysGrid::SetLeftColumn(int column)
{
    GridGeometry g = Geometry();
    int left = GridClampLeftColumn(m_model, column, g.ClientWidth() - g.HeaderWidth());
    if (left != m_left) {
        m_left = left;
        if (m_editing)
            PositionEditor();
        UpdateScrollBars();
        InvalidateAll();
    }
    return 1;
}

int SysGrid::RegisterControl(SysGridControl* control)
{
    if (!control)
        return 0;
    // A control that is already registered keeps its number. A second entry would give the same
    // object two owners and delete it twice.
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i].get() == control)
            return int(i) + 1;
    // With a result of 0 the grid has not taken the control, which still belongs to the caller.
    if (m_controls.size() >= 10000)
        return 0;
    m_controls.emplace_back(control);
    control->Attach(this);
    return int(m_controls.size());
}

int SysGrid::SetControl(int column, int row, int number)
{
    // Number 0 is accepted and stands for no control, as GetControlObject returns null for it.
    if (number < 0 || number > int(m_controls.size()))
        return 0;
    if (m_model.SetControl(column, row, number) != 0)
        return 0;
    InvalidateCell(column, row);
    return 1;
}

SysGridControl* SysGrid::GetControlObject(int number) const
{
    if (number <= 0 || number > int(m_controls.size()))
        return nullptr;
    // Numbers start at 1, the vector at 0: number 1 is m_controls[0].
    return m_controls[size_t(number) - 1].get();
}

void SysGrid::AskForText(int column, int row)
{
    if (m_model.HasText(column, row))
        return;
    // Remembered because the owner moves the input cell when it addresses a cell to answer.
    int inputColumn = m_model.InputColumn(), inputRow = m_model.InputRow();
    Notify(SGN_NEEDTEXT, WPARAM(column), row);
    if (IsGone())
        return;
    // The owner answers by addressing the cell; the input cell is the owner's afterwards, as
    // for any text it sets. Without an answer it stays where it was.
    if (!m_model.HasText(column, row))
        m_model.SetInputCell(inputColumn, inputRow);
}

bool SysGrid::IsPasswordColumn(int column)
{
    // The owner is asked only with the option on; a nonzero answer makes it a password column.
    if (!m_model.GetOption(kOptAskPassword))
        return false;
    return Notify(SGN_ISPASSWORD, WPARAM(column), 0) != 0;
}

// ---- messages ------------------------------------------------------------------------------

LRESULT SysGrid::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // On 64-bit Windows an int holds only half of a parameter. That is enough for numbers, but
    // pointers and handles must be read from wParam or lParam themselves.
    int w = int(wParam);
    int l = int(lParam);
    switch (message) {
    case SGM_SETMAXEXTENTS: return SetMaxExtents(w, l);
    case SGM_SETHEADER: return SetHeader(w, l);
    case SGM_SETEXTENTS: return SetExtents(w, l);
    case SGM_SETINPUTCELL: return SetCell(w, l);
    case SGM_INPUT: return Input(reinterpret_cast<const char*>(lParam));
    case SGM_SETCURSOR: return SetCursor(w, l);
    case SGM_ISEDITACTIVE: return IsEditActive();
    // The base comes in lParam; wParam is not read.
    case SGM_SETMESSAGESTART: return SetMessageStart(l);
    case SGM_GETTEXTLEN: return GetTextLen();
    case SGM_GETTEXT: return reinterpret_cast<LRESULT>(GetText());
    case SGM_GETCURSORX: return GetCursorX();
    case SGM_GETCURSORY: return GetCursorY();
    case SGM_SETCOLUMNWIDTH: return SetColumnWidth(w, l);
    case SGM_CANCELEDIT: CancelEdit(); return 1;
    case SGM_SETOPTION: return SetOption(w, long(lParam));
    case SGM_GETCOLUMNWIDTH: return GetColumnWidth(w);
    case SGM_GETROWHEIGHT: return GetRowHeight(w);
    case SGM_GETEXTENTX: return GetExtentX();
    case SGM_GETEXTENTY: return GetExtentY();
    case SGM_GETTOPROW: return GetTopRow();
    case SGM_GETOPTION: return GetOption(w);
    case SGM_SETTOPROW: return SetTopRow(w);
    case SGM_GETLEFTCOLUMN: return GetLeftColumn();
    case SGM_GETINPUTX: return GetCellX();
    case SGM_GETINPUTY: return GetCellY();
    case SGM_GETEDITWINDOW: return reinterpret_cast<LRESULT>(GetEditWindow());
    case SGM_OPENEDITOR: return OpenEditor(false);
    case SGM_GETLINESELFROM: return GetLineSelectFrom();
    case SGM_GETLINESELTO: return GetLineSelectTo();
    // Acts on the input cell, so SGM_SETINPUTCELL has to come first; wParam is the control's
    // number.
    case SGM_SETCONTROL: return SetControl(m_model.InputColumn(), m_model.InputRow(), w);
    case SGM_INSERTROWS: return InsertRows(w, l);
    case SGM_DELETEROWS: return DeleteRows(w, l);
    case SGM_SETLEFTCOLUMN: return SetLeftColumn(w);

    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // While this is set, InvalidateCell and InvalidateAll invalidate nothing and Input leaves
        // the layout alone.
        m_inPaint = true;
        Paint(dc, ps.rcPaint);
        m_inPaint = false;
        EndPaint(window, &ps);
        return 0;
    }
    // Says that the background is done, so Windows does not erase it before WM_PAINT, which would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        UpdateScrollBars();
        if (m_editing)
            PositionEditor();
        InvalidateAll();
        return 0;
    case WM_SETFONT:
        m_font = wParam ? reinterpret_cast<HFONT>(wParam) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        UpdateMetrics();
        // Only the grid's own text editor is told here; cell controls got the font from
        // UpdateMetrics.
        if (m_editWindow && m_editing && !m_editControl)
            SendMessageA(m_editWindow, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        UpdateScrollBars();
        if (lParam)
            InvalidateAll();
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_font);
    case WM_GETDLGCODE: return LRESULT(m_model.GetOption(kOptDlgCode));
    case WM_SETFOCUS: {
        m_hasFocus = true;
        InvalidateCell(m_model.CursorColumn(), m_model.CursorRow());
        // Focus coming back from the grid's own editor is no news to the owner.
        HWND previous = reinterpret_cast<HWND>(wParam);
        if (!previous || !IsChild(window, previous))
            Notify(SGN_SETFOCUS, 0, 0);
        return 0;
    }
    case WM_KILLFOCUS:
        m_hasFocus = false;
        InvalidateCell(m_model.CursorColumn(), m_model.CursorRow());
        return 0;
    case WM_KEYDOWN: OnKeyDown(UINT(wParam)); return 0;
    case WM_SYSKEYDOWN:
        // Alt+Down opens the cell's editor with its list shown, if its control has one. Other
        // system keys go on to DefWindowProcA.
        if (wParam == VK_DOWN && !m_editing) {
            int number = m_model.GetControl(m_model.CursorColumn(), m_model.CursorRow());
            SysGridControl* control = GetControlObject(number);
            if (control && control->HasEditor()) {
                OpenEditor(true);
                return 0;
            }
        }
        break;
    case WM_CHAR: OnChar(UINT(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The casts to short keep the sign: with the mouse captured a position left of the window
        // arrives as 0xFFFB and must become -5, not 65531.
        OnMouseDown(short(LOWORD(lParam)), short(HIWORD(lParam)), message == WM_RBUTTONDOWN,
                    message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE: OnMouseMove(short(LOWORD(lParam)), short(HIWORD(lParam))); return 0;
    case WM_LBUTTONUP: OnMouseUp(); return 0;
    // Another window has taken the capture or it was released, so a running drag ends here.
    case WM_CAPTURECHANGED: m_drag = Drag::None; return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(window, &p);
            int column, row;
            // During a column drag the sizing cursor stays, even when the mouse is off the border.
            if (m_drag == Drag::Column || Geometry().HitTest(p.x, p.y, column, row) == GridHit::ColumnBorder) {
                ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
                return TRUE;
            }
        }
        break;
    case WM_VSCROLL: OnScroll(SB_VERT, LOWORD(wParam)); return 0;
    case WM_HSCROLL: OnScroll(SB_HORZ, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: {
        // Whole notches: a delta of 240 gives 2 steps and moves the top row up by 6. SetTopRow
        // clamps the result.
        int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (steps) {
            if (m_editing)
                EndEdit(true);
            if (IsGone())
                return 0;
            SetTopRow(m_top - 3 * steps);
        }
        return 0;
    }
    case WM_COMMAND:
        if (m_editing && m_editControl && reinterpret_cast<HWND>(lParam) == m_editWindow) {
            WORD code = HIWORD(wParam);
            // The commit is posted, not done here: the message comes from within the editor
            // control's own handling, which must finish before its window can go.
            if (code == CBN_SELENDOK)
                PostMessageA(window, kMsgPostedCommit, m_editSerial, 0);
        }
        return 0;
    case kMsgPostedCommit:
        // The serial number ties the posted message to one edit. If that edit has ended and
        // another has begun meanwhile, the numbers differ and the new editor stays open.
        if (m_editing && m_editSerial == unsigned(wParam))
            EndEdit(true);
        return 0;
    case WM_DESTROY:
        // The editor goes first, without a notification, while the controls are still attached;
        // they are detached before their windows would be destroyed along with the grid's.
        DropEditor();
        for (auto& control : m_controls)
            if (control)
                control->Detach();
        break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
