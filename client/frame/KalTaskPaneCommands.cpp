// The task pane's commands, their states and its part of the context menu.
#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>

#include "KalClipboard.h"
#include "KalCommandIds.h"
#include "KalExportVCal.h"
#include "KalPasteRules.h"
#include "KalTaskPane.h"
#include "KalTaskPaneTexts.h"
#include "KalWindow.h"
#include "ClientTexts.h"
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

int KalTaskPane::IsCommandEnabled(int command)
{
    const int row = CursorRow();
    const OmbraAufgabe* task = m_rows.TaskOfRow(row);
    switch (command) {
    case IDM_PROPERTIES:
        return row != 0 ? 1 : 0;
    case IDM_COPY:
    case IDM_CUT:
        if (m_grid && m_grid->IsEditActive()) {
            DWORD from = 0, to = 0;
            SendMessageA(m_grid->GetEditWindow(), EM_GETSEL, WPARAM(&from), LPARAM(&to));
            return from != to ? 1 : 0;
        }
        return task ? 1 : 0;
    case IDM_PASTE:
        if (KalClipboardHasFormat(KalClipboardAufgabeFormat))
            return 1;
        return IsClipboardFormatAvailable(CF_TEXT) && Grid(SGM_GETCURSORX) == 1 ? 1 : 0;
    case IDM_PRINT:
        return 1;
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

int KalTaskPane::IsCommandChecked(int command)
{
    const OmbraAufgabe* task = CursorTask();
    const bool ours = command == IDM_COMPLETED || command == IDM_PRIVATE || IsPriority(command) ||
                      (command >= IDM_CONFIRM_SET && command <= IDM_CONFIRM_REMOVE && command != IDM_CONFIRM_SET + 1);
    if (!ours)
        return KalObjectPane::IsCommandChecked(command);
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
    return task->GetPrioritaet() == command - IDM_PRIORITY_NONE ? 1 : 0;
}

void KalAppendMenuResource(HMENU popup, HINSTANCE module, int menuId)
{
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(menuId));
    if (!menu)
        return;
    HMENU items = GetSubMenu(menu, 0);
    // Each item moves over with its type, state, id and submenu; a submenu is taken out of the
    // loaded menu (RemoveMenu keeps it) before that menu is destroyed.
    while (items && GetMenuItemCount(items) > 0) {
        char text[256] = {};
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text - 1;
        if (!GetMenuItemInfoA(items, 0, TRUE, &info))
            break;
        InsertMenuItemA(popup, UINT(GetMenuItemCount(popup)), TRUE, &info);
        RemoveMenu(items, 0, MF_BYPOSITION);
    }
    DestroyMenu(menu);
}

void KalTaskPane::FillContextMenu(HMENU popup)
{
    KalAppendMenuResource(popup, Module(), IDR_TASKPANE_CONTEXT);
}

void KalTaskPane::ExecuteCommand(int command)
{
    const int row = CursorRow();
    OmbraAufgabe* task = m_rows.TaskOfRow(row);
    switch (command) {
    case IDM_PROPERTIES: {
        if (row == 0 || !m_delegate)
            return;
        if (!task) {
            KalObjectPane::ExecuteCommand(IDM_NEW_TASK);
            return;
        }
        const int column = int(Grid(SGM_GETCURSORX));
        const int32_t r = task->IsWiederkehrend() ? m_delegate->EditAufgabeW(static_cast<OmbraAufgabeW*>(task), 0)
                                                  : m_delegate->EditAufgabe(task, 0);
        Reload(r < 0 ? 1 : 0, r > 0 ? r : 0);
        if (row <= m_rows.NewTaskRow())
            Grid(SGM_SETCURSOR, WPARAM(column), LPARAM(row));
        UpdateToolbar();
        return;
    }
    case IDM_COPY:
    case IDM_CUT:
        if (m_grid && m_grid->IsEditActive()) {
            SendMessageA(m_grid->GetEditWindow(), command == IDM_COPY ? WM_COPY : WM_CUT, 0, 0);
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

void KalTaskPane::ChangeTask(int command)
{
    OmbraAufgabe* task = CursorTask();
    if (!task || !m_delegate)
        return;
    std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(*task);
    if (command == IDM_COMPLETED)
        task->SetErledigt(task->GetErledigt() ? 0 : 1);
    else if (command == IDM_PRIVATE)
        task->SetPrivate(task->GetPrivate() ? 0 : 1);
    else
        task->SetPrioritaet(command - IDM_PRIORITY_NONE);
    int32_t out = 0;
    const int32_t link = task->GetLinkedKalId();
    if (m_delegate->SaveAufgabeChecked(previous.get(), task, &out) > 0)
        Reload(0, link);
}

void KalTaskPane::ChangeConfirmation(int command)
{
    OmbraAufgabe* task = CursorTask();
    if (!task || !m_delegate)
        return;
    std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(*task);
    std::unique_ptr<OmbraAufgabe> changed = KalTaskCopy(*task);
    const int32_t kal = TaskKal(*task);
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
    if (m_delegate->SaveAufgabeChecked(previous.get(), changed.get(), &out) > 0)
        Reload(0, task->GetLinkedKalId());
}

void KalTaskPane::Paste()
{
    if (!KalClipboardHasFormat(KalClipboardAufgabeFormat)) {
        if (m_grid && m_grid->IsEditActive()) {
            SendMessageA(m_grid->GetEditWindow(), WM_PASTE, 0, 0);
            return;
        }
        if (Grid(SGM_GETCURSORX) == 1) {
            Grid(SGM_OPENEDITOR);
            HWND editor = m_grid ? m_grid->GetEditWindow() : nullptr;
            if (editor && GetFocus() == editor)
                SendMessageA(editor, WM_PASTE, 0, 0);
            return;
        }
        KalObjectPane::ExecuteCommand(IDM_PASTE);
        return;
    }
    if (!m_delegate)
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
    int32_t out = 0;
    m_delegate->SaveAufgabeChecked(cut ? pasted : nullptr, task.get(), &out);
    Reload(0, out);
    KalObjectPane::ExecuteCommand(IDM_PASTE);
}

void KalTaskPane::ExportTask()
{
    OmbraAufgabe* task = CursorTask();
    if (!task)
        return;
    const std::string filters = LoadResString(Module(), IDS_TASK_FILTER_ICALENDAR) + '\0' + "*.ics" + '\0' +
                                LoadResString(Module(), IDS_TASK_FILTER_VCALENDAR) + '\0' + "*.vcs" + '\0' + '\0';
    const std::string title = LoadResString(Module(), IDS_TASK_EXPORT_TITLE);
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
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_NOTESTFILECREATE | OFN_EXPLORER |
                   OFN_LONGNAMES;
    {
        KalRefreshHold hold(m_delegate);
        if (!GetSaveFileNameA(&dialog))
            return;
    }
    task = CursorTask();   // the list may have been reloaded meanwhile
    if (!task)
        return;
    KalExportVCal exporter;
    bool ok = exporter.OpenFile(file, dialog.nFilterIndex == 2 ? 1 : 2) != 0;
    if (ok) {
        const OmbraBenutzer* kal = m_kalender->GetBenutzer(TaskKal(*task));
        const String uniqueId = m_kalender->ConnectionGetExternalUniqueId(kal);
        const int32_t externalKal = m_kalender->ConnectionGetExternalKalId(kal);
        ok = uniqueId.Length() > 0 && externalKal != 0 && exporter.WriteAufgabe(*task, kal, uniqueId, externalKal);
        ok = exporter.CloseFile() != 0 && ok;
    }
    if (!ok)
        MessageBoxA(m_window, LoadResString(Module(), IDS_TASK_EXPORT_FAILED).c_str(),
                    LoadResString(Module(), IDS_TASK_EXPORT_FAILED_CAPTION).c_str(), MB_ICONSTOP);
}

void KalTaskPane::MailTask(int toInstallation)
{
    OmbraAufgabe* task = CursorTask();
    if (!task)
        return;
    const OmbraBenutzer* kal = m_kalender->GetBenutzer(TaskKal(*task));
    const String uniqueId = m_kalender->ConnectionGetExternalUniqueId(kal);
    const int32_t externalKal = m_kalender->ConnectionGetExternalKalId(kal);
    if (uniqueId.Length() == 0 || externalKal == 0) {
        MessageBoxA(m_window, LoadResString(Module(), IDS_TASK_MAIL_NO_SERVER).c_str(),
                    LoadResString(Module(), IDS_TASK_MAIL_NO_SERVER_CAPTION).c_str(), MB_ICONEXCLAMATION);
        return;
    }
    // The mailer logs on (perhaps with the mail program's logon dialog) only for a mail that goes.
    MapiMailer mailer(m_window, m_kalender);
    if (!mailer.SendAufgabe(task, kal, uniqueId, externalKal, toInstallation ? 1 : 0)) {
        const std::string text = LoadResString(Module(), IDS_TASK_MAIL_FAILED);
        MessageBoxA(m_window, text.c_str(), LoadResString(Module(), IDS_TASK_MAIL_FAILED_CAPTION).c_str(),
                    MB_ICONEXCLAMATION);
    }
}
