#pragma once
// AppWindowObject: a window object of the framework. The object passes itself as the creation
// parameter; the shared window procedure keeps it in the window's extra memory (offset 0, one
// pointer) and hands every message to the object's virtual HandleMessage. An object made to
// delete itself with its window (SetDeleteWithWindow) is deleted at WM_NCDESTROY; when that
// message arrives while a handler of the same object is still running further up the stack
// (an owner destroyed the window from inside a notification), the deletion waits until the
// outermost handler has returned, so a handler may test IsGone() after every call out and
// return safely. Win32 only.
#include <windows.h>

class AppWindowObject {
public:
    AppWindowObject() = default;
    virtual ~AppWindowObject();
    AppWindowObject(const AppWindowObject&) = delete;
    AppWindowObject& operator=(const AppWindowObject&) = delete;

    HWND GetHwnd() const { return m_hwnd; }
    // The object of a window of a class registered with RegisterObjectClass, or null.
    static AppWindowObject* FromWindow(HWND hwnd);

protected:
    virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Registers a window class whose windows carry their object; registering a name again in
    // the same module is not an error. false when the class cannot be registered.
    static bool RegisterObjectClass(HINSTANCE instance, const char* className, UINT style,
                                    HCURSOR cursor, HBRUSH background, HICON icon = nullptr);
    // Creates the object's window (this object as the creation parameter).
    HWND CreateObjectWindow(DWORD exStyle, const char* className, const char* title, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                            HINSTANCE instance);
    void SetDeleteWithWindow(bool on) { m_deleteWithWindow = on; }
    // True once the window is gone (destroyed during a call out of a handler).
    bool IsGone() const { return m_hwnd == nullptr; }

    static LRESULT CALLBACK SharedWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND m_hwnd = nullptr;
    bool m_deleteWithWindow = false;
    bool m_deletePending = false;
    int m_depth = 0;
};
