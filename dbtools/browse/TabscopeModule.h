#pragma once
// The library's module and the program's host (Win32 side of tabscope.dll).
#include "TabscopeHost.h"

#include <windows.h>

#ifdef TABSCOPE_BUILD_DLL
#define TABSCOPE_API __declspec(dllexport)
#else
#define TABSCOPE_API
#endif

namespace tabscope {
// The library's own module: its icons, menu and dialogs (kept by DllMain).
HINSTANCE Module();
void SetModule(HINSTANCE module);
// The host the loading program handed in; never null after SetTabscopeHost (a stand-in that
// refuses everything before).
TabscopeHost& Host();
void SetHost(TabscopeHost* host);

// A message box with the exclamation icon.
void Note(HWND owner, const char* text, const char* caption);
// Runs the messages of the thread's queue until done() answers true or the quit message
// comes (then it is posted again for the program's own loop and false is returned).
template <typename Done>
bool RunMessagesUntil(Done done)
{
    MSG msg;
    while (!done()) {
        int got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            PostQuitMessage(int(msg.wParam));
            return false;
        }
        if (msg.hwnd && !IsWindow(msg.hwnd))
            continue;
        if (!Host().AMTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}
// The window object kept in the creation record of ApplicationManager::CreateWindowAppl
// (WM_NCCREATE's lParam).
void* CreationParam(LPARAM ncCreateLParam);
}   // namespace tabscope
