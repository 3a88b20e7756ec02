/*
 * Creates a pane's window and supplies the behaviour of a pane that overrides nothing. Commands
 * and focus reports go on to the delegate, which is tested for null first, because the calendar
 * window clears it when it goes before the pane. Create raises the creating flag and FinishCreate
 * lowers it, so the two calls belong together.
 */
#include "KalWinWindow.h"

#include "ApplicationManager.h"
#include "KalWindow.h"

namespace {
const char* const kPaneClass = "QUKalWinWindow";
bool s_registered = false;

HINSTANCE ProgramInstance()
{
    ApplicationManager* manager = ApplicationManager::GetInstance();
    HINSTANCE instance = manager ? manager->GetProgramInstance() : nullptr;
    return instance ? instance : GetModuleHandleA(nullptr);
}
}   // namespace

KalWinWindow::KalWinWindow(OmbraKalender* kalender) : m_kalender(kalender)
{
    SetDeleteWithWindow(true);
}

KalWinWindow::~KalWinWindow()
{
    // A pane that outlives the calendar window has a null delegate by now
    // (KalWindow::OnNcDestroy), so no call reaches a deleted object.
    if (m_delegate)
        m_delegate->ForgetPane(this);
}

HWND KalWinWindow::Create(HWND parent, int x, int y, int width, int height, int childId)
{
    HINSTANCE instance = ProgramInstance();
    if (!s_registered) {
        // The background brush is made once and lives as long as the process.
        static HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        // A failed registration leaves the flag false, and the next Create tries again.
        s_registered = RegisterObjectClass(instance, kPaneClass, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
                                           LoadCursor(nullptr, IDC_ARROW), background);
    }
    m_creating = 1;
    // Without WS_VISIBLE the window stays hidden until FinishCreate; for a child window the menu
    // argument carries the child id.
    m_window = CreateObjectWindow(0, kPaneClass, "", WS_CHILD, x, y, width, height, parent,
                                  reinterpret_cast<HMENU>(INT_PTR(childId)), instance);
    return m_window;
}

void KalWinWindow::FinishCreate()
{
    m_creating = 0;
    if (m_window)
        ShowWindow(m_window, SW_SHOW);
}

void KalWinWindow::NoteFocus(HWND window)
{
    if (m_delegate)
        m_delegate->SetLastFocusWindow(window);
}

LRESULT KalWinWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETFOCUS)
        NoteFocus(hwnd);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void KalWinWindow::ExecuteCommand(int command)
{
    if (m_delegate)
        m_delegate->ExecuteCommand(command);
}

int KalWinWindow::IsCommandEnabled(int command)
{
    return m_delegate ? m_delegate->IsCommandEnabled(command) : 0;
}

int KalWinWindow::IsCommandChecked(int command)
{
    return m_delegate ? m_delegate->IsCommandChecked(command) : 0;
}

void KalWinWindow::TakeFocus()
{
    if (m_window)
        SetFocus(m_window);
}

void KalWinWindow::FocusFirst()
{
    if (m_window)
        SetFocus(m_window);
}
