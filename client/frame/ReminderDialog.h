#pragma once
// The modeless reminder dialog (resource 1, ReminderDialog.rc), a window of the reminder
// thread. Win32 only; what it shows and stores comes from ReminderDialogModel.h.
//
// CreateReminderDialog makes the dialog, owned by the given window, on a record that it takes
// over in every case: the dialog keeps it as the property "Erinnerung" and frees it when it is
// destroyed; when the dialog cannot be made the record is freed at once. Null on failure.
//
// ReminderDlgProc:
//   WM_INITDIALOG: the seven delays (strings 671 to 677, none chosen); the text "dd.mm.yyyy: "
//     with the object's text, string 678 "No rights for the object!", or, for an object that
//     no longer exists, our text "The object of this reminder no longer exists.", in control
//     100; the occurrence date as the property "DatumObjekt" (day number); the sound
//     "alarm.wav" from the program's folder, played asynchronously through PlaySoundA of the
//     system folder's winmm.dll (no library, function or file: no sound). The permission asks
//     the ask-right hook first (CallAskRightHook), then the engine's test by kind.
//   WM_COMMAND (notification 0): OK (1) destroys the dialog; Show (1000) calls the show-object
//     hook with "DatumObjekt" and the object id and stays open; any other id (Remind again, 2,
//     also the close box) saves the chosen delay, when one is chosen, then destroys the dialog.
//   WM_DESTROY: the record is freed.
#include <windows.h>

#include <memory>

class OmbraErinnerung;

namespace ReminderDialogIds {
constexpr int kOk = 1;
constexpr int kRemindAgain = 2;
constexpr int kText = 100;
constexpr int kDelays = 101;
constexpr int kShow = 1000;
}   // namespace ReminderDialogIds

HWND CreateReminderDialog(HINSTANCE instance, HWND owner, std::unique_ptr<OmbraErinnerung> record);
INT_PTR CALLBACK ReminderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the window is a reminder dialog that still holds its record.
bool IsReminderDialog(HWND window);
