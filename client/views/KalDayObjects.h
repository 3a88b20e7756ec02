// What the day view and the week view share: the object commands (confirmation state, checked
// and enabled marks, the object dialog, copy, cut and paste, the mark saves, mail and export of
// the selected object), the selection's times, the quick entry's editor, the key and delete
// questions, the context menu's items and the window's scroll bars. The views pass in what
// differs: the selected objects, the column's calendar and their own texts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "KalDayPaste.h"
#include "KalDaySelection.h"
#include "OmbraKalender.h"

class KalWindow;

// Whether the quick entry's editor is shown.
bool KalEditorShown(HWND editor);

// The confirmation state of the selected object for its calendar (-1 without an object).
int32_t KalAskState(OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin, int32_t columnKal);

// The checked state of the completed, private and confirmation commands in *checked; false for
// any other command.
bool KalMarkChecked(int command, OmbraEreignis* event, OmbraTermin* termin, int32_t ask, int* checked);

// The enabled state of paste, the member commands and the confirmation commands in *enabled;
// false for any other command.
bool KalObjectEnabled(int command, HWND editor, OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin,
                      int32_t columnKal, int* enabled);

// The start or end time of the selection: the selected appointment's (none selected: no time) or
// the range's; no time for an event row.
XTime KalSelectionTime(const KalDaySelection& selection, const OmbraTermin* selectedTermin, int minutesPerRow,
                       bool end);

// Opens the dialog of the selected event or appointment (one of them set), reloads with its
// result and tells the month navigator that its marks changed.
void KalEditObject(KalWindow* delegate, OmbraEreignis* event, OmbraTermin* termin,
                   const std::function<void(int mode, int32_t kalId)>& reload);

// Copy or cut: the editor's text while it is shown, else the selected object. False where the
// user may not copy the appointment of that calendar (the calendar window handles the command).
bool KalCopyOrCut(HWND window, HWND editor, OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin,
                  int32_t columnKal, int command);

// Reads the object to paste from the clipboard into *pasted. Without one (the refusal told), text
// on the clipboard goes into the quick entry (startEdit shows it) and the result is false.
bool KalReadPasted(HWND window, HWND editor, const std::function<void()>& startEdit,
                   std::unique_ptr<OmbraObject>* pasted, int32_t* cut);

// Where a pasted object goes for this selection: the event rows, the selected appointment's
// time or the selected range. False where the selection takes no paste.
bool KalPasteTargetOf(OmbraKalender* kalender, const KalDaySelection& selection, OmbraTermin* selectedTermin,
                      OmbraBenutzer* selectedKal, int minutesPerRow, KalPasteTarget* target);

// Saves the pasted object at the target and tells the month navigator; returns the save's
// result. *ownDate gets a one-off appointment's own date.
int32_t KalSavePasted(KalWindow* delegate, OmbraKalender* kalender, OmbraObject* pasted, int32_t cut,
                      KalPasteTarget target, XDatum* ownDate);

// Toggles completed or private, or sets the confirmation, on a copy of the selected object (one
// of event and termin set) and saves it guarded; returns the save's result.
int KalSaveMark(KalWindow* delegate, OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin,
                int32_t columnKal, int command);

enum KalMailResult { KalMailNothing, KalMailSent, KalMailNoServer, KalMailFailed };

// Mails the selected object to its installation or to a recipient (by command).
KalMailResult KalMailObject(HWND window, OmbraKalender* kalender, OmbraEreignis* event, OmbraTermin* termin,
                            int32_t columnKal, int command);

// Asks for the export file; false when the user cancels. *filterIndex: 1 iCalendar, 2 vCalendar.
bool KalAskExportFile(HWND owner, const char* filter, const char* title, char (&file)[300], int* filterIndex);

// Writes the selected object (if any) to the file; true when the export failed.
bool KalExportFailed(OmbraKalender* kalender, const char* file, int filterIndex, OmbraEreignis* event,
                     OmbraTermin* termin, int32_t columnKal);

// Whether a typed key may change the selected entry: yes without keyboard confirmation or for
// a new entry, else the user's answer to the question.
bool KalConfirmKeyEntry(HWND window, bool confirmKeyboard, bool changesEntry);

// Whether the object with this text may be deleted: yes without delete confirmation, else the
// user's answer to the question (textId: the event's or the appointment's).
bool KalConfirmDelete(HWND window, bool confirmDelete, UINT textId, const std::string& text);

// Takes the user's own calendar (else the first) from the event's calendars.
void KalRemoveEventCalendar(OmbraKalender* kalender, OmbraEreignis* event);

// Hands a key the view leaves to the calendar window, then updates the toolbar.
void KalPassKey(KalWindow* delegate, UINT message, int key);

// Gives the view's window its vertical and horizontal bars, always shown (disabled when there is
// nothing to scroll).
void KalAddScrollBars(HWND window);

// Appends the items of the view's context menu (its first popup) to the popup.
void KalAppendContextMenu(HMENU popup, int menuId);

// The quick entry's EDIT child (hidden, disabled) with the view's window procedure; *oldProc
// gets the EDIT class's.
HWND KalCreateQuickEditor(HWND parent, int id, WNDPROC proc, WNDPROC* oldProc);

// Gives the editor a new Arial font of this height; *held (the previous one, deleted) gets it.
void KalSetEditorFont(HWND editor, int height, HFONT* held);

// Ends the quick entry: hides the editor and, when the entry is stored (commit) from a shown
// editor, reads its text into *text and gives the view the focus back; false for a dropped entry.
bool KalTakeEditorText(HWND editor, HWND window, int commit, std::string* text);

// Escape (drop, 0) and Enter without Shift or Ctrl (store, 1) go to the parent as its notify
// message; true when handled.
bool KalQuickEditorKey(HWND editor, UINT message, WPARAM wParam, UINT notify);
