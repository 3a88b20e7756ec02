/*
 * Ties a C++ object to a window through a pointer in the window's extra memory. The two shared
 * procedures differ in how they find the object at WM_NCCREATE and in which default procedure
 * applies; both end in Dispatch, which attaches the object, calls its virtual handler and detaches
 * it at WM_NCDESTROY. A depth count of running handlers decides when an object that goes with its
 * window may be deleted.
 */
#include "AppWindowObject.h"

#include "ApplicationManager.h"

AppWindowObject::~AppWindowObject()
{
    if (m_hwnd) {
        // The object goes first: detach it so that the window's last messages find no object.
        HWND hwnd = m_hwnd;
        m_hwnd = nullptr;
        SetWindowLongPtrA(hwnd, 0, 0);
        DestroyWindow(hwnd);
    }
}

AppWindowObject* AppWindowObject::FromWindow(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd))
        return nullptr;
    // The extra memory holds an object only in classes registered here, so other windows must be
    // turned away before it is read. The class's procedure is compared, so a subclassed window
    // still passes.
    const ULONG_PTR procedure = GetClassLongPtrA(hwnd, GCLP_WNDPROC);
    if (procedure != reinterpret_cast<ULONG_PTR>(&SharedWndProc) &&
        procedure != reinterpret_cast<ULONG_PTR>(&SharedFrameChildProc))
        return nullptr;
    return reinterpret_cast<AppWindowObject*>(GetWindowLongPtrA(hwnd, 0));
}

LRESULT AppWindowObject::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_frameChild)
        return ApplicationManager::DefWindowProcAppl(hwnd, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool AppWindowObject::RegisterClassWith(WNDPROC procedure, HINSTANCE instance, const char* className, UINT style,
                                        HCURSOR cursor, HBRUSH background, HICON icon)
{
    WNDCLASSEXA existing = {};
    existing.cbSize = sizeof(existing);
    // A class that is already registered is kept with its first style, cursor and background; the
    // values of this call are then ignored.
    if (GetClassInfoExA(instance, className, &existing))
        return true;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = cursor ? cursor : LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = className;
    if (RegisterClassExA(&wc))
        return true;
    // Another thread may register the name between the lookup and this call, which counts as
    // success.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool AppWindowObject::RegisterObjectClass(HINSTANCE instance, const char* className, UINT style, HCURSOR cursor,
                                          HBRUSH background, HICON icon)
{
    return RegisterClassWith(&SharedWndProc, instance, className, style, cursor, background, icon);
}

bool AppWindowObject::RegisterFrameChildClass(HINSTANCE instance, const char* className, UINT style, HCURSOR cursor,
                                              HBRUSH background, HICON icon)
{
    return RegisterClassWith(&SharedFrameChildProc, instance, className, style, cursor, background, icon);
}

HWND AppWindowObject::CreateObjectWindow(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                                         int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance)
{
    // When this returns a window, m_hwnd has already been set by Dispatch during WM_NCCREATE, so
    // handlers can use it throughout creation.
    return CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menuOrId, instance, this);
}

LRESULT CALLBACK AppWindowObject::SharedWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    AppWindowObject* created = nullptr;
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        created = cs ? static_cast<AppWindowObject*>(cs->lpCreateParams) : nullptr;
    }
    return Dispatch(hwnd, message, wParam, lParam, created, false);
}

LRESULT CALLBACK AppWindowObject::SharedFrameChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    AppWindowObject* created = nullptr;
    // For an MDI child, lpCreateParams points to an MDICREATESTRUCT rather than to the object, so
    // GetCreateParam does the lookup.
    if (message == WM_NCCREATE)
        created = static_cast<AppWindowObject*>(ApplicationManager::GetCreateParam(lParam));
    return Dispatch(hwnd, message, wParam, lParam, created, true);
}

LRESULT AppWindowObject::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, AppWindowObject* created,
                                  bool frameChild)
{
    if (created) {
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(created));
        created->m_hwnd = hwnd;
        created->m_frameChild = frameChild;
    }
    auto* object = reinterpret_cast<AppWindowObject*>(GetWindowLongPtrA(hwnd, 0));
    // This covers messages such as WM_GETMINMAXINFO that can arrive before WM_NCCREATE, and those
    // after the object has been detached.
    if (!object) {
        if (frameChild)
            return ApplicationManager::DefWindowProcAppl(hwnd, message, wParam, lParam);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    // If a handler at depth 1 destroys its own window, the nested WM_NCDESTROY runs at depth 2 and
    // only marks the deletion on its way back to 1. The object is deleted when the outer call
    // brings the count to 0.
    ++object->m_depth;
    LRESULT result = object->HandleMessage(hwnd, message, wParam, lParam);
    --object->m_depth;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, 0, 0);
        object->m_hwnd = nullptr;
        if (object->m_deleteWithWindow)
            object->m_deletePending = true;
    }
    // The object may no longer exist after this call, so nothing of it may be touched below; the
    // result is a local copy.
    object->DeleteIfDue();
    return result;
}

void AppWindowObject::DeleteIfDue()
{
    if (m_deletePending && m_depth == 0) {
        m_deletePending = false;
        // Dispatch has already cleared m_hwnd by now, so the destructor does not try to destroy
        // the window a second time.
        delete this;
    }
}
