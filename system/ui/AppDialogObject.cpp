/*
 * Binds a C++ object to a Win32 dialog through the dialog's DWLP_USER slot. The creation calls
 * pass the object along, the static procedures pick it out of WM_INITDIALOG, and Forward stores it
 * and routes each message to the virtual handler. The slot and m_dialog point at each other and
 * are cleared together, either in Destroy or when WM_NCDESTROY has been handled.
 */
#include "AppDialogObject.h"

#include <prsht.h>

AppDialogObject::~AppDialogObject()
{
    Destroy();
}

INT_PTR AppDialogObject::DoModal(HINSTANCE instance, int resourceId, HWND owner)
{
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(resourceId), owner, &DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR AppDialogObject::DoModalIndirect(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner)
{
    if (!dialogTemplate)
        return -1;
    return DialogBoxIndirectParamA(instance, dialogTemplate, owner, &DialogProc, reinterpret_cast<LPARAM>(this));
}

HWND AppDialogObject::Create(HINSTANCE instance, int resourceId, HWND owner)
{
    // While a dialog exists it is returned as it is, and the arguments of this call are ignored.
    if (m_dialog)
        return m_dialog;
    return CreateDialogParamA(instance, MAKEINTRESOURCEA(resourceId), owner, &DialogProc,
                              reinterpret_cast<LPARAM>(this));
}

void AppDialogObject::Destroy()
{
    if (m_dialog && IsWindow(m_dialog)) {
        HWND dialog = m_dialog;
        m_dialog = nullptr;
        // The slot is emptied before the window goes, so its last messages are answered 0 without
        // reaching the handler. The destructor depends on this, since by then the derived class
        // that implements HandleDialogMessage no longer exists.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        DestroyWindow(dialog);
    }
    m_dialog = nullptr;
}

AppDialogObject* AppDialogObject::FromDialog(HWND dialog)
{
    if (!dialog || !IsWindow(dialog))
        return nullptr;
    return reinterpret_cast<AppDialogObject*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

INT_PTR AppDialogObject::Forward(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, AppDialogObject* starting)
{
    // Both links are set before the handler runs, so GetDialog already works inside WM_INITDIALOG.
    if (starting) {
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(starting));
        starting->m_dialog = dialog;
    }
    auto* object = reinterpret_cast<AppDialogObject*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!object)
        return 0;
    INT_PTR result = object->HandleDialogMessage(dialog, message, wParam, lParam);
    // The object is still used here after its handler has returned, so a handler must not delete
    // the object during WM_NCDESTROY.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        if (object->m_dialog == dialog)
            object->m_dialog = nullptr;
    }
    return result;
}

INT_PTR CALLBACK AppDialogObject::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    AppDialogObject* starting = message == WM_INITDIALOG ? reinterpret_cast<AppDialogObject*>(lParam) : nullptr;
    return Forward(dialog, message, wParam, lParam, starting);
}

INT_PTR CALLBACK AppDialogObject::PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    AppDialogObject* starting = nullptr;
    if (message == WM_INITDIALOG) {
        auto* description = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
        starting = description ? reinterpret_cast<AppDialogObject*>(description->lParam) : nullptr;
    }
    return Forward(page, message, wParam, lParam, starting);
}
