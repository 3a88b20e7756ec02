#pragma once
// CalendarWindowShell: the client's calendar window (class "QUKalWindow", an MDI child of the
// framework's main window) as far as the frame carries it without the calendar engine: it
// takes files handed over by other clients (WM_COPYDATA 666, checked as FileHandOver.h
// says), keeps them, and shows plainly that the calendar data, the login and the import come
// with the calendar engine. The full calendar window object replaces it. Win32 only.
//
// Its text child (control id kTextId) lists the state and every file taken, one per line;
// other programs read it with WM_GETTEXT.
#include <windows.h>

#include <string>
#include <vector>

class CalendarWindowShell {
public:
    static constexpr int kTextId = 100;

    // Registers the class (once) and opens a new window in the main window's MDI client. The
    // window, or null.
    static HWND Open(HINSTANCE instance);
    // The number of open windows of this process.
    static int OpenCount();
    // The object of a window of the class, or null.
    static CalendarWindowShell* FromWindow(HWND window);

    HWND GetHwnd() const { return m_hwnd; }
    const std::vector<std::string>& GetHandedFiles() const { return m_files; }

private:
    explicit CalendarWindowShell(HINSTANCE instance) : m_instance(instance) {}
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void UpdateText();

    HINSTANCE m_instance;
    HWND m_hwnd = nullptr;
    HWND m_text = nullptr;
    std::vector<std::string> m_files;
};
