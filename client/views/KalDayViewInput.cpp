// KalDayView: the mouse (hover, selection, the five drags), the scroll bars and the wheel, and
// the keys. Changes of objects go through the calendar window's guarded saves.
#include "KalDayView.h"

#include <algorithm>
#include <memory>

#include "ApplicationManager.h"
#include "KalDayObjects.h"
#include "KalDayTexts.h"
#include "KalObjectCopy.h"
#include "KalWindow.h"
#include "ResString.h"

namespace {

// The sign bit of GetKeyState tells that the key is down, as of the message being handled.
bool KeyDown(int key)
{
    return GetKeyState(key) < 0;
}

HINSTANCE ViewModule()
{
    return GetModuleHandleA(nullptr);
}

// The distance in pixels within which a column edge or the top or bottom of a box can be gripped.
constexpr int kEdge = 3;

}   // namespace

void KalDayView::SetDragCursor(LPCSTR cursor)
{
    SetCursor(LoadCursor(nullptr, cursor));
}

// ---- hover ----------------------------------------------------------------------------------

void KalDayView::OnMouseMove(int x, int y)
{
    // A position above the window can arrive as a large number: -6 read as an unsigned 16-bit
    // value is 65530. It counts as the top edge.
    if (y > 30000)
        y = 0;
    const KalDayFrame& f = m_frame;
    int h = f.rowHeight, G = f.GridTop();
    if (m_dragMode == DragNone) {
        std::string status;
        LPCSTR cursor = IDC_ARROW;
        if (y >= h + 2 && y < f.HeaderTop()) {
            int row = m_band.RowAt(y, h + 2);
            auto shown = ShownEreignisse();
            // The empty last row has no entry in the list, so the status text is cleared there.
            if (row >= 0 && row < int(shown.size()))
                status = shown[size_t(row)]->GetText().GetS();
            ApplicationManager::SetStatusText(0, status.c_str());
            return;
        }
        auto visible = VisibleWidths();
        if (x > kTimeColumn && y >= f.HeaderTop() && y < G) {
            int edge = kTimeColumn;
            for (int32_t w : visible) {
                // A column cut off by the window can still be gripped at the window's edge. With
                // widths of 200 and 200 and a client width of 400, the edges lie at 250 and 400
                // instead of 450.
                edge = std::min(edge + w, ClientWidth());
                if (std::abs(x - edge) <= kEdge)
                    cursor = IDC_SIZEWE;
            }
        } else if (x >= kTimeColumn && y >= G) {
            int c = KalColumnAt(visible, x);
            if (c >= 0) {
                // The hit column counts from the first visible one, while the list holds the shown
                // calendars from the start, so the scrolled-out columns are added.
                OmbraBenutzer* kal = ShownCalendars()[size_t(c + m_firstColumn)];
                bool onBox = false;
                for (OmbraTermin* t : ShownTermine(kal)) {
                    RECT box;
                    if (!GetTerminRect(kal, t, box) || x < box.left || x >= box.right || y < box.top || y >= box.bottom)
                        continue;
                    // For a box from 100 to 140, y from 100 to 102 and from 138 to 139 shows the
                    // resize cursor, and the rest shows the move cursor. OnButtonDown chooses the
                    // drag by the same limits, so both have to change together.
                    cursor = y < box.top + kEdge || y > box.bottom - kEdge ? IDC_SIZENS : IDC_SIZEALL;
                    status = std::string(m_texts.GetZeitText(t->GetVon()).GetS()) + "-" +
                             m_texts.GetZeitText(t->GetBis()).GetS();
                    // The times are shown for every box under the pointer, the text just when the
                    // details may be seen.
                    if (m_kalender->IsToShowTerminDetail(t))
                        status += std::string(": ") + t->GetText().GetS();
                    onBox = true;
                    break;
                }
                // Over free time the status line shows the connection error text of the column's
                // calendar.
                if (!onBox)
                    status = m_kalender->GetConnectionErrorString(kal).GetS();
            }
        }
        SetDragCursor(cursor);
        ApplicationManager::SetStatusText(0, status.c_str());
        return;
    }
    int rows = f.RowsPerDay();
    int offset = f.ScrollOffset();
    switch (m_dragMode) {
    case DragWidth: {
        auto shown = ShownCalendars();
        // The column number was stored when the drag began, so it is checked against the present
        // list before it is used as an index.
        if (m_draggedColumn >= int(shown.size()))
            break;
        // m_draggedColumn counts from 0, ColumnLeft from 1.
        int left = ColumnLeft(m_draggedColumn + 1);
        SetKalWidth(shown[size_t(m_draggedColumn)]->GetId(), x - left);
        // Zero forgets the stored layout, whose boxes were computed for the old width.
        m_layoutKalId = 0;
        InvalidateRect(m_window, nullptr, TRUE);
        SetDragCursor(IDC_SIZEWE);
        SetScrollRange();
        break;
    }
    case DragRange: {
        int r = std::clamp(f.RowAt(y), 0, rows - 1);
        // A range drag goes downwards from the row where it began; with the pointer above that
        // row, the range shrinks to this one row.
        if (r < m_selection.first)
            r = m_selection.first;
        // Repaints the rows between the old and the new end: going from row 5 to row 8 touches
        // rows 5 to 8, and so does the way back. The bounds need the old value of last, which is
        // overwritten after the loop.
        int from = std::min(r, m_selection.last), to = std::max(r, m_selection.last);
        for (int row = from; row <= to; ++row)
            InvalidateSelection(m_selection.kind, row);
        m_selection.last = r;
        m_selection.endQuarter = 0;
        SetDragCursor(IDC_SIZENS);
        break;
    }
    case DragStart:
    case DragEnd: {
        int r = std::clamp(f.RowAt(y), 0, rows - 1);
        // The frame is invalidated at its old place here and at its new place after the change, so
        // no trace of it stays behind.
        InvalidateDragRect();
        if (m_dragMode == DragStart) {
            int top = G + r * h - offset;
            // A new top is taken just above the bottom edge, so the rectangle cannot turn over;
            // the end drag has the matching test.
            if (top < m_dragRect.bottom)
                m_dragRect.top = top;
        } else {
            // The end includes the row under the pointer: row 4 with 20-pixel rows and no
            // scrolling puts the bottom at G + 100.
            int bottom = G + (r + 1) * h - offset;
            if (m_dragRect.top < bottom)
                m_dragRect.bottom = bottom;
        }
        InvalidateDragRect();
        break;
    }
    case DragMove: {
        // Taking off the grab offset keeps the box at the point where it was gripped, instead of
        // jumping with its top to the pointer.
        int r = std::clamp(f.RowAt(y - m_grabOffset), 0, rows - 1);
        int n = (m_dragRect.bottom - m_dragRect.top) / h;
        // The box stays inside the day: with 48 rows and a box 3 rows high, row 47 becomes 45.
        if (r + n > rows)
            r = rows - n;
        InvalidateDragRect();
        int height = m_dragRect.bottom - m_dragRect.top;
        m_dragRect.top = G + r * h - offset;
        m_dragRect.bottom = m_dragRect.top + height;
        auto visible = VisibleWidths();
        int c = KalColumnAt(visible, x);
        if (c >= 0) {
            int left = KalColumnLeft(visible, c), width = visible[size_t(c)];
            // The sides change just when the box enters another column. Within a column it keeps
            // its place, which matters for boxes that lie side by side; outside the columns it
            // keeps the last one.
            if (m_dragRect.left < left || m_dragRect.left >= left + width) {
                m_dragRect.left = left + 20;
                m_dragRect.right = left + width - 10;
            }
        }
        InvalidateDragRect();
        break;
    }
    default: break;
    }
}

// ---- buttons ----------------------------------------------------------------------------------

void KalDayView::OnButtonDown(int x, int y)
{
    if (GetFocus() != m_window)
        SetFocus(m_window);
    // The open entry is stored first, while the selection still names its target. Storing may
    // reload, so the calendars and appointments are fetched after it.
    EndEdit(1);
    const KalDayFrame& f = m_frame;
    int h = f.rowHeight, G = f.GridTop();
    auto done = [this] {
        if (m_delegate)
            m_delegate->UpdateToolbar();
    };
    if (y <= h + 2)
        return done();
    if (y < f.HeaderTop()) {
        int row = m_band.RowAt(y, h + 2);
        if (row < 0)
            return done();
        // The old selection has to be invalidated before the selection changes, because afterwards
        // its rows are no longer known.
        InvalidateSelectionRows();
        m_selection.SelectBandRow(row);
        InvalidateSelection(0, row);
        return done();
    }
    auto visible = VisibleWidths();
    if (y < G) {
        int edge = kTimeColumn;
        for (size_t i = 0; i < visible.size(); ++i) {
            edge = std::min(edge + visible[i], ClientWidth());
            if (x > kTimeColumn && std::abs(x - edge) <= kEdge) {
                m_dragMode = DragWidth;
                // The number counts over the shown calendars from the start, including those
                // scrolled out, as OnMouseMove expects it.
                m_draggedColumn = int(i) + m_firstColumn;
                // The capture brings the mouse messages here even when the pointer leaves the
                // window.
                SetCapture(m_window);
                SetDragCursor(IDC_SIZEWE);
                break;
            }
        }
        return done();
    }
    int c = KalColumnAt(visible, x);
    if (c < 0)
        return done();
    OmbraBenutzer* kal = ShownCalendars()[size_t(c + m_firstColumn)];
    // The first box hit in list order wins, as it does in the hover.
    for (OmbraTermin* t : ShownTermine(kal)) {
        RECT box;
        if (!GetTerminRect(kal, t, box) || x < box.left || x >= box.right || y < box.top || y >= box.bottom)
            continue;
        InvalidateSelectionRows();
        SelectAppointmentEntry(t, kal);
        InvalidateSelection(KalDaySelection::kAppointment, 0);
        if (y < box.top + kEdge) {
            m_dragMode = DragStart;
            SetDragCursor(IDC_SIZENS);
        } else if (y > box.bottom - kEdge) {
            m_dragMode = DragEnd;
            SetDragCursor(IDC_SIZENS);
        } else {
            m_dragMode = DragMove;
            // The distance from the box's top to the pointer, which OnMouseMove takes off again
            // while the box moves.
            m_grabOffset = y - box.top;
            SetDragCursor(IDC_SIZEALL);
        }
        SetCapture(m_window);
        // The timer calls for scrolling every 50 milliseconds while the pointer rests at or beyond
        // an edge, where no mouse moves would arrive.
        SetTimer(m_window, kDragTimer, 50, nullptr);
        // The drag works on this rectangle alone; the appointment itself is not changed before the
        // button is released.
        m_dragRect = box;
        return done();
    }
    // A click below the last row counts as the last row of the day.
    int row = std::min(f.RowAt(y), f.RowsPerDay() - 1);
    InvalidateSelectionRows();
    // The column becomes 1-based over the shown calendars: the second visible column (c = 1) with
    // 2 scrolled out is column 4.
    m_selection.SelectRow(c + m_firstColumn + 1, row);
    InvalidateSelectionRows();
    SetTimer(m_window, kDragTimer, 50, nullptr);
    m_dragMode = DragRange;
    SetCapture(m_window);
    SetDragCursor(IDC_SIZENS);
    ScrollToSelection(0);
    done();
}

void KalDayView::OnButtonUp(UINT message, int x, int y)
{
    // The mode is kept here because m_dragMode is cleared before the question can appear, so
    // messages handled meanwhile find no drag in progress.
    int mode = m_dragMode;
    if (mode != DragNone) {
        KillTimer(m_window, kDragTimer);
        ReleaseCapture();
        SetDragCursor(IDC_ARROW);
    }
    const KalDayFrame& f = m_frame;
    // Turns an edge of the rectangle into a minute of the day; 1440 is the end of the day.
    auto minuteOf = [&f](int edge) { return std::clamp(f.MinuteAt(edge), 0, 1440); };
    // Without the mouse confirmation the change goes ahead unasked; with it, any answer but Yes
    // leaves the appointment alone.
    auto askMoved = [this] {
        return !m_confirmMouse || ResMessageBox(m_window, ViewModule(), IDS_DAY_MOVED_QUESTION, IDS_DAY_MOVED_CAPTION,
                                                MB_YESNOCANCEL | MB_ICONEXCLAMATION) == IDYES;
    };
    if (mode == DragStart || mode == DragEnd) {
        m_dragMode = DragNone;
        InvalidateDragRect();
        int minute = minuteOf(mode == DragStart ? m_dragRect.top : m_dragRect.bottom);
        OmbraTermin* termin = SelectedTermin();
        if (termin) {
            int current = KalTimeMinute(mode == DragStart ? termin->GetVon() : termin->GetBis());
            int32_t linked = termin->GetLinkedKalId();
            // An edge dropped on its old time is neither asked about nor saved. The reload below
            // follows in each case, and after a refused save it brings back the stored times.
            if (current != minute && askMoved()) {
                auto copy = KalCopyOf(termin);
                if (mode == DragStart)
                    termin->SetVon(KalMinuteTime(minute));
                else
                    termin->SetBis(KalMinuteTime(minute));
                if (m_delegate)
                    m_delegate->SaveTerminChecked(copy.get(), termin, nullptr);
                MarkAppointmentChange(termin);
            }
            Reload(0, linked);
        }
    } else if (mode == DragMove) {
        m_dragMode = DragNone;
        InvalidateDragRect();
        OmbraTermin* termin = SelectedTermin();
        if (termin) {
            int start = KalTimeMinute(termin->GetVon()), end = KalTimeMinute(termin->GetBis());
            int newStart = minuteOf(m_dragRect.top);
            bool timeChanges = newStart != start;
            auto visible = VisibleWidths();
            int c = KalColumnAt(visible, m_dragRect.left);
            // The target column is the one that holds the left edge of the box, not the pointer.
            // Without a column there, the calendar stays as it is.
            OmbraBenutzer* target = c >= 0 ? ShownCalendars()[size_t(c + m_firstColumn)] : nullptr;
            bool kalChanges = target && target->GetId() != m_selection.kalId;
            if ((timeChanges || kalChanges) && askMoved()) {
                // Unlike the two edge drags, the move changes a copy, so a refused save leaves the
                // listed appointment as it was.
                auto a = KalCopyOf(termin), b = KalCopyOf(termin);
                if (timeChanges) {
                    // The length is kept as far as the day allows: 120 minutes moved to 1380 end
                    // at 1440.
                    int newEnd = std::min(newStart + (end - start), 1440);
                    b->SetVon(KalMinuteTime(newStart));
                    b->SetBis(KalMinuteTime(newEnd));
                }
                if (kalChanges) {
                    // With Ctrl held, the old calendar stays in the list and the appointment then
                    // stands in both columns.
                    if (!KeyDown(VK_CONTROL))
                        b->GetIdList().RemoveId(m_selection.kalId);
                    b->GetIdList().AddId(target->GetId());
                }
                int32_t out = 0;
                if (m_delegate)
                    m_delegate->SaveTerminChecked(a.get(), b.get(), &out);
                MarkAppointmentChange(termin);
                Reload(out<0, out> 0 ? out : 0);
            }
        }
    }
    m_dragMode = DragNone;
    if (message == WM_RBUTTONUP && m_delegate) {
        RECT window = {};
        GetWindowRect(m_window, &window);
        // The position becomes a screen position by adding the window's corner.
        m_delegate->TrackContextMenu(x + window.left, y + window.top);
    }
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

void KalDayView::OnDoubleClick(WPARAM wParam, int x, int y)
{
    // Over a time range a double click opens no editor; the range reacts just when the
    // double-click option is set.
    if (m_selection.IsRange()) {
        if (m_doubleProperty)
            ExecuteCommand(15036);
        return;
    }
    if (m_doubleProperty) {
        ExecuteCommand(15036);
        return;
    }
    int offset = StartEdit();
    RECT editor = {}, view = {};
    GetWindowRect(m_editor, &editor);
    GetWindowRect(m_window, &view);
    // Converts the click from the view to the editor and skips the symbols. With the view at 100,
    // the editor at 200, an offset of 16 and x = 120, the position in the editor is 4.
    int ex = x - editor.left - offset + view.left, ey = y - editor.top + view.top;
    // The click is replayed in the editor, which sets the caret at the clicked character.
    SendMessageA(m_editor, WM_LBUTTONDOWN, wParam, MAKELPARAM(ex, ey));
    SendMessageA(m_editor, WM_LBUTTONUP, wParam, MAKELPARAM(ex, ey));
}

void KalDayView::OnTimer()
{
    POINT cursor = {};
    GetCursorPos(&cursor);
    RECT window = {};
    GetWindowRect(m_window, &window);
    // The position is in screen coordinates. Above the grid the view scrolls one line up, and from
    // the height of the horizontal scroll bar downwards one line down.
    if (cursor.y < window.top + m_frame.GridTop())
        SendMessageA(m_window, WM_VSCROLL, SB_LINEUP, 0);
    else if (cursor.y >= window.bottom - GetSystemMetrics(SM_CYHSCROLL))
        SendMessageA(m_window, WM_VSCROLL, SB_LINEDOWN, 0);
    // Sideways scrolling waits for the tenth tick, about half a second at 50 milliseconds, because
    // one step moves a whole column.
    if (++m_tickCounter >= 10) {
        if (cursor.x < window.left + kTimeColumn)
            SendMessageA(m_window, WM_HSCROLL, SB_LINELEFT, 0);
        else if (cursor.x >= window.right)
            SendMessageA(m_window, WM_HSCROLL, SB_LINERIGHT, 0);
        m_tickCounter = 0;
    }
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

// ---- scrolling ---------------------------------------------------------------------------------

void KalDayView::OnVScroll(int code, int thumb)
{
    KalDayFrame& f = m_frame;
    int mpr = f.minutesPerRow;
    int oldOffset = f.ScrollOffset();
    // The drag rectangle follows the scrolled contents: the old offset is added here and the new
    // one is taken off at the end. With offsets of 40 and 60, a top of 100 becomes 140 and then
    // 80.
    m_dragRect.top += oldOffset;
    m_dragRect.bottom += oldOffset;
    int oldRow = f.ScrollRow();
    int minute = f.scrollMinute;
    switch (code) {
    case SB_LINEUP: minute -= mpr; break;
    case SB_LINEDOWN: minute += mpr; break;
    case SB_PAGEUP: minute -= 10 * mpr; break;
    case SB_PAGEDOWN: minute += 10 * mpr; break;
    case SB_THUMBPOSITION:
    // The thumb counts in rows: position 16 with 30 minutes per row is minute 480.
    case SB_THUMBTRACK: minute = thumb * mpr; break;
    case SB_TOP: minute = 0; break;
    case SB_BOTTOM: minute = m_maxScrollMinute; break;
    default: break;
    }
    // The inner maximum keeps the upper bound from falling below 0, which std::clamp does not
    // permit.
    f.scrollMinute = std::clamp(minute, 0, std::max(0, m_maxScrollMinute));
    SetScrollRange();
    int moved = f.ScrollRow() - oldRow;
    if (moved != 0) {
        // Just the grid moves; title, band and header stay. Moving on by 2 rows of 20 pixels
        // shifts the contents by -40, and the uncovered part is repainted.
        RECT area = {0, f.GridTop() + 1, ClientWidth(), ClientHeight()};
        ScrollWindowEx(m_window, 0, -moved * f.rowHeight, &area, &area, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
    }
    int newOffset = f.ScrollOffset();
    m_dragRect.top -= newOffset;
    m_dragRect.bottom -= newOffset;
}

void KalDayView::OnHScroll(int code, int thumb)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    GetScrollInfo(m_window, SB_HORZ, &info);
    auto widths = ShownWidths();
    // The summed width of the columns scrolled out at the left: widths of 200 and 150 give 350
    // when both are out.
    auto outWidth = [&widths](int first) {
        int sum = 0;
        for (int i = 0; i < first && i < int(widths.size()); ++i)
            sum += widths[size_t(i)];
        return sum;
    };
    int oldWidth = outWidth(m_firstColumn);
    // As in OnVScroll, the drag rectangle is taken out of the old scroll position here and put
    // into the new one below.
    m_dragRect.left += oldWidth;
    m_dragRect.right += oldWidth;
    int column = m_firstColumn;
    switch (code) {
    case SB_LINELEFT: column -= 1; break;
    case SB_LINERIGHT: column += 1; break;
    case SB_PAGELEFT: column -= 3; break;
    case SB_PAGERIGHT: column += 3; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: column = thumb; break;
    case SB_LEFT: column = 0; break;
    case SB_RIGHT: column = info.nMax; break;
    default: break;
    }
    // nMax is the largest first column this accepts; the thumb position is a column number too.
    m_firstColumn = std::clamp(column, 0, std::max(0, info.nMax));
    int newWidth = outWidth(m_firstColumn);
    int dx = newWidth - oldWidth;
    m_dragRect.left -= newWidth;
    m_dragRect.right -= newWidth;
    // The stored boxes hold x positions of the old scroll state, so the layout is forgotten.
    m_layoutKalId = 0;
    const KalDayFrame& f = m_frame;
    int W = ClientWidth(), H = ClientHeight(), h = f.rowHeight, B = f.bandHeight;
    if (dx != 0) {
        // The area begins right of the time column and below the band, so the calendar names in
        // the header row move along with their columns.
        RECT area = {kTimeColumn, h + 3 + B, W, H};
        ScrollWindowEx(m_window, -dx, 0, &area, &area, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
        // The former right edge of the window now lies at W - dx. The header row is repainted 5
        // pixels to both sides of it: with W = 800 and dx = 200, from 595 to 605.
        RECT strip = {W - dx - 5, h + 3 + B, W - dx + 5, 2 * h + 5 + B};
        InvalidateRect(m_window, &strip, TRUE);
    }
    SetScrollRange();
}

void KalDayView::OnWheel(WPARAM wParam)
{
    // The cast to short restores the sign of the turn, and 120 is one notch. So -240 gives -2 and
    // two lines down.
    int n = short(HIWORD(wParam)) / 120;
    for (int i = 0; i < n; ++i)
        SendMessageA(m_window, WM_VSCROLL, SB_LINEUP, 0);
    for (int i = 0; i < -n; ++i)
        SendMessageA(m_window, WM_VSCROLL, SB_LINEDOWN, 0);
}

// ---- keys --------------------------------------------------------------------------------------

void KalDayView::KeyTail(UINT message, int key)
{
    KalPassKey(m_delegate, message, key);
}

// Moves the selection to another appointment and returns true when there is one. Up and down run
// through the columns as one chain, left and right go to the first appointment of the nearest
// column that has any.
bool KalDayView::MoveAppointmentSelection(int key)
{
    auto shown = ShownCalendars();
    OmbraTermin* selected = SelectedTermin();
    int k = ColumnNumber(m_selection.kalId);
    if (!selected || k == 0)
        return false;
    auto pick = [this](OmbraTermin* t, OmbraBenutzer* kal) {
        InvalidateSelectionRows();
        SelectAppointmentEntry(t, kal);
        InvalidateSelectionRows();
        ScrollToSelection(0);
        return true;
    };
    if (key == VK_DOWN) {
        bool after = false;
        for (size_t i = size_t(k - 1); i < shown.size(); ++i)
            for (OmbraTermin* t : ShownTermine(shown[i])) {
                if (after)
                    return pick(t, shown[i]);
                // Both column and entry have to match, since one appointment can stand in several
                // columns. The next entry found is then picked, if need be from a later column.
                if (int(i) == k - 1 && t == selected)
                    after = true;
            }
        return false;
    }
    if (key == VK_UP) {
        OmbraTermin* previous = nullptr;
        OmbraBenutzer* previousKal = nullptr;
        for (OmbraBenutzer* kal : shown)
            for (OmbraTermin* t : ShownTermine(kal)) {
                // The entry before the selected one may belong to an earlier column, so its
                // calendar is remembered with it. The very first entry has none before it.
                if (t == selected && kal->GetId() == m_selection.kalId)
                    return previous ? pick(previous, previousKal) : false;
                previous = t;
                previousKal = kal;
            }
        return false;
    }
    if (key == VK_LEFT)
        for (int i = k - 2; i >= 0; --i) {
            auto list = ShownTermine(shown[size_t(i)]);
            if (!list.empty())
                return pick(list.front(), shown[size_t(i)]);
        }
    if (key == VK_RIGHT)
        for (size_t i = size_t(k); i < shown.size(); ++i) {
            auto list = ShownTermine(shown[i]);
            if (!list.empty())
                return pick(list.front(), shown[i]);
        }
    return false;
}

void KalDayView::OnKeyDown(int key)
{
    // The open entry is stored before the key can move the selection it belongs to.
    EndEdit(1);
    bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU);
    KalDaySelection& s = m_selection;
    int rows = m_frame.RowsPerDay();
    auto toolbarOnly = [this] {
        if (m_delegate)
            m_delegate->UpdateToolbar();
    };
    if (alt)
        return KeyTail(WM_KEYDOWN, key);
    if (!shift && !control) {
        if (key == VK_TAB) {
            // Tab goes from the band to the top visible row of the first column, and from a range
            // to the first appointment of the first column that has one. From there, or when none
            // exists, the key is just passed on.
            if (s.IsBand()) {
                InvalidateSelectionRows();
                s.SelectRow(1, m_frame.ScrollRow());
                InvalidateSelectionRows();
                return toolbarOnly();
            }
            if (s.IsRange()) {
                for (OmbraBenutzer* kal : ShownCalendars()) {
                    auto list = ShownTermine(kal);
                    if (list.empty())
                        continue;
                    InvalidateSelectionRows();
                    SelectAppointmentEntry(list.front(), kal);
                    InvalidateSelectionRows();
                    ScrollToSelection(0);
                    return toolbarOnly();
                }
            }
            return KeyTail(WM_KEYDOWN, key);
        }
        if (key == VK_DELETE) {
            if (s.IsBand() || s.IsAppointment())
                DeleteSelected();
            return KeyTail(WM_KEYDOWN, key);
        }
        if (s.IsBand()) {
            // The move changes the selection in place, so a copy tells which row or rows have to
            // lose their highlight.
            KalDaySelection before = s;
            if (KalMoveBandSelection(s, key, m_band.RowCount())) {
                InvalidateSelection(0, before.first);
                InvalidateSelection(0, s.first);
            }
        } else if (s.IsRange()) {
            KalDaySelection before = s;
            if (KalMoveRangeSelection(s, key, rows, int(ShownCalendars().size()))) {
                for (int r = before.first; r <= before.last; ++r)
                    InvalidateSelection(before.kind, r);
                InvalidateSelectionRows();
                ScrollToSelection(0);
            }
        } else if (s.IsAppointment() && (key == VK_DOWN || key == VK_UP || key == VK_LEFT || key == VK_RIGHT)) {
            MoveAppointmentSelection(key);
        }
        return KeyTail(WM_KEYDOWN, key);
    }
    if (control && !shift) {
        // Ctrl with a digit from 1 to 8 sets the quarters of the range. The first and last rows
        // are repainted before and after, as the key may change them.
        if (s.IsRange() && key >= '1' && key <= '8') {
            InvalidateSelection(s.kind, s.first);
            InvalidateSelection(s.kind, s.last);
            KalApplyQuarterKey(s, key);
            InvalidateSelection(s.kind, s.first);
            InvalidateSelection(s.kind, s.last);
        }
        return KeyTail(WM_KEYDOWN, key);
    }
    if (control && shift) {
        OmbraTermin* termin = SelectedTermin();
        // KalDateMoveTarget gives a valid date just for keys that move a date, so other keys fall
        // through to the tail. A recurring appointment is not moved this way.
        if (termin && !termin->IsWiederkehrend() && KalDateMoveTarget(m_kalender->GetDatum(), key).IsValid())
            return MoveSelectedDate(key);
        return KeyTail(WM_KEYDOWN, key);
    }
    // Shift alone.
    if (key == VK_TAB) {
        // Shift with Tab goes the opposite way: from a range to the first band row, from an
        // appointment to the top visible row of the first column.
        if (s.IsRange()) {
            InvalidateSelectionRows();
            s.SelectBandRow(0);
            InvalidateSelectionRows();
            return toolbarOnly();
        }
        if (s.IsAppointment()) {
            InvalidateSelectionRows();
            s.SelectRow(1, m_frame.ScrollRow());
            InvalidateSelectionRows();
            return toolbarOnly();
        }
        return KeyTail(WM_KEYDOWN, key);
    }
    if (s.IsRange() && (key == VK_DOWN || key == VK_UP)) {
        int oldLast = s.last;
        if (KalStretchRangeSelection(s, key, rows)) {
            // The two rows are where the end was and where it is now; the scrolling then follows
            // the end of the range.
            InvalidateSelection(s.kind, std::min(oldLast, s.last));
            InvalidateSelection(s.kind, std::max(oldLast, s.last));
            ScrollToSelection(1);
        }
    } else if (OmbraTermin* termin = SelectedTermin()) {
        // The times are read before a move changes them, and the helpers turn them into a distance
        // in minutes. A distance of 0 is dropped by MoveSelectedInTime.
        int start = KalTimeMinute(termin->GetVon()), end = KalTimeMinute(termin->GetBis());
        int mpr = m_frame.minutesPerRow;
        if (key == VK_DOWN)
            MoveSelectedInTime(KalShiftDownDelta(start, end, mpr));
        if (key == VK_UP)
            MoveSelectedInTime(-KalShiftUpDelta(start, mpr));
        if (key == VK_LEFT)
            MoveSelectedToCalendar(-1, false);
        if (key == VK_RIGHT)
            MoveSelectedToCalendar(1, false);
    }
    KeyTail(WM_KEYDOWN, key);
}

void KalDayView::OnSysKeyDown(WPARAM wParam, LPARAM lParam, bool& handled)
{
    (void)lParam;
    bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU);
    int key = int(wParam);
    if (!alt) {
        // Windows reports F10 as a system key even without Alt, which is why it is handled here.
        if (key == VK_F10 && !shift && !control) {
            ExecuteCommand(15049);
            handled = true;
        }
        return;
    }
    if (shift || control)
        return;
    OmbraTermin* termin = SelectedTermin();
    if (!termin)
        return;
    int start = KalTimeMinute(termin->GetVon()), end = KalTimeMinute(termin->GetBis());
    int mpr = m_frame.minutesPerRow;
    if (key == VK_DOWN) {
        // Alt with Down or Up changes the end and leaves the start, whereas Shift with these keys
        // moves both.
        ChangeSelectedEnd(KalAltDownEnd(end, mpr), true);
        ScrollToSelection(1);
    } else if (key == VK_UP) {
        int newEnd = KalAltUpEnd(start, end, mpr);
        // A negative value means that the end cannot be moved up, and nothing is saved.
        if (newEnd >= 0)
            ChangeSelectedEnd(newEnd, true);
        ScrollToSelection(1);
    } else if (key == VK_LEFT || key == VK_RIGHT) {
        // With Alt the old calendar is kept, so the appointment is added to the neighbouring
        // column rather than moved.
        MoveSelectedToCalendar(key == VK_LEFT ? -1 : 1, true);
    }
}

void KalDayView::OnChar(WPARAM wParam, LPARAM lParam)
{
    int ch = int(wParam);
    if (ch == 13 || ch >= 32) {
        // The last band row and a time range make new entries, so they do not count as changing
        // one. With 4 band rows, rows 0 to 2 do.
        bool changesEntry =
            m_selection.IsAppointment() || (m_selection.IsBand() && m_selection.first < m_band.RowCount() - 1);
        if (KalConfirmKeyEntry(m_window, m_confirmKeyboard, changesEntry)) {
            StartEdit();
            if (ch >= 32) {
                // Enter opens the editor with the present text. A typed character replaces that
                // text, so the editor is emptied first and then gets the character.
                SendMessageA(m_editor, WM_SETTEXT, 0, LPARAM(""));
                SendMessageA(m_editor, WM_CHAR, wParam, lParam);
            }
        }
    }
    KeyTail(WM_CHAR, ch);
}

// ---- keyboard changes of objects ----------------------------------------------------------------

void KalDayView::DeleteSelected()
{
    int32_t out = 0;
    if (OmbraEreignis* e = SelectedEreignis()) {
        auto a = KalCopyOf(e), b = KalCopyOf(e);
        KalRemoveEventCalendar(m_kalender, b.get());
        // A first id of 0 means that no calendar is left. While others remain, the reduced copy is
        // saved without a question; otherwise the event itself is deleted after the confirmation.
        if (b->GetIdList()[0] != 0) {
            if (m_delegate)
                m_delegate->SaveEreignisChecked(a.get(), b.get(), &out);
        } else if (KalConfirmDelete(m_window, m_confirmDelete, IDS_DAY_DELETE_EVENT, e->GetText().GetS())) {
            if (m_delegate)
                m_delegate->SaveEreignisChecked(a.get(), nullptr, &out);
        }
        MarkEventChange(e);
        Reload(out<0, out> 0 ? out : 0);
        return;
    }
    if (OmbraTermin* t = SelectedTermin()) {
        auto a = KalCopyOf(t), b = KalCopyOf(t);
        // An appointment in calendars 3 and 5 that is deleted in column 5 stays in 3. Deleting it
        // there as well empties the list and removes the appointment.
        b->GetIdList().RemoveId(m_selection.kalId);
        if (b->GetIdList()[0] != 0) {
            if (m_delegate)
                m_delegate->SaveTerminChecked(a.get(), b.get(), &out);
        } else if (KalConfirmDelete(m_window, m_confirmDelete, IDS_DAY_DELETE_TERMIN, t->GetText().GetS())) {
            if (m_delegate)
                m_delegate->SaveTerminChecked(a.get(), nullptr, &out);
        }
        MarkAppointmentChange(t);
        // The reload follows even when the question was declined; out is then still 0.
        Reload(out<0, out> 0 ? out : 0);
    }
}

void KalDayView::MoveSelectedInTime(int delta)
{
    OmbraTermin* termin = SelectedTermin();
    if (!termin || delta == 0 || !m_delegate)
        return;
    auto copy = KalCopyOf(termin);
    int start = KalTimeMinute(termin->GetVon()), end = KalTimeMinute(termin->GetBis());
    termin->SetVon(KalMinuteTime(start + delta));
    termin->SetBis(KalMinuteTime(end + delta));
    int32_t linked = termin->GetLinkedKalId();
    if (m_delegate->SaveTerminChecked(copy.get(), termin, nullptr) != 0) {
        // The selection's start moves along before the reload, so that it fits the stored time.
        m_selection.start = KalMinuteTime(start + delta);
        MarkAppointmentChange(termin);
        Reload(0, linked);
        ScrollToSelection(0);
    } else {
        // The listed entry was changed directly, so after a refused save the reload brings the old
        // times back.
        Reload(0, linked);
    }
}

void KalDayView::MoveSelectedToCalendar(int direction, bool keepOld)
{
    OmbraTermin* termin = SelectedTermin();
    auto shown = ShownCalendars();
    int k = ColumnNumber(m_selection.kalId);
    int neighbour = k + direction;
    // k is 0 when the selection's calendar is not shown. At the first and last columns there is no
    // neighbour and nothing happens.
    if (!termin || k == 0 || neighbour < 1 || neighbour > int(shown.size()) || !m_delegate)
        return;
    OmbraBenutzer* target = shown[size_t(neighbour - 1)];
    auto a = KalCopyOf(termin), b = KalCopyOf(termin);
    if (!keepOld)
        b->GetIdList().RemoveId(m_selection.kalId);
    b->GetIdList().AddId(target->GetId());
    int32_t out = 0;
    if (m_delegate->SaveTerminChecked(a.get(), b.get(), &out) != 0) {
        // The selection follows the appointment to its new column before the reload. After a
        // refused save it stays, and there is nothing to undo because the changes were made to a
        // copy.
        m_selection.kalId = target->GetId();
        m_selection.startQuarter = m_selection.endQuarter = 0;
        MarkAppointmentChange(termin);
        Reload(out<0, out> 0 ? out : 0);
        ScrollToSelection(0);
    }
}

void KalDayView::ChangeSelectedEnd(int endMinute, bool reloadOnSave)
{
    OmbraTermin* termin = SelectedTermin();
    if (!termin || !m_delegate)
        return;
    // The copy holds the old end and must be taken before SetBis changes the listed entry.
    auto copy = KalCopyOf(termin);
    termin->SetBis(KalMinuteTime(endMinute));
    int32_t linked = termin->GetLinkedKalId();
    int saved = m_delegate->SaveTerminChecked(copy.get(), termin, nullptr);
    if (saved != 0)
        MarkAppointmentChange(termin);
    // A refused save leaves the listed entry changed: the reload shows the stored state.
    if (saved != 0 || reloadOnSave)
        Reload(0, linked);
}

void KalDayView::MoveSelectedDate(int key)
{
    OmbraTermin* termin = SelectedTermin();
    XDatum old = m_kalender->GetDatum();
    XDatum target = KalDateMoveTarget(old, key);
    if (!termin || !target.IsValid() || !m_delegate)
        return;
    auto copy = KalCopyOf(termin);
    termin->SetDatum(target);
    if (m_delegate->SaveTerminChecked(copy.get(), termin, nullptr) != 0) {
        // The shown day follows the appointment to its new date.
        m_delegate->SetDatum(target);
        ScrollToSelection(0);
        if (KalNavigatorPane* navigator = m_delegate->GetMonthNavigator()) {
            // Both dates are reported, because the move takes an appointment from one day and
            // gives it to the other.
            navigator->MonthChanged(target, 0, 1);
            navigator->MonthChanged(old, 0, 1);
        }
    } else {
        // The shown day stays, and the reload puts the stored date back in place of the one set
        // above.
        Reload(0, termin->GetLinkedKalId());
    }
}
