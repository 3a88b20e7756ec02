// KalDayView: the quick entry. An EDIT child (id 99) is shown over the selection: over an event
// row (a new event in the empty last row, else the event's text), over a time range (a new
// appointment for the range) or over an appointment's box (its text). Enter stores, Escape
// drops; every button down and key down that reaches the view stores too.
#include "KalDayView.h"

#include <algorithm>
#include <memory>

#include "DataBase.h"
#include "KalClientLookup.h"
#include "KalClientLookupWin.h"
#include "KalDayObjects.h"
#include "KalDaySymbols.h"
#include "KalDayTexts.h"
#include "KalObjectCopy.h"
#include "KalWindow.h"
#include "ResString.h"

namespace {

HINSTANCE ViewModule()
{
    return GetModuleHandleA(nullptr);
}

// The view object of the editor's parent window.
KalDayView* ViewOfEditor(HWND editor)
{
    // The cast gives null when the parent's object is missing or is another kind of window, so
    // callers have to test the result.
    auto* object = AppWindowObject::FromWindow(GetParent(editor));
    return dynamic_cast<KalDayView*>(object);
}

}   // namespace

// The helper puts EditProc in front of the control's own procedure and stores that one in
// m_editorOldProc, where EditProc finds it for the messages it does not consume.
void KalDayView::CreateEditor()
{
    m_editor = KalCreateQuickEditor(m_window, kEditorId, &KalDayView::EditProc, &m_editorOldProc);
}

LRESULT CALLBACK KalDayView::EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keys the helper takes end here and do not reach the control; it gets KM_CHILDNOTIFY as the
    // message to report them with.
    if (KalQuickEditorKey(hwnd, message, wParam, KM_CHILDNOTIFY))
        return 0;
    KalDayView* view = ViewOfEditor(hwnd);
    // Without a view or a stored procedure the message falls back to the default handling.
    WNDPROC old = view ? view->m_editorOldProc : nullptr;
    return old ? CallWindowProcA(old, hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

// Places and fills the editor according to the kind of selection. The result is the width in
// pixels of the symbols in front of the text, which OnDoubleClick needs to find the clicked
// character; it is 0 without an editor.
int KalDayView::StartEdit()
{
    if (!m_editor)
        return 0;
    const KalDayFrame& f = m_frame;
    int h = f.rowHeight, G = f.GridTop();
    KalSetEditorFont(m_editor, h - 4, &m_editorFont);
    // Scrolling comes before the measuring, because the rectangles of ranges and appointments
    // below depend on the scroll offset.
    ScrollToSelection(0);
    // The style is touched just when the wanted border differs from the state noted in
    // m_editorBordered.
    auto setBorder = [this](bool on) {
        LONG_PTR style = GetWindowLongPtrA(m_editor, GWL_STYLE);
        if (on && !m_editorBordered)
            SetWindowLongPtrA(m_editor, GWL_STYLE, style | WS_BORDER);
        if (!on && m_editorBordered)
            SetWindowLongPtrA(m_editor, GWL_STYLE, style & ~LONG_PTR(WS_BORDER));
        m_editorBordered = on ? 1 : 0;
    };
    SendMessageA(m_editor, EM_LIMITTEXT, 200, 0);
    RECT r = {};
    int offset = 0;
    int symbolSize = KalSymbolSize(h);
    KalSymbolFlags flags{m_showAsk, m_showMnr, m_showAlarm, m_showWied, m_showNotiz, m_showPrivat};
    if (m_selection.IsBand()) {
        setBorder(false);
        // The clamp keeps a row number left over from a longer band inside the present one. It
        // needs at least one row.
        int row = std::clamp(m_selection.first, 0, m_band.RowCount() - 1);
        r.left = 1;
        r.top = m_band.RowTop(row, h + 2) + 1;
        r.right = ClientWidth();
        r.bottom = r.top + m_band.rows[size_t(row)].height + 1;
        std::string text;
        if (OmbraEreignis* e = SelectedEreignis()) {
            text = e->GetText().GetS();
            // Two symbols of 16 pixels give an offset of 32.
            offset = symbolSize * int(KalObjectSymbols(*e, e->GetTyp(), m_kalender->GetBenutzerEreignis(e), flags,
                                                       symbolSize == 16, true)
                                          .size());
        }
        SendMessageA(m_editor, WM_SETTEXT, 0, LPARAM(text.c_str()));
    } else if (m_selection.IsRange()) {
        setBorder(true);
        SendMessageA(m_editor, WM_SETTEXT, 0, LPARAM(""));
        OmbraBenutzer* kal = SelectedKal();
        // For a range, kind holds the 1-based column number.
        int left = ColumnLeft(m_selection.kind);
        int width = kal ? GetKalWidth(kal->GetId()) : KalColumnWidths::kDefault;
        r.left = left + 10;
        r.right = left + width - 4;
        // With 20-pixel rows, rows 4 to 5 and a scroll offset of 40, the editor reaches from G +
        // 41 to G + 79, one pixel inside the range on both sides.
        r.top = G + m_selection.first * h - f.ScrollOffset() + 1;
        r.bottom = G + (m_selection.last + 1) * h - f.ScrollOffset() - 1;
    } else {
        setBorder(true);
        OmbraTermin* t = SelectedTermin();
        OmbraBenutzer* kal = SelectedKal();
        std::string text = t && m_kalender->IsToShowTerminDetail(t) ? t->GetText().GetS() : "";
        SendMessageA(m_editor, WM_SETTEXT, 0, LPARAM(text.c_str()));
        if (t && kal) {
            GetTerminRect(kal, t, r);
            int n = int(KalObjectSymbols(*t, t->GetTyp(), kal->GetId(), flags, symbolSize == 16, false).size());
            int rowsHigh = std::max(1, int(r.bottom - r.top) / h);
            // The symbols fill columns as high as the box, so the division rounds up: 5 symbols in
            // a box 3 rows high need (5 + 2) / 3 = 2 columns, which makes an offset of 2 * 16 + 1
            // = 33.
            int c = m_kalender->IsToShowTerminDetail(t) ? (n + rowsHigh - 1) / rowsHigh : 0;
            offset = symbolSize * c + (c > 0 ? 1 : 0);
        }
    }
    // A box that starts above the visible grid would lay the editor over the header. The band is
    // exempt because it lies above the grid anyway.
    if (!m_selection.IsBand() && r.top <= G)
        r.top = G + 1;
    MoveWindow(m_editor, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    RECT inner = {3, 0, r.right - r.left - 6, r.bottom - r.top};
    SendMessageA(m_editor, EM_SETRECT, 0, LPARAM(&inner));
    // Enabling comes before the focus, since a disabled window cannot take it.
    EnableWindow(m_editor, TRUE);
    ShowWindow(m_editor, SW_SHOWNORMAL);
    SetFocus(m_editor);
    m_editSymbolOffset = offset;
    return offset;
}

// The selection still decides what the text is stored to, so it must be the one the editor was
// opened over. OnButtonDown and OnKeyDown therefore call this before they change the selection.
void KalDayView::EndEdit(int commit)
{
    std::string text;
    if (!m_editor || !KalTakeEditorText(m_editor, m_window, commit, &text))
        return;
    if (m_selection.IsBand())
        EndEditEvent(text);
    else if (m_selection.IsRange())
        EndEditRange(text);
    else
        EndEditAppointment(text);
}

void KalDayView::EndEditEvent(const std::string& text)
{
    OmbraEreignis* e = SelectedEreignis();
    if (!e) {
        if (text.empty() || !m_delegate)
            return;
        // The event is made and saved outside the table lock: the guarded save may ask questions
        // and show dialogs, which must not hold a changing transaction open for other users.
        auto event = m_kalender->CreateEreignis();
        XDatum date = m_kalender->GetDatum();
        // Both ends get the shown date, so the new event covers one day.
        event->SetVon(date);
        event->SetBis(date);
        event->SetText(text.c_str());
        m_delegate->SaveEreignisChecked(nullptr, event.get(), nullptr);
        Reload(0, 0);
        // After the reload the selection goes to the empty last row, ready for the next event.
        m_selection.SelectBandRow(m_band.RowCount() - 1);
        if (KalNavigatorPane* navigator = m_delegate->GetMonthNavigator())
            navigator->MonthChanged(date, 1, 0);
        return;
    }
    if (!m_delegate)
        return;
    // Besides being the old state for the save, the copy keeps the original text for the delete
    // question and the original entry for the change mark.
    auto copy = KalCopyOf(e);
    int32_t linked = e->GetLinkedKalId();
    if (!text.empty()) {
        e->SetText(text.c_str());
        m_delegate->SaveEreignisChecked(copy.get(), e, nullptr);
    } else if (!m_confirmDelete ||
               MessageBoxA(m_window,
                           FormatResString(ViewModule(), IDS_DAY_DELETE_EVENT, {copy->GetText().GetS()}).c_str(),
                           LoadResString(ViewModule(), IDS_DAY_DELETE_CAPTION).c_str(),
                           MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES) {
        // A null new state deletes the event. With the confirmation switched on this needs a Yes;
        // otherwise the reload below brings the stored text back.
        m_delegate->SaveEreignisChecked(copy.get(), nullptr, nullptr);
    }
    MarkEventChange(copy.get());
    Reload(0, linked);
}

void KalDayView::EndEditRange(const std::string& text)
{
    if (text.empty() || !m_delegate)
        return;
    OmbraBenutzer* kal = SelectedKal();
    if (!kal)
        return;
    auto termin = m_kalender->CreateTermin();
    // The current user is removed before the column's calendar is added. In the reverse order, an
    // entry made in the user's own column would lose its calendar again.
    if (OmbraBenutzer* akt = m_kalender->GetAktBenutzer())
        termin->GetIdList().RemoveId(akt->GetId());
    termin->GetIdList().AddId(kal->GetId());
    termin->SetDatum(m_kalender->GetDatum());
    int mpr = m_frame.minutesPerRow;
    termin->SetVon(KalMinuteTime(m_selection.StartMinute(mpr)));
    termin->SetBis(KalMinuteTime(m_selection.EndMinute(mpr)));
    int32_t result = SaveNewWithLookup(termin.get(), text);
    Reload(result<0, result> 0 ? result : 0);
    if (KalNavigatorPane* navigator = m_delegate->GetMonthNavigator())
        navigator->MonthChanged(m_kalender->GetDatum(), 0, 1);
}

// Without a lookup source the text is stored directly. With one, the appointment is first saved
// without text and LookupClient then works on the stored entry; a first save that gives 0 or less
// ends it there.
int32_t KalDayView::SaveNewWithLookup(OmbraTermin* termin, const std::string& text)
{
    bool source = m_autoZumo || m_autoFendral || m_autoTarv != 0;
    int32_t out = 0;
    if (!source) {
        termin->SetText(text.c_str());
        m_delegate->SaveTerminChecked(nullptr, termin, &out);
        return out;
    }
    if (m_delegate->SaveTerminChecked(nullptr, termin, &out) <= 0)
        return out;
    return KalNewEntryResult(out, LookupClient(text, termin));
}

void KalDayView::EndEditAppointment(const std::string& text)
{
    OmbraTermin* t = SelectedTermin();
    if (!t || !m_delegate)
        return;
    bool source = m_autoZumo || m_autoFendral || m_autoTarv != 0;
    // The lookup is for an appointment that has no text yet and does not recur. In the other cases
    // the typed text replaces the old one, even when it is empty.
    if (t->GetText().Length() == 0 && source && !t->IsWiederkehrend()) {
        LookupClient(text, t);
    } else {
        auto copy = KalCopyOf(t);
        t->SetText(text.c_str());
        m_delegate->SaveTerminChecked(copy.get(), t, nullptr);
    }
    InvalidateSelection(KalDaySelection::kAppointment, 0);
}

int32_t KalDayView::LookupClient(const std::string& typed, OmbraTermin* termin)
{
    return KalLookupClient(m_delegate, m_kalender, typed, termin, m_autoFendral ? 1 : 0, IDS_DAY_SOURCE_FENDRAL,
                           IDS_DAY_SOURCE_ZUMO);
}
