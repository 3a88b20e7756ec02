// ApplicationManager: message translation and the framework's message pump.
#include "ApplicationManager.h"

#include "AppObjectToolbar.h"
#include "ApplicationManagerImpl.h"

#include <cstring>

namespace {

// Whether a top-level window is a dialog (the dialog manager's class or a class of its own
// whose window procedure is the default dialog procedure), so that its keyboard goes through
// IsDialogMessage.
bool IsDialogWindow(HWND window)
{
    char name[32] = {};
    if (!GetClassNameA(window, name, int(sizeof(name))))
        return false;
    if (strcmp(name, "#32770") == 0)
        return true;
    // This reads the class's procedure rather than the window's own, so a dialog that has been
    // subclassed after its creation is still recognised.
    LONG_PTR proc = GetClassLongPtrA(window, GCLP_WNDPROC);
    if (proc == reinterpret_cast<LONG_PTR>(&DefDlgProcA))
        return true;
    // The procedure registered for the system dialog class is looked up once and kept. If the
    // lookup fails the value stays 0, and the last test then answers false.
    static LONG_PTR dialogProc = [] {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        return GetClassInfoExA(nullptr, "#32770", &wc) ? reinterpret_cast<LONG_PTR>(wc.lpfnWndProc) : LONG_PTR(0);
    }();
    return dialogProc && proc == dialogProc;
}

bool ControlOnly()
{
    // Alt and Shift must be up, so AltGr, which reports Control and Alt together, does not set off
    // an entry.
    return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_SHIFT) >= 0;
}

}   // namespace

// A result of 1 means the message has been used up, and the caller must then skip TranslateMessage
// and DispatchMessage.
int ApplicationManager::AMTranslateMessage(MSG* message)
{
    if (!message)
        return 0;
    ApplicationManager* manager = GetInstance();
    bool frameThread = mainwin && GetWindowThreadProcessId(mainwin, nullptr) == GetCurrentThreadId();
    if (frameThread && manager) {
        HWND root = message->hwnd ? GetAncestor(message->hwnd, GA_ROOT) : nullptr;
        if (message->message == WM_KEYDOWN && root == mainwin && ControlOnly()) {
            Impl* impl = manager->GetImpl();
            // The first entry with the pressed key wins and React's own result is dropped. Because
            // entries come before the MDI accelerators, an entry on a key such as Control+F6 takes
            // it from the MDI client.
            for (int k = 0, n = impl->EntryCount(); k < n; ++k) {
                const AppToolbarEntry* entry = impl->EntryOf(k);
                if (entry && entry->keyCode == int(message->wParam) && entry->reaction) {
                    entry->reaction->React();
                    return 1;
                }
            }
        }
        if (mdiwin && root == mainwin && TranslateMDISysAccel(mdiwin, message))
            return 1;
    }
    if (message->hwnd) {
        HWND root = GetAncestor(message->hwnd, GA_ROOT);
        if (root && root != mainwin && IsDialogWindow(root) && IsDialogMessageA(root, message))
            return 1;
    }
    return 0;
}

void appframe::PumpWaitingMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave the quit for the program's own loop.
            PostQuitMessage(int(msg.wParam));
            // Going on with the loop instead would fetch the reposted quit again and never end.
            return;
        }
        if (!ApplicationManager::AMTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

void ApplicationManager::PumpWaitingMessages()
{
    appframe::PumpWaitingMessages();
}
