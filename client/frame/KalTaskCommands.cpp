/*
 * Decides for a task window whether a shared command is enabled, checked or handled, and carries
 * out the saves, export, mail, drawing and questions behind it. KalTaskExecuteCommand sends a
 * command to the host, whose methods can then call the save functions here with the task they
 * choose. The changing functions follow one pattern: they keep a copy of the task as it was, alter
 * the task or a second copy, and give both to SaveAufgabeChecked, where a result above 0 means
 * stored. Dialogs run under a KalRefreshHold, which ends on every return path.
 */
#include "KalTaskCommands.h"

#include <commdlg.h>

#include <memory>
#include <string>
#include <vector>

#include "KalBitmapDrawing.h"
#include "KalClipboard.h"
#include "KalCommandIds.h"
#include "KalExportVCal.h"
#include "KalPasteRules.h"
#include "KalTaskPane.h"
#include "KalTaskPaneTexts.h"
#include "KalWindow.h"
#include "MapiMailer.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "OmbraLogin.h"
#include "ResString.h"
#include "SysGrid.h"

using namespace sysgrid;

// The test needs the priority ids to be consecutive, and KalSaveTaskChange relies on the same
// order when it turns a command into a number.
bool KalIsPriorityCommand(int command)
{
    return command >= IDM_PRIORITY_NONE && command <= IDM_PRIORITY_10;
}

int KalTaskCommandEnabled(int command, SysGrid* grid, int cursorX, const OmbraAufgabe* task, int askState)
{
    switch (command) {
    case IDM_PRINT: return 1;
    case IDM_COPY:
    case IDM_CUT:
        // While a cell is being edited, copy and cut mean the edit's text and not the task, so
        // they need a selection: from 4 to 4 is only a caret and gives 0, from 4 to 9 gives 1.
        if (grid && grid->IsEditActive()) {
            DWORD from = 0, to = 0;
            SendMessageA(grid->GetEditWindow(), EM_GETSEL, WPARAM(&from), LPARAM(&to));
            return from != to ? 1 : 0;
        }
        return task ? 1 : 0;
    case IDM_PASTE:
        // A task on the clipboard can be pasted wherever the cursor is, even without a grid. Plain
        // text needs the cursor in column 1, the text column.
        if (KalClipboardHasFormat(KalClipboardAufgabeFormat))
            return 1;
        return grid && cursorX == 1 && KalClipboardHasText() ? 1 : 0;
    case IDM_SHOW_MEMBER:
    case IDM_MEMBER_INFO: return task && task->GetMnr() != 0 ? 1 : 0;
    case IDM_MAIL_TO_INSTALLATION:
    case IDM_MAIL_TO_RECIPIENT:
    case IDM_COMPLETED:
    case IDM_PRIVATE:
    case IDM_EXPORT_OBJECT: return task ? 1 : 0;
    // Setting a mark is refused only when it is set already, while the other three need an
    // existing mark. State 0 enables set alone, state 1 all but set, and states 2 and 3 enable all
    // four.
    case IDM_CONFIRM_SET: return task && askState != 1 ? 1 : 0;
    case IDM_CONFIRM_ACCEPT:
    case IDM_CONFIRM_DENY:
    case IDM_CONFIRM_REMOVE: return task && askState > 0 ? 1 : 0;
    }
    if (KalIsPriorityCommand(command))
        return task ? 1 : 0;
    return -1;
}

int KalTaskCommandChecked(int command, const OmbraAufgabe& task, int askState)
{
    switch (command) {
    case IDM_COMPLETED: return task.GetErledigt() ? 1 : 0;
    case IDM_PRIVATE: return task.GetPrivate() ? 1 : 0;
    case IDM_CONFIRM_SET: return askState == 1;
    case IDM_CONFIRM_ACCEPT: return askState == 2;
    case IDM_CONFIRM_DENY: return askState == 3;
    case IDM_CONFIRM_REMOVE: return askState == 0;
    }
    return -1;
}

// The result says whether the command belongs here, not whether anything was done: copy without a
// task still returns true, so the caller does not try it elsewhere.
bool KalTaskExecuteCommand(KalTaskCommandHost& host, int command, SysGrid* grid, OmbraAufgabe* task, HWND window,
                           KalWindow* delegate)
{
    switch (command) {
    case IDM_COPY:
    case IDM_CUT:
        // The same test as in KalTaskCommandEnabled, so the command acts on what its enabled state
        // was judged by. The edit window does the clipboard work itself.
        if (grid && grid->IsEditActive()) {
            SendMessageA(grid->GetEditWindow(), command == IDM_COPY ? WM_COPY : WM_CUT, 0, 0);
            return true;
        }
        if (!task)
            return true;
        // The clipboard is filled, with 1 as the mark of a cut, before the host's base handling
        // sees the command.
        KalClipboardWrite(window, *task, command == IDM_CUT ? 1 : 0);
        host.BaseCommand(command);
        return true;
    case IDM_PASTE: host.Paste(); return true;
    case IDM_PRINT: host.Print(); return true;
    case IDM_SHOW_MEMBER:
    case IDM_MEMBER_INFO:
        // Both reach the host's member display; the host decides what it shows.
        if (task && task->GetMnr() != 0 && delegate)
            delegate->ShowMember(task->GetFendral(), task->GetMnr());
        return true;
    case IDM_MAIL_TO_INSTALLATION:
    case IDM_MAIL_TO_RECIPIENT:
        if (task)
            host.MailTask(command == IDM_MAIL_TO_INSTALLATION);
        return true;
    case IDM_COMPLETED:
    case IDM_PRIVATE: host.ChangeTask(command); return true;
    case IDM_CONFIRM_SET:
    case IDM_CONFIRM_ACCEPT:
    case IDM_CONFIRM_DENY:
    case IDM_CONFIRM_REMOVE: host.ChangeConfirmation(command); return true;
    case IDM_EXPORT_OBJECT:
        if (task)
            host.ExportTask();
        return true;
    }
    if (KalIsPriorityCommand(command)) {
        host.ChangeTask(command);
        return true;
    }
    return false;
}

// The link is read before the save and is filled in even when the save fails.
bool KalSaveTaskChange(KalWindow& delegate, OmbraAufgabe& task, OmbraAufgabe& changed, int command, int32_t* link)
{
    // The copy must come before any setter, because changed may be task itself; otherwise the save
    // would compare the new state with itself.
    std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(task);
    if (command == IDM_COMPLETED)
        changed.SetErledigt(task.GetErledigt() ? 0 : 1);
    else if (command == IDM_PRIVATE)
        changed.SetPrivate(task.GetPrivate() ? 0 : 1);
    else
        changed.SetPrioritaet(command - IDM_PRIORITY_NONE);
    int32_t out = 0;
    *link = task.GetLinkedKalId();
    return delegate.SaveAufgabeChecked(previous.get(), &changed, &out) > 0;
}

bool KalSaveTaskText(KalWindow& delegate, OmbraAufgabe& task, OmbraAufgabe& previous, const std::string& text)
{
    task.SetText(String(text.c_str()));
    int32_t out = 0;
    if (delegate.SaveAufgabeChecked(&previous, &task, &out) > 0)
        return true;
    // The listed task is changed before the save, so a refusal has to put the old text back or the
    // list would differ from what is stored.
    task.SetText(previous.GetText());
    return false;
}

bool KalSaveTaskConfirmation(KalWindow& delegate, OmbraKalender& kalender, const OmbraAufgabe& task, int32_t kal,
                             int command, int32_t* link)
{
    std::unique_ptr<OmbraAufgabe> previous = KalTaskCopy(task);
    std::unique_ptr<OmbraAufgabe> changed = KalTaskCopy(task);
    const OmbraLogin* login = kalender.GetAktLogin();
    const int32_t loginId = login ? login->GetId() : 0;
    // Accepting or denying keeps the login that is recorded with the mark and takes the current
    // one only if none is recorded. With 7 recorded and 9 logged on, accept writes state 2 with
    // login 7, while set writes state 1 with login 9.
    int32_t marking = task.GetIdList().GetAskLogin(kal);
    if (marking == 0)
        marking = loginId;
    OmbraBenIdList& list = changed->GetIdList();
    switch (command) {
    case IDM_CONFIRM_SET: list.SetAsk(kal, 1, loginId); break;
    case IDM_CONFIRM_ACCEPT: list.SetAsk(kal, 2, marking); break;
    case IDM_CONFIRM_DENY: list.SetAsk(kal, 3, marking); break;
    // Removing the mark clears its state and its login together.
    default: list.SetAsk(kal, 0, 0); break;
    }
    int32_t out = 0;
    *link = task.GetLinkedKalId();
    return delegate.SaveAufgabeChecked(previous.get(), changed.get(), &out) > 0;
}

bool KalSaveTaskFromClipboard(HWND window, HINSTANCE module, KalWindow& delegate, OmbraKalender& kalender,
                              int32_t onlyKal, int32_t* out)
{
    std::unique_ptr<OmbraObject> object;
    int32_t cut = 0;
    const int result = KalClipboardRead(window, KalClipboardAufgabeFormat, object, &cut);
    if (result != KalClipboardOk || !object) {
        KalClipboardTellRefused(window, module, result);
        return false;
    }
    // The cast relies on the read above having asked for the task format.
    auto* pasted = static_cast<OmbraAufgabe*>(object.get());
    // A cut task gets no new id, because it is saved as a change of the pasted original. A copy
    // draws a fresh id and is saved with a null previous state, which makes it a new task.
    std::unique_ptr<OmbraAufgabe> task =
        KalPasteAufgabe(*pasted, cut ? 1 : 0, kalender.GetDatum(), cut ? 0 : kalender.GetNextId(1));
    if (onlyKal) {
        task->GetIdList().ClearList();
        task->GetIdList().AddId(onlyKal);
    }
    *out = 0;
    // True only tells that the clipboard could be read; the caller learns the outcome of the save
    // from out.
    delegate.SaveAufgabeChecked(cut ? pasted : nullptr, task.get(), out);
    return true;
}

bool KalAskTaskExportFile(HWND window, HINSTANCE module, KalWindow* delegate, const KalTaskExportTexts& texts,
                          DWORD flags, char* file, DWORD* filterIndex)
{
    // The dialog wants pairs of label and pattern, each ended by a zero character, with one more
    // zero after the last. The zeros are appended as single characters because a C string would
    // stop at them.
    const std::string filters = LoadResString(module, texts.filterICalendar) + '\0' + "*.ics" + '\0' +
                                LoadResString(module, texts.filterVCalendar) + '\0' + "*.vcs" + '\0' + '\0';
    const std::string title = LoadResString(module, texts.title);
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = 1;
    // The buffer is input as well as output: its text is shown as the proposed name, so the caller
    // must have put a terminated string there, even an empty one.
    dialog.lpstrFile = file;
    dialog.nMaxFile = 299;
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = "ics";
    dialog.Flags = flags;
    // The dialog runs its own message loop, in which a refresh could otherwise arrive.
    KalRefreshHold hold(delegate);
    if (!GetSaveFileNameA(&dialog))
        return false;
    *filterIndex = dialog.nFilterIndex;
    return true;
}

bool KalWriteTaskExport(OmbraKalender& kalender, const char* file, DWORD filterIndex, const OmbraAufgabe& task,
                        const OmbraBenutzer* kal)
{
    KalExportVCal exporter;
    // The exporter numbers the formats the other way round: filter 2 is passed as 1, every other
    // filter as 2.
    if (exporter.OpenFile(file, filterIndex == 2 ? 1 : 2) == 0)
        return false;
    const String uniqueId = kalender.ConnectionGetExternalUniqueId(kal);
    const int32_t externalKal = kalender.ConnectionGetExternalKalId(kal);
    const bool ok =
        uniqueId.Length() > 0 && externalKal != 0 && exporter.WriteAufgabe(task, kal, uniqueId, externalKal);
    // CloseFile stands first so that it runs even when nothing was written; with ok in front, the
    // short circuit would leave the file open.
    return exporter.CloseFile() != 0 && ok;
}

void KalMailTask(HWND window, HINSTANCE module, OmbraKalender* kalender, OmbraAufgabe* task, const OmbraBenutzer* kal,
                 int toInstallation, const KalTaskMailTexts& texts)
{
    const String uniqueId = kalender->ConnectionGetExternalUniqueId(kal);
    const int32_t externalKal = kalender->ConnectionGetExternalKalId(kal);
    if (uniqueId.Length() == 0 || externalKal == 0) {
        MessageBoxA(window, LoadResString(module, texts.noServer).c_str(),
                    LoadResString(module, texts.noServerCaption).c_str(), MB_ICONEXCLAMATION);
        return;
    }
    // The mailer logs on (perhaps with the mail program's logon dialog) only for a mail that goes.
    MapiMailer mailer(window, kalender);
    if (!mailer.SendAufgabe(task, kal, uniqueId, externalKal, toInstallation ? 1 : 0))
        MessageBoxA(window, LoadResString(module, texts.failed).c_str(),
                    LoadResString(module, texts.failedCaption).c_str(), MB_ICONEXCLAMATION);
}

// Works from back to front: overdue pattern, then symbols, then the shift of the text that the
// grid has yet to draw.
void KalDrawTaskSymbols(HDC dc, void* recordPointer, const OmbraAufgabe& task, SysGrid& grid,
                        const KalTaskPaneOptions& options, OmbraKalender& kalender, int32_t taskKal, HINSTANCE module)
{
    auto* record = static_cast<GridTextRecord*>(recordPointer);
    const int rowHeight = grid.GetRowHeight(record->row);
    // A row of 16 pixels gets the small symbols, one of 17 the large ones.
    const int large = rowHeight >= 17;
    const std::vector<KalSymbolIds> symbols = KalTaskSymbols(task, options, taskKal, large, record->selected);
    const KalSymbolLayout layout = KalTaskSymbolLayout(int(symbols.size()), record->bottom - record->top, rowHeight);

    const int saved = SaveDC(dc);
    RECT cell = {record->left, record->top - 2, record->right, record->bottom};
    if (options.showOverdue && kalender.IsDue(&task)) {
        HBITMAP pattern =
            LoadBitmapA(module, MAKEINTRESOURCEA(record->selected ? IDB_TASK_OVERDUE_SELECTED : IDB_TASK_OVERDUE));
        if (pattern) {
            HBRUSH brush = CreatePatternBrush(pattern);
            RECT fill = cell;
            fill.bottom -= 1;
            FillRect(dc, &fill, brush);
            DeleteObject(brush);
            DeleteObject(pattern);
        }
    }
    IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    for (size_t k = 0; k < symbols.size(); ++k)
        if (symbols[k].bitmap)
            DrawBitmap(dc, cell.left + layout.X(int(k)), cell.top + layout.Y(int(k)), WORD(symbols[k].bitmap),
                       WORD(symbols[k].mask), layout.size);
    // This also removes the clipping, which would otherwise still apply to whatever is drawn next.
    RestoreDC(dc, saved);
    // The grid reads the left edge back from the record, so the shift is added only after the
    // symbols have been placed from the old edge.
    record->left += layout.TextShift();
}

int KalAskDeleteTask(HWND window, HINSTANCE module, KalWindow* delegate, const KalTaskPaneOptions& options,
                     const OmbraAufgabe& task)
{
    if (!options.confirmDelete)
        return 1;
    KalRefreshHold hold(delegate);
    const std::string question = FormatResString(module, IDS_TASK_DELETE_QUESTION, {task.GetText().GetS()});
    // The second button, No, is the default, so a hasty Enter deletes nothing. Cancel counts as
    // No.
    const int answer = MessageBoxA(window, question.c_str(), LoadResString(module, IDS_TASK_DELETE_CAPTION).c_str(),
                                   MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    return answer == IDYES ? 1 : 0;
}

// Row 0 is the header, rows 1 to count are tasks and count + 1 is the new-task row. With 3 tasks,
// row 4 accepts only column 1, and rows 0 and 5 accept nothing.
int KalTaskMayEdit(int column, int row, int count)
{
    if (row == count + 1)
        return column == 1 ? 1 : 0;
    return row < 1 || row > count ? 0 : 1;
}

void KalTaskHeaderPictureSize(int32_t* size)
{
    if (size) {
        size[0] = 7;
        size[1] = 7;
    }
}

void KalDrawTaskHeaderPicture(HDC dc, int width, int height)
{
    RECT r = {1, 1, width - 2, height - 2};
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &r, grey);
    DeleteObject(grey);
    // Centres the 7-pixel symbol: at width 20 it starts at 6 and covers 6 to 12.
    DrawBitmap(dc, width / 2 - 4, height / 2 - 4, IDB_TASK_HEADER, 0, 7);
}

int KalAskTypingEdit(HWND window, HINSTANCE module, KalWindow* delegate, const KalTaskPaneOptions& options, int row,
                     int count)
{
    if (!options.confirmTyping || row == count + 1)
        return 0;
    KalRefreshHold hold(delegate);
    const int answer =
        MessageBoxA(window, LoadResString(module, IDS_TASK_TYPING_QUESTION).c_str(),
                    LoadResString(module, IDS_TASK_TYPING_CAPTION).c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    // The answer is inverted compared with KalAskDeleteTask: 0 lets the typing go on, and both No
    // and Cancel refuse it.
    return answer == IDYES ? 0 : 1;
}

// The minus sign asks for the height of the characters instead of the whole line cell. The caller
// has to see that the font is deleted: the pane does so for its normal font, the grid for the
// struck-through one.
HFONT KalTaskGridFont(int height, int strikeOut)
{
    return CreateFontA(-height, 0, 0, 0, FW_DONTCARE, 0, 0, strikeOut ? TRUE : FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}
