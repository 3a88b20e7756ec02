#pragma once
// How a dialog or a property page of the client finds its calendar window: a small static
// procedure per dialog (the trampoline) that keeps the owner in the dialog window's extra
// bytes and hands every message to the owner's handler; and the subclass procedure that lets
// Enter and Escape reach a dialog from a multi-line edit field. Win32 only.
//
// Every dialog template of the client names the class "QUKalDlg" (RegisterKalDialogClass):
// the default dialog procedure with the platform's dialog extra bytes and one pointer after
// them, the owner (kOwnerOffset). A trampoline stores the owner at WM_INITDIALOG (for a
// dialog the lParam given to DialogBoxParamA, for a page the lParam of its PROPSHEETPAGE),
// answers 0 to every message while no owner is stored (those before WM_INITDIALOG), and
// otherwise answers what the handler answers.
//
// RunOwnedDialog runs a modal dialog as the client's administration dialogs run: the date and
// time picker classes initialised, the owner's refresh suspended for the time of the dialog.
#include <windows.h>
#include <commctrl.h>

// DLGWINDOWEXTRA of the platform (48 for 64-bit windows, 30 for 32-bit ones).
constexpr int kOwnerOffset = sizeof(void*) == 8 ? 48 : 30;
constexpr int kKalDlgExtraBytes = kOwnerOffset + int(sizeof(LONG_PTR));

// Registers "QUKalDlg" for the module (again is no error). false when it cannot.
bool RegisterKalDialogClass(HINSTANCE instance);

inline void* GetDialogOwner(HWND dialog)
{
    return reinterpret_cast<void*>(GetWindowLongPtrA(dialog, kOwnerOffset));
}

template <class Owner, INT_PTR (Owner::*Handler)(HWND, UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK KalDialogThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(dialog, kOwnerOffset, lParam);
    auto* owner = static_cast<Owner*>(GetDialogOwner(dialog));
    if (!owner)
        return 0;
    return (owner->*Handler)(dialog, message, wParam, lParam);
}

template <class Owner, INT_PTR (Owner::*Handler)(HWND, UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK KalPageThunk(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* description = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        SetWindowLongPtrA(page, kOwnerOffset, description ? description->lParam : 0);
    }
    auto* owner = static_cast<Owner*>(GetDialogOwner(page));
    if (!owner)
        return 0;
    return (owner->*Handler)(page, message, wParam, lParam);
}

// The subclass procedure of the multi-line edit fields: WM_GETDLGCODE for Escape or Enter
// without Shift and Control answers 0, so the dialog manager cancels or presses the default
// button; with Shift or Control Enter reaches the field (a new line). Everything else goes to
// the edit controls' former procedure (taken once per process, at the first subclassing).
LRESULT CALLBACK EnterEscEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void InstallEnterEscEdit(HWND edit);

// Runs a modal dialog of the program instance for an owner with SuspendRefresh and
// ResumeRefresh. The dialog's result.
template <class Owner>
INT_PTR RunOwnedDialog(Owner& owner, HINSTANCE instance, int dialogId, HWND parent, DLGPROC thunk)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    owner.SuspendRefresh();
    INT_PTR result =
        DialogBoxParamA(instance, MAKEINTRESOURCEA(dialogId), parent, thunk, reinterpret_cast<LPARAM>(&owner));
    owner.ResumeRefresh();
    return result;
}
