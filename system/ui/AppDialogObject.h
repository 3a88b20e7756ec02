#pragma once
// AppDialogObject: a dialog or property page whose messages go to a member handler. The small
// static procedures store the object at WM_INITDIALOG (a dialog: the creation parameter; a
// property page: the page description's application value) in the dialog's own user slot
// (DWLP_USER) and forward every message to HandleDialogMessage; messages before WM_INITDIALOG
// are answered 0. The object does not own its dialog: DoModal returns when the dialog ends,
// and a modeless dialog is destroyed with Destroy or by the object's destructor. Win32 only.
#include <windows.h>

class AppDialogObject {
public:
    AppDialogObject() = default;
    virtual ~AppDialogObject();
    AppDialogObject(const AppDialogObject&) = delete;
    AppDialogObject& operator=(const AppDialogObject&) = delete;

    // Runs the dialog resource modally; its result, or -1 when it could not be shown.
    INT_PTR DoModal(HINSTANCE instance, int resourceId, HWND owner);
    // From an in-memory template (tests and dynamic dialogs).
    INT_PTR DoModalIndirect(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner);
    // Creates the dialog modelessly; its window, or null.
    HWND Create(HINSTANCE instance, int resourceId, HWND owner);
    void Destroy();
    HWND GetDialog() const { return m_dialog; }

    // The procedures to hand to the dialog manager or a property sheet.
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    static AppDialogObject* FromDialog(HWND dialog);

protected:
    // The dialog procedure's answer (TRUE when handled; set DWLP_MSGRESULT for results).
    virtual INT_PTR HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) = 0;

private:
    static INT_PTR Forward(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, AppDialogObject* starting);
    HWND m_dialog = nullptr;
};
