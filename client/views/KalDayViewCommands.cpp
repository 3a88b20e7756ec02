// KalDayView: the object commands, their menu states and the view's part of the context menu.
// Every id the view does not handle goes on to the calendar window.
#include "KalDayView.h"

#include <commdlg.h>

#include <memory>

#include "KalClipboard.h"
#include "KalCommandIds.h"
#include "KalDayPaste.h"
#include "KalDayTexts.h"
#include "KalObjectCopy.h"
#include "KalExportVCal.h"
#include "KalWindow.h"
#include "MapiMailer.h"
#include "ResString.h"

namespace {

HINSTANCE ViewModule() { return GetModuleHandleA(nullptr); }

bool EditorShown(HWND editor) { return editor && IsWindowVisible(editor); }

} // namespace

void KalDayView::ExecuteCommand(int command) {
    OmbraEreignis* event = SelectedEreignis();
    OmbraTermin* termin = SelectedTermin();
    switch (command) {
    case IDM_PROPERTIES: {
        if (!m_delegate) return;
        int32_t result = 0;
        if (event) {
            if (auto* recurring = dynamic_cast<OmbraEreignisW*>(event))
                result = m_delegate->EditEreignisW(recurring, 0);
            else
                result = m_delegate->EditEreignis(event, 0);
            Reload(result < 0, result > 0 ? result : 0);
            if (KalNavigatorPane* n = m_delegate->GetMonthNavigator()) n->MarksChanged(1, 0);
        } else if (m_selection.IsBand()) {
            if (m_selection.first == m_band.RowCount() - 1) KalDayPane::ExecuteCommand(IDM_NEW_EVENT);
        } else if (termin) {
            if (!m_kalender->IsToShowTerminDetail(termin)) return;
            if (auto* recurring = dynamic_cast<OmbraTerminW*>(termin))
                result = m_delegate->EditTerminW(recurring, 0);
            else
                result = m_delegate->EditTermin(termin, nullptr, 0, 0);
            Reload(result < 0, result > 0 ? result : 0);
            if (KalNavigatorPane* n = m_delegate->GetMonthNavigator()) n->MarksChanged(0, 1);
        } else if (m_selection.IsRange()) {
            KalDayPane::ExecuteCommand(IDM_NEW_APPOINTMENT);
        }
        return;
    }
    case IDM_COPY:
    case IDM_CUT:
        if (EditorShown(m_editor)) {
            SendMessageA(m_editor, command == IDM_COPY ? WM_COPY : WM_CUT, 0, 0);
        } else if (event) {
            KalClipboardWrite(m_window, *event, command == IDM_CUT);
        } else if (termin) {
            if (!(m_kalender->GetKalRecht(m_selection.kalId) & 0x1) && !m_kalender->IsAdmin())
                return KalDayPane::ExecuteCommand(command);
            KalClipboardWrite(m_window, *termin, command == IDM_CUT);
        }
        if (m_delegate) m_delegate->UpdateToolbar();
        return;
    case IDM_PASTE:
        if (EditorShown(m_editor))
            SendMessageA(m_editor, WM_PASTE, 0, 0);
        else
            Paste();
        return;
    case IDM_PRINT: PrintDay(); return;
    case IDM_SHOW_MEMBER:
    case IDM_MEMBER_INFO: {
        OmbraObject* object = event ? static_cast<OmbraObject*>(event) : termin;
        if (!object || object->GetMnr() <= 0 || !m_delegate) return;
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
        if (m_delegate) m_delegate->UpdateToolbar();
        return;
    }
}

namespace {
// The confirmation state of the selected object for its calendar (-1 without an object).
int32_t AskState(OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin, int32_t columnKal) {
    if (event) return event->GetIdList().GetAsk(kalender->GetBenutzerEreignis(event));
    if (termin) return termin->GetIdList().GetAsk(columnKal);
    return -1;
}
} // namespace

int KalDayView::IsCommandEnabled(int command) {
    OmbraEreignis* event = SelectedEreignis();
    OmbraTermin* termin = SelectedTermin();
    OmbraObject* object = event ? static_cast<OmbraObject*>(event) : termin;
    switch (command) {
    case IDM_PROPERTIES:
        if (m_selection.IsBand() || m_selection.IsRange()) return 1;
        return termin && m_kalender->IsToShowTerminDetail(termin);
    case IDM_COPY:
    case IDM_CUT:
        if (EditorShown(m_editor)) {
            DWORD from = 0, to = 0;
            SendMessageA(m_editor, EM_GETSEL, WPARAM(&from), LPARAM(&to));
            return from != to;
        }
        return termin && !termin->IsWiederkehrend() &&
               ((m_kalender->GetKalRecht(m_selection.kalId) & 0x1) || m_kalender->IsAdmin());
    case IDM_PASTE:
        if (EditorShown(m_editor)) return IsClipboardFormatAvailable(CF_TEXT);
        return KalClipboardHasFormat(KalClipboardObjectFormat) || IsClipboardFormatAvailable(CF_TEXT);
    case IDM_PRINT: return 1;
    case IDM_SHOW_MEMBER:
    case IDM_MEMBER_INFO: return object && object->GetMnr() != 0;
    case IDM_MAIL_TO_INSTALLATION:
    case IDM_MAIL_TO_RECIPIENT:
    case IDM_COMPLETED:
    case IDM_PRIVATE:
    case IDM_EXPORT_OBJECT: return event != nullptr || m_selection.IsAppointment();
    case IDM_CONFIRM_SET: return object && AskState(m_kalender, event, termin, m_selection.kalId) != 1;
    case IDM_CONFIRM_ACCEPT:
    case IDM_CONFIRM_DENY:
    case IDM_CONFIRM_REMOVE: return object && AskState(m_kalender, event, termin, m_selection.kalId) > 0;
    default: return KalDayPane::IsCommandEnabled(command);
    }
}

int KalDayView::IsCommandChecked(int command) {
    OmbraEreignis* event = SelectedEreignis();
    OmbraTermin* termin = SelectedTermin();
    int32_t ask = AskState(m_kalender, event, termin, m_selection.kalId);
    switch (command) {
    case IDM_COMPLETED: return event ? event->GetErledigt() != 0 : termin ? termin->GetErledigt() != 0 : 0;
    case IDM_PRIVATE: return event ? event->GetPrivate() : termin ? termin->GetPrivate() : 0;
    case IDM_CONFIRM_SET: return ask == 1;
    case IDM_CONFIRM_ACCEPT: return ask == 2;
    case IDM_CONFIRM_DENY: return ask == 3;
    case IDM_CONFIRM_REMOVE: return ask == 0;
    default: return KalDayPane::IsCommandChecked(command);
    }
}

void KalDayView::FillContextMenu(HMENU popup) {
    HMENU loaded = LoadMenuA(ViewModule(), MAKEINTRESOURCEA(IDM_DAY_CONTEXT));
    if (!loaded) return;
    HMENU items = GetSubMenu(loaded, 0);
    RemoveMenu(loaded, 0, MF_BYPOSITION);
    DestroyMenu(loaded);
    for (int i = 0; i < GetMenuItemCount(items);) {
        char text[200] = {};
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(items, UINT(i), TRUE, &info);
        InsertMenuItemA(popup, UINT(GetMenuItemCount(popup)), TRUE, &info);
        if (info.hSubMenu)
            RemoveMenu(items, UINT(i), MF_BYPOSITION);   // the popup owns it now
        else
            ++i;
    }
    DestroyMenu(items);
}

// ---- clipboard -----------------------------------------------------------------------------

void KalDayView::Paste() {
    std::unique_ptr<OmbraObject> pasted;
    int32_t cut = 0;
    int read = KalClipboardRead(m_window, KalClipboardObjectFormat, pasted, &cut);
    if (read != KalClipboardOk || !pasted) {
        KalClipboardTellRefused(m_window, ViewModule(), read);
        if (IsClipboardFormatAvailable(CF_TEXT)) {
            StartEdit();
            if (EditorShown(m_editor)) SendMessageA(m_editor, WM_PASTE, 0, 0);
        }
        return;
    }
    if (!m_delegate) return;
    KalPasteTarget target;
    target.date = m_kalender->GetDatum();
    if (m_selection.IsBand()) {
        target.bandRow = true;
        OmbraBenutzer* akt = m_kalender->GetAktBenutzer();
        target.kalId = akt ? akt->GetId() : 0;
    } else if (OmbraTermin* selected = SelectedTermin()) {
        target.targetMinute = KalTimeMinute(selected->GetVon());
        target.kalId = m_selection.kalId;
    } else if (m_selection.IsRange()) {
        OmbraBenutzer* kal = SelectedKal();
        target.targetMinute = m_selection.first * m_frame.minutesPerRow;
        target.kalId = kal ? kal->GetId() : 0;
    } else {
        return;
    }
    int32_t out = 0;
    KalNavigatorPane* navigator = m_delegate->GetMonthNavigator();
    if (auto* termin = dynamic_cast<OmbraTermin*>(pasted.get())) {
        int32_t newId = cut ? 0 : m_kalender->GetNextId(1);
        auto work = KalPasteTermin(*termin, cut, target, newId);
        m_delegate->SaveTerminChecked(cut ? termin : nullptr, work.get(), &out);
        if (navigator) {
            if (termin->IsWiederkehrend()) {
                navigator->MarksChanged(0, 1);
            } else {
                if (cut) navigator->MonthChanged(termin->GetDatum(), 0, 1);
                navigator->MonthChanged(target.date, 0, 1);
            }
        }
    } else if (auto* ereignis = dynamic_cast<OmbraEreignis*>(pasted.get())) {
        int32_t newId = cut ? 0 : m_kalender->GetNextId(1);
        if (target.bandRow) target.kalId = 0;
        auto work = KalPasteEreignis(*ereignis, cut, target, newId);
        m_delegate->SaveEreignisChecked(cut ? ereignis : nullptr, work.get(), &out);
        if (navigator) navigator->MarksChanged(1, 0);
    }
    Reload(out < 0, out > 0 ? out : 0);
}

// ---- marks ----------------------------------------------------------------------------------

void KalDayView::ToggleCompleted() {
    if (!m_delegate) return;
    if (OmbraEreignis* e = SelectedEreignis()) {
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
        int32_t linked = t->GetLinkedKalId();
        m_delegate->SaveTerminChecked(copy.get(), t, nullptr);
        Reload(0, linked);
    }
}

void KalDayView::TogglePrivate() {
    if (!m_delegate) return;
    OmbraEreignis* e = SelectedEreignis();
    OmbraTermin* t = SelectedTermin();
    OmbraObject* object = e ? static_cast<OmbraObject*>(e) : t;
    if (!object) return;
    int32_t linked = object->GetLinkedKalId();
    auto stored = object->GetCopy(), changed = object->GetCopy();
    changed->SetPrivate(object->GetPrivate() ? 0 : 1);
    int result = e ? m_delegate->SaveEreignisChecked(static_cast<OmbraEreignis*>(stored.get()),
                                                     static_cast<OmbraEreignis*>(changed.get()), nullptr)
                   : m_delegate->SaveTerminChecked(static_cast<OmbraTermin*>(stored.get()),
                                                   static_cast<OmbraTermin*>(changed.get()), nullptr);
    if (result > 0) Reload(0, linked);
}

void KalDayView::SetConfirmation(int command) {
    if (!m_delegate) return;
    OmbraEreignis* e = SelectedEreignis();
    OmbraTermin* t = SelectedTermin();
    OmbraObject* object = e ? static_cast<OmbraObject*>(e) : t;
    if (!object) return;
    int32_t kal = e ? m_kalender->GetBenutzerEreignis(e) : m_selection.kalId;
    auto stored = object->GetCopy(), changed = object->GetCopy();
    int32_t me = m_kalender->GetAktLogin() ? m_kalender->GetAktLogin()->GetId() : 0;
    int32_t asking = object->GetIdList().GetAskLogin(kal);
    if (asking == 0) asking = me;
    OmbraBenIdList& list = changed->GetIdList();
    switch (command) {
    case IDM_CONFIRM_SET: list.SetAsk(kal, 1, me); break;
    case IDM_CONFIRM_ACCEPT: list.SetAsk(kal, 2, asking); break;
    case IDM_CONFIRM_DENY: list.SetAsk(kal, 3, asking); break;
    default: list.SetAsk(kal, 0, 0); break;
    }
    int32_t linked = object->GetLinkedKalId();
    int result = e ? m_delegate->SaveEreignisChecked(static_cast<OmbraEreignis*>(stored.get()),
                                                     static_cast<OmbraEreignis*>(changed.get()), nullptr)
                   : m_delegate->SaveTerminChecked(static_cast<OmbraTermin*>(stored.get()),
                                                   static_cast<OmbraTermin*>(changed.get()), nullptr);
    if (result > 0) Reload(0, linked);
}

// ---- mail and export -----------------------------------------------------------------------

void KalDayView::MailSelected(int command) {
    OmbraEreignis* e = SelectedEreignis();
    OmbraTermin* t = SelectedTermin();
    if (!e && !t) return;
    OmbraBenutzer* kal = m_kalender->GetBenutzer(e ? m_kalender->GetBenutzerEreignis(e) : m_selection.kalId);
    String uniqueId = m_kalender->ConnectionGetExternalUniqueId(kal);
    int32_t externalKal = m_kalender->ConnectionGetExternalKalId(kal);
    int mode = command == IDM_MAIL_TO_INSTALLATION ? 1 : 0;
    // The texts by object kind and mail kind: no server, failed.
    int base = mode == 1 ? (e ? IDS_DAY_MAIL_EVENT_NO_SERVER : IDS_DAY_MAIL_TERMIN_NO_SERVER)
                         : (e ? IDS_DAY_MAIL2_EVENT_NO_SERVER : IDS_DAY_MAIL2_TERMIN_NO_SERVER);
    if (uniqueId.Length() == 0 || externalKal == 0) {
        ResMessageBox(m_window, ViewModule(), UINT(base), UINT(base + 1), MB_ICONEXCLAMATION);
        return;
    }
    // The mailer logs on (perhaps with the mail program's logon dialog) only for a mail that goes.
    MapiMailer mailer(m_window, m_kalender, 0);
    int sent = e ? mailer.SendEreignis(e, kal, uniqueId, externalKal, mode)
                 : mailer.SendTermin(t, kal, uniqueId, externalKal, mode);
    if (sent == 0) ResMessageBox(m_window, ViewModule(), UINT(base + 2), UINT(base + 3), MB_ICONEXCLAMATION);
}

void KalDayView::ExportSelected() {
    char file[300] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_window;
    ofn.lpstrFilter = "ICalendar-Files (recommended)\0*.ics\0VCalendar-Files\0*.vcs\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 299;
    ofn.lpstrTitle = "Export object";
    ofn.lpstrDefExt = "ics";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_NOTESTFILECREATE | OFN_EXPLORER |
                OFN_LONGNAMES;
    if (!GetSaveFileNameA(&ofn)) return;
    KalExportVCal exporter;
    bool error = !exporter.OpenFile(file, ofn.nFilterIndex == 2 ? 1 : 2);
    if (!error) {
        OmbraEreignis* e = SelectedEreignis();
        OmbraTermin* t = SelectedTermin();
        if (e || t) {
            OmbraBenutzer* kal = m_kalender->GetBenutzer(e ? m_kalender->GetBenutzerEreignis(e) : m_selection.kalId);
            String uniqueId = m_kalender->ConnectionGetExternalUniqueId(kal);
            int32_t externalKal = m_kalender->ConnectionGetExternalKalId(kal);
            int32_t kalId = kal ? kal->GetId() : 0;
            if (uniqueId.Length() == 0 || externalKal == 0) error = true;
            else if (e) error = !exporter.WriteEreignis(*e, kalId, uniqueId, externalKal);
            else error = !exporter.WriteTermin(*t, kalId, uniqueId, externalKal);
        }
    }
    if (!exporter.CloseFile()) error = true;
    if (error) ResMessageBox(m_window, ViewModule(), IDS_DAY_EXPORT_FAILED, IDS_DAY_EXPORT_FAILED_CAPTION, MB_ICONHAND);
}
