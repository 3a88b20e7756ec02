/*
 * Shows the records lent by the host in a grid with a refresh button under it. Open fetches the
 * records and the constructor builds everything else: window, grid, button, model, then the first
 * filling through a WM_INITDIALOG sent by hand. Messages come in by BW_proc and reach BW_procInt,
 * which handles layout, refresh and choosing, and leaves the other grid notifications to the
 * model.
 */
#include "BrowseWin.h"

#include "BrowseWindowFrame.h"
#include "SysGridBrowseGrid.h"

#include "SysGrid.h"

using tabscope::Host;

int BrowseWin::isregistered = 0;

using namespace browseframe;

namespace {
const char* const kClass = "TBSCMBrowse";
constexpr int kRefreshId = 98;
}   // namespace

BrowseWin* BrowseWin::Open(HWND notify, long fileset, Select* selection, long table, long message, long param)
{
    BrowseRecords* records = Host().OpenRecords(fileset, selection, table);
    if (!records)
        return nullptr;
    auto* window = new (std::nothrow) BrowseWin(notify, records, message, param);
    if (!window) {
        // No BrowseWin has taken the records over yet, so they are freed here; once constructed,
        // the object owns them through m_records.
        delete records;
        return nullptr;
    }
    // The constructor cannot return a failure, so a null m_window stands for it; deleting the
    // object frees the records too.
    if (!window->m_window) {
        delete window;
        return nullptr;
    }
    return window;
}

BrowseWin::BrowseWin(HWND notify, BrowseRecords* records, long message, long param)
    : m_records(records), m_notifyMessage(message), m_notifyParam(param), m_notify(notify)
{
    HINSTANCE module = tabscope::Module();
    m_grid = new SysGrid;
    if (!isregistered) {
        if (!browseframe::RegisterClass(kClass, &BW_proc))
            MessageBoxA(nullptr, "Can't create windowclass!", "BrowseWindow", MB_OK | MB_ICONEXCLAMATION);
        isregistered = 1;
    }
    // BW_procInt is called during this very call, while the grid, button and model are still null,
    // so its handlers test the window handles before use.
    m_window = HWND(Host().CreateWindowAppl(kClass, "Browse-Window", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr,
                                            module, this, nullptr, 0));
    if (!m_window) {
        delete m_grid;
        m_grid = nullptr;
        return;
    }
    m_gridWindow = m_grid->CreateWin(m_window, module, 10, 10, 550, 400);
    if (!m_gridWindow) {
        delete m_grid;
        m_grid = nullptr;
    } else {
        SetWindowLongPtrA(m_gridWindow, GWLP_ID, GridId);
    }
    m_refresh = CreateWindowExA(0, "Button", "Refresh", WS_CHILD | WS_BORDER, 10, 10, 100, 30, m_window,
                                HMENU(kRefreshId), module, nullptr);
    m_gridAccess = std::make_unique<SysGridBrowseGrid>(m_gridWindow, m_window);
    m_model = std::make_unique<TableBrowseModel>(*m_records, *m_gridAccess);
    SendMessageA(m_gridWindow, sysgrid::SGM_SETMESSAGESTART, 0, NotifyBase);
    // Fill uses m_model, so this has to wait until the model and its grid access exist.
    SendMessageA(m_window, WM_INITDIALOG, 0, 0);
    ShowWindow(m_window, SW_SHOW);
    ShowWindow(m_gridWindow, SW_SHOW);
    ShowWindow(m_refresh, SW_SHOW);
    RECT client;
    GetClientRect(m_window, &client);
    SetWindowPos(m_window, nullptr, 0, 0, client.right, client.bottom, SWP_NOMOVE | SWP_NOZORDER);
    SetFocus(m_gridWindow);
    m_libraryHeld = Host().opendll("tabscope.dll", LibrarySlot, 1) == 0;
}

BrowseWin::~BrowseWin()
{
    // Only for an object deleted while its window lives: with the extra word cleared, the
    // WM_NCDESTROY that follows does not delete it again.
    if (m_window && IsWindow(m_window)) {
        SetWindowLongPtrA(m_window, ObjectOffset, 0);
        Host().DestroyWindowAppl(m_window);
    }
    // The model was built on references to the records and the grid access, so it goes before the
    // records.
    m_model.reset();
    m_records.reset();   // lets go of the selection
    if (m_libraryHeld)
        Host().closedll(LibrarySlot);
}

void BrowseWin::Fill()
{
    // The previous setting is put back after the filling; a return added in between would leave it
    // at 0.
    int old = Host().SwitchMessageLoop(0);
    m_model->Fill();
    Host().SwitchMessageLoop(old);
}

LRESULT BrowseWin::BW_procInt(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: Fill(); return 0;
    case WM_SIZE: {
        // The bottom 35 pixels belong to the button. For a client area of 600 x 500 the grid gets
        // 600 x 465 and the button stands at x 250, y 468 to 498, centred with 3 pixels above and
        // 2 below.
        int w = LOWORD(lParam), h = HIWORD(lParam);
        if (m_gridWindow)
            MoveWindow(m_gridWindow, 0, 0, w, h - 35, TRUE);
        if (m_refresh)
            MoveWindow(m_refresh, w / 2 - 50, h - 32, 100, 30, TRUE);
        return 0;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == 0 && LOWORD(wParam) == kRefreshId) {
            SetFocus(m_gridWindow);
            Fill();
            return 0;
        }
        break;
    case WM_CLOSE: Host().DestroyWindowAppl(window); return 1;
    case WM_SETFOCUS:
        if (m_gridWindow)
            SetFocus(m_gridWindow);
        return 0;
    case NotifyBase + sysgrid::SGN_DBLCLICK:
        if (m_notifyMessage <= 0)
            return 0;
        // SendMessageA returns only after the receiver has handled the message, so it can still
        // read the chosen row from the grid; the window is destroyed afterwards, and this object
        // with it.
        if (m_notify && IsWindow(m_notify))
            SendMessageA(m_notify, UINT(m_notifyMessage), reinterpret_cast<WPARAM>(m_gridWindow), m_notifyParam);
        Host().DestroyWindowAppl(window);
        return 1;
    }
    LRESULT result = 0;
    if (GridNotification(*m_model, m_gridWindow, message, wParam, lParam, result))
        return result;
    return Host().DefWindowProcAppl(window, message, wParam, lParam);
}

LRESULT CALLBACK BrowseWin::BW_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ObjectProc<BrowseWin>(window, message, wParam, lParam, &BrowseWin::BW_procInt, &BrowseWin::m_window);
}
