// KalWeekView: the object commands on the selected day, their menu states, the view's part of
// the context menu (menu 109) and the switch between one and two bands. Every id the view does
// not handle goes on to the calendar window.
#include "KalWeekView.h"

#include <memory>

#include "ClientTexts.h"
#include "KalCommandIds.h"
#include "KalDayObjects.h"
#include "KalDayPaste.h"
#include "KalWeekTexts.h"
#include "KalWindow.h"
#include "ResString.h"

namespace {

// Carries out the object commands on whatever the model currently has selected: an event, an
// appointment or a free time range. A command first resolves the selection to an object, then
// hands the work to shared helpers and, where data changed, reads the affected days again. The
// enabled and checked queries resolve the selection in the same way, so the menu states follow the
// same object as the command would. Ids without a case of their own fall through to the base pane.
// Switching between one and two bands changes the shared geometry, so it must also drop the cached
// layout and renew the scroll range.
HINSTANCE ViewModule()
{
    return GetModuleHandleA(nullptr);
}

}   // namespace

// The printer installed by SetKalWeekPrinter (KalWeekView.cpp).
std::function<void(KalWeekView&)>& KalWeekPrinterSlot();

void KalWeekView::SetLineMode(int twoBands)
{
    KalWeekGeometry& g = m_model.geometry;
    // Choosing the layout that is already active ends here, so the option is not stored again and
    // nothing is repainted. A nonzero twoBands means two bands.
    if (g.twoBands == (twoBands != 0))
        return;
    g.twoBands = twoBands != 0;
    StoreOption("WochAnsichtZeile1", twoBands);
    // The cached boxes were laid out for the old cell sizes and must go before the next paint asks
    // for them.
    m_model.ClearLayout();
    SetScrollRange();
    if (m_window)
        InvalidateRect(m_window, nullptr, FALSE);
}

void KalWeekView::ExecuteCommand(int command)
{
    KalDaySelection& s = m_model.selection;
    OmbraEreignis* event = m_model.SelectedEreignis();
    OmbraTermin* termin = m_model.SelectedTermin();
    switch (command) {
    case IDM_WEEK_TWO_LINES: SetLineMode(1); return;
    case IDM_WEEK_ONE_LINE: SetLineMode(0); return;
    case IDM_PROPERTIES: {
        if (!m_delegate)
            return;
        auto reload = [this](int mode, int32_t kalId) { Reload(mode, kalId); };
        if (event) {
            KalEditObject(m_delegate, event, nullptr, reload);
        } else if (s.IsBand()) {
            // Without a selected event the band selection can still stand on the empty row behind
            // the last event. With 3 shown events the rows 0 to 2 hold events and row 3 is the
            // empty one, so first == 3 starts a new event.
            if (s.first == CountShownEreignisse(SelectedDay()))
                KalDayPane::ExecuteCommand(IDM_NEW_EVENT);
        } else if (termin) {
            // An appointment whose details are hidden from this user does not open; its text would
            // be visible in the dialog.
            if (!m_kalender->IsToShowTerminDetail(termin))
                return;
            KalEditObject(m_delegate, nullptr, termin, reload);
        } else if (s.IsRange()) {
            KalDayPane::ExecuteCommand(IDM_NEW_APPOINTMENT);
        }
        if (m_delegate)
            m_delegate->UpdateToolbar();
        return;
    }
    case IDM_COPY:
    case IDM_CUT:
        // A false result means the helper did not take the command, which then goes to the base
        // pane. That path returns at once and skips the toolbar update below.
        if (!KalCopyOrCut(m_window, m_editor, m_kalender, event, termin, s.kalId, command))
            return KalDayPane::ExecuteCommand(command);
        if (m_delegate)
            m_delegate->UpdateToolbar();
        return;
    case IDM_PASTE:
        if (KalEditorShown(m_editor))
            SendMessageA(m_editor, WM_PASTE, 0, 0);
        else
            Paste();
        return;
    case IDM_PRINT:
        if (KalWeekPrinterSlot())
            KalWeekPrinterSlot()(*this);
        return;
    case IDM_SHOW_MEMBER:
    case IDM_MEMBER_INFO: {
        // An event takes precedence over an appointment; the same rule is used in IsCommandEnabled
        // and SaveMark, and the three must agree.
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
    case IDM_COMPLETED:
    case IDM_PRIVATE:
    case IDM_CONFIRM_SET:
    case IDM_CONFIRM_ACCEPT:
    case IDM_CONFIRM_DENY:
    case IDM_CONFIRM_REMOVE: SaveMark(command); return;
    case IDM_EXPORT_OBJECT: ExportSelected(); return;
    default:
        KalDayPane::ExecuteCommand(command);
        if (m_delegate)
            m_delegate->UpdateToolbar();
        return;
    }
}

int KalWeekView::IsCommandEnabled(int command)
{
    const KalDaySelection& s = m_model.selection;
    OmbraEreignis* event = m_model.SelectedEreignis();
    OmbraTermin* termin = m_model.SelectedTermin();
    OmbraObject* object = event ? static_cast<OmbraObject*>(event) : termin;
    switch (command) {
    case IDM_WEEK_TWO_LINES:
    case IDM_WEEK_ONE_LINE: return 1;
    case IDM_PROPERTIES:
        if (s.IsBand() || s.IsRange())
            return 1;
        return termin && m_kalender->IsToShowTerminDetail(termin);
    case IDM_COPY:
    case IDM_CUT:
        // While the quick entry is open, copy and cut act on its text, so they depend on a
        // non-empty text selection there and not on the selected object.
        if (KalEditorShown(m_editor)) {
            DWORD from = 0, to = 0;
            SendMessageA(m_editor, EM_GETSEL, WPARAM(&from), LPARAM(&to));
            return from != to;
        }
        if (event)
            return 1;
        // A recurring appointment can be neither copied nor cut here. A single one needs bit 0x1
        // of the rights on the selected calendar, or an administrator.
        return termin && !termin->IsWiederkehrend() &&
               ((m_kalender->GetKalRecht(s.kalId) & 0x1) || m_kalender->IsAdmin());
    case IDM_PRINT: return KalWeekPrinterSlot() ? 1 : 0;
    case IDM_MAIL_TO_INSTALLATION:
    case IDM_MAIL_TO_RECIPIENT:
    case IDM_COMPLETED:
    case IDM_PRIVATE:
    case IDM_EXPORT_OBJECT: return object != nullptr;
    default: break;
    }
    int enabled = 0;
    // The helper's return value says whether it knows the command; the answer itself comes back in
    // enabled. Unknown commands are left to the base pane.
    if (KalObjectEnabled(command, m_editor, m_kalender, event, termin, s.kalId, &enabled))
        return enabled;
    return KalDayPane::IsCommandEnabled(command);
}

int KalWeekView::IsCommandChecked(int command)
{
    OmbraEreignis* event = m_model.SelectedEreignis();
    OmbraTermin* termin = m_model.SelectedTermin();
    if (command == IDM_WEEK_TWO_LINES)
        return m_model.geometry.twoBands ? 1 : 0;
    if (command == IDM_WEEK_ONE_LINE)
        return m_model.geometry.twoBands ? 0 : 1;
    int checked = 0;
    if (KalMarkChecked(command, event, termin, KalAskState(m_kalender, event, termin, m_model.selection.kalId),
                       &checked))
        return checked;
    return KalDayPane::IsCommandChecked(command);
}

void KalWeekView::FillContextMenu(HMENU popup)
{
    KalAppendContextMenu(popup, IDM_WEEK_CONTEXT);
}

// ---- clipboard ---------------------------------------------------------------------------------

void KalWeekView::Paste()
{
    std::unique_ptr<OmbraObject> pasted;
    int32_t cut = 0;
    if (!KalReadPasted(
            m_window, m_editor, [this] { StartEdit(); }, &pasted, &cut))
        return;
    if (!m_delegate)
        return;
    const KalDaySelection& s = m_model.selection;
    KalPasteTarget target;
    // A calendar is passed along just for a time range; for the other selections the target has to
    // come from the selection and the selected appointment.
    if (!KalPasteTargetOf(m_kalender, s, m_model.SelectedTermin(), s.IsRange() ? SelectedKal() : nullptr,
                          m_model.geometry.minutesPerRow, &target))
        return;
    XDatum ownDate;
    int32_t out = KalSavePasted(m_delegate, m_kalender, pasted.get(), cut, target, &ownDate);
    // The save result carries two meanings. A negative value becomes reload mode 1 without a
    // calendar id, a positive one is passed on as the calendar id: -1 gives mode 1 and id 0, 7
    // gives mode 0 and id 7.
    int mode = out < 0 ? 1 : 0;
    int32_t kal = out > 0 ? out : 0;
    for (const KalWeekPasteReload& day : KalWeekPasteReloads(ownDate, target.date))
        ReloadDays(day.date, day.repair, mode, kal);
}

// ---- marks ---------------------------------------------------------------------------------

void KalWeekView::SaveMark(int command)
{
    if (!m_delegate)
        return;
    OmbraEreignis* e = m_model.SelectedEreignis();
    OmbraTermin* t = m_model.SelectedTermin();
    OmbraObject* object = e ? static_cast<OmbraObject*>(e) : t;
    if (!object)
        return;
    // Both values are taken before the save, because the object is not touched again afterwards
    // and the reload replaces the lists it came from.
    int32_t linked = object->GetLinkedKalId();
    bool recurring = object->IsWiederkehrend();
    int result = KalSaveMark(m_delegate, m_kalender, e, t, m_model.selection.kalId, command);
    if (result <= 0)
        return;
    // A recurring object can appear on several days of the week, so reading the current day again
    // would leave the others stale.
    if (recurring)
        Reload(0, linked);
    else
        ReloadDays(m_kalender->GetDatum(), true, 0, linked);
    if (m_delegate)
        m_delegate->UpdateToolbar();
}

// ---- mail and export -----------------------------------------------------------------------

void KalWeekView::MailSelected(int command)
{
    switch (KalMailObject(m_window, m_kalender, m_model.SelectedEreignis(), m_model.SelectedTermin(),
                          m_model.selection.kalId, command)) {
    case KalMailNoServer:
        ResMessageBox(m_window, ViewModule(), IDS_WEEK_MAIL_NO_SERVER, IDS_WEEK_NOTE, MB_ICONEXCLAMATION);
        break;
    case KalMailFailed:
        ResMessageBox(m_window, ViewModule(), IDS_WEEK_MAIL_FAILED, IDS_WEEK_NOTE, MB_ICONEXCLAMATION);
        break;
    default: break;
    }
}

void KalWeekView::ExportSelected()
{
    char file[300] = {};
    std::string ics = LoadResString(ViewModule(), IDS_WEEK_EXPORT_FILTER_ICS);
    std::string vcs = LoadResString(ViewModule(), IDS_WEEK_EXPORT_FILTER_VCS);
    std::string title = LoadResString(ViewModule(), IDS_WEEK_EXPORT_TITLE);
    // The dialog filter is a list of label and pattern pairs, each part ended by a NUL and the
    // list by one more. The NULs are appended as single characters, since a string literal would
    // be cut at the first one.
    std::string filter = ics + '\0' + "*.ics" + '\0' + vcs + '\0' + "*.vcs" + '\0' + '\0';
    int filterIndex = 1;
    if (!KalAskExportFile(m_window, filter.c_str(), title.c_str(), file, &filterIndex))
        return;
    bool error = KalExportFailed(m_kalender, file, filterIndex, m_model.SelectedEreignis(), m_model.SelectedTermin(),
                                 m_model.selection.kalId);
    if (error)
        ResMessageBox(m_window, ViewModule(), IDS_WEEK_EXPORT_FAILED, IDS_WEEK_EXPORT_FAILED_CAPTION, MB_ICONHAND);
}
