/*
 * Opens a dBASE file, puts a window with a grid over it and passes the grid's notifications to the
 * model. Open works in a fixed order: file, window, grid, then the model is switched from
 * m_pending to the real grid and filled by a WM_INITDIALOG sent by hand. After that BW_proc finds
 * the object through the window, and BW_procInt answers what the model need not see.
 */
#include "BrowseWinDbf.h"

#include "BrowseWindowFrame.h"
#include "SysGridBrowseGrid.h"

#include "SysGrid.h"

using tabscope::Host;

int BrowseWinDbf::isregistered = 0;

using namespace browseframe;

namespace {
const char* const kClass = "TBSCMBrowseDbf";
}   // namespace

// m_pending is declared after m_model, so it is not yet constructed here; the model's constructor
// may keep the reference but must not call it.
BrowseWinDbf::BrowseWinDbf() : m_model(std::make_unique<DbfBrowseModel>(m_pending)) {}

BrowseWinDbf* BrowseWinDbf::Open(const char* path)
{
    auto* object = new (std::nothrow) BrowseWinDbf;
    if (!object)
        return nullptr;
    HINSTANCE module = tabscope::Module();
    if (!isregistered) {
        if (!browseframe::RegisterClass(kClass, &BW_proc))
            MessageBoxA(nullptr, "Couldn't create windowclass!", "BrowseWindowDbf", MB_OK | MB_ICONEXCLAMATION);
        isregistered = 1;
    }
    std::string error;
    // The file comes before the window, so a file that does not open leaves only the object to
    // delete.
    if (!path || object->m_model->Open(path, error) != 0) {
        delete object;
        return nullptr;
    }
    object->m_grid = new SysGrid;
    object->m_window = HWND(Host().CreateWindowAppl(kClass, path, WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr, module,
                                                    object, nullptr, 0));
    if (!object->m_window) {
        delete object->m_grid;
        object->m_grid = nullptr;
        delete object;
        return nullptr;
    }
    object->m_gridWindow = object->m_grid->CreateWin(object->m_window, module, 10, 10, 550, 400);
    if (!object->m_gridWindow) {
        delete object->m_grid;
        object->m_grid = nullptr;
    } else {
        SetWindowLongPtrA(object->m_gridWindow, GWLP_ID, GridId);
    }
    object->m_gridAccess = std::make_unique<SysGridBrowseGrid>(object->m_gridWindow, object->m_window);
    object->m_model->SetGrid(*object->m_gridAccess);
    // Must precede the filling: GridNotification recognises a notification by its distance from
    // NotifyBase.
    SendMessageA(object->m_gridWindow, sysgrid::SGM_SETMESSAGESTART, 0, NotifyBase);
    SendMessageA(object->m_window, WM_INITDIALOG, 0, 0);
    ShowWindow(object->m_window, SW_SHOW);
    ShowWindow(object->m_gridWindow, SW_SHOW);
    RECT client;
    GetClientRect(object->m_window, &client);
    SetWindowPos(object->m_window, nullptr, 0, 0, client.right, client.bottom, SWP_NOMOVE | SWP_NOZORDER);
    SetFocus(object->m_gridWindow);
    object->m_libraryHeld = Host().opendll("tabscope.dll", LibrarySlot, 1) == 0;
    return object;
}

BrowseWinDbf::~BrowseWinDbf()
{
    // After WM_NCDESTROY m_window is already null and this is skipped. When the object is deleted
    // with its window still open, the extra word is cleared first, so ObjectProc finds no object
    // and cannot delete it a second time.
    if (m_window && IsWindow(m_window)) {
        SetWindowLongPtrA(m_window, ObjectOffset, 0);
        Host().DestroyWindowAppl(m_window);
    }
    m_model->Close();
    if (m_libraryHeld)
        Host().closedll(LibrarySlot);
}

LRESULT BrowseWinDbf::BW_procInt(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: m_model->Fill(); return 0;
    case WM_SIZE:
        if (m_gridWindow)
            MoveWindow(m_gridWindow, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    // Destroying the window brings WM_NCDESTROY, where ObjectProc deletes this object; no member
    // may be used afterwards.
    case WM_CLOSE: Host().DestroyWindowAppl(window); return 0;
    case WM_SETFOCUS:
        if (m_gridWindow)
            SetFocus(m_gridWindow);
        return 0;
    case NotifyBase + sysgrid::SGN_DBLCLICK: return 0;   // no chooser
    }
    LRESULT result = 0;
    if (GridNotification(*m_model, m_gridWindow, message, wParam, lParam, result))
        return result;
    return Host().DefWindowProcAppl(window, message, wParam, lParam);
}

LRESULT CALLBACK BrowseWinDbf::BW_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ObjectProc<BrowseWinDbf>(window, message, wParam, lParam, &BrowseWinDbf::BW_procInt,
                                    &BrowseWinDbf::m_window);
}
