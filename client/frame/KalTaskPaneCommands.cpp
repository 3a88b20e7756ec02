// The task pane's commands, their states and its part of the context menu.
#include <windows.h>
#include <commdlg.h>

#include <string>

#include "KalClipboard.h"
#include "KalCommandIds.h"
#include "KalTaskCommands.h"
#include "KalTaskPane.h"
#include "KalTaskPaneTexts.h"
#include "KalWindow.h"
#include "OmbraAufgabeW.h"
#include "OmbraBenutzer.h"
#include "ResString.h"
#include "SysGrid.h"

using namespace sysgrid;

// Properties is decided here from the row alone. The other commands go to KalTaskCommandEnabled
// first, and a negative answer from it passes the question on to the base class.
int KalTaskPane::IsCommandEnabled(int command)
{
    const int row = CursorRow();
    const OmbraAufgabe* task = m_rows.TaskOfRow(row);
    // Needs a row other than 0 but no task: on the empty last row ExecuteCommand turns properties
    // into a new task.
    if (command == IDM_PROPERTIES)
        return row != 0 ? 1 : 0;
    // AskState takes a reference, so without a task 0 is passed instead of dereferencing null.
    const int state = KalTaskCommandEnabled(command, m_grid, CursorColumn(), task, task ? AskState(*task) : 0);
    return state >= 0 ? state : KalObjectPane::IsCommandEnabled(command);
}

int KalTaskPane::IsCommandChecked(int command)
{
    const OmbraAufgabe* task = CursorTask();
    // The id right after IDM_CONFIRM_SET lies inside the confirmation range but is not answered
    // here; it goes to the base class.
    const bool ours = command == IDM_COMPLETED || command == IDM_PRIVATE || KalIsPriorityCommand(command) ||
                      (command >= IDM_CONFIRM_SET && command <= IDM_CONFIRM_REMOVE && command != IDM_CONFIRM_SET + 1);
    if (!ours)
        return KalObjectPane::IsCommandChecked(command);
    if (!task)
        return 0;
    const int state = KalTaskCommandChecked(command, *task, AskState(*task));
    if (state >= 0)
        return state;
    // Reached when KalTaskCommandChecked gives a negative answer. The priority ids count up from
    // IDM_PRIORITY_NONE, so a task of priority 3 checks IDM_PRIORITY_NONE + 3.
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
        // Built anew for each item, because GetMenuItemInfoA overwrites cch with the length of the
        // text it found.
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text - 1;
        // A failed query must end the loop: nothing would be removed, and the item count would
        // never reach 0.
        if (!GetMenuItemInfoA(items, 0, TRUE, &info))
            break;
        InsertMenuItemA(popup, UINT(GetMenuItemCount(popup)), TRUE, &info);
        // Brings the next item to position 0, which is why the loop reads that position each time.
        // DeleteMenu would destroy a submenu that popup now uses.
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
    if (command == IDM_PROPERTIES) {
        if (row == 0 || !m_delegate)
            return;
        // The empty row has no task to edit, so the base class's command for a new task runs
        // instead.
        if (!task) {
            KalObjectPane::ExecuteCommand(IDM_NEW_TASK);
            return;
        }
        // Column and row are kept before the dialog because the reload below can move the cursor.
        const int column = int(Grid(SGM_GETCURSORX));
        // The cast relies on IsWiederkehrend being true only for OmbraAufgabeW objects.
        const int32_t r = task->IsWiederkehrend() ? m_delegate->EditAufgabeW(static_cast<OmbraAufgabeW*>(task), 0)
                                                  : m_delegate->EditAufgabe(task, 0);
        // A negative result becomes Reload(1, 0), zero Reload(0, 0), and a positive one is handed
        // on as the calendar id: 7 gives Reload(0, 7). The task pointer must not be used after
        // this.
        Reload(r < 0 ? 1 : 0, r > 0 ? r : 0);
        // The list can be shorter now. With three tasks left the empty row is 4, so a cursor that
        // stood on row 5 is not put back.
        if (row <= m_rows.NewTaskRow())
            Grid(SGM_SETCURSOR, WPARAM(column), LPARAM(row));
        UpdateToolbar();
        return;
    }
    // The pane passes itself as the command host, through which ChangeTask, Paste, ExportTask and
    // the other overrides can be called back. A false result leaves the command to the base class.
    if (!KalTaskExecuteCommand(*this, command, m_grid, task, m_window, m_delegate))
        KalObjectPane::ExecuteCommand(command);
}

void KalTaskPane::BaseCommand(int command)
{
    // The qualified call is needed: a plain ExecuteCommand would enter the pane's own override
    // again.
    KalObjectPane::ExecuteCommand(command);
}

void KalTaskPane::ChangeTask(int command)
{
    OmbraAufgabe* task = CursorTask();
    if (!task || !m_delegate)
        return;
    // The pane's task changes in memory; the save goes against a copy of it as it was.
    int32_t link = 0;
    // Only a successful save reloads, with the link that the save reported.
    if (KalSaveTaskChange(*m_delegate, *task, *task, command, &link))
        Reload(0, link);
}

void KalTaskPane::ChangeConfirmation(int command)
{
    OmbraAufgabe* task = CursorTask();
    if (!task || !m_delegate)
        return;
    int32_t link = 0;
    // Unlike ChangeTask, this names the calendar whose confirmation changes, the one TaskKal finds
    // for the task.
    if (KalSaveTaskConfirmation(*m_delegate, *m_kalender, *task, TaskKal(*task), command, &link))
        Reload(0, link);
}

void KalTaskPane::Paste()
{
    // Without a task on the clipboard, Paste means text: into the open editor, else into one
    // opened on column 1, else the base class decides.
    if (!KalClipboardHasFormat(KalClipboardAufgabeFormat)) {
        if (m_grid && m_grid->IsEditActive()) {
            SendMessageA(m_grid->GetEditWindow(), WM_PASTE, 0, 0);
            return;
        }
        if (Grid(SGM_GETCURSORX) == 1) {
            Grid(SGM_OPENEDITOR);
            HWND editor = m_grid ? m_grid->GetEditWindow() : nullptr;
            // Opening the editor may not succeed, so the text is sent only when the editor exists
            // and has the focus.
            if (editor && GetFocus() == editor)
                SendMessageA(editor, WM_PASTE, 0, 0);
            return;
        }
        KalObjectPane::ExecuteCommand(IDM_PASTE);
        return;
    }
    if (!m_delegate)
        return;
    int32_t out = 0;
    if (!KalSaveTaskFromClipboard(m_window, Module(), *m_delegate, *m_kalender, 0, &out))
        return;
    Reload(0, out);
    KalObjectPane::ExecuteCommand(IDM_PASTE);
}

void KalTaskPane::ExportTask()
{
    // Saves asking for a file name when there is nothing to export. The pointer is not kept, since
    // it could go stale while the dialog is open.
    if (!CursorTask())
        return;
    char file[300] = {};
    DWORD filterIndex = 1;
    const DWORD flags =
        OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_NOTESTFILECREATE | OFN_EXPLORER | OFN_LONGNAMES;
    if (!KalAskTaskExportFile(m_window, Module(), m_delegate,
                              {IDS_TASK_FILTER_ICALENDAR, IDS_TASK_FILTER_VCALENDAR, IDS_TASK_EXPORT_TITLE}, flags,
                              file, &filterIndex))
        return;
    OmbraAufgabe* task = CursorTask();   // the list may have been reloaded meanwhile
    if (!task)
        return;
    if (!KalWriteTaskExport(*m_kalender, file, filterIndex, *task, m_kalender->GetBenutzer(TaskKal(*task))))
        MessageBoxA(m_window, LoadResString(Module(), IDS_TASK_EXPORT_FAILED).c_str(),
                    LoadResString(Module(), IDS_TASK_EXPORT_FAILED_CAPTION).c_str(), MB_ICONSTOP);
}

void KalTaskPane::MailTask(int toInstallation)
{
    OmbraAufgabe* task = CursorTask();
    if (!task)
        return;
    KalMailTask(
        m_window, Module(), m_kalender, task, m_kalender->GetBenutzer(TaskKal(*task)), toInstallation,
        {IDS_TASK_MAIL_NO_SERVER, IDS_TASK_MAIL_NO_SERVER_CAPTION, IDS_TASK_MAIL_FAILED, IDS_TASK_MAIL_FAILED_CAPTION});
}
