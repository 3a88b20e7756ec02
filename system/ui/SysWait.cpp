/*
 * Shows a small window with a message and, on request, a progress bar and a Cancel button while
 * its creator does long work. That work need not run a message loop: Update() and ShallAbort()
 * pump the waiting messages, and a click on Cancel takes effect only when messages are handled.
 * HandleMessage() records the click in m_abort, which ShallAbort() hands to the caller, who has to
 * stop the work. The constructor can disable the main window and sets the wait cursor; the
 * destructor undoes both, so the object should live just as long as the work.
 */
#include "SysWait.h"

#include "ApplicationManager.h"
#include "ApplicationManagerImpl.h"

#include <commctrl.h>

namespace {
const char* const kWaitClass = "SysWait";
constexpr int kWidth = 380;

// Centres over a visible window, otherwise in the work area of the primary screen. A window 380
// wide over one 1000 wide at left 100 lands at 100 + 310 = 410.
void CenterWindow(HWND window, HWND over)
{
    RECT r, area;
    GetWindowRect(window, &r);
    if (over && IsWindowVisible(over)) {
        GetWindowRect(over, &area);
    } else {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}   // namespace

SysWait::SysWait(const char* caption, const char* message, int progressBar, int workload, int cancelButton,
                 int placement, int disableOwner)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    if (!RegisterObjectClass(instance, kWaitClass, 0, LoadCursor(nullptr, IDC_WAIT),
                             reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
        return;
    HWND mainwin = ApplicationManager::mainwin;
    // A main window of another thread is not taken as owner, since ownership across threads ties
    // their input queues together. m_owner is then not set here, so nothing gets disabled.
    if (mainwin && GetWindowThreadProcessId(mainwin, nullptr) == GetCurrentThreadId())
        m_owner = mainwin;
    m_workload = workload > 0 ? workload : 0;

    // The additions make room for the optional parts laid out below; with both, the height is 90 +
    // 28 + 36 = 154.
    int height = 90 + (progressBar ? 28 : 0) + (cancelButton ? 36 : 0);
    HWND window =
        CreateObjectWindow(WS_EX_DLGMODALFRAME, kWaitClass, caption ? caption : "", WS_POPUP | WS_CAPTION | WS_BORDER,
                           0, 0, kWidth, height, m_owner, nullptr, instance);
    if (!window)
        return;
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    RECT client;
    GetClientRect(window, &client);
    int y = 14;
    m_text = CreateWindowExA(0, "STATIC", message ? message : "", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 12,
                             y, client.right - 24, 36, window, nullptr, instance, nullptr);
    SendMessageA(m_text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    y += 42;
    if (progressBar) {
        m_progress = CreateWindowExA(0, PROGRESS_CLASSA, nullptr, WS_CHILD | WS_VISIBLE, 12, y, client.right - 24, 18,
                                     window, nullptr, instance, nullptr);
        SendMessageA(m_progress, PBM_SETRANGE32, 0, m_workload);
        y += 28;
    }
    if (cancelButton) {
        m_cancel = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                   (client.right - 90) / 2, y, 90, 26, window, reinterpret_cast<HMENU>(IDCANCEL),
                                   instance, nullptr);
        SendMessageA(m_cancel, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    CenterWindow(window, placement == 1 ? m_owner : nullptr);
    // Only an enabled owner is disabled and remembered, so a second wait window does not re-enable
    // an owner that the first one still blocks.
    if (disableOwner && m_owner && IsWindowEnabled(m_owner)) {
        EnableWindow(m_owner, FALSE);
        m_ownerDisabled = true;
    }
    ShowWindow(window, SW_SHOWNA);
    // Paints at once, because the caller may work for a while before messages are pumped.
    UpdateWindow(window);
    m_oldCursor = ::SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

SysWait::~SysWait()
{
    // Enabled before the window goes away, as a disabled owner could not be activated and another
    // application might come to the front.
    if (m_ownerDisabled && m_owner && IsWindow(m_owner))
        EnableWindow(m_owner, TRUE);
    if (m_oldCursor)
        ::SetCursor(m_oldCursor);
    // The base destroys the window.
}

void SysWait::SetNewMessage(const char* message)
{
    if (m_text) {
        SetWindowTextA(m_text, message ? message : "");
        UpdateWindow(m_text);
    }
}

void SysWait::SetNewWorkload(long workload)
{
    m_workload = workload > 0 ? workload : 0;
    // A smaller workload pulls the position back: position 80 with a new workload of 50 becomes
    // 50.
    if (m_position > m_workload)
        m_position = m_workload;
    if (m_progress) {
        SendMessageA(m_progress, PBM_SETRANGE32, 0, m_workload);
        SendMessageA(m_progress, PBM_SETPOS, WPARAM(m_position), 0);
    }
}

void SysWait::Update(long position)
{
    if (position < 0)
        position = 0;
    // With a workload of 0 the position stays 0, yet messages are still pumped.
    if (position > m_workload)
        position = m_workload;
    m_position = position;
    if (m_progress)
        SendMessageA(m_progress, PBM_SETPOS, WPARAM(position), 0);
    Pump();
}

int SysWait::ShallAbort()
{
    // Pumping first lets a click that is still queued count in this very answer.
    Pump();
    return m_abort;
}

void SysWait::Pump()
{
    appframe::PumpWaitingMessages();
}

LRESULT SysWait::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // Only records the wish; the window stays until its maker destroys it, and the greyed
            // button shows that the click was taken.
            m_abort = 1;
            if (m_cancel)
                EnableWindow(m_cancel, FALSE);
            return 0;
        }
        break;
    case WM_CLOSE: return 0;   // closed by its maker only
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default: break;
    }
    return AppWindowObject::HandleMessage(hwnd, message, wParam, lParam);
}
