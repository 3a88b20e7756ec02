#pragma once
// Helpers of the tabscope tests under Wine: steps run from inside nested message loops
// (modal boxes, the debugger's wait, Input), message boxes answered and read, keys typed
// into windows, grid cells read, and holds for screenshots.
#include "DesktopTest_win32.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace wintest {

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
void Key(HWND window, UINT key);
void Type(HWND window, const char* text);
std::string Text(HWND window);

// Runs step every 50 ms on this thread (also inside nested loops) until it answers true.
void Every(std::function<bool()> step);
// Pumps messages until done() or the time is up; false on time-out.
bool PumpUntil(std::function<bool()> done, DWORD milliseconds = 10000);
void Pump(DWORD milliseconds);

// Answers the next message box of this thread with OK and keeps its text.
class BoxAnswerer {
public:
    BoxAnswerer();
    std::vector<std::string> texts;
};

// A top-level window of this thread with that title (or null).
HWND FindThreadWindow(const char* title);

// Cell texts of a grid window, asking for a text as painting would.
std::string Cell(HWND grid, int column, int row);

// With TIDORA_SCREENSHOT=<seconds> set: prints the name and keeps the windows painted for that
// long, so that scripts/screenshot.sh can take the screen from outside.
void HoldForScreenshot(const char* name);

// Unix paths as Wine names them (the shared test helper).
using desktop::WindowsPath;

}   // namespace wintest
