// The task view's commands on the task at the current grid's cursor, their states and its part
// of the context menu.
#include <windows.h>
#include <commdlg.h>

#include <string>

#include "ClientTexts.h"
#include "KalClipboard.h"
#include "KalCommandIds.h"
#include "KalTaskCommands.h"
#include "KalTaskPane.h"
#include "KalTaskPaneTexts.h"
#include "KalTaskView.h"
#include "KalTaskViewTexts.h"
#include "KalWindow.h"
#include "OmbraAufgabeW.h"
#include "OmbraBenutzer.h"
#include "ResString.h"
#include "SysGrid.h"

using namespace sysgrid;

// A negative state from KalTaskCommandEnabled means the command is not one of the task commands,
// and the base class then answers. Any other state is returned as it is.
int KalTaskView::IsCommandEnabled(int command)
{
    SysGrid* grid = GridAt(m_current);
    // Row 0 stands for having no row to act on, which is also the result without a grid.
    const int row = grid ? CursorRow(m_current) : 0;
    const OmbraAufgabe* task = CursorTask();
    // Properties needs a row but not a task: on a row without one, ExecuteCommand starts a new
    // task instead, so the command stays enabled there.
    if (command == IDM_PROPERTIES)
        return grid && row != 0 ? 1 : 0;
    const int state = KalTaskCommandEnabled(command, grid, CursorColumn(m_current), task, task ? AskState(*task) : 0);
    return state >= 0 ? state : KalObjectPane::IsCommandEnabled(command);
}

int KalTaskView::IsCommandChecked(int command)
{
    // Commands outside this list go to the base class before the cursor's task is looked at, so a
    // missing task clears the check marks of these commands only.
    const bool ours = command == IDM_COMPLETED || command == IDM_PRIVATE || KalIsPriorityCommand(command) ||
                      command == IDM_CONFIRM_SET || command == IDM_CONFIRM_ACCEPT || command == IDM_CONFIRM_DENY ||
                      command == IDM_CONFIRM_REMOVE;
    if (!ours)
        return KalObjectPane::IsCommandChecked(command);
    const OmbraAufgabe* task = CursorTask();
    if (!task)
        return 0;
    // A negative state leaves the command to the priority comparison below.
    const int state = KalTaskCommandChecked(command, *task, AskState(*task));
    if (state >= 0)
        return state;
    const int priority = task->GetPrioritaet();
    if (command == IDM_PRIORITY_NONE)
        return priority > 0 ? 0 : 1;
    // The priority commands are numbered upwards from IDM_PRIORITY_NONE, so the command with id
    // IDM_PRIORITY_NONE + 3 is checked for priority 3. Renumbering them would break this.
    return priority == command - IDM_PRIORITY_NONE ? 1 : 0;
}

void KalTaskView::FillContextMenu(HMENU popup)
{
    KalAppendMenuResource(popup, Module(), IDR_TASKPANE_CONTEXT);
}

// Splits an editor's result into Reload's two arguments: -1 gives Reload(1, 0), 0 gives Reload(0,
// 0) and 42 gives Reload(0, 42).
void KalTaskView::ReloadAfter(int32_t result)
{
    Reload(result < 0 ? 1 : 0, result > 0 ? result : 0);
}

void KalTaskView::ExecuteCommand(int command)
{
    SysGrid* grid = GridAt(m_current);
    const int row = grid ? CursorRow(m_current) : 0;
    OmbraAufgabe* task = CursorTask();
    if (command == IDM_PROPERTIES) {
        if (!grid || row == 0 || !m_delegate)
            return;
        if (!task) {
            KalObjectPane::ExecuteCommand(IDM_NEW_TASK);
            return;
        }
        // The cast is unchecked, so IsWiederkehrend may be true only for objects that really are
        // OmbraAufgabeW.
        const int32_t r = task->IsWiederkehrend() ? m_delegate->EditAufgabeW(static_cast<OmbraAufgabeW*>(task), 0)
                                                  : m_delegate->EditAufgabe(task, 0);
        ReloadAfter(r);
        UpdateToolbar();
        return;
    }
    // False means the command was not handled there; it then goes to the base class.
    if (!KalTaskExecuteCommand(*this, command, grid, task, m_window, m_delegate))
        KalObjectPane::ExecuteCommand(command);
}

// Reaches the base class's handling directly. Calling ExecuteCommand instead would come back
// through this class's own dispatch.
void KalTaskView::BaseCommand(int command)
{
    KalObjectPane::ExecuteCommand(command);
}

void KalTaskView::ChangeTask(int command)
{
    OmbraAufgabe* task = CursorTask();
    if (!task || !m_delegate)
        return;
    // The command is applied with a separate copy beside the listed task. The copy is freed on
    // return, whether or not the save succeeds.
    std::unique_ptr<OmbraAufgabe> changed = KalTaskCopy(*task);
    int32_t link = 0;
    // The view reloads only after a successful save; link stays 0 unless the save sets it.
    if (KalSaveTaskChange(*m_delegate, *task, *changed, command, &link))
        Reload(0, link);
}

void KalTaskView::ChangeConfirmation(int command)
{
    OmbraAufgabe* task = CursorTask();
    if (!task || !m_delegate)
        return;
    int32_t link = 0;
    // Works without a copy, unlike ChangeTask, but also needs the id of the current grid's
    // calendar.
    if (KalSaveTaskConfirmation(*m_delegate, *m_kalender, *task, KalIdOf(m_current), command, &link))
        Reload(0, link);
}

void KalTaskView::Paste()
{
    SysGrid* grid = GridAt(m_current);
    // Without a task on the clipboard, this is an ordinary text paste into the grid's cell editor.
    if (!KalClipboardHasFormat(KalClipboardAufgabeFormat)) {
        if (grid && grid->IsEditActive()) {
            SendMessageA(grid->GetEditWindow(), WM_PASTE, 0, 0);
            return;
        }
        // Only column 1 has an editor opened for the paste. The focus test keeps the text from
        // going to an editor that did not really open.
        if (grid && CursorColumn(m_current) == 1) {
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
    // The pasted task belongs to the current grid's calendar alone.
    int32_t out = 0;
    if (!KalSaveTaskFromClipboard(m_window, Module(), *m_delegate, *m_kalender, kal, &out))
        return;
    // The view reloads before the base class handles the paste, so the base class runs with the
    // new task already saved.
    ReloadAfter(out);
    KalObjectPane::ExecuteCommand(IDM_PASTE);
}

void KalTaskView::ExportTask()
{
    // Tested before the dialog, so that no file name is asked for when there is nothing to export.
    if (!CursorTask())
        return;
    char file[300] = {};
    DWORD filterIndex = 1;
    if (!KalAskTaskExportFile(m_window, Module(), m_delegate,
                              {IDS_TASKVIEW_FILTER_ICALENDAR, IDS_TASKVIEW_FILTER_VCALENDAR, IDS_TASKVIEW_EXPORT_TITLE},
                              OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_LONGNAMES, file, &filterIndex))
        return;
    OmbraAufgabe* task = CursorTask();   // the list may have been reloaded meanwhile
    if (!task)
        return;
    const OmbraBenutzer* kal = KalOf(m_current);
    // A missing calendar is reported with the same message as a failed write.
    if (!kal || !KalWriteTaskExport(*m_kalender, file, filterIndex, *task, kal)) {
        // Lives to the end of this block and so spans the modal message box.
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
    // The hold spans the whole mailing, during which the task pointer fetched above is in use.
    KalRefreshHold hold(m_delegate);
    KalMailTask(m_window, Module(), m_kalender, task, kal, toInstallation,
                {IDS_TASKVIEW_MAIL_NO_SERVER, IDS_TASKVIEW_NOTE, IDS_TASKVIEW_MAIL_FAILED, IDS_TASKVIEW_NOTE});
}
