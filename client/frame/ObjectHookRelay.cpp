// The object hooks' relay to the user-interface thread (ObjectHookRelay.h).
#include "ObjectHookRelay.h"

#include <atomic>
#include <cstdint>

namespace {

constexpr const char* kClassName = "TidoraObjectHookRelay";

// Install, Remove and the relays may run on different threads, so the shared state is atomic. A
// null window tells the relays to call the procedure directly on the calling thread.
std::atomic<HWND> g_window{nullptr};
std::atomic<DWORD> g_thread{0};
std::atomic<ShowObjectHook> g_show{nullptr};
std::atomic<AskRightHook> g_askRight{nullptr};
std::atomic<unsigned> g_timeoutMs{ObjectHookRelay::kDefaultAskTimeoutMs};

bool OnRelayThread()
{
    return GetCurrentThreadId() == g_thread.load();
}

void RelayShow(XDatum date, long objectId)
{
    HWND window = g_window.load();
    ShowObjectHook show = g_show.load();
    if (!show)
        return;
    if (!window || OnRelayThread()) {
        show(date, objectId);
        return;
    }
    // The date travels as its day number and the id as a plain integer, so the message carries no
    // pointer that would have to outlive the caller.
    PostMessageA(window, ObjectHookRelay::kShowObject, WPARAM(date.GetValue()), LPARAM(objectId));
}

int RelayAskRight(long objectId)
{
    HWND window = g_window.load();
    AskRightHook askRight = g_askRight.load();
    if (!askRight)
        return 0;
    if (!window || OnRelayThread())
        return askRight(objectId);
    DWORD_PTR answer = 0;
    // SMTO_BLOCK keeps this thread from serving other sent messages while it waits. A zero result,
    // which includes the timeout, leaves the answer unusable, so 0 is returned instead.
    if (!SendMessageTimeoutA(window, ObjectHookRelay::kAskRight, 0, LPARAM(objectId), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                             g_timeoutMs.load(), &answer))
        return 0;
    return int(answer);
}

LRESULT CALLBACK RelayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case ObjectHookRelay::kShowObject:
        if (ShowObjectHook show = g_show.load()) {
            XDatum date;
            date.SetValue(uint32_t(wParam));
            show(date, long(lParam));
        }
        return 0;
    case ObjectHookRelay::kAskRight: {
        AskRightHook askRight = g_askRight.load();
        return askRight ? askRight(long(lParam)) : 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}   // namespace

int ObjectHookRelay::Install(HINSTANCE instance, ShowObjectHook show, AskRightHook askRight, unsigned askTimeoutMs)
{
    // A repeated Install first drops the earlier window, whose handle would otherwise be
    // overwritten and lost.
    Remove();
    g_show = show;
    g_askRight = askRight;
    g_timeoutMs = askTimeoutMs;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &RelayProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    RegisterClassExA(&wc);   // a second registration fails harmlessly
    HWND window = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window) {
        SetShowObjectHook(show);
        SetAskRightHook(askRight);
        return -1;
    }
    // The hooks are switched last, so that a call through a relay already finds the procedures,
    // the thread and the window.
    g_thread = GetCurrentThreadId();
    g_window = window;
    SetShowObjectHook(&RelayShow);
    SetAskRightHook(&RelayAskRight);
    return 0;
}

void ObjectHookRelay::Remove()
{
    // The hooks go first, so that new calls stop entering the relays before the window disappears.
    // DestroyWindow works on the creating thread alone, so Remove belongs on the thread that ran
    // Install.
    SetShowObjectHook(nullptr);
    SetAskRightHook(nullptr);
    if (HWND window = g_window.exchange(nullptr))
        DestroyWindow(window);
    g_thread = 0;
}

HWND ObjectHookRelay::Window()
{
    return g_window.load();
}
