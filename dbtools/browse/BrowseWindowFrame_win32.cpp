/*
 * Registers the window class for a browse window; a class that already exists under the name
 * counts as success.
 */
#include "BrowseWindowFrame.h"

#include "TabscopeResources.h"

namespace browseframe {

bool RegisterClass(const char* name, WNDPROC procedure)
{
    HINSTANCE module = tabscope::Module();
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    // Two words, because ObjectProc keeps the object in the second, at ObjectOffset.
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = module;
    wc.hIcon = LoadIconA(module, MAKEINTRESOURCEA(IDI_BROWSE));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    wc.lpszClassName = name;
    return RegisterClassExA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}   // namespace browseframe
