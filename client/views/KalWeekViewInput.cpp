// KalWeekView: the mouse (selections, the weekend and day-scroll arrows, the width drags, time
// ranges, moving and resizing boxes across days and calendars), the drag timer's auto-scroll,
// the scroll bars and the wheel, and the keys.
#include "KalWeekView.h"

#include <algorithm>
#include <cstdlib>

#include "ApplicationManager.h"
#include "KalDayObjects.h"
#include "KalDayTexts.h"
#include "KalObjectCopy.h"
#include "KalWeekTexts.h"
#include "KalWindow.h"
#include "ResString.h"

namespace {

// Turns mouse, timer, scroll and key messages into changes of the selection, the scroll position
// and the appointments. A button press picks a drag mode and remembers the starting day, calendar
// and rectangle; mouse moves and the timer update that state, and the release computes the new
// times from the drag rectangle and saves. Key handlers change the selection directly or save a
// changed copy of the selected appointment. Both ways then read the touched days again and let the
// selection follow. An open quick entry must be stored first, because it is saved by the selection
// of that moment.
HINSTANCE ViewModule()
{
    return GetModuleHandleA(nullptr);
}
// GetKeyState returns a negative value while the key is down, as of the message being handled.
bool KeyDown(int key)
{
    return GetKeyState(key) < 0;
}
// Distance in pixels from a border within which the mouse takes hold of it.
constexpr int kEdge = 2;

}   // namespace

// ---- the selected day --------------------------------------------------------------------------

void KalWeekView::MoveDate(XDatum date)
{
    // Stopping here when the date is unchanged spares callers a reload and lets them call this
    // without a test of their own.
    if (date == m_kalender->GetDatum())
        return;
    if (m_delegate)
        m_delegate->SetDatum(date);
    else {
        // Without a delegate nobody else announces the new date, so the view sets it in the engine
        // and runs its own date handling.
        m_kalender->SetDatum(date);
        DateChanged();
    }
}

void KalWeekView::SwitchWeekend()
{
    KalWeekGeometry& g = m_model.geometry;
    g.sundayShown = !g.sundayShown;
    // Saturday and Sunday share one cell of the lower band, so the rectangle of day 5 serves for
    // both; its top is raised to take in the whole band.
    RECT r = GetDayRect(5);
    r.top = g.BandTop(1);
    if (m_window)
        InvalidateRect(m_window, &r, FALSE);
    int day = SelectedDay();
    // sundayShown has already been flipped, so this names the day that has just disappeared. If
    // another day is selected, the selection can stay.
    int hidden = g.sundayShown ? 5 : 6;
    if (day != hidden)
        return;
    int target = g.WeekendDay();
    KalDaySelection& s = m_model.selection;
    if (s.IsAppointment()) {
        OmbraTermin* t = m_model.SelectedTermin();
        // The appointment does not exist on the other day, so its place is taken by the free row
        // at its start. A start at 10:00 with 30 minutes per row gives 600 / 30 = row 20; with no
        // appointment found it is the first visible row.
        int row = t ? KalTimeMinute(t->GetVon()) / g.minutesPerRow : g.ScrollRow();
        s.SelectRow(1, row);
    } else if (s.IsBand()) {
        // Keeps the row if the other day has it. With row 4 selected and 2 events there, the
        // selection lands on row 2, the empty one.
        s.first = s.last = std::min(s.first, m_model.CountShownEreignisse(target));
    }
    s.startQuarter = s.endQuarter = 0;
    MoveDate(m_model.DateOf(target));
}

// ---- mouse -------------------------------------------------------------------------------------

void KalWeekView::OnMouseMove(int x, int y)
{
    // A negative coordinate read as an unsigned 16 bit number becomes very large, -5 for example
    // 65531, so such values count as the top edge.
    if (y > 30000)
        y = 0;
    KalWeekGeometry& g = m_model.geometry;
    int h = g.rowHeight;
    int band = g.BandAt(y);
    int t = g.BandTop(band);
    int day = g.DayAt(band, x);
    // Without a drag the mouse changes nothing but the cursor and the status text. The tests below
    // go from top to bottom: header, events, calendar names, time grid.
    if (m_dragMode == DragNone) {
        std::string status;
        LPCSTR cursor = IDC_ARROW;
        if (day >= 0) {
            int left = g.DayLeft(day);
            auto shownKals = m_model.ShownCalendars();
            if (y < t + h + 3) {
                status = DayHeaderText(day);
                // The day width can be dragged in the one-band layout alone, so the cursor offers
                // it just there.
                if (!g.twoBands && (std::abs(x - left) <= kEdge || std::abs(x - (left + g.CellWidth())) <= kEdge))
                    cursor = IDC_SIZEWE;
            } else if (y < g.NameRowTop(band)) {
                // The visible row plus the first scrolled row gives the index into the day's
                // events. The third visible row of a day scrolled by 2 is event 4.
                int row = (y - (t + h + 3)) / std::max(1, h) + m_model.firstEventRow[day];
                auto events = m_model.ShownEreignisse(day);
                if (row >= 0 && row < int(events.size()))
                    status = events[size_t(row)]->GetText().GetS();
            } else if (y <= g.NameRowBottom(band)) {
                int c = g.KalAt(day, x, int(shownKals.size()));
                if (c >= 0)
                    status = shownKals[size_t(c + g.firstKalColumn)]->GetText().GetS();
                // Position inside a column, so that both sides of a column border match. With a
                // width of 80, distances 79 and 161 give offsets 79 and 1, both within the edge;
                // the left border of the day's first column is excluded.
                int offset = (x - left) % std::max(1, g.kalWidth);
                if (x - left > kEdge && (offset <= kEdge || g.kalWidth - offset <= kEdge))
                    cursor = IDC_SIZEWE;
            } else {
                int c = g.KalAt(day, x, int(shownKals.size()));
                if (c >= 0) {
                    OmbraBenutzer* kal = shownKals[size_t(c + g.firstKalColumn)];
                    // A connection error of the calendar shows over its free area; over a box the
                    // appointment's text replaces it.
                    if (m_kalender->GetConnectionErrorCode(kal) != 0)
                        status = m_kalender->GetConnectionErrorString(kal).GetS();
                    for (OmbraTermin* termin : m_model.ShownTermine(day, kal)) {
                        RECT box;
                        if (!GetTerminRect(day, kal, termin, box, false) || x < box.left || x >= box.right ||
                            y < box.top || y >= box.bottom)
                            continue;
                        cursor = y <= box.top + kEdge || y >= box.bottom - kEdge ? IDC_SIZENS : IDC_SIZEALL;
                        status = std::string(m_texts.GetZeitText(termin->GetVon()).GetS()) + "-" +
                                 m_texts.GetZeitText(termin->GetBis()).GetS();
                        // Where the details are hidden the times alone are shown.
                        if (m_kalender->IsToShowTerminDetail(termin))
                            status += std::string(": ") + termin->GetText().GetS();
                        break;
                    }
                }
            }
        }
        SetCursor(LoadCursor(nullptr, cursor));
        // An empty text is set as well, which removes the previous one when the mouse leaves an
        // item.
        ApplicationManager::SetStatusText(0, status.c_str());
        return;
    }
    if (m_dragMode == DragDayWidth || m_dragMode == DragKalWidth) {
        // width refers to the geometry's own value. The anchor moves along, so each call adds just
        // the distance since the last one, and 4 pixels remain as the smallest width.
        int& width = m_dragMode == DragDayWidth ? g.dayWidth : g.kalWidth;
        width = std::max(4, width + x - m_dragAnchor);
        m_dragAnchor = x;
        StoreOption(m_dragMode == DragDayWidth ? "WochBreiteTag" : "WochBreiteKal", width);
        // The box positions depend on the column width, so the cached layout is void after a
        // change.
        m_model.ClearLayout();
        InvalidateRect(m_window, nullptr, FALSE);
        SetScrollRange();
        return;
    }
    int dragBand = g.BandOf(m_dragDay);
    int anchor = m_dragAnchor;
    int lastRow = g.LastRow();
    if (m_dragMode == DragRange) {
        KalDaySelection& s = m_model.selection;
        if (y < anchor)
            return;
        // The range grows downwards from its first row and cannot go above it. With the time area
        // starting at 100, rows of 16 and scroll row 16, y = 150 gives 50 / 16 + 16 = row 19.
        int row = std::clamp((y - anchor) / std::max(1, h) + g.ScrollRow(), s.first, lastRow);
        if (row != s.last) {
            s.last = row;
            // The end falls back to a full row, as a quarter chosen for the old last row does not
            // apply to the new one.
            s.endQuarter = 0;
            InvalidateSelection();
        }
        return;
    }
    if (m_dragMode == DragStart || m_dragMode == DragEnd) {
        int row = std::clamp(g.RowAt(dragBand, y), 0, lastRow);
        RECT r = m_dragRect;
        if (m_dragMode == DragStart)
            r.top = g.RowTop(dragBand, row);
        else
            r.bottom = g.RowTop(dragBand, row) + h;
        // Ignores positions that would leave the box without height, such as the start dragged
        // below the end, and those that change nothing. The area is invalidated before and after
        // the change, so the old frame disappears and the new one is drawn.
        if (r.top < r.bottom && (r.top != m_dragRect.top || r.bottom != m_dragRect.bottom)) {
            InvalidateDragRect();
            m_dragRect = r;
            InvalidateDragRect();
        }
        return;
    }
    if (m_dragMode == DragMove) {
        // The target day changes while the mouse is over the time area of a day; elsewhere the
        // last valid day stays the target.
        int overDay = g.DayAt(band, x);
        if (overDay >= 0 && y >= g.TimeTop(band))
            m_dragDay = overDay;
        dragBand = g.BandOf(m_dragDay);
        // Rounded up to whole rows: a box 40 pixels high with rows of 16 takes (40 + 15) / 16 = 3.
        int heightRows = std::max(1, int(m_dragRect.bottom - m_dragRect.top + h - 1) / std::max(1, h));
        int row = (y - m_grabY - g.TimeTop(dragBand));
        // Division in C++ rounds towards zero, so negative distances are rounded down by hand. At
        // 5 pixels above the time area with rows of 16 the result is -(20 / 16) = -1 and not 0,
        // and the box moves up by a row.
        row = (row >= 0 ? row / std::max(1, h) : -((-row + h - 1) / std::max(1, h))) + g.ScrollRow();
        // The last allowed row leaves room for the height of the box, so it cannot be moved past
        // the end of the day.
        row = std::clamp(row, 0, std::max(0, lastRow + 1 - heightRows));
        int boxHeight = m_dragRect.bottom - m_dragRect.top;
        auto shownKals = m_model.ShownCalendars();
        int c = g.KalAt(m_dragDay, x, int(shownKals.size()));
        if (c >= 0)
            m_dragKalId = shownKals[size_t(c + g.firstKalColumn)]->GetId();
        // ColumnNumber counts from 1, the geometry from 0 at the first visible column; a calendar
        // scrolled out to the left is drawn in the first visible one.
        int column = m_model.ColumnNumber(m_dragKalId);
        int left = g.KalLeft(m_dragDay, std::max(0, column - 1 - g.firstKalColumn)) + 5;
        RECT r = {left, g.RowTop(dragBand, row), left + g.kalWidth - 6, g.RowTop(dragBand, row) + boxHeight};
        if (!EqualRect(&r, &m_dragRect)) {
            InvalidateDragRect();
            m_dragRect = r;
            InvalidateDragRect();
        }
    }
}

void KalWeekView::OnButtonDown(int x, int y)
{
    if (GetFocus() != m_window)
        SetFocus(m_window);
    // Stores an open quick entry while the selection still is the one it was opened for. Moving
    // this below the selection changes would save the text into the wrong place.
    EndEdit(1);
    KalWeekGeometry& g = m_model.geometry;
    UpdateGeometrySize();
    int h = g.rowHeight, W = g.width, H = g.height;
    KalDaySelection& s = m_model.selection;
    // The weekend arrow.
    if (g.twoBands && y >= H / 2 && y <= H / 2 + h + 2 && x >= W - 10) {
        SwitchWeekend();
        return;
    }
    int band = g.BandAt(y);
    int t = g.BandTop(band);
    if (!g.twoBands && y <= t + h + 2) {
        // The arrow at the left scrolls back by a day while earlier days are hidden; the one at
        // the right edge scrolls on while days are cut off there.
        if (x >= 30 && x <= 41 && g.firstDay > 0) {
            --g.firstDay;
            InvalidateRect(m_window, nullptr, FALSE);
            return;
        }
        if (x >= W - 10 && g.DaysCutRight()) {
            ++g.firstDay;
            InvalidateRect(m_window, nullptr, FALSE);
            return;
        }
        if (x > 32)
            for (int d = g.firstDay; d < 7; ++d) {
                int edge = g.DayLeft(d) + g.CellWidth();
                if (std::abs(x - edge) <= kEdge) {
                    m_dragMode = DragDayWidth;
                    m_dragAnchor = x;
                    // With the mouse captured, moves and the release still arrive when the pointer
                    // leaves the window.
                    SetCapture(m_window);
                    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
                    return;
                }
            }
    }
    int day = g.DayAt(band, x);
    if (day < 0)
        return;
    int left = g.DayLeft(day), right = left + g.CellWidth();
    XDatum date = m_model.DateOf(day);
    // Event band.
    if (y >= g.EventRowTop(band, 1) && y <= g.EventRowBottom(band, g.eventRows)) {
        int clicked = std::clamp((y - g.EventRowTop(band, 1)) / std::max(1, h), 0, g.eventRows - 1);
        // A reference, so that the two arrows below scroll this day's events and leave the other
        // days alone.
        int& first = m_model.firstEventRow[day];
        int count = m_model.CountShownEreignisse(day);
        // The arrow down stands in the last visible row as long as there is a row further down,
        // the empty one included. With 3 visible rows, first 0 and 3 events, 0 + 2 < 3 holds, and
        // a click scrolls the empty row into view.
        bool downHere = clicked == g.eventRows - 1 && first + clicked < count;
        // With a single visible row both arrows share it. The arrow up then moves left and takes
        // the pixels right - 17 to right - 9, and the arrow down keeps the last 9.
        int upWidth = g.eventRows == 1 && downHere ? 17 : 9;
        if (clicked == 0 && first > 0 && x >= right - upWidth && x < right - upWidth + 9) {
            --first;
        } else if (downHere && x >= right - 9) {
            ++first;
        } else {
            InvalidateSelection();
            // A click below the last event selects the empty row: count is the highest row
            // allowed.
            s.SelectBandRow(std::min(first + clicked, count));
            MoveDate(date);
            InvalidateSelection();
            return;
        }
        RECT r = GetDayRect(day);
        InvalidateRect(m_window, &r, FALSE);
        return;
    }
    auto shownKals = m_model.ShownCalendars();
    // Calendar-name row: the column width drag.
    if (y >= g.NameRowTop(band) && y <= g.NameRowBottom(band)) {
        int offset = (x - left) % std::max(1, g.kalWidth);
        if (x - left > kEdge && (offset <= kEdge || g.kalWidth - offset <= kEdge)) {
            m_dragMode = DragKalWidth;
            m_dragAnchor = x;
            SetCapture(m_window);
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        }
        // Apart from the borders a click in the row of calendar names has no effect on the
        // selection.
        return;
    }
    if (y < g.TimeTop(band))
        return;
    int c = g.KalAt(day, x, int(shownKals.size()));
    if (c < 0)
        return;
    OmbraBenutzer* kal = shownKals[size_t(c + g.firstKalColumn)];
    for (OmbraTermin* termin : m_model.ShownTermine(day, kal)) {
        RECT box;
        if (!GetTerminRect(day, kal, termin, box, false) || x < box.left || x >= box.right || y < box.top ||
            y >= box.bottom)
            continue;
        InvalidateSelection();
        MoveDate(date);
        // The date change may have read the lists again: find the entry afresh.
        OmbraTermin* entry = m_model.FindTermin(day, termin->GetId(), termin->GetLinkedKalId());
        if (!entry)
            return;
        SelectAppointmentEntry(entry, kal);
        s.first = s.last = KalTimeMinute(entry->GetVon()) / g.minutesPerRow;
        InvalidateSelection();
        GetTerminRect(day, kal, entry, box, false);
        m_dragRect = box;
        // Day and calendar are kept twice: one pair follows the mouse, the start pair stays, and
        // FinishDrag compares them to see where the box went.
        m_dragDay = m_dragStartDay = day;
        m_dragKalId = m_dragStartKalId = kal->GetId();
        LPCSTR cursor = IDC_SIZEALL;
        if (y <= box.top + kEdge) {
            m_dragMode = DragStart;
            cursor = IDC_SIZENS;
        } else if (y >= box.bottom - kEdge - 1) {
            m_dragMode = DragEnd;
            cursor = IDC_SIZENS;
        } else {
            m_dragMode = DragMove;
            // Keeps the grabbed point of the box under the mouse, so that it does not jump to the
            // pointer at the first move.
            m_grabX = x - box.left;
            m_grabY = y - box.top;
        }
        SetCapture(m_window);
        SetCursor(LoadCursor(nullptr, cursor));
        m_tickCounter = 0;
        // The timer keeps scrolling while the mouse rests outside the time area; OnButtonUp stops
        // it again.
        SetTimer(m_window, kDragTimer, 50, nullptr);
        return;
    }
    InvalidateSelection();
    int row = std::clamp(g.RowAt(band, y), 0, g.LastRow());
    // Columns of the selection count from 1 and include those scrolled out: visible column 1 with
    // firstKalColumn 2 is column 4.
    s.SelectRow(c + g.firstKalColumn + 1, row);
    s.kalId = kal->GetId();
    MoveDate(date);
    InvalidateSelection();
    m_dragMode = DragRange;
    m_dragDay = day;
    // For a time range the anchor is the top of the time area, not the mouse position; OnMouseMove
    // computes rows from there and adds the scroll row.
    m_dragAnchor = g.TimeTop(band);
    SetCapture(m_window);
    SetCursor(LoadCursor(nullptr, IDC_SIZENS));
    ScrollToSelection(0);
    m_tickCounter = 0;
    SetTimer(m_window, kDragTimer, 50, nullptr);
}

void KalWeekView::FinishDrag(int x, int y)
{
    (void)x, (void)y;
    KalWeekGeometry& g = m_model.geometry;
    int mode = m_dragMode;
    // Cleared before anything else, since the question below runs a message loop and a mouse move
    // in it must not continue the drag.
    m_dragMode = DragNone;
    InvalidateDragRect();
    // The appointment still stands in the lists under the day where the drag began, so that day is
    // searched and not the target day.
    OmbraTermin* termin = m_model.FindTermin(m_dragStartDay, m_model.selection.objectId, m_model.selection.linkedKalId);
    if (!termin || !m_delegate)
        return;
    int band = g.BandOf(m_dragDay);
    int mpr = g.minutesPerRow;
    // Converts a pixel edge back to a minute of the day. With rows of 16 pixels, 30 minutes per
    // row and a scroll position of 480, an edge 64 pixels below the time area is 64 * 30 / 16 +
    // 480 = 600, which is 10:00.
    auto minuteOf = [&](int edge) {
        return std::clamp((edge - g.TimeTop(band)) * mpr / std::max(1, g.rowHeight) + g.scrollMinute, 0, 1440);
    };
    int start = KalTimeMinute(termin->GetVon()), end = KalTimeMinute(termin->GetBis());
    auto ask = [this] {
        return !m_confirmMouse || ResMessageBox(m_window, ViewModule(), IDS_WEEK_MOVED_QUESTION, IDS_WEEK_NOTE,
                                                MB_YESNOCANCEL | MB_ICONEXCLAMATION) == IDYES;
    };
    int32_t out = 0;
    if (mode == DragStart || mode == DragEnd) {
        int minute = minuteOf(mode == DragStart ? m_dragRect.top : m_dragRect.bottom);
        // A plain click on the edge ends here without a question or a save.
        if (minute == (mode == DragStart ? start : end))
            return;
        if (!ask())
            return;
        auto copy = KalCopyOf(termin);
        if (mode == DragStart)
            termin->SetVon(KalMinuteTime(minute));
        else
            termin->SetBis(KalMinuteTime(minute));
        m_delegate->SaveTerminChecked(copy.get(), termin, &out);
        // The selection also holds the appointment's start, which has to follow when the start was
        // changed.
        if (mode == DragStart)
            m_model.selection.start = termin->GetVon();
        MarkAppointmentChange(termin);
        ReloadAfterSave(termin, out);
        return;
    }
    // Move.
    int newStart = minuteOf(m_dragRect.top);
    // The length is kept unless the end would pass midnight: 120 minutes from 1380 end at 1440.
    int newEnd = std::min(1440, newStart + (end - start));
    bool dayChanged = m_dragDay != m_dragStartDay, kalChanged = m_dragKalId != m_dragStartKalId;
    if (newStart == start && !dayChanged && !kalChanged)
        return;
    if (!ask())
        return;
    // Control matters when the calendar changes: the appointment then stays in the old calendar
    // too and is listed in both.
    bool copyInto = KeyDown(VK_CONTROL);
    auto stored = KalCopyOf(termin), changed = KalCopyOf(termin);
    changed->SetVon(KalMinuteTime(newStart));
    changed->SetBis(KalMinuteTime(newEnd));
    if (kalChanged) {
        changed->GetIdList().AddId(m_dragKalId);
        if (!copyInto)
            changed->GetIdList().RemoveId(m_dragStartKalId);
    }
    XDatum target = m_model.DateOf(m_dragDay);
    XDatum oldDate = termin->GetDatum();
    // A recurring appointment keeps its date; dragging it to another day can change its time and
    // calendar.
    if (dayChanged && !termin->IsWiederkehrend())
        changed->SetDatum(target);
    if (m_delegate->SaveTerminChecked(stored.get(), changed.get(), &out) != 0) {
        // The selection is moved to the new calendar and start before the lists are read again, so
        // that the reload looks for the appointment in its new place.
        m_model.selection.SelectAppointment(changed->GetId(), changed->GetLinkedKalId(), m_dragKalId,
                                            changed->GetVon());
        if (KalNavigatorPane* navigator = m_delegate->GetMonthNavigator()) {
            if (termin->IsWiederkehrend())
                navigator->MarksChanged(0, 1);
            else {
                navigator->MonthChanged(oldDate, 0, 1);
                navigator->MonthChanged(target, 0, 1);
            }
        }
    }
    int mode2 = out < 0 ? 1 : 0;
    int32_t kal2 = out > 0 ? out : 0;
    if (termin->IsWiederkehrend() || !dayChanged) {
        if (termin->IsWiederkehrend())
            Reload(mode2, kal2);
        else
            ReloadDays(m_kalender->GetDatum(), true, mode2, kal2);
    } else {
        // Both days are read again before the selection follows the appointment to its day.
        ReloadDays(m_model.DateOf(m_dragStartDay), false, mode2, kal2);
        ReloadDays(target, false, mode2, kal2);
        MoveDate(target);
    }
}

void KalWeekView::OnButtonUp(UINT message, int x, int y)
{
    int mode = m_dragMode;
    if (mode != DragNone)
        ReleaseCapture();
    // These are the modes that started the timer; the two width drags run without it.
    if (mode == DragRange || mode == DragStart || mode == DragEnd || mode == DragMove) {
        KillTimer(m_window, kDragTimer);
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }
    if (mode == DragStart || mode == DragEnd || mode == DragMove)
        FinishDrag(x, y);
    m_dragMode = DragNone;
    // The menu opens after the drag has been settled and the mode reset, at the pointer's place in
    // screen coordinates.
    if (message == WM_RBUTTONUP && m_delegate) {
        POINT p = {x, y};
        ClientToScreen(m_window, &p);
        m_delegate->TrackContextMenu(p.x, p.y);
    }
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

void KalWeekView::OnDoubleClick(int x, int y)
{
    const KalDaySelection& s = m_model.selection;
    if (s.IsRange()) {
        // In a free range a double click does something just with this option on; otherwise the
        // quick entry is left to the keyboard.
        if (m_doubleProperty)
            ExecuteCommand(15036);
        return;
    }
    if (m_doubleProperty) {
        ExecuteCommand(15036);
        return;
    }
    StartEdit();
    if (m_editor && IsWindowVisible(m_editor)) {
        // The click is repeated inside the editor, converted to its coordinates, so that the caret
        // lands where the user clicked.
        POINT p = {x, y};
        MapWindowPoints(m_window, m_editor, &p, 1);
        SendMessageA(m_editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageA(m_editor, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
}

void KalWeekView::OnTimer()
{
    KalWeekGeometry& g = m_model.geometry;
    POINT p = {};
    // Asks for the current position, because no mouse messages come while the pointer rests and
    // the scrolling has to go on.
    GetCursorPos(&p);
    ScreenToClient(m_window, &p);
    int topOfUpper = (g.eventRows + 2) * g.rowHeight + 6;
    RECT day = GetDayRect(m_dragDay);
    if (p.y < topOfUpper)
        SendMessageA(m_window, WM_VSCROLL, SB_LINEUP, 0);
    else if (p.y >= day.bottom)
        SendMessageA(m_window, WM_VSCROLL, SB_LINEDOWN, 0);
    // Sideways scrolling runs at a tenth of the pace: 10 ticks of 50 milliseconds make one column
    // about every half second.
    if (++m_tickCounter >= 10) {
        m_tickCounter = 0;
        if (p.x < day.left)
            SendMessageA(m_window, WM_HSCROLL, SB_LINEUP, 0);
        else if (p.x >= day.right)
            SendMessageA(m_window, WM_HSCROLL, SB_LINEDOWN, 0);
    }
    // Scrolling moves other rows under the resting mouse, so the range is extended here without
    // waiting for a mouse move.
    if (m_dragMode == DragRange) {
        POINT q = p;
        OnMouseMove(q.x, q.y);
    }
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

void KalWeekView::OnVScroll(int code, int thumb)
{
    KalWeekGeometry& g = m_model.geometry;
    int mpr = g.minutesPerRow;
    int old = g.scrollMinute;
    int maximum = std::max(m_maxScrollMinute, 0);
    int minute = old;
    switch (code) {
    case SB_LINEUP: minute -= mpr; break;
    case SB_LINEDOWN: minute += mpr; break;
    case SB_PAGEUP: minute -= 10 * mpr; break;
    case SB_PAGEDOWN: minute += 10 * mpr; break;
    case SB_THUMBPOSITION:
    // The thumb counts rows while the scroll position is kept in minutes: thumb 16 at 30 minutes
    // per row is minute 480.
    case SB_THUMBTRACK: minute = thumb * mpr; break;
    case SB_TOP: minute = 0; break;
    case SB_BOTTOM: minute = maximum; break;
    default: return;
    }
    KalScrollRange range = KalWeekVerticalRange(g);
    maximum = std::max(range.maxScrollMinute, std::min(old, minute));
    minute = std::clamp(minute, 0, std::max(0, range.maxScrollMinute));
    (void)maximum;
    if (minute == old)
        return;
    g.scrollMinute = minute;
    SetScrollRange();
    // Distance in pixels that the content moves; negative means upwards. From minute 480 to 510
    // with 30 minutes per row and rows of 16 it is -16.
    int dy = (old - minute) / mpr * g.rowHeight;
    // The dragged box sticks to its time, so its rectangle moves with the content.
    if (m_dragMode == DragStart || m_dragMode == DragEnd || m_dragMode == DragMove)
        OffsetRect(&m_dragRect, 0, dy);
    if (m_dragMode == DragRange)
        m_dragAnchor = g.TimeTop(g.BandOf(m_dragDay));
    // The time areas are scrolled one by one, each clipped to itself, so headers, events and names
    // stay in place and the bands do not run into each other.
    for (int day = 0; day < 7; ++day) {
        if (!g.IsDayShown(day))
            continue;
        int band = g.BandOf(day);
        RECT area = {g.DayLeft(day), g.TimeTop(band), g.DayLeft(day) + g.CellWidth(), g.BandBottom(band)};
        ScrollWindowEx(m_window, 0, dy, &area, &area, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
    }
    // The time column's labels.
    for (int band = 0; band < g.Bands(); ++band) {
        RECT labels = {0, g.TimeTop(band) - 1, 31, g.BandBottom(band)};
        InvalidateRect(m_window, &labels, FALSE);
    }
}

void KalWeekView::OnHScroll(int code, int thumb)
{
    KalWeekGeometry& g = m_model.geometry;
    int old = g.firstKalColumn;
    int maximum = KalWeekHorizontalMaximum(g, int(m_model.ShownCalendars().size()));
    int column = old;
    switch (code) {
    case SB_LINEUP: column -= 1; break;
    case SB_LINEDOWN: column += 1; break;
    case SB_PAGEUP: column -= 3; break;
    case SB_PAGEDOWN: column += 3; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: column = thumb; break;
    case SB_TOP: column = 0; break;
    case SB_BOTTOM: column = maximum; break;
    default: return;
    }
    column = std::clamp(column, 0, maximum);
    if (column == old)
        return;
    g.firstKalColumn = column;
    // The cached boxes hold positions for the old first column.
    m_model.ClearLayout();
    int dx = (old - column) * g.kalWidth;
    for (int day = 0; day < 7; ++day) {
        if (!g.IsDayShown(day))
            continue;
        RECT r = GetDayRect(day);
        // Starts at the calendar names: the day header and the events above belong to the whole
        // day and do not scroll sideways.
        r.top = g.NameRowTop(g.BandOf(day));
        ScrollWindowEx(m_window, dx, 0, &r, &r, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
        // Repaints a strip of 5 pixels on both sides of the day's right border, where scrolled
        // content meets the neighbouring day.
        RECT seam = {r.right - 5, r.top, r.right + 5, r.bottom};
        InvalidateRect(m_window, &seam, FALSE);
    }
    SetScrollRange();
}

void KalWeekView::OnWheel(WPARAM wParam)
{
    // One notch is 120. The cast to short keeps the sign, so -240 gives -2 and scrolls two lines
    // down; less than a full notch gives 0 and is dropped.
    int n = short(HIWORD(wParam)) / 120;
    for (int i = 0; i < std::abs(n); ++i)
        SendMessageA(m_window, WM_VSCROLL, n > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}

// ---- keys --------------------------------------------------------------------------------------

void KalWeekView::KeyTail(UINT message, int key)
{
    KalPassKey(m_delegate, message, key);
}

bool KalWeekView::MoveAppointmentSelection(int key)
{
    auto shownKals = m_model.ShownCalendars();
    int day = SelectedDay();
    OmbraTermin* selected = m_model.SelectedTermin();
    // Counted from 1; 0 means that the selected calendar is not shown, and there is no place to
    // move from.
    int k = m_model.ColumnNumber(m_model.selection.kalId);
    if (!selected || k == 0)
        return false;
    auto pick = [this](OmbraTermin* t, OmbraBenutzer* kal) {
        InvalidateSelection();
        SelectAppointmentEntry(t, kal);
        InvalidateSelection();
        ScrollToSelection(0);
        return true;
    };
    if (key == VK_DOWN) {
        bool after = false;
        for (size_t i = size_t(k - 1); i < shownKals.size(); ++i)
            for (OmbraTermin* t : m_model.ShownTermine(day, shownKals[i])) {
                if (after)
                    return pick(t, shownKals[i]);
                // An appointment can be listed in several calendars, so the match needs the
                // calendar as well as the pointer. The next one found, in this calendar or a later
                // one, is the target.
                if (int(i) == k - 1 && t == selected)
                    after = true;
            }
        return false;
    }
    if (key == VK_UP) {
        OmbraTermin* previous = nullptr;
        OmbraBenutzer* previousKal = nullptr;
        for (OmbraBenutzer* kal : shownKals)
            for (OmbraTermin* t : m_model.ShownTermine(day, kal)) {
                // On reaching the selected entry the one visited before it is the target. For the
                // first appointment of the day there is none and the selection stays.
                if (t == selected && kal->GetId() == m_model.selection.kalId)
                    return previous ? pick(previous, previousKal) : false;
                previous = t;
                previousKal = kal;
            }
        return false;
    }
    // Right and Left: the first appointment of the next (previous) calendar, on through the days.
    int step = key == VK_RIGHT ? 1 : -1;
    // Index from 0 of the neighbouring calendar. With 3 calendars and the last one selected, Right
    // gives 3, the inner loop does not run, and the search goes on in column 0 of the next day.
    int column = k - 1 + step;
    for (int d = day; d >= 0 && d <= 6; d += step) {
        for (; column >= 0 && column < int(shownKals.size()); column += step) {
            auto list = m_model.ShownTermine(d, shownKals[size_t(column)]);
            if (list.empty())
                continue;
            OmbraTermin* t = list.front();
            int32_t id = t->GetId(), linked = t->GetLinkedKalId();
            OmbraBenutzer* kal = shownKals[size_t(column)];
            InvalidateSelection();
            // The selection is set before the date, so the date change already finds the
            // appointment of the new day selected; the values were copied because it may read the
            // lists again.
            m_model.selection.SelectAppointment(id, linked, kal->GetId(), t->GetVon());
            if (d != day)
                MoveDate(m_model.DateOf(d));
            InvalidateSelection();
            ScrollToSelection(0);
            return true;
        }
        column = step > 0 ? 0 : int(shownKals.size()) - 1;
    }
    return false;
}

void KalWeekView::MoveRangeAcrossDays(int key)
{
    KalDaySelection& s = m_model.selection;
    int shown = int(m_model.ShownCalendars().size());
    int day = SelectedDay();
    InvalidateSelection();
    if (key == VK_RIGHT) {
        // Past the last column the range goes to the first column of the next day, and on the way
        // back to the last column of the day before. At the ends of the week it stays where it is.
        if (s.kind < shown) {
            ++s.kind;
        } else if (day < 6) {
            s.kind = 1;
            MoveDate(m_model.DateOf(day + 1));
        }
    } else {
        if (s.kind > 1) {
            --s.kind;
        } else if (day > 0) {
            s.kind = std::max(1, shown);
            MoveDate(m_model.DateOf(day - 1));
        }
    }
    // Column and calendar id describe the same place, so the id is renewed after every change of
    // the column; 0 stands for no calendar.
    OmbraBenutzer* kal = m_model.ColumnCalendar(s.kind);
    s.kalId = kal ? kal->GetId() : 0;
    InvalidateSelection();
    ScrollToSelection(0);
}

void KalWeekView::OnKeyDown(int key)
{
    // Stores an open quick entry before the key can change the selection that the entry belongs
    // to.
    EndEdit(1);
    bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU);
    KalDaySelection& s = m_model.selection;
    KalWeekGeometry& g = m_model.geometry;
    int rows = g.RowsPerDay();
    int day = SelectedDay();
    auto toolbarOnly = [this] {
        if (m_delegate)
            m_delegate->UpdateToolbar();
    };
    if (alt)
        return KeyTail(WM_KEYDOWN, key);
    if (!shift && !control) {
        if (key == VK_TAB) {
            // Tab goes from an event or a free range to the day's first appointment, in the order
            // of the shown calendars. On a day without appointments it goes to the first visible
            // row of the first calendar.
            if (!s.IsAppointment()) {
                InvalidateSelection();
                bool found = false;
                for (OmbraBenutzer* kal : m_model.ShownCalendars()) {
                    auto list = m_model.ShownTermine(day, kal);
                    if (list.empty())
                        continue;
                    SelectAppointmentEntry(list.front(), kal);
                    found = true;
                    break;
                }
                if (!found) {
                    s.SelectRow(1, g.ScrollRow());
                    OmbraBenutzer* kal = m_model.ColumnCalendar(1);
                    s.kalId = kal ? kal->GetId() : 0;
                }
                InvalidateSelection();
                ScrollToSelection(0);
                return toolbarOnly();
            }
            return KeyTail(WM_KEYDOWN, key);
        }
        if (key == VK_DELETE) {
            if (s.IsBand() || s.IsAppointment())
                DeleteSelected();
            return KeyTail(WM_KEYDOWN, key);
        }
        if (s.IsBand()) {
            if (key == VK_LEFT || key == VK_RIGHT) {
                int target = day + (key == VK_RIGHT ? 1 : -1);
                if (target >= 0 && target <= 6) {
                    InvalidateSelection();
                    // Keeps the row when moving to the neighbouring day, but no further down than
                    // that day's empty row.
                    s.first = s.last = std::min(s.first, m_model.CountShownEreignisse(target));
                    MoveDate(m_model.DateOf(target));
                    InvalidateSelection();
                    ScrollToSelection(0);
                }
            } else {
                // One more than the events, for the empty row at the end. With 3 events the rows 0
                // to 3 can be selected, and paging by the number of visible rows stops at these
                // ends.
                int bandRows = m_model.CountShownEreignisse(day) + 1;
                KalDaySelection before = s;
                bool moved = false;
                if (key == VK_NEXT || key == VK_PRIOR) {
                    int n = key == VK_NEXT ? g.eventRows : -g.eventRows;
                    s.first = s.last = std::clamp(s.first + n, 0, bandRows - 1);
                    moved = s.first != before.first;
                } else {
                    moved = KalMoveBandSelection(s, key, bandRows);
                }
                if (moved) {
                    InvalidateSelection();
                    ScrollToSelection(0);
                }
            }
        } else if (s.IsRange()) {
            if (key == VK_LEFT || key == VK_RIGHT) {
                MoveRangeAcrossDays(key);
            } else if (KalMoveRangeSelection(s, key, rows, int(m_model.ShownCalendars().size()))) {
                InvalidateSelection();
                ScrollToSelection(0);
            }
        } else if (s.IsAppointment() && (key == VK_DOWN || key == VK_UP || key == VK_LEFT || key == VK_RIGHT)) {
            MoveAppointmentSelection(key);
        }
        return KeyTail(WM_KEYDOWN, key);
    }
    if (control && !shift) {
        // Control with 1 to 8 sets the quarters of a time range; other selections have none.
        if (s.IsRange() && key >= '1' && key <= '8') {
            KalApplyQuarterKey(s, key);
            InvalidateSelection();
        }
        return KeyTail(WM_KEYDOWN, key);
    }
    if (control && shift) {
        OmbraTermin* termin = m_model.SelectedTermin();
        // The date can be changed by key for a single appointment, and just with keys that lead to
        // a valid date; the rest goes on to the key handling below.
        if (termin && !termin->IsWiederkehrend() && KalDateMoveTarget(m_kalender->GetDatum(), key).IsValid())
            MoveSelectedDate(key);
        return KeyTail(WM_KEYDOWN, key);
    }
    // Shift alone.
    if (key == VK_TAB) {
        if (s.IsAppointment()) {
            // Shift and Tab leads from an appointment up to the first event row, and from a range
            // back to the first visible row of the first calendar.
            InvalidateSelection();
            s.SelectBandRow(0);
            InvalidateSelection();
            return toolbarOnly();
        }
        if (s.IsRange()) {
            InvalidateSelection();
            s.SelectRow(1, g.ScrollRow());
            OmbraBenutzer* kal = m_model.ColumnCalendar(1);
            s.kalId = kal ? kal->GetId() : 0;
            InvalidateSelection();
            return toolbarOnly();
        }
        return KeyTail(WM_KEYDOWN, key);
    }
    if (s.IsRange() && (key == VK_DOWN || key == VK_UP)) {
        if (KalStretchRangeSelection(s, key, rows)) {
            InvalidateSelection();
            // The 1 marks the end of the range as the part to bring into view, as it is the end
            // that the stretching moves.
            ScrollToSelection(1);
        }
    } else if (OmbraTermin* termin = m_model.SelectedTermin()) {
        // Start and end are read before the moves, since a move reads the lists again and the
        // pointer is not used after it.
        int start = KalTimeMinute(termin->GetVon()), end = KalTimeMinute(termin->GetBis());
        int mpr = g.minutesPerRow;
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

bool KalWeekView::OnSysKeyDown(int key)
{
    bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU);
    if (!alt) {
        // Windows reports F10 as a system key even without Alt, so it is handled here and not in
        // OnKeyDown.
        if (key == VK_F10 && !shift && !control) {
            ExecuteCommand(15049);
            return true;
        }
        return false;
    }
    if (shift || control)
        return false;
    OmbraTermin* termin = m_model.SelectedTermin();
    if (!termin)
        return false;
    int start = KalTimeMinute(termin->GetVon()), end = KalTimeMinute(termin->GetBis());
    int mpr = m_model.geometry.minutesPerRow;
    if (key == VK_DOWN) {
        ChangeSelectedEnd(KalAltDownEnd(end, mpr));
    } else if (key == VK_UP) {
        int newEnd = KalAltUpEnd(start, end, mpr);
        // A negative result means that the end cannot be moved further up; the key still counts as
        // handled.
        if (newEnd >= 0)
            ChangeSelectedEnd(newEnd);
    } else if (key == VK_LEFT || key == VK_RIGHT) {
        // With Alt the old calendar is kept, so the appointment is added to the neighbouring one;
        // Shift with the same arrows moves it.
        MoveSelectedToCalendar(key == VK_LEFT ? -1 : 1, true);
    } else {
        return false;
    }
    return true;
}

void KalWeekView::OnChar(WPARAM wParam, LPARAM lParam)
{
    int ch = int(wParam);
    const KalDaySelection& s = m_model.selection;
    if (ch == 13 || ch >= 32) {
        // The question is for changes to something that exists. In a free range or on the empty
        // event row the typing makes a new entry.
        bool changesEntry = s.IsAppointment() || (s.IsBand() && s.first < m_model.CountShownEreignisse(SelectedDay()));
        if (KalConfirmKeyEntry(m_window, m_confirmKeyboard, changesEntry)) {
            StartEdit();
            if (ch >= 32 && m_editor && IsWindowVisible(m_editor)) {
                // A typed character replaces the old text: the editor is emptied and then receives
                // the character. Enter opens it with the text kept.
                SendMessageA(m_editor, WM_SETTEXT, 0, LPARAM(""));
                SendMessageA(m_editor, WM_CHAR, wParam, lParam);
            }
        }
    }
    KeyTail(WM_CHAR, ch);
}

// ---- keyboard changes of objects ---------------------------------------------------------------

void KalWeekView::DeleteSelected()
{
    int32_t out = 0;
    if (!m_delegate)
        return;
    KalNavigatorPane* navigator = m_delegate->GetMonthNavigator();
    if (OmbraEreignis* e = m_model.SelectedEreignis()) {
        auto a = KalCopyOf(e), b = KalCopyOf(e);
        KalRemoveEventCalendar(m_kalender, b.get());
        // If other calendars remain in the list, the event is merely taken out of this one and no
        // question is asked. An empty list means that it would belong to nobody, so it is deleted
        // after confirmation.
        if (b->GetIdList()[0] != 0)
            m_delegate->SaveEreignisChecked(a.get(), b.get(), &out);
        else if (KalConfirmDelete(m_window, m_confirmDelete, IDS_DAY_DELETE_EVENT, e->GetText().GetS()))
            m_delegate->SaveEreignisChecked(a.get(), nullptr, &out);
        if (navigator)
            navigator->MarksChanged(1, 0);
        ReloadAfterSave(a.get(), out);
        ScrollToSelection(0);
        return;
    }
    if (OmbraTermin* t = m_model.SelectedTermin()) {
        auto a = KalCopyOf(t), b = KalCopyOf(t);
        // Same rule as for events: with calendars 5 and 8 in the list and 5 selected, the
        // appointment stays in 8; with 5 alone it is deleted.
        b->GetIdList().RemoveId(m_model.selection.kalId);
        if (b->GetIdList()[0] != 0)
            m_delegate->SaveTerminChecked(a.get(), b.get(), &out);
        else if (KalConfirmDelete(m_window, m_confirmDelete, IDS_DAY_DELETE_TERMIN, t->GetText().GetS()))
            m_delegate->SaveTerminChecked(a.get(), nullptr, &out);
        MarkAppointmentChange(a.get());
        ReloadAfterSave(a.get(), out);
        ScrollToSelection(0);
    }
}

void KalWeekView::MoveSelectedInTime(int delta)
{
    OmbraTermin* termin = m_model.SelectedTermin();
    if (!termin || delta == 0 || !m_delegate)
        return;
    auto copy = KalCopyOf(termin), changed = KalCopyOf(termin);
    int start = KalTimeMinute(termin->GetVon()), end = KalTimeMinute(termin->GetBis());
    // Both ends move by the same number of minutes, so the length stays.
    changed->SetVon(KalMinuteTime(start + delta));
    changed->SetBis(KalMinuteTime(end + delta));
    int32_t out = 0;
    if (m_delegate->SaveTerminChecked(copy.get(), changed.get(), &out) != 0) {
        m_model.selection.start = changed->GetVon();
        MarkAppointmentChange(copy.get());
    }
    // Runs after a failed save as well, so the lists again show what is stored. The untouched copy
    // is passed, because the reload may replace the appointment itself.
    ReloadAfterSave(copy.get(), out);
    ScrollToSelection(0);
}

void KalWeekView::MoveSelectedToCalendar(int direction, bool keepOld)
{
    OmbraTermin* termin = m_model.SelectedTermin();
    if (!termin || !m_delegate)
        return;
    auto shownKals = m_model.ShownCalendars();
    int k = m_model.ColumnNumber(m_model.selection.kalId);
    // Columns count from 1, so the neighbours 1 to the number of shown calendars are valid. From
    // column 3 of 3 a step to the right gives 4 and leads to the next day below.
    int neighbour = k + direction;
    auto stored = KalCopyOf(termin), changed = KalCopyOf(termin);
    int32_t out = 0;
    if (k > 0 && neighbour >= 1 && neighbour <= int(shownKals.size())) {
        OmbraBenutzer* target = shownKals[size_t(neighbour - 1)];
        // Without this removal the appointment ends up in both calendars.
        if (!keepOld)
            changed->GetIdList().RemoveId(m_model.selection.kalId);
        changed->GetIdList().AddId(target->GetId());
        if (m_delegate->SaveTerminChecked(stored.get(), changed.get(), &out) != 0) {
            m_model.selection.kalId = target->GetId();
            MarkAppointmentChange(stored.get());
        }
        ReloadAfterSave(stored.get(), out);
        ScrollToSelection(0);
        return;
    }
    // Past the last or first calendar a single appointment moves to the next or previous day,
    // into the first or last calendar (Shift only).
    int day = SelectedDay();
    int targetDay = day + direction;
    if (keepOld || termin->IsWiederkehrend() || k == 0 || targetDay < 0 || targetDay > 6 || shownKals.empty())
        return;
    // Going right it enters the next day at its first calendar, going left the previous day at its
    // last.
    OmbraBenutzer* target = direction > 0 ? shownKals.front() : shownKals.back();
    changed->GetIdList().RemoveId(m_model.selection.kalId);
    changed->GetIdList().AddId(target->GetId());
    XDatum oldDate = termin->GetDatum(), newDate = m_model.DateOf(targetDay);
    changed->SetDatum(newDate);
    if (m_delegate->SaveTerminChecked(stored.get(), changed.get(), &out) != 0) {
        m_model.selection.kalId = target->GetId();
        // Both days are read without selection repair, as the appointment is between two days at
        // this point; the date change that follows makes the new day the selected one.
        ReloadDays(oldDate, false, out<0, out> 0 ? out : 0);
        ReloadDays(newDate, false, out<0, out> 0 ? out : 0);
        MoveDate(newDate);
        if (KalNavigatorPane* navigator = m_delegate->GetMonthNavigator()) {
            navigator->MonthChanged(oldDate, 0, 1);
            navigator->MonthChanged(newDate, 0, 1);
        }
        ScrollToSelection(0);
    } else {
        ReloadAfterSave(stored.get(), out);
    }
}

void KalWeekView::ChangeSelectedEnd(int endMinute)
{
    OmbraTermin* termin = m_model.SelectedTermin();
    if (!termin || !m_delegate)
        return;
    auto copy = KalCopyOf(termin), changed = KalCopyOf(termin);
    changed->SetBis(KalMinuteTime(endMinute));
    int32_t out = 0;
    if (m_delegate->SaveTerminChecked(copy.get(), changed.get(), &out) != 0)
        MarkAppointmentChange(copy.get());
    ReloadAfterSave(copy.get(), out);
    // Brings the end of the appointment into view, since that is the part that moved.
    ScrollToSelection(1);
}

void KalWeekView::MoveSelectedDate(int key)
{
    OmbraTermin* termin = m_model.SelectedTermin();
    XDatum old = m_kalender->GetDatum();
    XDatum target = KalDateMoveTarget(old, key);
    if (!termin || !target.IsValid() || !m_delegate)
        return;
    auto copy = KalCopyOf(termin), changed = KalCopyOf(termin);
    changed->SetDatum(target);
    int32_t out = 0;
    if (m_delegate->SaveTerminChecked(copy.get(), changed.get(), &out) != 0) {
        // Old and new day are read before the date moves, so the appointment is gone from one and
        // present in the other when the selection follows. The target may lie outside the shown
        // week.
        ReloadDays(old, false, out<0, out> 0 ? out : 0);
        ReloadDays(target, false, out<0, out> 0 ? out : 0);
        MoveDate(target);
        ScrollToSelection(0);
        if (KalNavigatorPane* navigator = m_delegate->GetMonthNavigator()) {
            navigator->MonthChanged(target, 0, 1);
            navigator->MonthChanged(old, 0, 1);
        }
    } else {
        ReloadAfterSave(copy.get(), out);
    }
}
