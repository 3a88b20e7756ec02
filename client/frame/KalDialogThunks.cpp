/*
 * Registers the window class of the client's dialogs and subclasses edit fields so that Enter and
 * Escape reach the dialog. InstallEnterEscEdit puts EnterEscEditProc in place and keeps the
 * replaced procedure in g_editProc, which the subclassed fields share. EnterEscEditProc passes on
 * to it whatever it does not answer itself.
 */
#include "KalDialogThunks.h"

#include <atomic>

namespace {
std::atomic<WNDPROC> g_editProc{nullptr};
}   // namespace

bool RegisterKalDialogClass(HINSTANCE instance)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    if (GetClassInfoExA(instance, "QUKalDlg", &wc))
        return true;
    wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DefDlgProcA;
    wc.cbWndExtra = kKalDlgExtraBytes;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "QUKalDlg";
    // The class may have been registered between the query above and this call, so an existing
    // class counts as success.
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT CALLBACK EnterEscEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETDLGCODE && lParam) {
        const MSG* key = reinterpret_cast<const MSG*>(lParam);
        if (key->message == WM_KEYDOWN && (key->wParam == VK_ESCAPE || key->wParam == VK_RETURN) &&
            GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0)
            return 0;
    }
    WNDPROC former = g_editProc.load();
    if (!former)
        return DefWindowProcA(window, message, wParam, lParam);
    return CallWindowProcA(former, window, message, wParam, lParam);
}

void InstallEnterEscEdit(HWND edit)
{
    if (!edit)
        return;
    WNDPROC previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EnterEscEditProc)));
    // A second call on the same field gets this procedure back; storing it would make
    // EnterEscEditProc call itself without end.
    if (previous == &EnterEscEditProc)
        return;
    WNDPROC none = nullptr;
    g_editProc.compare_exchange_strong(none, previous);
}
