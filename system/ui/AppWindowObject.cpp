#include "AppWindowObject.h"

AppWindowObject::~AppWindowObject() {
    if (m_hwnd) {
        // The object goes first: detach it so that the window's last messages find no object.
        HWND hwnd = m_hwnd;
        m_hwnd = nullptr;
        SetWindowLongPtrA(hwnd, 0, 0);
        DestroyWindow(hwnd);
    }
}

AppWindowObject* AppWindowObject::FromWindow(HWND hwnd) {
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    if (GetClassLongPtrA(hwnd, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(&SharedWndProc)) return nullptr;
    return reinterpret_cast<AppWindowObject*>(GetWindowLongPtrA(hwnd, 0));
}

LRESULT AppWindowObject::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool AppWindowObject::RegisterObjectClass(HINSTANCE instance, const char* className, UINT style,
                                          HCURSOR cursor, HBRUSH background, HICON icon) {
    WNDCLASSEXA existing = {};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExA(instance, className, &existing)) return true;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = &SharedWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = cursor ? cursor : LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = className;
    if (RegisterClassExA(&wc)) return true;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND AppWindowObject::CreateObjectWindow(DWORD exStyle, const char* className, const char* title,
                                         DWORD style, int x, int y, int width, int height,
                                         HWND parent, HMENU menuOrId, HINSTANCE instance) {
    return CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menuOrId,
                           instance, this);
}

LRESULT CALLBACK AppWindowObject::SharedWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* created = cs ? static_cast<AppWindowObject*>(cs->lpCreateParams) : nullptr;
        if (created) {
            SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(created));
            created->m_hwnd = hwnd;
        }
    }
    auto* object = reinterpret_cast<AppWindowObject*>(GetWindowLongPtrA(hwnd, 0));
    if (!object) return DefWindowProcA(hwnd, message, wParam, lParam);

    ++object->m_depth;
    LRESULT result = object->HandleMessage(hwnd, message, wParam, lParam);
    --object->m_depth;
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, 0, 0);
        object->m_hwnd = nullptr;
        if (object->m_deleteWithWindow) object->m_deletePending = true;
    }
    if (object->m_deletePending && object->m_depth == 0) {
        object->m_deletePending = false;
        delete object;
    }
    return result;
}
