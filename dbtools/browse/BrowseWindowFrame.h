#pragma once
// What the two browse windows share (Win32): their window class, the window procedure that
// keeps the object in the window's extra word and deletes it after WM_NCDESTROY, and the
// answers to the grid's notifications, which both give through their model (MayEdit,
// SupplyText, Commit, LeaveRow).
#include "SysGridProtocol.h"
#include "TabscopeModule.h"

#include <windows.h>

namespace browseframe {

constexpr int GridId = 99;
constexpr int ObjectOffset = sizeof(LONG_PTR);
constexpr int NotifyBase = 1224;
constexpr int LibrarySlot = 2;

// Registers a browse window class of the library's module (icon 3); false when that fails.
bool RegisterClass(const char* name, WNDPROC procedure);

// The procedure of a window whose object (T) was the creation parameter.
template <class T>
LRESULT ObjectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                   LRESULT (T::*handler)(HWND, UINT, WPARAM, LPARAM), HWND T::*windowMember)
{
    if (message == WM_NCCREATE) {
        auto* object = static_cast<T*>(tabscope::CreationParam(lParam));
        SetWindowLongPtrA(window, ObjectOffset, reinterpret_cast<LONG_PTR>(object));
        if (object)
            object->*windowMember = window;
    }
    auto* object = reinterpret_cast<T*>(GetWindowLongPtrA(window, ObjectOffset));
    if (!object)
        return tabscope::Host().DefWindowProcAppl(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        LRESULT result = tabscope::Host().DefWindowProcAppl(window, message, wParam, lParam);
        SetWindowLongPtrA(window, ObjectOffset, 0);
        object->*windowMember = nullptr;
        delete object;
        return result;
    }
    return (object->*handler)(window, message, wParam, lParam);
}

// The grid's notifications that both windows answer alike; true when message was one.
template <class Model>
bool GridNotification(Model& model, HWND grid, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (int(message) - NotifyBase) {
    case sysgrid::SGN_MAYEDIT: result = model.MayEdit(int(wParam), int(lParam)); return true;
    case sysgrid::SGN_COMMIT: {
        int row = int(SendMessageA(grid, sysgrid::SGM_GETCURSORY, 0, 0));
        const char* text = reinterpret_cast<const char*>(lParam);
        result = model.Commit(int(wParam), row, text ? text : "");
        return true;
    }
    case sysgrid::SGN_KEY:
    case sysgrid::SGN_EDITCANCELLED: return true;
    case sysgrid::SGN_LEAVEROW: model.LeaveRow(int(wParam)); return true;
    case sysgrid::SGN_NEEDTEXT: model.SupplyText(int(wParam), int(lParam)); return true;
    }
    return false;
}

}   // namespace browseframe
