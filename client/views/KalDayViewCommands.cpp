// KalDayView: the object commands, their menu states and the view's part of the context menu.
// Every id the view does not handle goes on to the calendar window.
#include "KalDayView.h"

#include <memory>

#include "KalCommandIds.h"
#include "KalDayObjects.h"
#include "KalDayPaste.h"
#include "KalDayTexts.h"
#include "KalObjectCopy.h"
#include "KalWindow.h"
#include "ResString.h"

namespace {

HINSTANCE ViewModule()
{
    return GetModuleHandleA(nullptr);
}

}   // namespace

// The selected event and appointment are looked up once, before the switch. A reload refills the
// lists these pointers come from, so whatever a case still needs from them has to be read before
// it calls Reload.
void KalDayView::ExecuteCommand(int command)
{
    OmbraEreignis* event = SelectedEreignis();
    OmbraTermin* termin = SelectedTermin();
    switch (command) {
    case IDM_PROPERTIES: {
        if (!m_delegate)
            return;
        // The edit gets this callback to refresh the view, so it needs to know nothing about the
        // pane itself.
        auto reload = [this](int mode, int32_t kalId) { Reload(mode, kalId); };
        if (event) {
            KalEditObject(m_delegate, event, nullptr, reload);
        } else if (m_selection.IsBand()) {
            // The last band row is the empty one for a new event. With 4 rows, Properties on row 3
            // starts a new event, while another row without a shown event does nothing.
            if (m_selection.first == m_band.RowCount() - 1)
                KalDayPane::ExecuteCommand(IDM_NEW_EVENT);
        } else if (termin) {
            if (!m_kalender->IsToShowTerminDetail(termin))
                return;
            KalEditObject(m_delegate, nullptr, termin, reload);
        } else if (m_selection.IsRange()) {
            KalDayPane::ExecuteCommand(IDM_NEW_APPOINTMENT);
        }
        return;
    }
    case IDM_COPY:
    case IDM_CUT:
        // A zero result means the copy or cut was not taken here, and the command goes on to the
        // base pane.
        if (!KalCopyOrCut(m_window, m_editor, m_kalender, event, termin, m_selection.kalId, command))
            return KalDayPane::ExecuteCommand(command);
        if (m_delegate)
            m_delegate->UpdateToolbar();
        return;
    case IDM_PASTE:
        // While the quick entry is open, the clipboard belongs to its text and no object is
        // pasted.
        if (KalEditorShown(m_editor))
            SendMessageA(m_editor, WM_PASTE, 0, 0);
        else
            Paste();
        return;
    case IDM_PRINT: PrintDay(); return;
    case IDM_SHOW_MEMBER:
    case IDM_MEMBER_INFO: {
        // An event takes precedence over an appointment. The cast gives both branches one common
        // type, and the result is null when neither is selected.
        OmbraObject* object = event ? static_cast<OmbraObject*>(event) : termin;
        if (!object || object->GetMnr() <= 0 || !m_delegate)
            return;
        if (command == IDM_SHOW_MEMBER)
            m_delegate->ShowMember(object->GetFendral(), object->GetMnr());
        else
            KalDayPane::ExecuteCommand(command);
        return;
    }
    case IDM_MAIL_TO_INSTALLATION:
    case IDM_MAIL_TO_RECIPIENT: MailSelected(command); return;
    case IDM_COMPLETED: ToggleCompleted(); return;
    case IDM_PRIVATE: TogglePrivate(); return;
    case IDM_CONFIRM_SET:
    case IDM_CONFIRM_ACCEPT:
    case IDM_CONFIRM_DENY:
    case IDM_CONFIRM_REMOVE: SetConfirmation(command); return;
    case IDM_EXPORT_OBJECT: ExportSelected(); return;
    default:
        KalDayPane::ExecuteCommand(command);
        if (m_delegate)
            m_delegate->UpdateToolbar();
        return;
    }
}

// Three stages give the answer: the cases below, then KalObjectEnabled, whose return value tells
// whether it knows the command while the state comes back in enabled, and last the base pane.
int KalDayView::IsCommandEnabled(int command)
{
    OmbraEreignis* event = SelectedEreignis();
    OmbraTermin* termin = SelectedTermin();
    switch (command) {
    case IDM_PROPERTIES:
        if (m_selection.IsBand() || m_selection.IsRange())
            return 1;
        return termin && m_kalender->IsToShowTerminDetail(termin);
    case IDM_COPY:
    case IDM_CUT:
        // With the editor open, copy and cut depend on its marked text. Equal ends mean a bare
        // caret: 3 to 3 disables the commands, 3 to 7 enables them.
        if (KalEditorShown(m_editor)) {
            DWORD from = 0, to = 0;
            SendMessageA(m_editor, EM_GETSEL, WPARAM(&from), LPARAM(&to));
            return from != to;
        }
        // Without the editor an appointment is required that does not recur, and the user needs
        // bit 0 of the rights on the column's calendar or has to be an administrator.
        return termin && !termin->IsWiederkehrend() &&
               ((m_kalender->GetKalRecht(m_selection.kalId) & 0x1) || m_kalender->IsAdmin());
    case IDM_PRINT: return 1;
    case IDM_MAIL_TO_INSTALLATION:
    case IDM_MAIL_TO_RECIPIENT:
    case IDM_COMPLETED:
    case IDM_PRIVATE:
    case IDM_EXPORT_OBJECT: return event != nullptr || m_selection.IsAppointment();
    default: break;
    }
    int enabled = 0;
    if (KalObjectEnabled(command, m_editor, m_kalender, event, termin, m_selection.kalId, &enabled))
        return enabled;
    return KalDayPane::IsCommandEnabled(command);
}

// KalMarkChecked answers for the marks it knows and leaves the state in checked. For other
// commands it returns false and the base pane decides.
int KalDayView::IsCommandChecked(int command)
{
    OmbraEreignis* event = SelectedEreignis();
    OmbraTermin* termin = SelectedTermin();
    int checked = 0;
    if (KalMarkChecked(command, event, termin, KalAskState(m_kalender, event, termin, m_selection.kalId), &checked))
        return checked;
    return KalDayPane::IsCommandChecked(command);
}

void KalDayView::FillContextMenu(HMENU popup)
{
    KalAppendContextMenu(popup, IDM_DAY_CONTEXT);
}

// ---- clipboard -----------------------------------------------------------------------------

void KalDayView::Paste()
{
    std::unique_ptr<OmbraObject> pasted;
    int32_t cut = 0;
    if (!KalReadPasted(
            m_window, m_editor, [this] { StartEdit(); }, &pasted, &cut))
        return;
    if (!m_delegate)
        return;
    KalPasteTarget target;
    // The selection counts in rows, so the minutes per row go along to turn it into times. The
    // column's calendar is passed just for a time range.
    if (!KalPasteTargetOf(m_kalender, m_selection, SelectedTermin(), m_selection.IsRange() ? SelectedKal() : nullptr,
                          m_frame.minutesPerRow, &target))
        return;
    XDatum ownDate;
    // The save gets a plain pointer; pasted keeps the ownership until this method ends.
    int32_t out = KalSavePasted(m_delegate, m_kalender, pasted.get(), cut, target, &ownDate);
    // These are two arguments, not a template: the mode is 1 for a negative result, and the
    // calendar id is the result when positive. So 7 gives Reload(0, 7), and -1 gives Reload(1, 0).
    Reload(out<0, out> 0 ? out : 0);
}

// ---- marks ----------------------------------------------------------------------------------

void KalDayView::ToggleCompleted()
{
    if (!m_delegate)
        return;
    if (OmbraEreignis* e = SelectedEreignis()) {
        // The copy has to be taken before the toggle, because the save gets it as the old state
        // next to the changed entry.
        auto copy = KalCopyOf(e);
        e->SetErledigt(e->GetErledigt() ? 0 : 1);
        int32_t linked = e->GetLinkedKalId();
        int result = m_delegate->SaveEreignisChecked(copy.get(), e, nullptr);
        // A refused save leaves the listed entry toggled: the reload shows the stored state.
        Reload(0, linked);
        (void)result;
    } else if (OmbraTermin* t = SelectedTermin()) {
        auto copy = KalCopyOf(t);
        t->SetErledigt(t->GetErledigt() ? 0 : 1);
        // Read before the reload, which refills the list that t belongs to.
        int32_t linked = t->GetLinkedKalId();
        m_delegate->SaveTerminChecked(copy.get(), t, nullptr);
        Reload(0, linked);
    }
}

void KalDayView::TogglePrivate()
{
    SetConfirmation(IDM_PRIVATE);
}

// Also the private mark: the save of a changed copy, reloaded when it is stored.
void KalDayView::SetConfirmation(int command)
{
    if (!m_delegate)
        return;
    OmbraEreignis* e = SelectedEreignis();
    OmbraTermin* t = SelectedTermin();
    OmbraObject* object = e ? static_cast<OmbraObject*>(e) : t;
    if (!object)
        return;
    int32_t linked = object->GetLinkedKalId();
    // A result of 0 or less leaves the list as it is, without a reload.
    if (KalSaveMark(m_delegate, m_kalender, e, t, m_selection.kalId, command) > 0)
        Reload(0, linked);
}

// ---- mail and export -----------------------------------------------------------------------

void KalDayView::MailSelected(int command)
{
    OmbraEreignis* e = SelectedEreignis();
    // The texts by object kind and mail kind: no server, failed.
    int base = command == IDM_MAIL_TO_INSTALLATION
                   ? (e ? IDS_DAY_MAIL_EVENT_NO_SERVER : IDS_DAY_MAIL_TERMIN_NO_SERVER)
                   : (e ? IDS_DAY_MAIL2_EVENT_NO_SERVER : IDS_DAY_MAIL2_TERMIN_NO_SERVER);
    switch (KalMailObject(m_window, m_kalender, e, SelectedTermin(), m_selection.kalId, command)) {
    // Each base id starts a run of four strings: text and caption for the missing server, then
    // text and caption for the failure. Their ids must stay consecutive in this order.
    case KalMailNoServer: ResMessageBox(m_window, ViewModule(), UINT(base), UINT(base + 1), MB_ICONEXCLAMATION); break;
    case KalMailFailed:
        ResMessageBox(m_window, ViewModule(), UINT(base + 2), UINT(base + 3), MB_ICONEXCLAMATION);
        break;
    default: break;
    }
}

void KalDayView::ExportSelected()
{
    char file[300] = {};
    int filterIndex = 1;
    // The filter holds pairs of name and pattern separated by zeros, and the literal's own closing
    // zero ends the list. Index 1 preselects the first pair, and the chosen index goes on to the
    // export.
    if (!KalAskExportFile(m_window, "ICalendar-Files (recommended)\0*.ics\0VCalendar-Files\0*.vcs\0", "Export object",
                          file, &filterIndex))
        return;
    if (KalExportFailed(m_kalender, file, filterIndex, SelectedEreignis(), SelectedTermin(), m_selection.kalId))
        ResMessageBox(m_window, ViewModule(), IDS_DAY_EXPORT_FAILED, IDS_DAY_EXPORT_FAILED_CAPTION, MB_ICONHAND);
}
