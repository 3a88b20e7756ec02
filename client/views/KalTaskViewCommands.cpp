// The task view's commands on the task at the current grid's cursor, their states and its part
// of the context menu.
#include <windows.h>
#include <commdlg.h>

#include <string>

#include "ClientTexts.h"
#include "KalClipboard.h"
#include "KalCommandIds.h"
#include "KalExportVCal.h"
#include "KalPasteRules.h"
#include "KalTaskPane.h"
#include "KalTaskPaneTexts.h"
#include "KalTaskView.h"
#include "KalTaskViewTexts.h"
#include "KalWindow.h"
#include "MapiMailer.h"
#include "OmbraAufgabeW.h"
#include "OmbraBenutzer.h"
#include "OmbraLogin.h"
#include "ResString.h"
#include "SysGrid.h"

using namespace sysgrid;

namespace {

bool IsPriority(int command)
{
    return command >= IDM_PRIORITY_NONE && command <= IDM_PRIORITY_10;
}

} // namespace

int KalTaskView::IsCommandEnabled(int command)
{
    SysGrid* grid = GridAt(m_current);
    const int row = grid ? CursorRow(m_current) : 0;
    const OmbraAufgabe* task = CursorTask();
    switch (command) {
    case IDM_PRINT:
        return 1;
    case IDM_PROPERTIES:
        return grid && row != 0 ? 1 : 0;
    case IDM_COPY:
    case IDM_CUT:
        if (grid && grid->IsEditActive()) {
            DWORD from = 0, to = 0;
            SendMessageA(grid->GetEditWindow(), EM_GETSEL, WPARAM(&from), LPARAM(&to));
            return from != to ? 1 : 0;
        }
        return task ? 1 : 0;
    case IDM_PASTE:
        if (KalClipboardHasFormat(KalClipboardAufgabeFormat))
            return 1;
        return grid && IsClipboardFormatAvailable(CF_TEXT) && Send(m_current, SGM_GETCURSORX) == 1 ? 1 : 0;
    case IDM_SHOW_MEMBER:
    case IDM_MEMBER_INFO:
        return task && task->GetMnr() != 0 ? 1 : 0;
    case IDM_MAIL_TO_INSTALLATION:
    case IDM_MAIL_TO_RECIPIENT:
    case IDM_COMPLETED:
    case IDM_PRIVATE:
    case IDM_EXPORT_OBJECT:
        return task ? 1 : 0;
    case IDM_CONFIRM_SET:
        return task && AskState(*task) != 1 ? 1 : 0;
    case IDM_CONFIRM_ACCEPT:
    case IDM_CONFIRM_DENY:
    case IDM_CONFIRM_REMOVE:
        return task && AskState(*task) > 0 ? 1 : 0;
    }
    if (IsPriority(command))
        return task ? 1 : 0;
    return KalObjectPane::IsCommandEnabled(command);
}

int KalTaskView::IsCommandChecked(int command)
{
    const bool ours = command == IDM_COMPLETED || command == IDM_PRIVATE || IsPriority(command) ||
                      command == IDM_CONFIRM_SET || command == IDM_CONFIRM_ACCEPT || command == IDM_CONFIRM_DENY ||
                      command == IDM_CONFIRM_REMOVE;
    if (!ours)
        return KalObjectPane::IsCommandChecked(command);
    const OmbraAufgabe* task = CursorTask();
    if (!task)
        return 0;
    switch (command) {
    case IDM_COMPLETED: return task->GetErledigt() ? 1 : 0;
    case IDM_PRIVATE: return task->GetPrivate() ? 1 : 0;
    case IDM_CONFIRM_SET: return AskState(*task) == 1;
    case IDM_CONFIRM_ACCEPT: return AskState(*task) == 2;
    case IDM_CONFIRM_DENY: return AskState(*task) == 3;
    case IDM_CONFIRM_REMOVE: return AskState(*task) == 0;
    }
    const int priority = task->GetPrioritaet();
    if (command == IDM_PRIORITY_NONE)
        return priority > 0 ? 0 : 1;
    return priority == command - IDM_PRIORITY_NONE ? 1 : 0;
}

void KalTaskView::FillContextMenu(HMENU popup)
{
    KalAppendMenuResource(popup, Module(), IDR_TASKPANE_CONTEXT);
}

void KalTaskView::ReloadAfter(int32_t result)
{
    Reload(result < 0 ? 1 : 0, result > 0 ? result : 0);
}

void KalTaskView::ExecuteCommand(int command)
{
    SysGrid* grid = GridAt(m_current);
    const int row = grid ? CursorRow(m_current) : 0;
    OmbraAufgabe* task = CursorTask();
    switch (command) {
    case IDM_PROPERTIES: {
        if (!grid || row == 0 || !m_delegate)
            return;
        if (!task) {
            KalObjectPane::ExecuteCommand(IDM_NEW_TASK);
            return;
        }
        const int32_t r = task->IsWiederkehrend() ? m_delegate->EditAufgabeW(static_cast<OmbraAufgabeW*>(task), 0)
                                                  : m_delegate->EditAufgabe(task, 0);
        ReloadAfter(r);
        UpdateToolbar();
        return;
    }
    case IDM_COPY:
    case IDM_CUT:
        if (grid && grid->IsEditActive()) {
            SendMessageA(grid->GetEditWindow(), command == IDM_COPY ? WM_COPY : WM_CUT, 0, 0);
            return;
        }
        if (!task)
            return;
        KalClipboardWrite(m_window, *task, command == IDM_CUT ? 1 : 0);
        KalObjectPane::ExecuteCommand(command);
        return;
    case IDM_PASTE:
        Paste();
        return;
    case IDM_PRINT:
        Print();
        return;
    case IDM_SHOW_MEMBER:
    case IDM_MEMBER_INFO:
        // Both reach the host's member display; the host decides what it shows.
        if (task && task->GetMnr() != 0 && m_delegate)
            m_delegate->ShowMember(task->GetFendral(), task->GetMnr());
        return;
    case IDM_MAIL_TO_INSTALLATION:
    case IDM_MAIL_TO_RECIPIENT:
        if (task)
            MailTask(command == IDM_MAIL_TO_INSTALLATION);
        return;
    case IDM_COMPLETED:
    case IDM_PRIVATE:
        ChangeTask(command);
        return;
    case IDM_CONFIRM_SET:
    case IDM_CONFIRM_ACCEPT:
    case IDM_CONFIRM_DENY:
    case IDM_CONFIRM_REMOVE:
        ChangeConfirmation(command);
        return;
    case IDM_EXPORT_OBJECT:
        if (task)
            ExportTask();
        return;
    }
    if (IsPriority(command)) {
        ChangeTask(command);
        return;
    }
    KalObjectPane::ExecuteCommand(command);
}

void KalTaskView::ChangeTask(int command)
{
    OmbraAufgabe* task = CursorTask();
    if (!task || !m_delegate)
        return;
    std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(*task);
    std::unique_ptr<OmbraAufgabe> changed = KalTaskCopy(*task);
    if (command == IDM_COMPLETED)
        changed->SetErledigt(task->GetErledigt() ? 0 : 1);
    else if (command == IDM_PRIVATE)
        changed->SetPrivate(task->GetPrivate() ? 0 : 1);
    else
        changed->SetPrioritaet(command - IDM_PRIORITY_NONE);
    int32_t out = 0;
    const int32_t link = task->GetLinkedKalId();
    if (m_delegate->SaveAufgabeChecked(previous.get(), changed.get(), &out) > 0)
        Reload(0, link);
}

void KalTaskView::ChangeConfirmation(int command)
{
    OmbraAufgabe* task = CursorTask();
    if (!task || !m_delegate)
        return;
    std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(*task);
    std::unique_ptr<OmbraAufgabe> changed = KalTaskCopy(*task);
    const int32_t kal = KalIdOf(m_current);
    const OmbraLogin* login = m_kalender->GetAktLogin();
    const int32_t loginId = login ? login->GetId() : 0;
    int32_t marking = task->GetIdList().GetAskLogin(kal);
    if (marking == 0)
        marking = loginId;
    OmbraBenIdList& list = changed->GetIdList();
    switch (command) {
    case IDM_CONFIRM_SET: list.SetAsk(kal, 1, loginId); break;
    case IDM_CONFIRM_ACCEPT: list.SetAsk(kal, 2, marking); break;
    case IDM_CONFIRM_DENY: list.SetAsk(kal, 3, marking); break;
    default: list.SetAsk(kal, 0, 0); break;
    }
    int32_t out = 0;
    const int32_t link = task->GetLinkedKalId();
    if (m_delegate->SaveAufgabeChecked(previous.get(), changed.get(), &out) > 0)
        Reload(0, link);
}

void KalTaskView::Paste()
{
    SysGrid* grid = GridAt(m_current);
    if (!KalClipboardHasFormat(KalClipboardAufgabeFormat)) {
        if (grid && grid->IsEditActive()) {
            SendMessageA(grid->GetEditWindow(), WM_PASTE, 0, 0);
            return;
        }
        if (grid && Send(m_current, SGM_GETCURSORX) == 1) {
            Send(m_current, SGM_OPENEDITOR);
            HWND editor = grid->GetEditWindow();
            if (editor && GetFocus() == editor)
                SendMessageA(editor, WM_PASTE, 0, 0);
        }
        return;
    }
    const int32_t kal = KalIdOf(m_current);
    if (!m_delegate || !kal)
        return;
    std::unique_ptr<OmbraObject> object;
    int32_t cut = 0;
    const int result = KalClipboardRead(m_window, KalClipboardAufgabeFormat, object, &cut);
    if (result != KalClipboardOk || !object) {
        KalClipboardTellRefused(m_window, Module(), result);
        return;
    }
    auto* pasted = static_cast<OmbraAufgabe*>(object.get());
    std::unique_ptr<OmbraAufgabe> task =
        KalPasteAufgabe(*pasted, cut ? 1 : 0, m_kalender->GetDatum(), cut ? 0 : m_kalender->GetNextId(1));
    // The pasted task belongs to the current grid's calendar alone.
    task->GetIdList().ClearList();
    task->GetIdList().AddId(kal);
    int32_t out = 0;
    m_delegate->SaveAufgabeChecked(cut ? pasted : nullptr, task.get(), &out);
    ReloadAfter(out);
    KalObjectPane::ExecuteCommand(IDM_PASTE);
}

void KalTaskView::ExportTask()
{
    OmbraAufgabe* task = CursorTask();
    if (!task)
        return;
    const std::string filters = LoadResString(Module(), IDS_TASKVIEW_FILTER_ICALENDAR) + '\0' + "*.ics" + '\0' +
                                LoadResString(Module(), IDS_TASKVIEW_FILTER_VCALENDAR) + '\0' + "*.vcs" + '\0' +
                                '\0';
    const std::string title = LoadResString(Module(), IDS_TASKVIEW_EXPORT_TITLE);
    char file[300] = {};
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_window;
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = 299;
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = "ics";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_LONGNAMES;
    {
        KalRefreshHold hold(m_delegate);
        if (!GetSaveFileNameA(&dialog))
            return;
    }
    task = CursorTask();   // the list may have been reloaded meanwhile
    if (!task)
        return;
    const OmbraBenutzer* kal = KalOf(m_current);
    KalExportVCal exporter;
    bool ok = kal && exporter.OpenFile(file, dialog.nFilterIndex == 2 ? 1 : 2) != 0;
    if (ok) {
        const String uniqueId = m_kalender->ConnectionGetExternalUniqueId(kal);
        const int32_t externalKal = m_kalender->ConnectionGetExternalKalId(kal);
        ok = uniqueId.Length() > 0 && externalKal != 0 && exporter.WriteAufgabe(*task, kal, uniqueId, externalKal);
        ok = exporter.CloseFile() != 0 && ok;
    }
    if (!ok) {
        KalRefreshHold hold(m_delegate);
        MessageBoxA(m_window, LoadResString(Module(), IDS_TASKVIEW_EXPORT_FAILED).c_str(),
                    LoadResString(Module(), IDS_TASKVIEW_EXPORT_FAILED_CAPTION).c_str(), MB_ICONSTOP);
    }
}

void KalTaskView::MailTask(int toInstallation)
{
    OmbraAufgabe* task = CursorTask();
    const OmbraBenutzer* kal = KalOf(m_current);
    if (!task || !kal)
        return;
    KalRefreshHold hold(m_delegate);
    const String uniqueId = m_kalender->ConnectionGetExternalUniqueId(kal);
    const int32_t externalKal = m_kalender->ConnectionGetExternalKalId(kal);
    if (uniqueId.Length() == 0 || externalKal == 0) {
        MessageBoxA(m_window, LoadResString(Module(), IDS_TASKVIEW_MAIL_NO_SERVER).c_str(),
                    LoadResString(Module(), IDS_TASKVIEW_NOTE).c_str(), MB_ICONEXCLAMATION);
        return;
    }
    // The mailer logs on to the mail system: only once there is something to send.
    MapiMailer mailer(m_window, m_kalender, 0);
    if (!mailer.SendAufgabe(task, kal, uniqueId, externalKal, toInstallation ? 1 : 0))
        MessageBoxA(m_window, LoadResString(Module(), IDS_TASKVIEW_MAIL_FAILED).c_str(),
                    LoadResString(Module(), IDS_TASKVIEW_NOTE).c_str(), MB_ICONEXCLAMATION);
}
