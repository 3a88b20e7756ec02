#pragma once
// KalTaskCommands: what the task pane (KalTaskPane) and the task view (KalTaskView) share: the
// command handling for the task at the cursor, and their grids' font, edit rule, header
// picture, symbols and questions. Win32 only.
//
// Each window says what differs: its task at the cursor, that task's calendar, the grid that
// has the cursor, its window and its texts. A window that lets a command through here keeps
// its own commands (properties) and hands the rest to KalObjectPane.
#include <windows.h>

#include <cstdint>
#include <string>

#include "KalTaskRows.h"

class KalWindow;
class OmbraBenutzer;
class OmbraKalender;
class SysGrid;

// What a window does for the shared commands: the pieces that read or change its own list.
class KalTaskCommandHost {
public:
    virtual void Paste() = 0;
    virtual void Print() = 0;
    virtual void MailTask(int toInstallation) = 0;
    virtual void ChangeTask(int command) = 0;
    virtual void ChangeConfirmation(int command) = 0;
    virtual void ExportTask() = 0;
    // The command as the window's KalObjectPane handles it.
    virtual void BaseCommand(int command) = 0;

protected:
    ~KalTaskCommandHost() = default;
};

// Whether command is one of the priorities (none to 10).
bool KalIsPriorityCommand(int command);

// The enabled state of a shared command: 1 or 0; -1 when command is not one of them. grid: the
// grid with the cursor (may be null); cursorX: its cursor column; askState: the task's
// confirmation mark in its calendar (0 without a task).
int KalTaskCommandEnabled(int command, SysGrid* grid, int cursorX, const OmbraAufgabe* task, int askState);

// The checked state of completed, private and the confirmation marks: 1 or 0; -1 for any
// other command.
int KalTaskCommandChecked(int command, const OmbraAufgabe& task, int askState);

// Runs a shared command; false when command is not one of them.
bool KalTaskExecuteCommand(KalTaskCommandHost& host, int command, SysGrid* grid, OmbraAufgabe* task, HWND window,
                           KalWindow* delegate);

// Completed, private or a priority changed on changed (task itself or a copy of it) and saved
// against a copy of task as it was; true when saved, with link the task's linked calendar.
bool KalSaveTaskChange(KalWindow& delegate, OmbraAufgabe& task, OmbraAufgabe& changed, int command, int32_t* link);

// A task's text changed from its grid, saved on the listed task itself (no reload follows): it
// takes the stored state, so that the next change of the row is checked against what is
// stored. Not stored, it keeps the text of previous (the grid shows the typed one). True when
// stored.
bool KalSaveTaskText(KalWindow& delegate, OmbraAufgabe& task, OmbraAufgabe& previous, const std::string& text);

// A confirmation mark of calendar kal set, accepted, denied or removed on a copy of task and
// saved; true when saved, with link the task's linked calendar.
bool KalSaveTaskConfirmation(KalWindow& delegate, OmbraKalender& kalender, const OmbraAufgabe& task, int32_t kal,
                             int command, int32_t* link);

// The task on the clipboard saved as a pasted task (moved when it was cut); onlyKal, when not 0,
// becomes its one calendar. False when the clipboard was refused (the user was told); out: what
// the save gave.
bool KalSaveTaskFromClipboard(HWND window, HINSTANCE module, KalWindow& delegate, OmbraKalender& kalender,
                              int32_t onlyKal, int32_t* out);

// The export's save dialog, with the calendar window's refresh held. The texts are the
// window's; file holds 300 characters. False when the dialog was cancelled.
struct KalTaskExportTexts {
    int filterICalendar;
    int filterVCalendar;
    int title;
};
bool KalAskTaskExportFile(HWND window, HINSTANCE module, KalWindow* delegate, const KalTaskExportTexts& texts,
                          DWORD flags, char* file, DWORD* filterIndex);

// The task written to file (filterIndex 2: vCalendar, else iCalendar) for calendar kal; false
// when the file could not be written or the calendar has no external identity.
bool KalWriteTaskExport(OmbraKalender& kalender, const char* file, DWORD filterIndex, const OmbraAufgabe& task,
                        const OmbraBenutzer* kal);

// The task mailed for calendar kal (to the installation or to a recipient), with a message
// when the calendar has no mail server identity or the mail did not go.
struct KalTaskMailTexts {
    int noServer;
    int noServerCaption;
    int failed;
    int failedCaption;
};
void KalMailTask(HWND window, HINSTANCE module, OmbraKalender* kalender, OmbraAufgabe* task, const OmbraBenutzer* kal,
                 int toInstallation, const KalTaskMailTexts& texts);

// Draws the symbols in front of the task's text in its cell (and the overdue pattern), and moves
// the text right past them. taskKal: the calendar the task is shown for.
void KalDrawTaskSymbols(HDC dc, void* record, const OmbraAufgabe& task, SysGrid& grid,
                        const KalTaskPaneOptions& options, OmbraKalender& kalender, int32_t taskKal, HINSTANCE module);

// The grids' font: Arial of that pixel height, struck through for completed tasks.
HFONT KalTaskGridFont(int height, int strikeOut);

// Whether a cell may be edited: the text of the new-task row, any cell of a task row.
int KalTaskMayEdit(int column, int row, int count);

// The size of the grid's header picture (7 x 7) into size[0] and size[1] (size may be null).
void KalTaskHeaderPictureSize(int32_t* size);

// The header picture: grey inside a one-pixel margin, the task symbol in its middle.
void KalDrawTaskHeaderPicture(HDC dc, int width, int height);

// Typing into a task row's cell when "AufSicherheitTastatur" is on: 0 to go on (yes), 1 to
// refuse it. The new-task row (count + 1) is never asked about.
int KalAskTypingEdit(HWND window, HINSTANCE module, KalWindow* delegate, const KalTaskPaneOptions& options, int row,
                     int count);

// The question before a task is deleted, when "AufSicherheitLoeschen" is on; 1 for yes.
int KalAskDeleteTask(HWND window, HINSTANCE module, KalWindow* delegate, const KalTaskPaneOptions& options,
                     const OmbraAufgabe& task);
