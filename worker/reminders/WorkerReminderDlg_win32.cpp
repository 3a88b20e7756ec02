// The worker's reminder dialog (see WorkerReminderDlg_win32.h).
#include "WorkerReminderDlg_win32.h"

#include "KalObjectType.h"
#include "OmbraKalender.h"
#include "ReminderDialogModel.h"
#include "ProgramSound.h"
#include "ReminderOccurrence.h"

#include <mmsystem.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Shows a reminder in a modeless window built from a template in memory. WM_INITDIALOG hands the
// host to OnInit, which takes over the reminder, attaches both to the window as properties and
// fills the controls. A button click reaches OnCommand, which may store a new moment through
// StoreRemindAgain and then destroys the window. The window owns the reminder until WM_DESTROY
// deletes it; the host is only borrowed and must outlive the window.
const char HostProperty[] = "TidoraWorker";
const char ReminderProperty[] = "Erinnerung";

// Dialog 1 as an in-memory template (dialog units; MS Sans Serif 8): the dialog lives in a
// library that links into the worker, so it carries its layout itself.
class DialogTemplate {
public:
    // Has to come first and be followed by exactly as many Item calls as items says, because the
    // system reads the controls one after another from the same bytes.
    void Header(DWORD style, short cx, short cy, const char* caption, short fontSize, const char* font, WORD items)
    {
        Align(4);
        Dword(style);
        Dword(0);
        Word(items);
        Word(0);
        Word(0);
        Word(WORD(cx));
        Word(WORD(cy));
        Word(0);   // no menu
        Word(0);   // the standard class
        Text(caption);
        // Font size and name belong in the template only because the style contains DS_SETFONT.
        Word(WORD(fontSize));
        Text(font);
    }
    void Item(DWORD style, short x, short y, short cx, short cy, int id, WORD classAtom, const char* text)
    {
        // Windows expects each control entry on a 4-byte boundary, and the text before it can end
        // off one.
        Align(4);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(WORD(x));
        Word(WORD(y));
        Word(WORD(cx));
        Word(WORD(cy));
        Word(WORD(id));
        // 0xFFFF announces a predefined class by number: 0x0080 is a button, 0x0082 a static text,
        // 0x0085 a combo box.
        Word(0xFFFF);
        Word(classAtom);
        Text(text);
        Word(0);   // no creation data
    }
    // Points into the vector, so it holds only while nothing more is appended and the object
    // lives.
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_bytes.data()); }

private:
    void Align(size_t n)
    {
        while (m_bytes.size() % n)
            m_bytes.push_back(0);
    }
    void Word(WORD w)
    {
        m_bytes.push_back(BYTE(w & 0xFF));
        m_bytes.push_back(BYTE(w >> 8));
    }
    void Dword(DWORD d)
    {
        Word(WORD(d & 0xFFFF));
        Word(WORD(d >> 16));
    }
    void Text(const char* text)
    {
        // Template texts are UTF-16. Each char is widened by itself, which suits the ASCII
        // captions used here; the cast keeps values above 127 from being sign-extended.
        for (const char* p = text; *p; ++p)
            Word(WORD(static_cast<unsigned char>(*p)));
        Word(0);
    }
    std::vector<BYTE> m_bytes;
};

const DLGTEMPLATE* ReminderTemplate()
{
    // Built on the first call and kept, so the returned pointer stays valid for later dialogs.
    static DialogTemplate t = [] {
        DialogTemplate d;
        d.Header(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 187, 111, "Reminder", 8,
                 "MS Sans Serif", 5);
        d.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 113, 7, 67, 14, IDOK, 0x0080, "OK");
        d.Item(BS_PUSHBUTTON | WS_TABSTOP, 113, 90, 67, 14, IDCANCEL, 0x0080, "&Remind again");
        d.Item(SS_LEFT, 7, 7, 95, 97, ReminderDialogTextId, 0x0082, "");
        d.Item(SS_LEFT, 113, 50, 68, 10, -1, 0x0082, "Remind again in");
        // The height of 84 includes the opened list, not just the closed box.
        d.Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 113, 69, 68, 84, ReminderDialogChoicesId, 0x0085, "");
        return d;
    }();
    return t.Get();
}

std::string ObjectText(OmbraObject* object, int32_t kind)
{
    if (!object)
        return std::string();
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW: return static_cast<OmbraTermin*>(object)->GetText().GetS();
    case KalObjectAufgabe:
    case KalObjectAufgabeW: return static_cast<OmbraAufgabe*>(object)->GetText().GetS();
    default: return static_cast<OmbraEreignis*>(object)->GetText().GetS();
    }
}

void OnInit(HWND window, ReminderDialogHost* host)
{
    SetPropA(window, HostProperty, host);
    // Ownership passes from the unique_ptr to the window property here; from now on only
    // WM_DESTROY frees the reminder.
    OmbraErinnerung* copy = host ? host->TakeDialogReminder().release() : nullptr;
    SetPropA(window, ReminderProperty, copy);
    HWND choices = GetDlgItem(window, ReminderDialogChoicesId);
    SendMessageA(choices, CB_RESETCONTENT, 0, 0);
    // The box has no sorting style, so its entries keep the array's order and the selected index
    // can be passed on as the choice.
    for (const char* c : RemindAgainChoices)
        SendMessageA(choices, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
    // Without a host or a reminder the window still opens, but with an empty text and no sound.
    if (!host || !copy)
        return;
    const int rights = host->CheckReminderRights(copy->GetObjectId());
    int32_t kind = 0;
    std::unique_ptr<OmbraObject> object = host->DialogKalender().GetObjectById(copy->GetObjectId(), &kind);
    const XDatum date = ReminderObjectDate(*copy, object.get());
    const std::string text = ReminderDialogText(date, rights && object, ObjectText(object.get(), kind));
    SetDlgItemTextA(window, ReminderDialogTextId, text.c_str());
    PlayProgramFolderSound("alarm.wav");
}

void OnCommand(HWND window, int id)
{
    auto* host = static_cast<ReminderDialogHost*>(GetPropA(window, HostProperty));
    auto* copy = static_cast<OmbraErinnerung*>(GetPropA(window, ReminderProperty));
    // Escape and the close box arrive as IDCANCEL, like the "Remind again" button, so they also
    // store a new moment when a delay is selected.
    if (id != IDOK && host && copy) {
        const int choice = int(SendDlgItemMessageA(window, ReminderDialogChoicesId, CB_GETCURSEL, 0, 0));
        // With nothing selected the index is CB_ERR (-1), and the dialog closes without storing.
        if (choice >= 0 && choice < 7)
            StoreRemindAgain(host->DialogKalender(), *copy, host->Now(), choice);
    }
    // WM_DESTROY is handled inside this call and deletes copy, so nothing may use it afterwards.
    DestroyWindow(window);
}

}   // namespace

INT_PTR CALLBACK WorkerReminderDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: OnInit(window, reinterpret_cast<ReminderDialogHost*>(lParam)); return TRUE;
    case WM_COMMAND:
        // Button clicks have the notification code 0. The combo box reports through WM_COMMAND
        // too, for example CBN_SELCHANGE (1), and without this test choosing a delay would close
        // the dialog.
        if (HIWORD(wParam) == 0)
            OnCommand(window, LOWORD(wParam));
        return FALSE;
    case WM_DESTROY:
        // RemovePropA returns the stored pointer while detaching it, so it is deleted once; null
        // is harmless.
        delete static_cast<OmbraErinnerung*>(RemovePropA(window, ReminderProperty));
        RemovePropA(window, HostProperty);
        return FALSE;
    default: return FALSE;
    }
}

HWND CreateWorkerReminderDialog(HINSTANCE instance, ReminderDialogHost* host)
{
    // Returns without waiting for an answer; the messages are handled by the message loop of the
    // calling thread.
    return CreateDialogIndirectParamA(instance, ReminderTemplate(), nullptr, WorkerReminderDlgProc,
                                      reinterpret_cast<LPARAM>(host));
}
