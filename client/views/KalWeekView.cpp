/*
 * Runs the week view's window: messages, settings, reloads, scrolling and redraw requests all work
 * on one shared model, which holds the geometry, the selection and the seven days' lists. Settings
 * are turned into geometry first, the client size is added once a window exists, and scroll ranges
 * and rectangles are computed from both. A change of selection follows one pattern: invalidate the
 * selected day, change the selection, scroll to it, invalidate again. Reloads read the settings
 * anew, let the model fetch the lists, then invalidate what the model reports as touched. The
 * selected day follows the engine's current date, so a date change in the engine moves it.
 */
#include "KalWeekView.h"

#include <algorithm>
#include <cstdio>

#include "FileManager.h"
#include "KalDayObjects.h"
#include "KalWeekTexts.h"
#include "KalWindow.h"
#include "KalWindowSettings.h"
#include "ResString.h"

namespace {

// A null name yields the handle of the running executable, so the message box texts come from its
// resources and not from a DLL's.
HINSTANCE ViewModule()
{
    return GetModuleHandleA(nullptr);
}

}   // namespace

// The function-local static is built on first use, so a printer can be registered during static
// initialisation of another unit. It stays empty until SetKalWeekPrinter fills it, so test it
// before calling.
std::function<void(KalWeekView&)>& KalWeekPrinterSlot()
{
    static std::function<void(KalWeekView&)> printer;
    return printer;
}

void SetKalWeekPrinter(std::function<void(KalWeekView&)> printer)
{
    KalWeekPrinterSlot() = std::move(printer);
}

KalWeekView::KalWeekView(OmbraKalender* kalender) : KalDayPane(kalender), m_model(kalender) {}

KalWeekView::~KalWeekView()
{
    if (m_editorFont)
        DeleteObject(m_editorFont);
}

HWND KalWeekView::Create(HWND parent, int x, int y, int width, int height, int childId)
{
    // The geometry needs usable row heights and widths before the window exists, because creating
    // it already sends messages that reach this class.
    ReadSettings();
    HWND window = KalDayPane::Create(parent, x, y, width, height, childId);
    if (!window)
        return nullptr;
    KalAddScrollBars(window);
    FinishCreate();
    CreateEditor();
    return window;
}

// A negative stored value counts as not set and gives the fallback, except for WochAutoTarv, where
// negative values are passed on. With WochStartAt stored as -1 the caller gets 480.
int32_t KalWeekView::Option(const char* base, int32_t fallback) const
{
    if (!m_delegate)
        return fallback;
    int32_t value = m_delegate->GetSettings().Option(base);
    return value >= 0 || std::string(base) == "WochAutoTarv" ? value : fallback;
}

void KalWeekView::StoreOption(const char* base, int32_t value)
{
    if (m_delegate)
        m_delegate->GetSettings().SetOption(base, value);
}

// Runs at creation, at the first show and at every reload that goes ahead, so a changed option
// takes effect with the next reload. Values that would break the row arithmetic are replaced here,
// and later code divides by minutesPerRow and rowHeight relying on that.
void KalWeekView::ReadSettings()
{
    KalWeekGeometry& g = m_model.geometry;
    // 45 minutes pass, since 1440 / 45 gives 32 whole rows; 50 leaves a remainder and falls back
    // to 30.
    int32_t mpr = Option("WochEintragMinuten", 30), h = Option("WochEntrySize", 14);
    // A row is at least a minute and a day has whole rows; a row at least 4 pixels.
    if (mpr <= 0 || mpr > 1440 || 1440 % mpr != 0)
        mpr = 30;
    if (h < 4)
        h = 4;
    g.minutesPerRow = mpr;
    g.rowHeight = h;
    // The scroll position must stay on a row boundary when the row length changes: minute 100 with
    // 30-minute rows becomes 90.
    g.scrollMinute = g.scrollMinute / mpr * mpr;
    g.eventRows = std::max<int32_t>(1, Option("WochEreignisZeilen", 2));
    g.twoBands = Option("WochAnsichtZeile1", 1) != 0;
    g.dayWidth = std::max<int32_t>(4, Option("WochBreiteTag", 100));
    g.kalWidth = std::max<int32_t>(4, Option("WochBreiteKal", 60));
    m_startMinute = Option("WochStartAt", 480);
    m_showAsk = Option("WochShowAsk", 1);
    m_showMnr = Option("WochShowMnr", 1);
    m_showAlarm = Option("WochShowAlarm", 1);
    m_showWied = Option("WochShowWied", 1);
    m_showNotiz = Option("WochShowNotiz", 1);
    m_showPrivat = Option("WochShowPrivat", 1);
    m_autoTarv = Option("WochAutoTarv", 0);
    m_autoZumo = Option("WochAutoZumo", 0);
    m_autoFendral = Option("WochAutoFendral", 0);
    m_confirmMouse = Option("WochSicherheitMaus", 0);
    m_confirmKeyboard = Option("WochSicherheitTastatur", 0);
    m_greyLines = Option("WochGraueTrennlinien", 1);
    m_frameBoxes = Option("WochRahmenUmTermin", 0);
    m_confirmDelete = Option("WochSicherheitLoeschen", 1);
    m_doubleProperty = Option("WochDoubleProperty", 0);
    m_model.completedDisplay = Option("WochErledigtDisplay", 0);
}

void KalWeekView::UpdateGeometrySize()
{
    if (!m_window)
        return;
    RECT client = {};
    GetClientRect(m_window, &client);
    m_model.geometry.width = client.right;
    m_model.geometry.height = client.bottom;
}

KalSymbolFlags KalWeekView::Flags() const
{
    return {m_showAsk, m_showMnr, m_showAlarm, m_showWied, m_showNotiz, m_showPrivat};
}

// An appointment names its calendar by id; for a range the selection's kind is itself the 1-based
// column number. A selection in the event band belongs to no column and gives null.
OmbraBenutzer* KalWeekView::SelectedKal() const
{
    const KalDaySelection& s = m_model.selection;
    if (s.IsAppointment())
        return m_kalender->GetBenutzer(s.kalId);
    if (s.IsRange())
        return m_model.ColumnCalendar(s.kind);
    return nullptr;
}

RECT KalWeekView::GetDayRect(int weekday) const
{
    KalWeekRect r = m_model.geometry.DayRect(weekday);
    return {r.left, r.top, r.right, r.bottom};
}

// On false the caller's rectangle is left as it was, so it must not be used then.
bool KalWeekView::GetTerminRect(int weekday, const OmbraBenutzer* kal, const OmbraTermin* termin, RECT& rect, bool clip)
{
    KalWeekRect r;
    if (!m_model.TerminRect(weekday, kal, termin, r, clip))
        return false;
    rect = {r.left, r.top, r.right, r.bottom};
    return true;
}

// Must run after anything that changes the size, the row length, the shown calendars or the scroll
// position. It does nothing during creation. Vertical positions count rows, horizontal ones
// calendar columns; SIF_DISABLENOSCROLL keeps a bar visible but disabled when there is nothing to
// scroll.
void KalWeekView::SetScrollRange()
{
    if (IsCreating() || !m_window)
        return;
    UpdateGeometrySize();
    KalWeekGeometry& g = m_model.geometry;
    KalScrollRange v = KalWeekVerticalRange(g);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = v.maximum;
    info.nPage = 1;
    info.nPos = g.ScrollRow();
    SetScrollInfo(m_window, SB_VERT, &info, TRUE);
    // The limit is not set below the current position, so a view already scrolled further keeps
    // its place.
    m_maxScrollMinute = std::max(v.maxScrollMinute, g.scrollMinute);
    int shown = int(m_model.ShownCalendars().size());
    info.nMax = KalWeekHorizontalMaximum(g, shown);
    info.nPos = g.firstKalColumn;
    SetScrollInfo(m_window, SB_HORZ, &info, TRUE);
}

// Covers the whole selected day, not just the selected cell. Call it before and after a change,
// since the old and the new mark may lie in different places.
void KalWeekView::InvalidateSelection()
{
    if (!m_window)
        return;
    int day = SelectedDay();
    RECT r = GetDayRect(day);
    // The day below its header; the band's header row is redrawn with it (the arrows).
    r.top = std::max<LONG>(0, r.top - m_model.geometry.rowHeight - 3);
    InvalidateRect(m_window, &r, FALSE);
}

// The margin of 3 pixels takes in a frame drawn around the drag rectangle's edge.
void KalWeekView::InvalidateDragRect()
{
    if (!m_window)
        return;
    RECT r = m_dragRect;
    InflateRect(&r, 3, 3);
    InvalidateRect(m_window, &r, FALSE);
}

// A recurring appointment can fall in many months, so the navigator is told about its marks in
// general; a plain one affects the month of its own date. The appointment must not be null.
void KalWeekView::MarkAppointmentChange(const OmbraTermin* termin)
{
    if (!m_delegate)
        return;
    KalNavigatorPane* navigator = m_delegate->GetMonthNavigator();
    if (!navigator)
        return;
    if (termin->IsWiederkehrend())
        navigator->MarksChanged(0, 1);
    else
        navigator->MonthChanged(termin->GetDatum(), 0, 1);
}

// After a guarded save: a recurring object reloads the week, a plain one its day.
void KalWeekView::ReloadAfterSave(const OmbraObject* object, int32_t out)
{
    // The sign of out selects the read: -1 gives mode 1 with calendar 0, 0 gives mode 0 with
    // calendar 0 (the read under the engine's lock), and 7 gives mode 0 with calendar 7. A null
    // object is treated as a plain one.
    int mode = out < 0 ? 1 : 0;
    int32_t kal = out > 0 ? out : 0;
    if (object && object->IsWiederkehrend())
        Reload(mode, kal);
    else
        ReloadDays(m_kalender->GetDatum(), true, mode, kal);
}

// Returns the full header text and the holiday name alone. The header is cut at 399 characters,
// and without a holiday it ends in a blank.
std::pair<std::string, std::string> KalWeekView::DayHeader(int weekday)
{
    XDatum date = m_model.DateOf(weekday);
    std::string text = GetLongDatumText(date).GetS();
    std::string holiday =
        m_kalender->GetFeierTagName(date, KalWindow::GetHolidayCountry(), KalWindow::GetHolidayState()).GetS();
    char buffer[400];
    snprintf(buffer, sizeof buffer, "%s %s", text.c_str(), holiday.c_str());
    return {buffer, holiday};
}

std::string KalWeekView::DayHeaderText(int weekday)
{
    return DayHeader(weekday).first;
}

// ---- slots -------------------------------------------------------------------------------------

void KalWeekView::InitialShow()
{
    ReadSettings();
    KalWeekGeometry& g = m_model.geometry;
    int mpr = g.minutesPerRow;
    // Column 1 is the default when there is no current user or that user's calendar is not shown,
    // as ColumnNumber then gives 0.
    int k = 1;
    if (OmbraBenutzer* akt = m_kalender->GetAktBenutzer())
        if (int c = m_model.ColumnNumber(akt->GetId()))
            k = c;
    // A start of 480 with 30-minute rows selects row 16; a start outside the day selects row 0.
    int row = m_startMinute / mpr;
    if (row * mpr > 1439 || row < 0)
        row = 0;
    m_model.selection.SelectRow(k, row);
    // The size must be current here, because the largest scroll position depends on the window's
    // height.
    UpdateGeometrySize();
    // At most the maximum; a view not laid out yet (hidden at 1 x 1) has none to keep to.
    g.scrollMinute = row * mpr;
    int maximum = KalWeekVerticalRange(g).maxScrollMinute;
    if (maximum > 0)
        g.scrollMinute = std::min(g.scrollMinute, maximum);
    SetScrollRange();
    if (m_window) {
        InvalidateRect(m_window, nullptr, TRUE);
        UpdateWindow(m_window);
    }
    ScrollToSelection(0);
    // ScrollToSelection may have moved the view, so the bars are set once more from the final
    // position.
    SetScrollRange();
}

// The empty date lies in no week, which makes the model read all seven days.
void KalWeekView::Reload(int mode, int32_t kalId)
{
    ReloadDays(XDatum(), true, mode, kalId);
}

void KalWeekView::ReloadDays(XDatum date, bool repair, int mode, int32_t kalId)
{
    // The message loop setting is changed for the duration of the read, and each way out has to
    // restore the old value.
    int oldLoop = FileManager::SwitchMessageLoop(0);
    // While the in-place editor is visible the lists stay as they are, so the appointment being
    // edited is not replaced under it. This exit comes before SuspendRefresh, which keeps suspend
    // and resume paired.
    if (m_editor && IsWindowVisible(m_editor)) {
        FileManager::SwitchMessageLoop(oldLoop);
        return;
    }
    m_reloading = 1;
    if (m_delegate)
        m_delegate->SuspendRefresh();
    ReadSettings();
    KalWeekReloadResult result = m_model.ReloadDays(date, repair, mode, kalId);
    if (m_window) {
        if (result.wholeWeek) {
            InvalidateRect(m_window, nullptr, TRUE);
        } else {
            // The whole band of each day: its header and event rows change with the lists.
            for (int day : {result.day, result.referenceDay}) {
                // A value of -1 means that the model has no such day to report. Both days may be
                // the same one, which merely invalidates it twice.
                if (day < 0)
                    continue;
                RECT r = GetDayRect(day);
                r.top = m_model.geometry.BandTop(m_model.geometry.BandOf(day));
                InvalidateRect(m_window, &r, TRUE);
            }
        }
    }
    m_reloading = 0;
    FileManager::SwitchMessageLoop(oldLoop);
    SetScrollRange();
    if (m_delegate) {
        m_delegate->UpdateToolbar();
        m_delegate->ResumeRefresh();
    }
}

void KalWeekView::DateChanged()
{
    // Taken before the model moves its reference date, since afterwards the previously selected
    // day could no longer be found for redrawing.
    int oldDay = m_model.ReferenceDate().GetDayOfWeek();
    // Without a valid reference date, or once the engine's date has left its week, the lists
    // describe other days and the whole week is read. Within the week the lists still hold and
    // just the selection moves.
    if (!m_model.ReferenceDate().IsValid() || !KalSameWeek(m_kalender->GetDatum(), m_model.ReferenceDate())) {
        Reload(1, 0);
        ScrollToSelection(0);
        return;
    }
    if (m_window && oldDay >= 0) {
        RECT r = GetDayRect(oldDay);
        r.top = m_model.geometry.BandTop(m_model.geometry.BandOf(oldDay));
        InvalidateRect(m_window, &r, FALSE);
    }
    m_model.DateChanged();
    ScrollToSelection(0);
    InvalidateSelection();
}

void KalWeekView::TakeFocus()
{
    // SetFocus sends WM_SETFOCUS before it returns, so the delegate has already recorded this
    // window when the selection changes.
    if (m_window)
        SetFocus(m_window);
    InvalidateSelection();
    m_model.selection.SelectBandRow(0);
    InvalidateSelection();
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

void KalWeekView::FocusFirst()
{
    if (m_window)
        SetFocus(m_window);
    InvalidateSelection();
    const OmbraTermin* candidate = nullptr;
    OmbraBenutzer* candidateKal = nullptr;
    int day = SelectedDay();
    for (OmbraBenutzer* kal : m_model.ShownCalendars())
        for (OmbraTermin* t : m_model.ShownTermine(day, kal)) {
            candidate = t;
            candidateKal = kal;
        }
    if (candidate) {
        SelectAppointmentEntry(candidate, candidateKal);
        ScrollToSelection(0);
    } else {
        // A day without shown appointments gets the topmost visible row of the first column, so
        // the view need not scroll.
        m_model.selection.SelectRow(1, m_model.geometry.ScrollRow());
    }
    InvalidateSelection();
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

void KalWeekView::CancelEdit()
{
    EndEdit(0);
}

// For an appointment the stored id is returned without looking the calendar up; a range goes
// through its column. 0 means no calendar, as with a band selection.
int32_t KalWeekView::GetCurrentKal()
{
    if (m_model.selection.IsAppointment())
        return m_model.selection.kalId;
    OmbraBenutzer* kal = SelectedKal();
    return kal ? kal->GetId() : 0;
}

XTime KalWeekView::GetSelectedVon()
{
    return KalSelectionTime(m_model.selection, m_model.SelectedTermin(), m_model.geometry.minutesPerRow, false);
}

XTime KalWeekView::GetSelectedBis()
{
    return KalSelectionTime(m_model.selection, m_model.SelectedTermin(), m_model.geometry.minutesPerRow, true);
}

// The selection keeps ids and the start time, not pointers, because a reload replaces the lists
// and their objects.
void KalWeekView::SelectAppointmentEntry(const OmbraTermin* termin, const OmbraBenutzer* kal)
{
    m_model.selection.SelectAppointment(termin->GetId(), termin->GetLinkedKalId(), kal->GetId(), termin->GetVon());
}

// Searches the selected day's list alone, so the date must be set beforehand. The appointment is
// selected in the first calendar, in the engine's order, that is to show it; one hidden by the
// completed setting ends in the message.
void KalWeekView::ShowById(int32_t objectId, int32_t linkedKalId)
{
    InvalidateSelection();
    if (OmbraTermin* t = m_model.FindTermin(SelectedDay(), objectId, linkedKalId)) {
        for (OmbraBenutzer* kal = m_kalender->GetBenutzer(); kal; kal = kal->GetNext())
            if (m_kalender->IsToShowTermin(t, kal, m_model.ShowDone())) {
                SelectAppointmentEntry(t, kal);
                ScrollToSelection(0);
                InvalidateSelection();
                return;
            }
    }
    ResMessageBox(m_window, ViewModule(), IDS_WEEK_APPOINTMENT_NOT_SHOWN, IDS_WEEK_APPOINTMENT_NOTE,
                  MB_ICONEXCLAMATION);
}

void KalWeekView::ShowEreignisById(int32_t objectId, int32_t linkedKalId)
{
    InvalidateSelection();
    std::vector<OmbraEreignis*> shown = m_model.ShownEreignisse(SelectedDay());
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i]->GetId() == objectId && shown[i]->GetLinkedKalId() == linkedKalId) {
            // A band row is the position among the shown events, so hidden ones do not count.
            m_model.selection.SelectBandRow(int(i));
            ScrollToSelection(0);
            InvalidateSelection();
            return;
        }
    ResMessageBox(m_window, ViewModule(), IDS_WEEK_EVENT_NOT_SHOWN, IDS_WEEK_EVENT_NOTE, MB_ICONEXCLAMATION);
}

// A calendar that is not shown leaves the selection untouched and nothing is reported.
void KalWeekView::SelectRange(int32_t kalId, XTime from, XTime to)
{
    int k = m_model.ColumnNumber(kalId);
    if (k == 0)
        return;
    InvalidateSelection();
    KalSelectRange(m_model.selection, k, KalTimeMinute(from), KalTimeMinute(to), m_model.geometry.minutesPerRow);
    m_model.selection.kalId = kalId;
    ScrollToSelection(0);
    InvalidateSelection();
}

// Selects one row's length from the given time, cut at midnight: with 30-minute rows, 10:15 runs
// to 10:45 and 23:50 to 24:00.
void KalWeekView::SelectTime(int32_t kalId, XTime time)
{
    int minute = KalTimeMinute(time);
    SelectRange(kalId, time, KalMinuteTime(std::min(minute + m_model.geometry.minutesPerRow, 1440)));
}

// Brings the selection into view: first the day, then the row, then the calendar column. With
// endFlag 0 the start of the selection matters, with 1 its end. Scrolling goes through sent
// messages, which are handled before SendMessage returns, so the geometry read afterwards is
// already the new one.
void KalWeekView::ScrollToSelection(int endFlag)
{
    if (!m_window)
        return;
    UpdateGeometrySize();
    KalWeekGeometry& g = m_model.geometry;
    const KalDaySelection& s = m_model.selection;
    int day = SelectedDay();
    // With two bands Saturday (5) and Sunday (6) share one place, so the selected one has to be
    // switched in before its rectangle is used.
    if (g.twoBands && (day == 5 || day == 6) && g.WeekendDay() != day) {
        g.sundayShown = day == 6;
        RECT r = GetDayRect(day);
        r.top = g.BandTop(1);
        InvalidateRect(m_window, &r, FALSE);
    }
    if (!g.twoBands && day < g.firstDay) {
        // One band: a selected day scrolled out at the left comes back into view.
        g.firstDay = day;
        InvalidateRect(m_window, nullptr, FALSE);
    }
    int band = g.BandOf(day);
    int h = g.rowHeight, mpr = g.minutesPerRow;
    RECT dayRect = GetDayRect(day);
    int timeTop = g.TimeTop(band);
    // At least one row is assumed, even in a window too low for any. A day ending at 600 with
    // times from 60 and 14-pixel rows shows 38.
    int visibleRows = std::max(1, (int(dayRect.bottom) - timeTop) / std::max(1, h));
    auto scrollTo = [this](int row) {
        SendMessageA(m_window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::max(0, row)), 0);
    };
    int k = s.kind;
    if (s.IsAppointment()) {
        OmbraTermin* termin = m_model.SelectedTermin();
        OmbraBenutzer* kal = SelectedKal();
        k = kal ? m_model.ColumnNumber(kal->GetId()) : 0;
        RECT box = {};
        if (termin && kal) {
            // A box scrolled out at the left has no rectangle: take its column into view first.
            if (k - 1 < g.firstKalColumn)
                SendMessageA(m_window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, k - 1), 0);
            if (GetTerminRect(day, kal, termin, box, false)) {
                // A box above the view puts its start row at the top. One below it is scrolled so
                // that its end is at the bottom: an end at 17:00 is row 34, and with 20 visible
                // rows the view starts at row 14.
                int start = KalTimeMinute(termin->GetVon()), end = KalTimeMinute(termin->GetBis());
                if (box.bottom < dayRect.top + h)
                    scrollTo(start / mpr);
                else if ((endFlag == 0 && box.top > dayRect.bottom - h) ||
                         (endFlag == 1 && box.bottom > dayRect.bottom))
                    scrollTo(std::max(0, end / mpr - visibleRows));
            }
        }
    } else if (s.IsBand()) {
        // Moves the day's event rows by as little as possible. With 2 rows from row 0, selecting
        // row 3 makes row 2 the first, so rows 2 and 3 show.
        int& first = m_model.firstEventRow[day];
        int before = first;
        if (s.first < first)
            first = s.first;
        if (s.first > first + g.eventRows - 1)
            first = s.first - g.eventRows + 1;
        if (first != before) {
            RECT r = dayRect;
            r.top = g.BandTop(band);
            InvalidateRect(m_window, &r, FALSE);
        }
        // Events span the day and have no calendar column, so no horizontal scrolling follows.
        return;
    } else {
        // A row below the view becomes the last visible one: row 40 with 20 visible rows scrolls
        // to row 21.
        int r = endFlag ? s.last : s.first;
        if (r < g.ScrollRow())
            scrollTo(r);
        else if (r >= g.ScrollRow() + visibleRows)
            scrollTo(std::max(0, r - visibleRows + 1));
    }
    if (k <= 0)
        return;
    int c = k - 1;
    if (c < g.firstKalColumn)
        SendMessageA(m_window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c), 0);
    // Scrolls right one step at a time until the column's right edge fits. With columns of 60 in a
    // cell of 200, column index 5 stops at first column 3, since 3 * 60 = 180. It also ends when
    // the column is already the leftmost or a step moves nothing.
    for (int guard = 0; guard < 1000; ++guard) {
        int right = (c - g.firstKalColumn + 1) * g.kalWidth;
        if (right <= g.CellWidth() || c <= g.firstKalColumn)
            break;
        int before = g.firstKalColumn;
        SendMessageA(m_window, WM_HSCROLL, SB_LINEDOWN, 0);
        if (g.firstKalColumn == before)
            break;
    }
}

// ---- messages ----------------------------------------------------------------------------------

LRESULT KalWeekView::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The casts keep the sign, as mouse positions can be negative left of or above the window:
    // 0xFFFF becomes -1, not 65535.
    int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
    switch (message) {
    case WM_SIZE:
        if (!IsCreating()) {
            UpdateGeometrySize();
            InvalidateRect(hwnd, nullptr, FALSE);
            SetScrollRange();
        }
        break;
    case WM_SETFOCUS:
        InvalidateSelection();
        if (m_delegate) {
            m_delegate->SetLastFocusWindow(hwnd);
            m_delegate->UpdateToolbar();
        }
        break;
    case WM_KILLFOCUS: InvalidateSelection(); break;
    // Reports the background as erased without drawing, which avoids flicker; Paint must therefore
    // fill the whole invalid area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(); return 0;
    case WM_CHAR: OnChar(wParam, lParam); break;
    case WM_KEYDOWN: OnKeyDown(int(wParam)); return 0;
    case WM_SYSKEYDOWN:
        // Keys not used here go on to the base class, so that system keys such as Alt combinations
        // keep their usual effect.
        if (OnSysKeyDown(int(wParam)))
            return 0;
        break;
    case WM_TIMER: OnTimer(); return 0;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), short(HIWORD(wParam))); return 0;
    case WM_HSCROLL: OnHScroll(LOWORD(wParam), short(HIWORD(wParam))); return 0;
    case WM_MOUSEWHEEL: OnWheel(wParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(x, y); return 0;
    case WM_LBUTTONDOWN:
    // The right button takes the same path as the left on pressing; on release the message is
    // passed along to tell them apart.
    case WM_RBUTTONDOWN: OnButtonDown(x, y); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: OnButtonUp(message, x, y); return 0;
    case WM_LBUTTONDBLCLK: OnDoubleClick(x, y); return 0;
    case KM_CHILDNOTIFY: EndEdit(int(wParam)); return 0;
    default: break;
    }
    return KalDayPane::HandleMessage(hwnd, message, wParam, lParam);
}
