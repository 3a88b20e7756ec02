#pragma once
// Handing files to import from one client to the calendar windows of running clients
// (WM_COPYDATA with dwData 666). Win32 only.
//
// Sending: for every top-level window of class "QuillaMain", its "MDIClient" child, in that
// its first "QUKalWindow" child gets the name with its terminating zero. The sender named in
// wParam is a window of class "QuillaMain": the framework's main window, or, in a client that
// has not built its own, a message-only window of that class that lives only while it hands
// files on (HandOverSenderWindow; it is never found as a top-level window).
//
// Receiving: a calendar window takes a hand-over only when the sender is a window of class
// "QuillaMain" of a process that runs as the same user, and the data is a bounded,
// terminated name (FileHandOverData.h); it answers TRUE when it took the name, FALSE else.
#include "FileHandOverData.h"

#include <windows.h>

#include <string>

// Sends the name (a relative one made full from this process's current folder) to the first
// calendar window of every running client; the number of windows that took it.
int HandFileToRunningClients(const std::string& name, HWND sender);

// Whether a window may hand files over: of class "QuillaMain" and of the same user.
bool IsTrustedHandOverSender(HWND sender);
// Whether the process of the window runs as the same user as this one.
bool WindowOfSameUser(HWND window);

// The receiving check of a calendar window: sender and data. Accepted and the name, or why not.
HandOverCheck ReceiveFileHandOver(HWND sender, const COPYDATASTRUCT* data, std::string& name);

// A message-only window of class "QuillaMain" for a client without its own main window. The
// class is registered for the time of the object and unregistered with it, so the framework's
// main window registers it afresh with its own window procedure.
class HandOverSenderWindow {
public:
    explicit HandOverSenderWindow(HINSTANCE instance);
    ~HandOverSenderWindow();
    HandOverSenderWindow(const HandOverSenderWindow&) = delete;
    HandOverSenderWindow& operator=(const HandOverSenderWindow&) = delete;
    HWND GetHwnd() const { return m_hwnd; }

private:
    HINSTANCE m_instance;
    HWND m_hwnd = nullptr;
    bool m_registered = false;
};
