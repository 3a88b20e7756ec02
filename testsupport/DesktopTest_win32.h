#pragma once
// What the tests of the Windows programs share (under Wine): a scratch folder, a free loopback
// port, a child process of the program, its windows found by class and title, messages sent
// with a time limit, the service manager's view of a service, and a pause for screenshots.
#include <windows.h>

#include <string>
#include <vector>

namespace desktop {

// A Linux path as Wine sees it (Z: and backslashes); other paths stay.
std::string WindowsPath(std::string path);
// A new folder below the temporary folder, named after the prefix and the tag.
std::string TempFolder(const std::string& prefix, const std::string& tag);
// Writes the file anew with the bytes; false when it cannot be written.
bool WriteText(const std::string& path, const std::string& text);
// A loopback port that nothing listens on at the moment.
int FreePort();

// A started program; killed by the destructor when it still runs.
struct Process {
    PROCESS_INFORMATION pi = {};
    bool started = false;
    ~Process();
    // Starts the command line in the folder.
    bool Start(const std::string& commandLine, const std::string& folder);
    // The exit code, or STILL_ACTIVE when it did not end within the milliseconds.
    DWORD Wait(DWORD ms);
};

// A top-level window of the process with that class and title (null: any), waiting up to
// tenths of a second; null when the process ended first or nothing came.
HWND WaitForWindow(Process& p, const char* className, const char* title, int tenths = 300);
// The window's answer; -1 when it did not answer within 10 s. LastSendError tells why.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DWORD LastSendError();
// The window's text (WM_GETTEXT).
std::string Text(HWND window);
// Waits up to 30 s until the window shows (a dialog shows after its initialisation).
bool WaitUntilShown(HWND window);
// The service's configuration as the service manager holds it, in the buffer; null when it
// cannot be read.
const QUERY_SERVICE_CONFIGA* ServiceConfig(SC_HANDLE service, std::vector<char>& buffer);
// The service's current state, and the state once it is `wanted` (waiting up to 30 s).
DWORD ServiceState(SC_HANDLE service);
DWORD WaitForServiceState(SC_HANDLE service, DWORD wanted);
// Whether the service manager knows a service of that name (after a short pause: a deleted
// service goes once its last handle is closed).
bool ServiceExists(SC_HANDLE manager, const char* name);
// When TIDORA_SCREENSHOT gives a number of seconds: prints "screenshot: <what>" and waits that
// long, so that a picture of the screen can be taken from outside.
void PauseForScreenshot(const char* what);

}   // namespace desktop
