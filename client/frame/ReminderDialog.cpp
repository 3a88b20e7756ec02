// The modeless reminder dialog (ReminderDialog.h).
#include "ReminderDialog.h"

#include "ClientTexts.h"
#include "KalReminderRules.h"
#include "ObjectHooks.h"
#include "ProgramSound.h"
#include "OmbraKalender.h"
#include "ReminderDialogModel.h"
#include "ResString.h"

#include <cstdint>
#include <string>

namespace {

// The dialog's state lives in window properties. This one also marks a window as a reminder dialog
// for IsReminderDialog, so it must be present exactly as long as the dialog holds its record.
constexpr const char* kRecordProp = "Erinnerung";
constexpr const char* kDateProp = "DatumObjekt";
constexpr int kCalendarFileSet = 30;

// What CreateDialogParamA hands to WM_INITDIALOG: the record, and whether the dialog took it.
struct Creation {
    OmbraErinnerung* record;
    // Set once the property holds the record; from then on WM_DESTROY frees it and the creator
    // must let go.
    bool taken;
};

HINSTANCE ModuleOf(HWND dialog)
{
    return HINSTANCE(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
}

OmbraErinnerung* RecordOf(HWND dialog)
{
    return static_cast<OmbraErinnerung*>(GetPropA(dialog, kRecordProp));
}

BOOL OnInitDialog(HWND dialog, LPARAM lParam)
{
    // Creation lies on the stack of CreateReminderDialog. It may be used here because
    // WM_INITDIALOG arrives before CreateDialogParamA returns, but its address must not be kept.
    auto* creation = reinterpret_cast<Creation*>(lParam);
    OmbraErinnerung* record = creation ? creation->record : nullptr;
    if (!record)
        return FALSE;
    SetPropA(dialog, kRecordProp, record);
    creation->taken = true;
    HINSTANCE module = ModuleOf(dialog);

    HWND delays = GetDlgItem(dialog, ReminderDialogIds::kDelays);
    SendMessageA(delays, CB_RESETCONTENT, 0, 0);
    // RemindAgain passes the list index on as the delay choice, so the texts have to be added in
    // the order of the delays.
    for (int i = 0; i < KalReminderDelayCount; ++i) {
        std::string text = LoadResString(module, UINT(IDS_REMINDER_DELAY_FIRST + i));
        SendMessageA(delays, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }

    // The hook may have to wait for another thread, so it is asked before the engine below is
    // opened.
    int askRight = CallAskRightHook(record->GetObjectId());
    ReminderDialogText shown;
    {
        OmbraKalender engine(kCalendarFileSet);
        shown = ComposeReminderText(engine, *record, askRight, LoadResString(module, IDS_REMINDER_NO_RIGHTS),
                                    LoadResString(module, IDS_REMINDER_OBJECT_GONE));
    }
    SendDlgItemMessageA(dialog, ReminderDialogIds::kText, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.text.c_str()));
    // The day number itself is stored in place of a handle, so there is nothing to free; OnCommand
    // casts it back.
    SetPropA(dialog, kDateProp, reinterpret_cast<HANDLE>(uintptr_t(shown.date.GetValue())));
    PlayProgramFolderSound("alarm.wav");
    return TRUE;
}

void RemindAgain(HWND dialog)
{
    LRESULT chosen = SendDlgItemMessageA(dialog, ReminderDialogIds::kDelays, CB_GETCURSEL, 0, 0);
    OmbraErinnerung* record = RecordOf(dialog);
    // Without a chosen delay CB_GETCURSEL gives CB_ERR, and the dialog closes with the stored
    // reminder unchanged.
    if (chosen != CB_ERR && record) {
        XDatum today;
        XTime now;
        today.SetLocal();
        now.SetCurrent();
        OmbraKalender engine(kCalendarFileSet);
        SaveReminderDelay(engine, *record, int(chosen), today, now);
    }
    DestroyWindow(dialog);
}

void OnCommand(HWND dialog, int id)
{
    switch (id) {
    case ReminderDialogIds::kOk: DestroyWindow(dialog); break;
    case ReminderDialogIds::kShow: {
        XDatum date;
        date.SetValue(uint32_t(reinterpret_cast<uintptr_t>(GetPropA(dialog, kDateProp))));
        if (OmbraErinnerung* record = RecordOf(dialog))
            CallShowObjectHook(date, record->GetObjectId());
        break;
    }
    default: RemindAgain(dialog); break;
    }
}

void OnDestroy(HWND dialog)
{
    // RemovePropA hands back the stored pointer and clears the property in one step, so the record
    // is deleted once. If the dialog never took a record the pointer is null and delete does
    // nothing.
    delete static_cast<OmbraErinnerung*>(RemovePropA(dialog, kRecordProp));
    RemovePropA(dialog, kDateProp);
}

}   // namespace

HWND CreateReminderDialog(HINSTANCE instance, HWND owner, std::unique_ptr<OmbraErinnerung> record)
{
    Creation creation{record.get(), false};
    HWND dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_REMINDER), owner, &ReminderDlgProc,
                                     reinterpret_cast<LPARAM>(&creation));
    // The test is on taken and not on the returned handle: a dialog destroyed during creation has
    // already freed the record, although the handle is null. If WM_INITDIALOG was never reached,
    // taken stays false and the unique_ptr frees the record on return.
    if (creation.taken)
        record.release();   // the dialog frees it, also when creation failed later
    return dialog;
}

INT_PTR CALLBACK ReminderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog, lParam);
    case WM_COMMAND:
        // Notifications such as a new selection in the delay list carry a nonzero code. Without
        // this test, choosing a delay would reach the default branch of OnCommand and close the
        // dialog.
        if (HIWORD(wParam) != 0)
            return 0;
        OnCommand(dialog, LOWORD(wParam));
        return TRUE;
    case WM_DESTROY: OnDestroy(dialog); return 0;
    default: return 0;
    }
}

bool IsReminderDialog(HWND window)
{
    return window && IsWindow(window) && GetPropA(window, kRecordProp) != nullptr;
}
