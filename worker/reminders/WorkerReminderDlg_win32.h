#pragma once
// The modeless reminder dialog of the worker (dialog 1, caption "Reminder"): the reminder's
// date and object text, "OK", "Remind again in" with its seven choices, "&Remind again".
// Windows only; what it shows and stores is ReminderDialogModel's.
//
// The tick makes one per handled reminder with CreateWorkerReminderDialog (no owner window;
// the host as creation parameter). At its initialisation the dialog takes the host as window
// property "TidoraWorker" and the reminder copy the host hands over (TakeDialogReminder) as
// property "Erinnerung", fills the choices, shows "%d/%d/%04d: " with the object's text (or
// "No rights for the object!") and plays "alarm.wav" (PlaySoundA looked up in "winmm.dll" at
// run time; without it the dialog opens silently). "OK" closes it; any other command (the
// "&Remind again" button, the close box) with a choice selected stores the reminder again
// (valid, at the chosen moment counted from now) and closes it; without a choice it only
// closes. The copy is deleted when the dialog is destroyed. The dialog lives on the thread
// that made it and gets its messages from that thread's message pump.
#include "OmbraErinnerung.h"
#include "XDateTime.h"

#include <windows.h>

#include <memory>

class OmbraKalender;

// The host must outlive every dialog it made (a reload of the settings leaves open dialogs
// open): the worker keeps one host for its process, not one per cycle.
class ReminderDialogHost {
public:
    virtual ~ReminderDialogHost() = default;
    // The reminder copy stored for the dialog being made (the context's reminder of the open
    // reminder dialog); the dialog owns it from then on.
    virtual std::unique_ptr<OmbraErinnerung> TakeDialogReminder() = 0;
    // WorkerContext::CheckReminderRights.
    virtual int CheckReminderRights(int32_t objectId) = 0;
    // A calendar engine on file set 30 for the dialog's own reads and its store.
    virtual OmbraKalender& DialogKalender() = 0;
    // The local date and time now.
    virtual XDateTime Now() = 0;
};

enum : int {
    ReminderDialogTextId = 100,
    ReminderDialogChoicesId = 101,
};

// Creates dialog 1 for the copy the host hands over; null when it could not be made.
HWND CreateWorkerReminderDialog(HINSTANCE instance, ReminderDialogHost* host);
INT_PTR CALLBACK WorkerReminderDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
