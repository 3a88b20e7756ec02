#pragma once
// The answer of the administration dialogs to WM_CTLCOLORSTATIC: a disabled edit or list is
// painted in the button-face colour, so that a field that cannot be changed looks like the
// dialog around it; enabled controls keep the system's colours (the answer FALSE). Win32 only.
#include <windows.h>

inline INT_PTR DisabledControlColour(WPARAM hdc, LPARAM control)
{
    if (IsWindowEnabled(reinterpret_cast<HWND>(control)))
        return FALSE;
    SetBkColor(reinterpret_cast<HDC>(hdc), GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}
