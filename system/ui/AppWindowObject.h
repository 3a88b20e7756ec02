#pragma once
// AppWindowObject: a window object of the framework. The object passes itself as the creation
// parameter; the shared window procedure keeps it in the window's extra memory (offset 0, one
// pointer) and hands every message to the object's virtual HandleMessage. An object made to
// delete itself with its window (SetDeleteWithWindow) is deleted at WM_NCDESTROY; when that
// message arrives while a handler of the same object is still running further up the stack
// (an owner destroyed the window from inside a notification, or a dialog of a handler let the
// user close it), the deletion waits until the outermost handler has returned, so a handler
// may test IsGone() after every call out and return safely. Code that calls the object from
// outside its window procedure (another window's handler) and may run a modal loop marks
// itself with a HandlerScope: it counts as a running handler.
//
// A program window made by ApplicationManager::CreateWindowAppl (an MDI child of the frame)
// registers its class with RegisterFrameChildClass and passes the object as CreateWindowAppl's
// param; the shared procedure of that class takes the object through GetCreateParam and sends
// the messages that come before it, and HandleMessage's default, to DefWindowProcAppl.
// Win32 only.
#include <windows.h>

class AppWindowObject {
public:
    AppWindowObject() = default;
    virtual ~AppWindowObject();
    AppWindowObject(const AppWindowObject&) = delete;
    AppWindowObject& operator=(const AppWindowObject&) = delete;

    HWND GetHwnd() const { return m_hwnd; }
    // The object of a window of a class registered with RegisterObjectClass or
    // RegisterFrameChildClass, or null.
    static AppWindowObject* FromWindow(HWND hwnd);

    // Marks a handler of the object running for as long as it lives; the object, when its
    // window was destroyed meanwhile and it goes with its window, is deleted as the last
    // running handler ends. Gone() tells the handler that the window is gone, so that it
    // returns at once (touching nothing of the object once its scope has ended).
    class HandlerScope {
    public:
        explicit HandlerScope(AppWindowObject& object) : m_object(object) { ++m_object.m_depth; }
        ~HandlerScope()
        {
            --m_object.m_depth;
            m_object.DeleteIfDue();
        }
        bool Gone() const { return m_object.IsGone(); }
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        AppWindowObject& m_object;
    };

protected:
    virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Registers a window class whose windows carry their object; registering a name again in
    // the same module is not an error. false when the class cannot be registered.
    static bool RegisterObjectClass(HINSTANCE instance, const char* className, UINT style, HCURSOR cursor,
                                    HBRUSH background, HICON icon = nullptr);
    // The same for windows made by ApplicationManager::CreateWindowAppl.
    static bool RegisterFrameChildClass(HINSTANCE instance, const char* className, UINT style, HCURSOR cursor,
                                        HBRUSH background, HICON icon = nullptr);
    // Creates the object's window (this object as the creation parameter).
    HWND CreateObjectWindow(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance);
    void SetDeleteWithWindow(bool on) { m_deleteWithWindow = on; }
    // True once the window is gone (destroyed during a call out of a handler).
    bool IsGone() const { return m_hwnd == nullptr; }
    // True while a handler of the object runs (its window procedure or a HandlerScope).
    bool HandlerRunning() const { return m_depth > 0; }

    static LRESULT CALLBACK SharedWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SharedFrameChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The object's window from WM_NCCREATE to WM_NCDESTROY, null before and after. Set by the
    // shared window procedure only: read it, never write it.
    HWND m_hwnd = nullptr;

private:
    static bool RegisterClassWith(WNDPROC procedure, HINSTANCE instance, const char* className, UINT style,
                                  HCURSOR cursor, HBRUSH background, HICON icon);
    static LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, AppWindowObject* created,
                            bool frameChild);
    void DeleteIfDue();

    bool m_deleteWithWindow = false;
    bool m_deletePending = false;
    bool m_frameChild = false;
    int m_depth = 0;
};
