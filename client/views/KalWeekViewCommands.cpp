// KalWeekView: the object commands on the selected day, their menu states, the view's part of
// the context menu (menu 109) and the switch between one and two bands. Every id the view does
// not handle goes on to the calendar window.
#include "KalWeekView.h"

#include <commdlg.h>

#include <memory>

#include "ClientTexts.h"
#include "KalClipboard.h"
#include "KalCommandIds.h"
#include "KalDayPaste.h"
#include "KalExportVCal.h"
#include "KalObjectCopy.h"
#include "KalWeekTexts.h"
#include "KalWindow.h"
#include "MapiMailer.h"
#include "ResString.h"

namespace {

HINSTANCE ViewModule() { return GetModuleHandleA(nullptr); }
bool EditorShown(HWND editor) { return editor && IsWindowVisible(editor); }

int32_t AskState(OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin, int32_t columnKal) {
    if (event) return event->GetIdList().GetAsk(kalender->GetBenutzerEreignis(event));
    if (termin) return termin->GetIdList().GetAsk(columnKal);
    return -1;
}

} // namespace

// The printer installed by SetKalWeekPrinter (KalWeekView.cpp).
std::function<void(KalWeekView&)>& KalWeekPrinterSlot();

void KalWeekView::SetLineMode(int twoBands) {
    KalWeekGeometry& g = m_model.geometry;
    if (g.twoBands == (twoBands != 0)) return;
    g.twoBands = twoBands != 0;
    StoreOption("WochAnsichtZeile1", twoBands);
    m_model.ClearLayout();
    SetScrollRange();
    if (m_window) InvalidateRect(m_window, nullptr, FALSE);
}

void KalWeekView::ExecuteCommand(int command) {
    KalDaySelection& s = m_model.selection;
    OmbraEreignis* event = m_model.SelectedEreignis();
    OmbraTermin* termin = m_model.SelectedTermin();
    switch (command) {
    case IDM_WEEK_TWO_LINES: SetLineMode(1); return;
    case IDM_WEEK_ONE_LINE: SetLineMode(0); return;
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
        } else if (s.IsBand()) {
            if (s.first == CountShownEreignisse(SelectedDay())) KalDayPane::ExecuteCommand(IDM_NEW_EVENT);
        } else if (termin) {
            if (!m_kalender->IsToShowTerminDetail(termin)) return;
            if (auto* recurring = dynamic_cast<OmbraTerminW*>(termin))
                result = m_delegate->EditTerminW(recurring, 0);
            else
                result = m_delegate->EditTermin(termin, nullptr, 0, 0);
            Reload(result < 0, result > 0 ? result : 0);
            if (KalNavigatorPane* n = m_delegate->GetMonthNavigator()) n->MarksChanged(0, 1);
        } else if (s.IsRange()) {
            KalDayPane::ExecuteCommand(IDM_NEW_APPOINTMENT);
        }
        if (m_delegate) m_delegate->UpdateToolbar();
        return;
    }
    case IDM_COPY:
    case IDM_CUT:
        if (EditorShown(m_editor)) {
            SendMessageA(m_editor, command == IDM_COPY ? WM_COPY : WM_CUT, 0, 0);
        } else if (event) {
            KalClipboardWrite(m_window, *event, command == IDM_CUT);
        } else if (termin) {
            if (!(m_kalender->GetKalRecht(s.kalId) & 0x1) && !m_kalender->IsAdmin())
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
    case IDM_PRINT:
        if (KalWeekPrinterSlot()) KalWeekPrinterSlot()(*this);
        return;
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
    case IDM_COMPLETED:
    case IDM_PRIVATE:
    case IDM_CONFIRM_SET:
    case IDM_CONFIRM_ACCEPT:
    case IDM_CONFIRM_DENY:
    case IDM_CONFIRM_REMOVE: SaveMark(command); return;
    case IDM_EXPORT_OBJECT: ExportSelected(); return;
    default:
        KalDayPane::ExecuteCommand(command);
        if (m_delegate) m_delegate->UpdateToolbar();
        return;
    }
}

int KalWeekView::IsCommandEnabled(int command) {
    const KalDaySelection& s = m_model.selection;
    OmbraEreignis* event = m_model.SelectedEreignis();
    OmbraTermin* termin = m_model.SelectedTermin();
    OmbraObject* object = event ? static_cast<OmbraObject*>(event) : termin;
    switch (command) {
    case IDM_WEEK_TWO_LINES:
    case IDM_WEEK_ONE_LINE: return 1;
    case IDM_PROPERTIES:
        if (s.IsBand() || s.IsRange()) return 1;
        return termin && m_kalender->IsToShowTerminDetail(termin);
    case IDM_COPY:
    case IDM_CUT:
        if (EditorShown(m_editor)) {
            DWORD from = 0, to = 0;
            SendMessageA(m_editor, EM_GETSEL, WPARAM(&from), LPARAM(&to));
            return from != to;
        }
        if (event) return 1;
        return termin && !termin->IsWiederkehrend() &&
               ((m_kalender->GetKalRecht(s.kalId) & 0x1) || m_kalender->IsAdmin());
    case IDM_PASTE:
        if (EditorShown(m_editor)) return IsClipboardFormatAvailable(CF_TEXT);
        return KalClipboardHasFormat(KalClipboardObjectFormat) || IsClipboardFormatAvailable(CF_TEXT);
    case IDM_PRINT: return KalWeekPrinterSlot() ? 1 : 0;
    case IDM_SHOW_MEMBER:
    case IDM_MEMBER_INFO: return object && object->GetMnr() != 0;
    case IDM_MAIL_TO_INSTALLATION:
    case IDM_MAIL_TO_RECIPIENT:
    case IDM_COMPLETED:
    case IDM_PRIVATE:
    case IDM_EXPORT_OBJECT: return object != nullptr;
    case IDM_CONFIRM_SET: return object && AskState(m_kalender, event, termin, s.kalId) != 1;
    case IDM_CONFIRM_ACCEPT:
    case IDM_CONFIRM_DENY:
    case IDM_CONFIRM_REMOVE: return object && AskState(m_kalender, event, termin, s.kalId) > 0;
    default: return KalDayPane::IsCommandEnabled(command);
    }
}

int KalWeekView::IsCommandChecked(int command) {
    OmbraEreignis* event = m_model.SelectedEreignis();
    OmbraTermin* termin = m_model.SelectedTermin();
    int32_t ask = AskState(m_kalender, event, termin, m_model.selection.kalId);
    switch (command) {
    case IDM_WEEK_TWO_LINES: return m_model.geometry.twoBands ? 1 : 0;
    case IDM_WEEK_ONE_LINE: return m_model.geometry.twoBands ? 0 : 1;
    case IDM_COMPLETED: return event ? event->GetErledigt() != 0 : termin ? termin->GetErledigt() != 0 : 0;
    case IDM_PRIVATE: return event ? event->GetPrivate() : termin ? termin->GetPrivate() : 0;
    case IDM_CONFIRM_SET: return ask == 1;
    case IDM_CONFIRM_ACCEPT: return ask == 2;
    case IDM_CONFIRM_DENY: return ask == 3;
    case IDM_CONFIRM_REMOVE: return ask == 0;
    default: return KalDayPane::IsCommandChecked(command);
    }
}

void KalWeekView::FillContextMenu(HMENU popup) {
    HMENU loaded = LoadMenuA(ViewModule(), MAKEINTRESOURCEA(IDM_WEEK_CONTEXT));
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
            RemoveMenu(items, UINT(i), MF_BYPOSITION);
        else
            ++i;
    }
    DestroyMenu(items);
}

// ---- clipboard ---------------------------------------------------------------------------------

void KalWeekView::Paste() {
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
    const KalDaySelection& s = m_model.selection;
    KalPasteTarget target;
    target.date = m_kalender->GetDatum();
    if (s.IsBand()) {
        target.bandRow = true;
        OmbraBenutzer* akt = m_kalender->GetAktBenutzer();
        target.kalId = akt ? akt->GetId() : 0;
    } else if (OmbraTermin* selected = m_model.SelectedTermin()) {
        target.targetMinute = KalTimeMinute(selected->GetVon());
        target.kalId = s.kalId;
    } else if (s.IsRange()) {
        OmbraBenutzer* kal = SelectedKal();
        target.targetMinute = s.first * m_model.geometry.minutesPerRow;
        target.kalId = kal ? kal->GetId() : 0;
    } else {
        return;
    }
    int32_t out = 0;
    XDatum ownDate;
    KalNavigatorPane* navigator = m_delegate->GetMonthNavigator();
    if (auto* termin = dynamic_cast<OmbraTermin*>(pasted.get())) {
        int32_t newId = cut ? 0 : m_kalender->GetNextId(1);
        auto work = KalPasteTermin(*termin, cut, target, newId);
        m_delegate->SaveTerminChecked(cut ? termin : nullptr, work.get(), &out);
        if (!termin->IsWiederkehrend()) ownDate = termin->GetDatum();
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
    int mode = out < 0 ? 1 : 0;
    int32_t kal = out > 0 ? out : 0;
    for (const KalWeekPasteReload& day : KalWeekPasteReloads(ownDate, target.date))
        ReloadDays(day.date, day.repair, mode, kal);
}

// ---- marks ---------------------------------------------------------------------------------

void KalWeekView::SaveMark(int command) {
    if (!m_delegate) return;
    OmbraEreignis* e = m_model.SelectedEreignis();
    OmbraTermin* t = m_model.SelectedTermin();
    OmbraObject* object = e ? static_cast<OmbraObject*>(e) : t;
    if (!object) return;
    auto stored = object->GetCopy(), changed = object->GetCopy();
    int32_t kal = e ? m_kalender->GetBenutzerEreignis(e) : m_model.selection.kalId;
    int32_t me = m_kalender->GetAktLogin() ? m_kalender->GetAktLogin()->GetId() : 0;
    int32_t asking = object->GetIdList().GetAskLogin(kal);
    if (asking == 0) asking = me;
    OmbraBenIdList& list = changed->GetIdList();
    switch (command) {
    case IDM_COMPLETED:
        if (e)
            static_cast<OmbraEreignis*>(changed.get())->SetErledigt(e->GetErledigt() ? 0 : 1);
        else
            static_cast<OmbraTermin*>(changed.get())->SetErledigt(t->GetErledigt() ? 0 : 1);
        break;
    case IDM_PRIVATE: changed->SetPrivate(object->GetPrivate() ? 0 : 1); break;
    case IDM_CONFIRM_SET: list.SetAsk(kal, 1, me); break;
    case IDM_CONFIRM_ACCEPT: list.SetAsk(kal, 2, asking); break;
    case IDM_CONFIRM_DENY: list.SetAsk(kal, 3, asking); break;
    default: list.SetAsk(kal, 0, 0); break;
    }
    int32_t linked = object->GetLinkedKalId();
    bool recurring = object->IsWiederkehrend();
    int result = e ? m_delegate->SaveEreignisChecked(static_cast<OmbraEreignis*>(stored.get()),
                                                     static_cast<OmbraEreignis*>(changed.get()), nullptr)
                   : m_delegate->SaveTerminChecked(static_cast<OmbraTermin*>(stored.get()),
                                                   static_cast<OmbraTermin*>(changed.get()), nullptr);
    if (result <= 0) return;
    if (recurring)
        Reload(0, linked);
    else
        ReloadDays(m_kalender->GetDatum(), true, 0, linked);
    if (m_delegate) m_delegate->UpdateToolbar();
}

// ---- mail and export -----------------------------------------------------------------------

void KalWeekView::MailSelected(int command) {
    OmbraEreignis* e = m_model.SelectedEreignis();
    OmbraTermin* t = m_model.SelectedTermin();
    if (!e && !t) return;
    OmbraBenutzer* kal = m_kalender->GetBenutzer(e ? m_kalender->GetBenutzerEreignis(e) : m_model.selection.kalId);
    String uniqueId = m_kalender->ConnectionGetExternalUniqueId(kal);
    int32_t externalKal = m_kalender->ConnectionGetExternalKalId(kal);
    int mode = command == IDM_MAIL_TO_INSTALLATION ? 1 : 0;
    if (uniqueId.Length() == 0 || externalKal == 0) {
        ResMessageBox(m_window, ViewModule(), IDS_WEEK_MAIL_NO_SERVER, IDS_WEEK_NOTE, MB_ICONEXCLAMATION);
        return;
    }
    // The mailer logs on to the mail system: only once there is something to send.
    MapiMailer mailer(m_window, m_kalender, 0);
    int sent = e ? mailer.SendEreignis(e, kal, uniqueId, externalKal, mode)
                 : mailer.SendTermin(t, kal, uniqueId, externalKal, mode);
    if (sent == 0) {
        ResMessageBox(m_window, ViewModule(), IDS_WEEK_MAIL_FAILED, IDS_WEEK_NOTE, MB_ICONEXCLAMATION);
    }
}

void KalWeekView::ExportSelected() {
    char file[300] = {};
    std::string ics = LoadResString(ViewModule(), IDS_WEEK_EXPORT_FILTER_ICS);
    std::string vcs = LoadResString(ViewModule(), IDS_WEEK_EXPORT_FILTER_VCS);
    std::string title = LoadResString(ViewModule(), IDS_WEEK_EXPORT_TITLE);
    std::string filter = ics + '\0' + "*.ics" + '\0' + vcs + '\0' + "*.vcs" + '\0' + '\0';
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_window;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 299;
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = "ics";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_NOTESTFILECREATE | OFN_EXPLORER |
                OFN_LONGNAMES;
    if (!GetSaveFileNameA(&ofn)) return;
    KalExportVCal exporter;
    bool error = !exporter.OpenFile(file, ofn.nFilterIndex == 2 ? 1 : 2);
    if (!error) {
        OmbraEreignis* e = m_model.SelectedEreignis();
        OmbraTermin* t = m_model.SelectedTermin();
        if (e || t) {
            OmbraBenutzer* kal =
                m_kalender->GetBenutzer(e ? m_kalender->GetBenutzerEreignis(e) : m_model.selection.kalId);
            String uniqueId = m_kalender->ConnectionGetExternalUniqueId(kal);
            int32_t externalKal = m_kalender->ConnectionGetExternalKalId(kal);
            int32_t kalId = kal ? kal->GetId() : 0;
            if (uniqueId.Length() == 0 || externalKal == 0)
                error = true;
            else if (e)
                error = !exporter.WriteEreignis(*e, kalId, uniqueId, externalKal);
            else
                error = !exporter.WriteTermin(*t, kalId, uniqueId, externalKal);
        }
    }
    if (!exporter.CloseFile()) error = true;
    if (error)
        ResMessageBox(m_window, ViewModule(), IDS_WEEK_EXPORT_FAILED, IDS_WEEK_EXPORT_FAILED_CAPTION, MB_ICONHAND);
}
