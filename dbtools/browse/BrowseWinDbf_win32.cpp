#include "BrowseWinDbf.h"

#include "SysGridBrowseGrid.h"
#include "TabscopeResources.h"

#include "SysGrid.h"

using tabscope::Host;

int BrowseWinDbf::isregistered = 0;

namespace {
const char* const kClass = "TBSCMBrowseDbf";
constexpr int kGridId = 99;
constexpr int kObjectOffset = sizeof(LONG_PTR);
constexpr int kNotifyBase = 1224;
constexpr int kLibrarySlot = 2;
} // namespace

BrowseWinDbf::BrowseWinDbf() : m_model(std::make_unique<DbfBrowseModel>(m_pending)) {}

BrowseWinDbf* BrowseWinDbf::Open(const char* path)
{
    auto* object = new (std::nothrow) BrowseWinDbf;
    if (!object)
        return nullptr;
    HINSTANCE module = tabscope::Module();
    if (!isregistered) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &BW_proc;
        wc.cbWndExtra = 2 * sizeof(LONG_PTR);
        wc.hInstance = module;
        wc.hIcon = LoadIconA(module, MAKEINTRESOURCEA(IDI_BROWSE));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        wc.lpszClassName = kClass;
        if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            MessageBoxA(nullptr, "Couldn't create windowclass!", "BrowseWindowDbf", MB_OK | MB_ICONEXCLAMATION);
        isregistered = 1;
    }
    std::string error;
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
        SetWindowLongPtrA(object->m_gridWindow, GWLP_ID, kGridId);
    }
    object->m_gridAccess = std::make_unique<SysGridBrowseGrid>(object->m_gridWindow, object->m_window);
    object->m_model->SetGrid(*object->m_gridAccess);
    SendMessageA(object->m_gridWindow, sysgrid::SGM_SETMESSAGESTART, 0, kNotifyBase);
    SendMessageA(object->m_window, WM_INITDIALOG, 0, 0);
    ShowWindow(object->m_window, SW_SHOW);
    ShowWindow(object->m_gridWindow, SW_SHOW);
    RECT client;
    GetClientRect(object->m_window, &client);
    SetWindowPos(object->m_window, nullptr, 0, 0, client.right, client.bottom, SWP_NOMOVE | SWP_NOZORDER);
    SetFocus(object->m_gridWindow);
    object->m_libraryHeld = Host().opendll("tabscope.dll", kLibrarySlot, 1) == 0;
    return object;
}

BrowseWinDbf::~BrowseWinDbf()
{
    if (m_window && IsWindow(m_window)) {
        SetWindowLongPtrA(m_window, kObjectOffset, 0);
        Host().DestroyWindowAppl(m_window);
    }
    m_model->Close();
    if (m_libraryHeld)
        Host().closedll(kLibrarySlot);
}

LRESULT BrowseWinDbf::BW_procInt(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        m_model->Fill();
        return 0;
    case WM_SIZE:
        if (m_gridWindow)
            MoveWindow(m_gridWindow, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_CLOSE:
        Host().DestroyWindowAppl(window);
        return 0;
    case WM_SETFOCUS:
        if (m_gridWindow)
            SetFocus(m_gridWindow);
        return 0;
    case kNotifyBase + sysgrid::SGN_MAYEDIT:
        return m_model->MayEdit(int(wParam), int(lParam));
    case kNotifyBase + sysgrid::SGN_COMMIT: {
        int row = int(SendMessageA(m_gridWindow, sysgrid::SGM_GETCURSORY, 0, 0));
        const char* text = reinterpret_cast<const char*>(lParam);
        return m_model->Commit(int(wParam), row, text ? text : "");
    }
    case kNotifyBase + sysgrid::SGN_KEY:
    case kNotifyBase + sysgrid::SGN_EDITCANCELLED:
    case kNotifyBase + sysgrid::SGN_DBLCLICK:
        return 0;
    case kNotifyBase + sysgrid::SGN_LEAVEROW:
        m_model->LeaveRow(int(wParam));
        return 0;
    case kNotifyBase + sysgrid::SGN_NEEDTEXT:
        m_model->SupplyText(int(wParam), int(lParam));
        return 0;
    }
    return Host().DefWindowProcAppl(window, message, wParam, lParam);
}

LRESULT CALLBACK BrowseWinDbf::BW_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* object = static_cast<BrowseWinDbf*>(tabscope::CreationParam(lParam));
        SetWindowLongPtrA(window, kObjectOffset, reinterpret_cast<LONG_PTR>(object));
        if (object)
            object->m_window = window;
    }
    auto* object = reinterpret_cast<BrowseWinDbf*>(GetWindowLongPtrA(window, kObjectOffset));
    if (!object)
        return Host().DefWindowProcAppl(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        LRESULT result = Host().DefWindowProcAppl(window, message, wParam, lParam);
        SetWindowLongPtrA(window, kObjectOffset, 0);
        object->m_window = nullptr;
        delete object;
        return result;
    }
    return object->BW_procInt(window, message, wParam, lParam);
}
