#pragma once
// ObjectHookRelay: carries the calls of the two object hooks (ObjectHooks.h) from the reminder
// thread to the user-interface thread. Win32 only.
//
// Install, on the user-interface thread, makes a message-only window of that thread and sets
// the process's hooks to relays of the two given procedures:
//   - show: on the user-interface thread the procedure runs at once; from any other thread the
//     date and the object id are posted to the window, which runs the procedure on its own
//     thread (so a calendar window that it opens belongs to the user-interface thread, never
//     to the reminder thread); the caller does not wait;
//   - ask right: on the user-interface thread the procedure answers at once; from any other
//     thread the question goes to the window with SendMessageTimeout and waits at most the
//     given time; a timeout (or a window that does not answer) answers 0, and the caller's own
//     test decides.
// Remove destroys the window and clears both hooks. Until Install, or after Remove, the hooks
// are whatever was set directly.
#include "ObjectHooks.h"

#include <windows.h>

namespace ObjectHookRelay {
constexpr UINT kShowObject = WM_APP + 25;
constexpr UINT kAskRight = WM_APP + 26;
constexpr unsigned kDefaultAskTimeoutMs = 5000;

// 0, or -1 when the window could not be made (the hooks are then set to the procedures
// themselves).
int Install(HINSTANCE instance, ShowObjectHook show, AskRightHook askRight,
            unsigned askTimeoutMs = kDefaultAskTimeoutMs);
void Remove();
HWND Window();
}   // namespace ObjectHookRelay
