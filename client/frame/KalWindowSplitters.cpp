// KalWindow: the layout of bars and panes (KalWindowLayout) and the dragging of the two
// splitter bars. The bars are static controls without SS_NOTIFY, so the mouse over them
// reaches the calendar window, which captures it while a bar is dragged. During a drag only
// the bar moves; the panes follow at the release.
#include "KalWindow.h"

#include "KalWinWindow.h"
#include "KalWindowLayout.h"

#include <windowsx.h>

namespace {

// Window property on each bar that holds the procedure it had before BarProc took over.
const char* const kBarProcProperty = "KalBarFormerProc";

// The bars carry WS_THICKFRAME (a raised edge), which would give them the system's minimum
// tracking size of a sizing frame; they take the exact 3 pixels of the layout instead.
LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Fetched before the property can be removed below, because WM_NCDESTROY itself must still be
    // passed on to the former procedure.
    auto former = reinterpret_cast<WNDPROC>(GetPropA(bar, kBarProcProperty));
    if (message == WM_NCDESTROY)
        RemovePropA(bar, kBarProcProperty);
    if (message == WM_GETMINMAXINFO) {
        // The former procedure runs first, so the zeros set afterwards are what the system gets,
        // whatever minimum it filled in.
        LRESULT result = CallWindowProcA(former, bar, message, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = 0;
        info->ptMinTrackSize.y = 0;
        return result;
    }
    return CallWindowProcA(former, bar, message, wParam, lParam);
}

}   // namespace

// Call it once per bar. A second call would record BarProc as the former procedure, and BarProc
// would then call itself without end.
void KalWindow::KeepBarsExact(HWND bar)
{
    if (!bar)
        return;
    // The property must be in place before the procedure is swapped, since BarProc reads it for
    // every message it receives.
    SetPropA(bar, kBarProcProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrA(bar, GWLP_WNDPROC)));
    SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BarProc));
}

void KalWindow::ClientSize(int& width, int& height) const
{
    RECT client = {};
    if (m_hwnd)
        GetClientRect(m_hwnd, &client);
    // A client rectangle starts at 0,0, so right and bottom are the width and height. Without a
    // window both come out as 0.
    width = client.right;
    height = client.bottom;
}

// Sends the window a WM_SIZE with its present client size, so the panes are arranged anew, for
// instance after a fraction changed, without the window being resized.
void KalWindow::Layout()
{
    if (!m_hwnd)
        return;
    WINDOWPLACEMENT wp = {};
    // GetWindowPlacement requires the length to be set beforehand.
    wp.length = sizeof(wp);
    GetWindowPlacement(m_hwnd, &wp);
    WPARAM kind = wp.showCmd == SW_SHOWMAXIMIZED   ? SIZE_MAXIMIZED
                  : wp.showCmd == SW_SHOWMINIMIZED ? SIZE_MINIMIZED
                                                   : SIZE_RESTORED;
    int width = 0, height = 0;
    ClientSize(width, height);
    SendMessageA(m_hwnd, WM_SIZE, kind, MAKELPARAM(width, height));
}

void KalWindow::OnSize(int width, int height)
{
    KalWindowLayout l =
        KalWindowLayout::Compute(width, height, m_settings.horizontalFraction, m_settings.verticalFraction,
                                 m_settings.horizontal != 0, m_settings.displayMode);
    auto move = [](HWND window, const KalRect& r) {
        if (window)
            MoveWindow(window, r.left, r.top, r.width, r.height, TRUE);
    };
    move(m_firstBar, l.firstBar);
    move(m_secondBar, l.secondBar);
    // All the views get the same rectangle, whichever mode is shown, so a view that is switched to
    // already has the right place. Views not created are passed over.
    KalWinWindow* const views[] = {m_dayView, m_weekView, m_emptyView, m_taskView};
    for (KalWinWindow* view : views)
        if (view)
            move(view->GetWindow(), l.view);
    if (m_monthNavigator)
        move(m_monthNavigator->GetWindow(), l.monthNavigator);
    if (m_taskPane)
        move(m_taskPane->GetWindow(), l.taskPane);
}

void KalWindow::OnLButtonDown(LPARAM lParam)
{
    int width = 0, height = 0;
    ClientSize(width, height);
    KalWindowLayout::Bar bar = KalWindowLayout::HitTest(
        width, height, m_settings.horizontalFraction, m_settings.verticalFraction, m_settings.horizontal != 0,
        m_settings.displayMode, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (bar == KalWindowLayout::kNoBar)
        return;
    // Recorded before the capture is taken, because OnMouseMove treats the capture as the sign of
    // a drag and then relies on this value.
    m_draggedSplitter = bar;
    if (GetCapture() != m_hwnd)
        SetCapture(m_hwnd);
}

void KalWindow::OnMouseMove(LPARAM lParam)
{
    int width = 0, height = 0;
    ClientSize(width, height);
    // These macros keep the sign, which matters during a drag: with the mouse captured, positions
    // left of or above the client area arrive as negative numbers.
    int mx = GET_X_LPARAM(lParam), my = GET_Y_LPARAM(lParam);
    if (GetCapture() == m_hwnd) {
        auto bar = KalWindowLayout::Bar(m_draggedSplitter);
        // The fraction goes straight into the settings, so the layout at the release and a later
        // WriteLayout both use the last position of the drag.
        double fraction = KalWindowLayout::DraggedFraction(bar, width, height, mx, my);
        if (bar == KalWindowLayout::kFirstBar)
            m_settings.horizontalFraction = fraction;
        else
            m_settings.verticalFraction = fraction;
        // Computes the whole layout, but only the dragged bar's rectangle is used.
        KalWindowLayout l =
            KalWindowLayout::Compute(width, height, m_settings.horizontalFraction, m_settings.verticalFraction,
                                     m_settings.horizontal != 0, m_settings.displayMode);
        const KalRect& r = bar == KalWindowLayout::kFirstBar ? l.firstBar : l.secondBar;
        HWND window = bar == KalWindowLayout::kFirstBar ? m_firstBar : m_secondBar;
        if (window)
            MoveWindow(window, r.left, r.top, r.width, r.height, TRUE);
        // Set on each move because Windows sends no WM_SETCURSOR while the mouse is captured.
        SetCursor(LoadCursor(nullptr, bar == KalWindowLayout::kFirstBar ? IDC_SIZEWE : IDC_SIZENS));
        return;
    }
    // With no drag under way the move just picks the cursor, using the same hit test as
    // OnLButtonDown, so the sizing cursor appears exactly where a press would start a drag.
    KalWindowLayout::Bar over =
        KalWindowLayout::HitTest(width, height, m_settings.horizontalFraction, m_settings.verticalFraction,
                                 m_settings.horizontal != 0, m_settings.displayMode, mx, my);
    LPCSTR cursor = over == KalWindowLayout::kFirstBar    ? IDC_SIZEWE
                    : over == KalWindowLayout::kSecondBar ? IDC_SIZENS
                                                          : IDC_ARROW;
    SetCursor(LoadCursor(nullptr, cursor));
}

void KalWindow::OnLButtonUp()
{
    // A release without the capture ends no drag and must not cause a new layout.
    if (GetCapture() != m_hwnd)
        return;
    ReleaseCapture();
    // Brings the panes to the bar's final place. After a click without a move the fractions are
    // unchanged, so the same layout is simply applied again.
    Layout();
}
