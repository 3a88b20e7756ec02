// KalWeekView: the quick entry. An EDIT child (id 99) is shown over the selection: over an
// event row of the selected day (a new event in the empty row, else the event's text), over a
// time range (a new appointment for the range) or over an appointment's box (its text). Enter
// stores, Escape drops; every button down and key down that reaches the view stores too.
//
// New objects are made and saved without the engine's table lock: the guarded save asks
// questions and shows dialogs, which must not hold a changing transaction open for others.
// Clearing an existing event's text deletes it only after question 738 while confirm-delete is
// on.
#include "KalWeekView.h"

#include <algorithm>
#include <memory>

#include "KalClientLookup.h"
#include "KalClientLookupWin.h"
#include "KalDayObjects.h"
#include "KalDaySymbols.h"
#include "KalDayTexts.h"
#include "KalObjectCopy.h"
#include "KalWeekTexts.h"
#include "KalWindow.h"
#include "ResString.h"

namespace {

// Shows an edit control over the selection and turns its text into a saved event or appointment.
// StartEdit works out the rectangle from the geometry and the kind of selection; EndEdit takes the
// text back and uses the selection again to choose between event, time range and appointment. The
// selection must therefore stay unchanged between the two calls, and input handlers have to end
// the edit before they move it. After storing, the affected day is read again, or the whole week
// for a recurring object, and the month navigator is told where the code needs its marks renewed.
HINSTANCE ViewModule()
{
    return GetModuleHandleA(nullptr);
}

// Finds the view through the editor's parent window. The result is null when the parent's window
// object is not a week view, so callers have to test it.
KalWeekView* ViewOfEditor(HWND editor)
{
    return dynamic_cast<KalWeekView*>(AppWindowObject::FromWindow(GetParent(editor)));
}

}   // namespace

void KalWeekView::CreateEditor()
{
    // The helper also receives the place for the control's former window procedure, which EditProc
    // needs to pass messages on.
    m_editor = KalCreateQuickEditor(m_window, kEditorId, &KalWeekView::EditProc, &m_editorOldProc);
}

LRESULT CALLBACK KalWeekView::EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (KalQuickEditorKey(hwnd, message, wParam, KM_CHILDNOTIFY))
        return 0;
    KalWeekView* view = ViewOfEditor(hwnd);
    // Without a view there is no stored procedure to chain to, and the message goes to the
    // system's default handling instead.
    WNDPROC old = view ? view->m_editorOldProc : nullptr;
    return old ? CallWindowProcA(old, hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

int KalWeekView::StartEdit()
{
    if (!m_editor)
        return 0;
    KalWeekGeometry& g = m_model.geometry;
    int h = g.rowHeight;
    KalSetEditorFont(m_editor, h - 1, &m_editorFont);
    // Scrolling has to come before the rectangles are computed, because they depend on the scroll
    // position it may change.
    ScrollToSelection(0);
    auto setBorder = [this](bool on) {
        LONG_PTR style = GetWindowLongPtrA(m_editor, GWL_STYLE);
        SetWindowLongPtrA(m_editor, GWL_STYLE, on ? (style | WS_BORDER) : (style & ~LONG_PTR(WS_BORDER)));
        // A changed border style takes effect once the frame is recalculated, which
        // SWP_FRAMECHANGED requests; the other flags keep position, size and order as they are.
        SetWindowPos(m_editor, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        m_editorBordered = on ? 1 : 0;
    };
    SendMessageA(m_editor, EM_LIMITTEXT, 200, 0);
    const KalDaySelection& s = m_model.selection;
    int day = SelectedDay();
    int band = g.BandOf(day);
    RECT dayRect = GetDayRect(day);
    int symbolSize = KalSymbolSize(h);
    RECT r = {};
    if (s.IsBand()) {
        setBorder(false);
        // Turns the selected event row into a visible one. With first == 4 and the day scrolled to
        // row 2 the result is 2; the geometry counts event rows from 1, hence row + 1 below.
        int row = std::clamp(s.first - m_model.firstEventRow[day], 0, g.eventRows - 1);
        r = {dayRect.left + 1, g.EventRowTop(band, row + 1), dayRect.right, g.EventRowBottom(band, row + 1) - 1};
        std::string text;
        if (OmbraEreignis* e = m_model.SelectedEreignis()) {
            text = e->GetText().GetS();
            r.left += symbolSize * int(KalObjectSymbols(*e, e->GetTyp(), m_kalender->GetBenutzerEreignis(e), Flags(),
                                                        symbolSize == 16, true)
                                           .size());
        }
        SendMessageA(m_editor, WM_SETTEXT, 0, LPARAM(text.c_str()));
    } else if (s.IsRange()) {
        setBorder(true);
        SendMessageA(m_editor, WM_SETTEXT, 0, LPARAM(""));
        // kind is the calendar column counted from 1 over the shown calendars. With kind 4 and
        // firstKalColumn 2 the visible column is 4 - 1 - 2 = 1, the second one on screen.
        int left = g.KalLeft(day, std::max(0, s.kind - 1 - g.firstKalColumn));
        r = {left + 5, g.RowTop(band, s.first), left + g.kalWidth - 1, g.RowTop(band, s.last) + h};
        // A range partly scrolled out of view is cut to the time area, so the editor does not
        // cover the calendar names or the next band.
        r.top = std::max<LONG>(r.top, g.TimeTop(band));
        r.bottom = std::min<LONG>(r.bottom, dayRect.bottom);
    } else {
        setBorder(true);
        OmbraTermin* t = m_model.SelectedTermin();
        OmbraBenutzer* kal = SelectedKal();
        std::string text = t && m_kalender->IsToShowTerminDetail(t) ? t->GetText().GetS() : "";
        SendMessageA(m_editor, WM_SETTEXT, 0, LPARAM(text.c_str()));
        // With no visible box for the appointment the editor is not shown and the caller gets 0.
        if (!t || !kal || !GetTerminRect(day, kal, t, r, true))
            return 0;
        if (m_kalender->IsToShowTerminDetail(t)) {
            // Leaves room for the symbols, which are stacked in columns at the left of the box.
            // With 5 symbols, a box 40 pixels high and rows of 16, k is 2 symbols per column and c
            // is (5 + 1) / 2 = 3 columns, so the text starts 3 symbol widths and 1 pixel further
            // right.
            int n = int(KalObjectSymbols(*t, t->GetTyp(), kal->GetId(), Flags(), symbolSize == 16, false).size());
            int k = std::max(1, int(r.bottom - r.top) / std::max(1, h));
            int c = (n + k - 1) / k;
            r.left += c * symbolSize + (c > 0 ? 1 : 0);
        }
    }
    // Short or clipped boxes still get an editor one full row high.
    if (r.bottom - r.top < h)
        r.bottom = r.top + h;
    MoveWindow(m_editor, r.left, r.top, std::max<LONG>(10, r.right - r.left), r.bottom - r.top, TRUE);
    SendMessageA(m_editor, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(3, 3));
    EnableWindow(m_editor, TRUE);
    ShowWindow(m_editor, SW_SHOWNORMAL);
    SetFocus(m_editor);
    return 1;
}

void KalWeekView::EndEdit(int commit)
{
    std::string text;
    if (!m_editor || !KalTakeEditorText(m_editor, m_window, commit, &text))
        return;
    const KalDaySelection& s = m_model.selection;
    if (s.IsBand())
        EndEditEvent(text);
    else if (s.IsRange())
        EndEditRange(text);
    else
        EndEditAppointment(text);
}

void KalWeekView::EndEditEvent(const std::string& text)
{
    if (!m_delegate)
        return;
    OmbraEreignis* e = m_model.SelectedEreignis();
    KalNavigatorPane* navigator = m_delegate->GetMonthNavigator();
    XDatum date = m_kalender->GetDatum();
    if (!e) {
        if (text.empty())
            return;
        auto event = m_kalender->CreateEreignis();
        event->SetVon(date);
        event->SetBis(date);
        event->SetText(text.c_str());
        m_delegate->SaveEreignisChecked(nullptr, event.get(), nullptr);
        event.reset();
        ReloadDays(date, true, 0, 0);
        // The count now includes the new event, so this selects the empty row behind it and the
        // next event can be typed at once.
        m_model.selection.SelectBandRow(m_model.CountShownEreignisse(SelectedDay()));
        ScrollToSelection(0);
        InvalidateSelection();
        if (navigator)
            navigator->MonthChanged(date, 1, 0);
        return;
    }
    // Keeps the event as it was: the save compares old and new state through the two pointers, and
    // the code after the save reads from this copy and no longer from e.
    auto copy = KalCopyOf(e);
    int32_t out = 0;
    if (!text.empty()) {
        auto changed = KalCopyOf(e);
        changed->SetText(text.c_str());
        m_delegate->SaveEreignisChecked(copy.get(), changed.get(), &out);
    } else if (!m_confirmDelete ||
               MessageBoxA(m_window,
                           FormatResString(ViewModule(), IDS_DAY_DELETE_EVENT, {copy->GetText().GetS()}).c_str(),
                           LoadResString(ViewModule(), IDS_DAY_DELETE_CAPTION).c_str(),
                           MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES) {
        m_delegate->SaveEreignisChecked(copy.get(), nullptr, &out);
    }
    if (navigator)
        navigator->MarksChanged(1, 0);
    int32_t linked = copy->GetLinkedKalId();
    if (copy->IsWiederkehrend())
        Reload(0, linked);
    else
        ReloadDays(date, true, 0, linked);
}

void KalWeekView::EndEditRange(const std::string& text)
{
    if (text.empty() || !m_delegate)
        return;
    OmbraBenutzer* kal = SelectedKal();
    if (!kal)
        return;
    const KalDaySelection& s = m_model.selection;
    int mpr = m_model.geometry.minutesPerRow;
    auto termin = m_kalender->CreateTermin();
    // The active user's id comes out before the selected calendar goes in. In the reverse order an
    // appointment in the user's own calendar would lose its id again.
    if (OmbraBenutzer* akt = m_kalender->GetAktBenutzer())
        termin->GetIdList().RemoveId(akt->GetId());
    termin->GetIdList().AddId(kal->GetId());
    XDatum date = m_kalender->GetDatum();
    termin->SetDatum(date);
    termin->SetVon(KalMinuteTime(s.StartMinute(mpr)));
    termin->SetBis(KalMinuteTime(s.EndMinute(mpr)));
    // One of the three options is enough to treat the typed text as a search for a client instead
    // of as the appointment's text.
    bool source = m_autoZumo || m_autoFendral || m_autoTarv != 0;
    int32_t out = 0;
    if (!source) {
        termin->SetText(text.c_str());
        // The client lookup works on an appointment that is already stored, so it is saved without
        // text first and the lookup runs just when that save returned a positive result.
        m_delegate->SaveTerminChecked(nullptr, termin.get(), &out);
    } else if (m_delegate->SaveTerminChecked(nullptr, termin.get(), &out) > 0) {
        out = KalNewEntryResult(out, KalLookupClient(m_delegate, m_kalender, text, termin.get(), m_autoFendral ? 1 : 0,
                                                     IDS_WEEK_SOURCE_FENDRAL, IDS_WEEK_SOURCE_ZUMO));
    }
    termin.reset();
    ReloadDays(date, true, out < 0 ? 1 : 0, out > 0 ? out : 0);
    if (KalNavigatorPane* navigator = m_delegate->GetMonthNavigator())
        navigator->MonthChanged(date, 0, 1);
}

void KalWeekView::EndEditAppointment(const std::string& text)
{
    OmbraTermin* t = m_model.SelectedTermin();
    if (!t || !m_delegate)
        return;
    bool source = m_autoZumo || m_autoFendral || m_autoTarv != 0;
    int32_t out = 0;
    bool recurring = t->IsWiederkehrend();
    int32_t linked = t->GetLinkedKalId();
    // The lookup applies to a single appointment that has no text yet; one with text, or a
    // recurring one, has its text replaced.
    if (t->GetText().Length() == 0 && source && !recurring) {
        KalLookupClient(m_delegate, m_kalender, text, t, m_autoFendral ? 1 : 0, IDS_WEEK_SOURCE_FENDRAL,
                        IDS_WEEK_SOURCE_ZUMO);
    } else {
        auto copy = KalCopyOf(t);
        t->SetText(text.c_str());
        m_delegate->SaveTerminChecked(copy.get(), t, &out);
    }
    if (recurring)
        Reload(out < 0 ? 1 : 0, out > 0 ? out : linked);
    else
        ReloadDays(m_kalender->GetDatum(), true, 0, linked);
}
