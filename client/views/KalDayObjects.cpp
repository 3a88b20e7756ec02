// What the day view and the week view share: object commands, quick entry, questions, window set-up.
#include "KalDayObjects.h"

#include <commdlg.h>

#include <memory>

#include "KalClipboard.h"
#include "KalCommandIds.h"
#include "KalDayTexts.h"
#include "KalExportVCal.h"
#include "KalWinWindow.h"
#include "KalWindow.h"
#include "MapiMailer.h"
#include "ResString.h"

// IsWindowVisible also looks at the parent windows, so an editor inside a hidden view counts as
// not shown. A null handle gives false.
bool KalEditorShown(HWND editor)
{
    return editor && IsWindowVisible(editor);
}

// An event brings its own calendar through GetBenutzerEreignis, while an appointment is looked up
// under the calendar of the column it was selected in. If both are set, the event wins.
int32_t KalAskState(OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin, int32_t columnKal)
{
    if (event)
        return event->GetIdList().GetAsk(kalender->GetBenutzerEreignis(event));
    if (termin)
        return termin->GetIdList().GetAsk(columnKal);
    return -1;
}

// ask is the value from KalAskState: 1 checks set, 2 accept, 3 deny and 0 remove. The -1 for no
// object matches none of the four, so all of them stay unchecked. For a command not listed here
// *checked is left untouched.
bool KalMarkChecked(int command, OmbraEreignis* event, OmbraTermin* termin, int32_t ask, int* checked)
{
    switch (command) {
    case IDM_COMPLETED: *checked = event ? event->GetErledigt() != 0 : termin ? termin->GetErledigt() != 0 : 0; break;
    case IDM_PRIVATE: *checked = event ? event->GetPrivate() : termin ? termin->GetPrivate() : 0; break;
    case IDM_CONFIRM_SET: *checked = ask == 1; break;
    case IDM_CONFIRM_ACCEPT: *checked = ask == 2; break;
    case IDM_CONFIRM_DENY: *checked = ask == 3; break;
    case IDM_CONFIRM_REMOVE: *checked = ask == 0; break;
    default: return false;
    }
    return true;
}

bool KalObjectEnabled(int command, HWND editor, OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin,
                      int32_t columnKal, int* enabled)
{
    // The cast gives both branches the common base type, which the conditional operator needs
    // because the two classes are siblings.
    OmbraObject* object = event ? static_cast<OmbraObject*>(event) : termin;
    switch (command) {
    // A shown editor can take only text. Without it an object block will do as well, and plain
    // text still counts because KalReadPasted puts it into the quick entry.
    case IDM_PASTE:
        if (KalEditorShown(editor))
            *enabled = KalClipboardHasText();
        else
            *enabled = KalClipboardHasFormat(KalClipboardObjectFormat) || KalClipboardHasText();
        break;
    case IDM_SHOW_MEMBER:
    case IDM_MEMBER_INFO: *enabled = object && object->GetMnr() != 0; break;
    // Setting the confirmation is refused only while the state is already 1, so an accepted (2) or
    // denied (3) object can be set again.
    case IDM_CONFIRM_SET: *enabled = object && KalAskState(kalender, event, termin, columnKal) != 1; break;
    case IDM_CONFIRM_ACCEPT:
    case IDM_CONFIRM_DENY:
    // These three need an existing state: 0 (none) and -1 (no object) both disable them.
    case IDM_CONFIRM_REMOVE: *enabled = object && KalAskState(kalender, event, termin, columnKal) > 0; break;
    default: return false;
    }
    return true;
}

XTime KalSelectionTime(const KalDaySelection& selection, const OmbraTermin* selectedTermin, int minutesPerRow, bool end)
{
    if (selection.IsAppointment()) {
        if (!selectedTermin)
            return XTime();
        return end ? selectedTermin->GetBis() : selectedTermin->GetVon();
    }
    // The range's end may be minute 1440, which KalMinuteTime turns into 24:00 and not into 0:00
    // of the next day.
    if (selection.IsRange())
        return KalMinuteTime(end ? selection.EndMinute(minutesPerRow) : selection.StartMinute(minutesPerRow));
    return XTime();
}

// Exactly one of event and termin must be set, since a missing event sends termin on to the dialog
// unchecked.
void KalEditObject(KalWindow* delegate, OmbraEreignis* event, OmbraTermin* termin,
                   const std::function<void(int mode, int32_t kalId)>& reload)
{
    int32_t result = 0;
    // The recurring classes have dialogs of their own, so the dynamic casts must be tried before
    // the plain call.
    if (event) {
        if (auto* recurring = dynamic_cast<OmbraEreignisW*>(event))
            result = delegate->EditEreignisW(recurring, 0);
        else
            result = delegate->EditEreignis(event, 0);
    } else {
        if (auto* recurring = dynamic_cast<OmbraTerminW*>(termin))
            result = delegate->EditTerminW(recurring, 0);
        else
            result = delegate->EditTermin(termin, nullptr, 0, 0);
    }
    // A negative result reloads with mode 1 and calendar 0; otherwise the mode is 0 and a positive
    // result is passed on as the calendar. For example, 7 gives reload(0, 7), -1 gives reload(1,
    // 0) and 0 gives reload(0, 0).
    reload(result<0, result> 0 ? result : 0);
    // The first flag stands for events and the second for appointments. The navigator is told
    // whatever the dialog returned.
    if (KalNavigatorPane* n = delegate->GetMonthNavigator())
        n->MarksChanged(event ? 1 : 0, event ? 0 : 1);
}

// The shown editor comes before the selected object, so the shortcut keys act on the text being
// typed. With neither editor nor object nothing is written, but the command still counts as
// handled.
bool KalCopyOrCut(HWND window, HWND editor, OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin,
                  int32_t columnKal, int command)
{
    if (KalEditorShown(editor)) {
        SendMessageA(editor, command == IDM_COPY ? WM_COPY : WM_CUT, 0, 0);
    } else if (event) {
        KalClipboardWrite(window, *event, command == IDM_CUT);
    } else if (termin) {
        // An appointment needs bit 0x1 of the user's right on the column's calendar, or an
        // administrator. The check comes before the write, so a refusal leaves the clipboard as it
        // was.
        if (!(kalender->GetKalRecht(columnKal) & 0x1) && !kalender->IsAdmin())
            return false;
        // Nothing is deleted here for a cut. The flag goes with the block, and KalSavePasted later
        // uses it to save over the stored object.
        KalClipboardWrite(window, *termin, command == IDM_CUT);
    }
    return true;
}

bool KalReadPasted(HWND window, HWND editor, const std::function<void()>& startEdit,
                   std::unique_ptr<OmbraObject>* pasted, int32_t* cut)
{
    int read = KalClipboardRead(window, KalClipboardObjectFormat, *pasted, cut);
    // Both are needed: a successful read without an object is treated like a refusal.
    if (read == KalClipboardOk && *pasted)
        return true;
    KalClipboardTellRefused(window, GetModuleHandleA(nullptr), read);
    if (IsClipboardFormatAvailable(CF_TEXT)) {
        startEdit();
        // startEdit may decline to open the editor, so its visibility is tested again before the
        // text is sent to it.
        if (KalEditorShown(editor))
            SendMessageA(editor, WM_PASTE, 0, 0);
    }
    // False also covers text that was pasted, because the caller then has no object to save.
    return false;
}

bool KalPasteTargetOf(OmbraKalender* kalender, const KalDaySelection& selection, OmbraTermin* selectedTermin,
                      OmbraBenutzer* selectedKal, int minutesPerRow, KalPasteTarget* target)
{
    target->date = kalender->GetDatum();
    // targetMinute is not set for a band row. Its default of -1 makes KalPasteTermin keep the
    // appointment's own start.
    if (selection.IsBand()) {
        target->bandRow = true;
        OmbraBenutzer* akt = kalender->GetAktBenutzer();
        target->kalId = akt ? akt->GetId() : 0;
    } else if (selectedTermin) {
        target->targetMinute = KalTimeMinute(selectedTermin->GetVon());
        target->kalId = selection.kalId;
    } else if (selection.IsRange()) {
        // Only the row counts, not the quarter: with 30-minute rows, first 17 and startQuarter 2
        // the target is 510 (08:30), although StartMinute would give 525.
        target->targetMinute = selection.first * minutesPerRow;
        target->kalId = selectedKal ? selectedKal->GetId() : 0;
    } else {
        return false;
    }
    return true;
}

// pasted stays with the caller. target is taken by value, so the change for band rows below does
// not reach the caller's copy. An object that is neither appointment nor event saves nothing and
// returns 0.
int32_t KalSavePasted(KalWindow* delegate, OmbraKalender* kalender, OmbraObject* pasted, int32_t cut,
                      KalPasteTarget target, XDatum* ownDate)
{
    int32_t out = 0;
    KalNavigatorPane* navigator = delegate->GetMonthNavigator();
    if (auto* termin = dynamic_cast<OmbraTermin*>(pasted)) {
        // Only a copy draws a new id. A cut keeps its own, and Renumber ignores the 0.
        int32_t newId = cut ? 0 : kalender->GetNextId(1);
        auto work = KalPasteTermin(*termin, cut, target, newId);
        // For a cut the pasted object itself is the stored state to save over. A copy passes null
        // there because it has no stored predecessor.
        delegate->SaveTerminChecked(cut ? termin : nullptr, work.get(), &out);
        // This is the date the appointment had before the paste, not the target date. *ownDate
        // stays unchanged for recurring appointments and for events.
        if (!termin->IsWiederkehrend())
            *ownDate = termin->GetDatum();
        if (navigator) {
            // A recurring appointment can touch many months, so the marks are refreshed as a
            // whole. A single one needs only its target month and, after a cut, also the month it
            // left.
            if (termin->IsWiederkehrend()) {
                navigator->MarksChanged(0, 1);
            } else {
                if (cut)
                    navigator->MonthChanged(termin->GetDatum(), 0, 1);
                navigator->MonthChanged(target.date, 0, 1);
            }
        }
    } else if (auto* ereignis = dynamic_cast<OmbraEreignis*>(pasted)) {
        int32_t newId = cut ? 0 : kalender->GetNextId(1);
        if (target.bandRow)
            target.kalId = 0;
        auto work = KalPasteEreignis(*ereignis, cut, target, newId);
        delegate->SaveEreignisChecked(cut ? ereignis : nullptr, work.get(), &out);
        if (navigator)
            navigator->MarksChanged(1, 0);
    }
    return out;
}

// Works on copies, so the selected object still shows the old state until the view reloads it. The
// object must not be null, and the casts at the end rely on GetCopy returning the same class as
// its source.
int KalSaveMark(KalWindow* delegate, OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin,
                int32_t columnKal, int command)
{
    OmbraObject* object = event ? static_cast<OmbraObject*>(event) : termin;
    // Two copies are taken before any change: stored keeps the state the user saw, changed
    // receives the mark, and the checked save gets both.
    auto stored = object->GetCopy(), changed = object->GetCopy();
    int32_t kal = event ? kalender->GetBenutzerEreignis(event) : columnKal;
    int32_t me = kalender->GetAktLogin() ? kalender->GetAktLogin()->GetId() : 0;
    int32_t asking = object->GetIdList().GetAskLogin(kal);
    // Accept and deny keep the login already recorded with the confirmation. If none is recorded,
    // the current login takes its place, or 0 when nobody is logged on.
    if (asking == 0)
        asking = me;
    OmbraBenIdList& list = changed->GetIdList();
    switch (command) {
    case IDM_COMPLETED:
        if (event)
            static_cast<OmbraEreignis*>(changed.get())->SetErledigt(event->GetErledigt() ? 0 : 1);
        else
            static_cast<OmbraTermin*>(changed.get())->SetErledigt(termin->GetErledigt() ? 0 : 1);
        break;
    case IDM_PRIVATE: changed->SetPrivate(object->GetPrivate() ? 0 : 1); break;
    case IDM_CONFIRM_SET: list.SetAsk(kal, 1, me); break;
    case IDM_CONFIRM_ACCEPT: list.SetAsk(kal, 2, asking); break;
    case IDM_CONFIRM_DENY: list.SetAsk(kal, 3, asking); break;
    // Every command not named above ends here and clears the confirmation, so callers must pass
    // mark commands only.
    default: list.SetAsk(kal, 0, 0); break;
    }
    return event ? delegate->SaveEreignisChecked(static_cast<OmbraEreignis*>(stored.get()),
                                                 static_cast<OmbraEreignis*>(changed.get()), nullptr)
                 : delegate->SaveTerminChecked(static_cast<OmbraTermin*>(stored.get()),
                                               static_cast<OmbraTermin*>(changed.get()), nullptr);
}

KalMailResult KalMailObject(HWND window, OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin,
                            int32_t columnKal, int command)
{
    if (!event && !termin)
        return KalMailNothing;
    OmbraBenutzer* kal = kalender->GetBenutzer(event ? kalender->GetBenutzerEreignis(event) : columnKal);
    String uniqueId = kalender->ConnectionGetExternalUniqueId(kal);
    int32_t externalKal = kalender->ConnectionGetExternalKalId(kal);
    int mode = command == IDM_MAIL_TO_INSTALLATION ? 1 : 0;
    // The mail needs both the external id and the external calendar number. If either is missing,
    // the function ends before the mailer is created.
    if (uniqueId.Length() == 0 || externalKal == 0)
        return KalMailNoServer;
    // The mailer logs on (perhaps with the mail program's logon dialog) only for a mail that goes.
    MapiMailer mailer(window, kalender, 0);
    int sent = event ? mailer.SendEreignis(event, kal, uniqueId, externalKal, mode)
                     : mailer.SendTermin(termin, kal, uniqueId, externalKal, mode);
    // The mailer's send calls report failure as 0.
    return sent == 0 ? KalMailFailed : KalMailSent;
}

// file is input as well as output: the dialog shows its content as the suggested name, so it must
// be a terminated string on entry, empty if there is no suggestion.
bool KalAskExportFile(HWND owner, const char* filter, const char* title, char (&file)[300], int* filterIndex)
{
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 299;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = "ics";
    // OFN_NOCHANGEDIR restores the process's current directory afterwards, so relative paths used
    // elsewhere keep their meaning.
    ofn.Flags =
        OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_NOTESTFILECREATE | OFN_EXPLORER | OFN_LONGNAMES;
    // A dialog that fails to open looks the same as a cancel here. *filterIndex is then left
    // unchanged.
    if (!GetSaveFileNameA(&ofn))
        return false;
    *filterIndex = int(ofn.nFilterIndex);
    return true;
}

bool KalExportFailed(OmbraKalender* kalender, const char* file, int filterIndex, OmbraEreignis* event,
                     OmbraTermin* termin, int32_t columnKal)
{
    KalExportVCal exporter;
    // The exporter's number runs opposite to the filter index: filter 2 opens with 1, any other
    // filter with 2.
    bool error = !exporter.OpenFile(file, filterIndex == 2 ? 1 : 2);
    // Without a selected object the file is still opened and closed, and that alone is no error.
    if (!error && (event || termin)) {
        OmbraBenutzer* kal = kalender->GetBenutzer(event ? kalender->GetBenutzerEreignis(event) : columnKal);
        String uniqueId = kalender->ConnectionGetExternalUniqueId(kal);
        int32_t externalKal = kalender->ConnectionGetExternalKalId(kal);
        int32_t kalId = kal ? kal->GetId() : 0;
        if (uniqueId.Length() == 0 || externalKal == 0)
            error = true;
        else if (event)
            error = !exporter.WriteEreignis(*event, kalId, uniqueId, externalKal);
        else
            error = !exporter.WriteTermin(*termin, kalId, uniqueId, externalKal);
    }
    // CloseFile runs on every path, and its result counts too: an export whose write succeeded
    // still fails if closing does.
    if (!exporter.CloseFile())
        error = true;
    return error;
}

bool KalConfirmKeyEntry(HWND window, bool confirmKeyboard, bool changesEntry)
{
    // The question appears only when both flags are set. No and Cancel both refuse the key.
    return !(confirmKeyboard && changesEntry) ||
           ResMessageBox(window, GetModuleHandleA(nullptr), IDS_DAY_KEY_QUESTION, IDS_DAY_KEY_CAPTION,
                         MB_YESNOCANCEL | MB_ICONEXCLAMATION) == IDYES;
}

bool KalConfirmDelete(HWND window, bool confirmDelete, UINT textId, const std::string& text)
{
    HINSTANCE module = GetModuleHandleA(nullptr);
    // MB_DEFBUTTON2 puts the default on No, so a stray Enter does not delete.
    return !confirmDelete || MessageBoxA(window, FormatResString(module, textId, {text}).c_str(),
                                         LoadResString(module, IDS_DAY_DELETE_CAPTION).c_str(),
                                         MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

// Changes only the object in memory; saving is left to the caller. The list must hold at least one
// calendar, because the fallback takes entry 0.
void KalRemoveEventCalendar(OmbraKalender* kalender, OmbraEreignis* event)
{
    OmbraBenutzer* akt = kalender->GetAktBenutzer();
    int32_t own = akt ? akt->GetId() : 0;
    event->GetIdList().RemoveId(own && event->GetIdList().IsIdIn(own) ? own : event->GetIdList()[0]);
}

void KalPassKey(KalWindow* delegate, UINT message, int key)
{
    if (!delegate)
        return;
    // GetKeyState returns a negative value while the key is down.
    delegate->TranslatePaneKey(message, key, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
    delegate->UpdateToolbar();
}

void KalAddScrollBars(HWND window)
{
    SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) | WS_VSCROLL | WS_HSCROLL);
    // Windows keeps frame data cached, so the new style bits take effect only with
    // SWP_FRAMECHANGED. The other flags leave position, size and stacking order alone.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void KalAppendContextMenu(HMENU popup, int menuId)
{
    HMENU loaded = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(menuId));
    if (!loaded)
        return;
    HMENU items = GetSubMenu(loaded, 0);
    // Detaching the popup first keeps DestroyMenu from destroying it along with the loaded menu
    // bar. From here on, items must be destroyed separately.
    RemoveMenu(loaded, 0, MF_BYPOSITION);
    DestroyMenu(loaded);
    // i advances only past items that stay in the source menu. An item with a submenu is removed
    // after copying, so the next one moves up to the same index.
    for (int i = 0; i < GetMenuItemCount(items);) {
        char text[200] = {};
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
        info.dwTypeData = text;
        info.cch = sizeof text;
        GetMenuItemInfoA(items, UINT(i), TRUE, &info);
        // The position equals the current item count, so each item lands at the end and the order
        // is kept.
        InsertMenuItemA(popup, UINT(GetMenuItemCount(popup)), TRUE, &info);
        if (info.hSubMenu)
            RemoveMenu(items, UINT(i), MF_BYPOSITION);   // the popup owns it now
        else
            ++i;
    }
    // DestroyMenu also destroys attached submenus, which is why those handed to the popup had to
    // be removed first.
    DestroyMenu(items);
}

// The new procedure must pass what it does not handle to *oldProc through CallWindowProc. *oldProc
// is written only if the window could be created.
HWND KalCreateQuickEditor(HWND parent, int id, WNDPROC proc, WNDPROC* oldProc)
{
    HWND editor = CreateWindowExA(
        0, "EDIT", "", WS_CHILD | WS_DISABLED | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 20000, 20000, 10000,
        10000, parent, reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
    if (editor)
        *oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    return editor;
}

// *held must be null or a font this function made earlier. The EDIT control does not own its font,
// so the caller has to delete the last one.
void KalSetEditorFont(HWND editor, int height, HFONT* held)
{
    LOGFONTA font = {};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    lstrcpyA(font.lfFaceName, "Arial");
    HFONT newFont = CreateFontIndirectA(&font);
    // The new font is selected before the old one is deleted, so the control does not hold a
    // deleted handle in between.
    SendMessageA(editor, WM_SETFONT, WPARAM(newFont), FALSE);
    if (*held)
        DeleteObject(*held);
    *held = newFont;
}

bool KalTakeEditorText(HWND editor, HWND window, int commit, std::string* text)
{
    // Visibility is read before hiding. Once the editor is hidden, a second call returns false, so
    // one entry is not stored twice. For a dropped entry *text and the focus are left alone.
    if (!commit || !IsWindowVisible(editor)) {
        ShowWindow(editor, SW_HIDE);
        return false;
    }
    ShowWindow(editor, SW_HIDE);
    char buffer[400] = {};
    // WM_GETTEXT counts the terminator in its limit, so at most 398 characters arrive and longer
    // text is cut off.
    SendMessageA(editor, WM_GETTEXT, sizeof buffer - 1, LPARAM(buffer));
    *text = buffer;
    // The focus goes back only to a visible view, so a view hidden in the meantime does not take
    // the keyboard.
    if (GetFocus() != window && IsWindowVisible(window))
        SetFocus(window);
    return true;
}

// The 0 or 1 sent in wParam matches the commit argument of KalTakeEditorText. On true the editor's
// procedure should not pass the key on, or the multi-line EDIT would also insert a line break for
// Enter.
bool KalQuickEditorKey(HWND editor, UINT message, WPARAM wParam, UINT notify)
{
    HWND parent = GetParent(editor);
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        SendMessageA(parent, notify, 0, 0);
        return true;
    }
    // Enter is caught as a character because that is the message on which the control breaks the
    // line. With Shift held it is left to the control, so the user can still start a new line.
    if (message == WM_CHAR && wParam == 13 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0) {
        SendMessageA(parent, notify, 1, 0);
        return true;
    }
    return false;
}
