// KalWindow: its six panes, the focus among them, the shared keys, the shown date and the
// display modes.
#include "KalWindow.h"

#include "KalCommandIds.h"
#include "KalPaneFactory.h"
#include "KalPaneKeys.h"
#include "KalWinWindow.h"

void KalWindow::CreatePanes()
{
    const KalPaneFactory& factory = GetKalPaneFactory();
    OmbraKalender* k = &m_kalender;
    auto create = [&](KalWinWindow* pane, int childId) {
        pane->SetDelegate(this);
        pane->Create(m_hwnd, 0, 0, 1, 1, childId);
    };
    create(m_taskPane = factory.MakeTaskPane(k), kTaskPaneId);
    create(m_dayView = factory.MakeDayView(k), kDayViewId);
    create(m_weekView = factory.MakeWeekView(k), kWeekViewId);
    create(m_emptyView = factory.MakeEmptyView(k), kEmptyViewId);
    create(m_monthNavigator = factory.MakeMonthNavigator(k), kMonthNavigatorId);
    create(m_taskView = factory.MakeTaskView(k), kTaskViewId);
}

void KalWindow::ForgetPane(KalWinWindow* pane)
{
    if (pane == m_taskView)
        m_taskView = nullptr;
    if (pane == m_taskPane)
        m_taskPane = nullptr;
    if (pane == m_dayView)
        m_dayView = nullptr;
    if (pane == m_weekView)
        m_weekView = nullptr;
    if (pane == m_emptyView)
        m_emptyView = nullptr;
    if (pane == m_monthNavigator)
        m_monthNavigator = nullptr;
    if (pane && m_lastFocusWindow == pane->GetWindow())
        m_lastFocusWindow = nullptr;
}

KalObjectPane* KalWindow::GetModePane() const
{
    switch (m_settings.displayMode) {
    case 1: return m_weekView;
    case 2: return m_emptyView;
    case 3: return m_taskView;
    default: return m_dayView;
    }
}

KalDayPane* KalWindow::GetDayModePane() const
{
    switch (m_settings.displayMode) {
    case 0: return m_dayView;
    case 1: return m_weekView;
    case 2: return m_emptyView;
    default: return nullptr;
    }
}

KalWinWindow* KalWindow::GetFocusPane()
{
    if (m_opening)
        return nullptr;
    KalWinWindow* const panes[] = {m_taskView, m_taskPane, m_dayView, m_weekView, m_emptyView, m_monthNavigator};
    HWND window = GetFocus();
    for (int level = 0; level < 3 && window; ++level, window = GetParent(window)) {
        for (KalWinWindow* pane : panes)
            if (pane && pane->GetWindow() && pane->GetWindow() == window)
                return pane;
    }
    return nullptr;
}

void KalWindow::FocusModePane()
{
    if (KalObjectPane* pane = GetModePane())
        if (pane->GetWindow())
            SetFocus(pane->GetWindow());
}

void KalWindow::CancelEditAll()
{
    KalWinWindow* const panes[] = {m_dayView, m_weekView, m_emptyView, m_taskPane, m_monthNavigator, m_taskView};
    for (KalWinWindow* pane : panes)
        if (pane)
            pane->CancelEdit();
}

void KalWindow::ReloadPanes(int mode, int32_t kalId)
{
    if (KalObjectPane* pane = GetModePane())
        pane->Reload(mode, kalId);
    if (m_monthNavigator)
        m_monthNavigator->Reload(mode, kalId);
    if (m_settings.displayMode != 3 && m_taskPane)
        m_taskPane->Reload(mode, kalId);
}

void KalWindow::SetDatum(XDatum date)
{
    m_kalender.SetDatum(date);
    if (m_settings.displayMode != 3 && m_taskPane)
        m_taskPane->DateChanged();
    if (KalObjectPane* pane = GetModePane())
        pane->DateChanged();
    if (m_monthNavigator)
        m_monthNavigator->SetDatum(date);
}

// Which pane shows in each display mode, and which splitter bar: in the horizontal arrangement
// the first bar always and the second one unless mode 3; in the vertical arrangement the first
// bar unless mode 3 and the second one always.
void KalWindow::ShowPanesByMode()
{
    int mode = m_settings.displayMode;
    auto show = [](KalWinWindow* pane, bool visible) {
        if (pane && pane->GetWindow())
            ShowWindow(pane->GetWindow(), visible ? SW_SHOW : SW_HIDE);
    };
    show(m_dayView, mode == 0);
    show(m_weekView, mode == 1);
    show(m_emptyView, mode == 2);
    show(m_taskView, mode == 3);
    show(m_taskPane, mode != 3);
    show(m_monthNavigator, true);
    ShowBars();
}

void KalWindow::ShowBars()
{
    bool notTasks = m_settings.displayMode != 3;
    bool first = m_settings.horizontal ? true : notTasks;
    bool second = m_settings.horizontal ? notTasks : true;
    if (m_firstBar)
        ::ShowWindow(m_firstBar, first ? SW_SHOW : SW_HIDE);
    if (m_secondBar)
        ::ShowWindow(m_secondBar, second ? SW_SHOW : SW_HIDE);
}

// The day view (0) and week view (1): both bars and the task pane show; coming from the task
// view the task pane reloads and the layout runs; the view reloads and gets the focus. The
// task view (3): the task pane hides, the bars as the arrangement says, the layout runs, the
// task view reloads and gets the focus.
void KalWindow::SwitchDisplayMode(int mode)
{
    int old = m_settings.displayMode;
    m_settings.displayMode = mode;
    if (mode == 3) {
        ShowPanesByMode();
        Layout();
        if (m_taskView) {
            m_taskView->Reload(1, 0);
            if (m_taskView->GetWindow())
                SetFocus(m_taskView->GetWindow());
        }
        return;
    }
    ShowPanesByMode();
    if (old == 3) {
        if (m_taskPane)
            m_taskPane->Reload(1, 0);
        Layout();
    }
    if (KalDayPane* view = GetDayModePane()) {
        view->Reload(1, 0);
        view->ScrollToSelection(0);
        if (view->GetWindow())
            SetFocus(view->GetWindow());
    }
}

void KalWindow::ToggleArrangement()
{
    m_settings.horizontal = m_settings.horizontal ? 0 : 1;
    if (m_settings.displayMode == 3)
        ShowBars();
    Layout();
}

void KalWindow::TranslatePaneKey(UINT message, int key, int shift, int control)
{
    if (!GetFocusPane())
        return;
    bool alt = GetKeyState(VK_MENU) < 0;
    KalKeyAction action = KalPaneKeys::Translate(message, key, shift != 0, control != 0, alt);
    switch (action.target) {
    case KalKeyTarget::None: break;
    case KalKeyTarget::Window: ExecuteCommand(action.command); break;
    case KalKeyTarget::FocusedPane:
        if (KalWinWindow* pane = GetFocusPane())
            pane->ExecuteCommand(action.command);
        break;
    case KalKeyTarget::FocusForward: MoveFocus(true); break;
    case KalKeyTarget::FocusBackward: MoveFocus(false); break;
    case KalKeyTarget::Close:
        if (m_hwnd)
            PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
        break;
    }
}

// Tab and Shift+Tab among the view of the display mode, the month navigator and the task
// pane (KalPaneKeys::NextStop). Backward first ends every pane's editing.
void KalWindow::MoveFocus(bool forward)
{
    KalWinWindow* focused = GetFocusPane();
    if (!focused)
        return;
    using Stop = KalPaneKeys::Stop;
    Stop from = focused == m_monthNavigator ? Stop::MonthNavigator
                : focused == m_taskPane     ? Stop::TaskPane
                                            : Stop::View;
    if (!forward)
        CancelEditAll();
    Stop to = KalPaneKeys::NextStop(from, m_settings.displayMode, forward);
    KalWinWindow* target = to == Stop::MonthNavigator ? static_cast<KalWinWindow*>(m_monthNavigator)
                           : to == Stop::TaskPane     ? static_cast<KalWinWindow*>(m_taskPane)
                                                      : static_cast<KalWinWindow*>(GetModePane());
    if (!target)
        return;
    if (forward)
        target->TakeFocus();
    else
        target->FocusFirst();
}

void KalWindow::RememberPlacement()
{
    if (!m_hwnd)
        return;
    m_savedPlacement.length = sizeof(m_savedPlacement);
    if (GetWindowPlacement(m_hwnd, &m_savedPlacement))
        m_placementValid = 1;
}

void KalWindow::ShowMember(long sourceId, long memberNumber)
{
    if (!m_callback)
        return;
    RememberPlacement();
    m_callback(sourceId, memberNumber);
}
