/*
 * Lets a test act on windows of its own thread while that thread sits in a nested message loop,
 * such as that of a modal box. Every stores a single step and starts a thread timer; whichever
 * loop dispatches messages also runs StepTimer, which repeats the step until it returns true.
 * BoxAnswerer is one such step, while PumpUntil and Pump supply a loop where the test has none.
 * The step and timer are shared globals, so one step is pending at a time.
 */
#include "WinTestSupport.h"

#include "SysGridProtocol.h"

#include <cstdio>
#include <cstdlib>

namespace wintest {

namespace {
std::function<bool()> g_step;
UINT_PTR g_timer = 0;

VOID CALLBACK StepTimer(HWND, UINT, UINT_PTR, DWORD)
{
    static bool running = false;   // a step that pumps messages is not entered again
    if (!g_step || running)
        return;
    // The copy keeps the running function alive if the step itself assigns g_step through Every.
    std::function<bool()> step = g_step;
    running = true;
    bool done = step();
    running = false;
    if (done) {
        KillTimer(nullptr, g_timer);
        g_timer = 0;
        g_step = nullptr;
    }
}

BOOL CALLBACK FindBox(HWND window, LPARAM lParam)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    // Dialogs without this control are passed over, so that other modal dialogs are not answered
    // by mistake.
    if (!GetDlgItem(window, 0xFFFF))   // the text of a message box
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = window;
    return FALSE;
}

struct TitleSearch {
    const char* title;
    HWND found;
};

BOOL CALLBACK FindTitle(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<TitleSearch*>(lParam);
    if (Text(window) == search->title && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}
}   // namespace

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(window, message, wParam, lParam);
}

void Key(HWND window, UINT key)
{
    Send(window, WM_KEYDOWN, key, 1);
    Send(window, WM_KEYUP, key, 0xC0000001);
}

void Type(HWND window, const char* text)
{
    // The cast to unsigned char keeps characters above 0x7F from being sign-extended into a huge
    // WPARAM.
    for (const char* p = text; *p; ++p)
        Send(window, WM_CHAR, WPARAM((unsigned char)*p), 1);
}

std::string Text(HWND window)
{
    int length = GetWindowTextLengthA(window);
    std::string text(size_t(length) + 1, '\0');
    int got = GetWindowTextA(window, text.data(), length + 1);
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

// A second call replaces the pending step and keeps the running timer.
void Every(std::function<bool()> step)
{
    g_step = std::move(step);
    if (!g_timer)
        g_timer = SetTimer(nullptr, 0, 50, &StepTimer);
}

bool PumpUntil(std::function<bool()> done, DWORD milliseconds)
{
    DWORD start = GetTickCount();
    MSG msg;
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps around to 0.
        if (GetTickCount() - start > milliseconds)
            return false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
    return true;
}

void Pump(DWORD milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

// The step captures this, so the object must outlive the box it waits for.
BoxAnswerer::BoxAnswerer()
{
    Every([this] {
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&box));
        if (!box)
            return false;
        // The text is read before OK is posted, because the box is gone afterwards.
        texts.push_back(Text(GetDlgItem(box, 0xFFFF)));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return true;
    });
}

HWND FindThreadWindow(const char* title)
{
    TitleSearch search{title, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &FindTitle, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string Cell(HWND grid, int column, int row)
{
    // The input cell is moved to the wanted position first, as SGM_GETTEXT carries no coordinates;
    // the grid's input cell stays there.
    Send(grid, sysgrid::SGM_SETINPUTCELL, column, row);
    auto* text = reinterpret_cast<const char*>(Send(grid, sysgrid::SGM_GETTEXT));
    return text ? text : "";
}

void HoldForScreenshot(const char* name)
{
    const char* seconds = std::getenv("TIDORA_SCREENSHOT");
    if (!seconds || std::atoi(seconds) <= 0)
        return;
    std::printf("SCREENSHOT %s\n", name);
    std::fflush(stdout);
    Pump(DWORD(std::atoi(seconds)) * 1000);
}


}   // namespace wintest
