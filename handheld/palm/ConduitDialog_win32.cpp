// Dialog 101, "Configure Tidora Synchronisation": the calendar, the login and the private
// filter of this workstation's HotSync.
#include "ConduitEntry.h"
#include "ConduitModule_win32.h"
#include "ConduitSettings.h"

#include <vector>

namespace {

// The window property that carries the config pointer from one message to the next: set in OnInit,
// read through ConfigOf, removed at WM_DESTROY.
const char ParamProperty[] = "CfgConduitParam";

enum : int {
    IdCalendars = 1000,
    IdUserName = 1001,
    IdPassword = 1002,
    IdSkipPrivate = 1003,
};

// Null as long as OnInit has not set the property.
ConduitConfig* ConfigOf(HWND dialog)
{
    return static_cast<ConduitConfig*>(GetPropA(dialog, ParamProperty));
}

void OnInit(HWND dialog, ConduitConfig& config)
{
    SetPropA(dialog, ParamProperty, &config);
    HWND list = GetDlgItem(dialog, IdCalendars);
    for (const auto& cal : config.Calendars()) {
        LRESULT item = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(cal.text.c_str()));
        // LB_ERR and LB_ERRSPACE are both negative; such a calendar is left out of the list.
        if (item < 0)
            continue;
        // The id goes with the item, because a list position need not match the place in
        // Calendars(), for instance after a skipped entry.
        SendMessageA(list, LB_SETITEMDATA, WPARAM(item), LPARAM(cal.id));
        if (cal.id == config.kalId)
            SendMessageA(list, LB_SETCURSEL, WPARAM(item), 0);
    }
    SendDlgItemMessageA(dialog, IdUserName, EM_LIMITTEXT, ConduitSettings::MaxText, 0);
    SendDlgItemMessageA(dialog, IdPassword, EM_LIMITTEXT, ConduitSettings::MaxText, 0);
    SetDlgItemTextA(dialog, IdUserName, config.userName.c_str());
    SetDlgItemTextA(dialog, IdPassword, config.password.c_str());
    CheckDlgButton(dialog, IdSkipPrivate, config.skipPrivate ? BST_CHECKED : BST_UNCHECKED);
}

std::string ItemText(HWND dialog, int id)
{
    // One more than the limit set in OnInit, for the closing zero, so text typed up to the limit
    // fits whole.
    char text[ConduitSettings::MaxText + 1] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void OnOk(HWND dialog, ConduitConfig& config)
{
    HWND list = GetDlgItem(dialog, IdCalendars);
    // Stays 0 and is stored as such when no calendar is selected.
    int32_t chosen = 0;
    LRESULT item = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (item != LB_ERR)
        chosen = int32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(item), 0));
    std::string password = ItemText(dialog, IdPassword);
    config.Store(chosen, ItemText(dialog, IdUserName), password,
                 IsDlgButtonChecked(dialog, IdSkipPrivate) == BST_CHECKED);
    // Has to follow Store, which still needs the text. A plain memset on a string about to die
    // could be optimised away.
    SecureZeroMemory(&password[0], password.size());
    EndDialog(dialog, 1);
}

INT_PTR CALLBACK ConduitDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: OnInit(dialog, *reinterpret_cast<ConduitConfig*>(lParam)); return TRUE;
    case WM_COMMAND:
        // Without a config the OK button does nothing, and the dialog stays open.
        if (LOWORD(wParam) == IDOK && ConfigOf(dialog)) {
            OnOk(dialog, *ConfigOf(dialog));
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY: RemovePropA(dialog, ParamProperty); return FALSE;
    default: return FALSE;
    }
}

}   // namespace

// Gives 1 after OK, when the config has been stored, and 0 after Cancel, which leaves it
// untouched; DialogBoxParamA itself reports failure with -1. The call is modal, so the reference
// stays valid for the dialog's whole life.
INT_PTR RunConduitDialog(ConduitConfig& config)
{
    return DialogBoxParamA(ConduitModule::Instance(), MAKEINTRESOURCEA(101), nullptr, &ConduitDialogProc,
                           LPARAM(&config));
}
