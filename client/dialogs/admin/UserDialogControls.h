#pragma once
// Control plumbing shared by the users dialog (136) and the rights-schema dialog (200): the
// answers of private messages, message boxes from the texts, list boxes and combo boxes by
// item data, the calendar lists and the KalRechtMask boxes. Win32 only.
#include <windows.h>

#include <cstdint>
#include <string>

class OmbraKalender;
class OmbraLogin;

// The private messages of the administration dialogs.
namespace AdminMessage {
constexpr UINT FillList = 1690, LoadSelected = 1691, StoreShown = 1692, ShowRights = 1693, TakeRights = 1694;
}

// Answers a message of a dialog procedure through DWLP_MSGRESULT.
INT_PTR AnswerDialogMessage(HWND dialog, LONG_PTR result);
// A message box of the texts (UserDialogTexts.h) owned by the dialog; its answer.
int ShowUserText(HWND owner, int text, int caption, UINT style);
// The report of a store that failed, with the error of the slot.
void ShowStoreFailed(HWND owner);

// A combo box (combo true) or list box control: the item data of the selection (0 none),
// selecting the entry of an item data (none when absent), adding an entry.
int32_t SelectedItemData(HWND dialog, int id, bool combo);
void SelectItemData(HWND dialog, int id, bool combo, int32_t data);
void AddItem(HWND dialog, int id, bool combo, const std::string& text, int32_t data);
void ClearItems(HWND dialog, int id, bool combo);
// The engine's local calendars (no server name), in list order, added to the control.
void AddLocalCalendars(HWND dialog, int id, bool combo, OmbraKalender& engine);
// At most max characters of a control's text.
std::string DialogItemText(HWND dialog, int id, int max);

// The rights boxes: enable or disable the 13 boxes and the 4 "All" boxes; tick the 13 from a
// mask (clearAll: clear the "All" boxes as well); the mask of the ticked boxes.
void EnableRightsBoxes(HWND dialog, bool enable);
void ShowRightsMask(HWND dialog, int32_t mask, bool clearAll);
int32_t TickedRightsMask(HWND dialog);
// An "All" box clicked: its group follows it. A rights box clicked: when now clear, its
// group's "All" box is cleared. false for an id that is neither.
bool OnRightsAllBox(HWND dialog, int id);
bool OnRightsBox(HWND dialog, int id);
