#pragma once
// KalWinWindow: the base of the panes of a calendar window (task pane, day view, week view,
// empty view, month navigator, full-screen task view). Win32 only.
//
// A pane owns one child window of the calendar window and knows its calendar window (the
// delegate). Commands, menu-state questions and the context menu reach the pane that has the
// keyboard focus (KalWindow::GetFocusPane): a pane handles the ids of its own kind and passes
// every other id to the base, which hands it to the calendar window (nothing without one).
#include <windows.h>

class KalWindow;

class KalWinWindow {
public:
    KalWinWindow() = default;
    virtual ~KalWinWindow() = default;
    KalWinWindow(const KalWinWindow&) = delete;
    KalWinWindow& operator=(const KalWinWindow&) = delete;

    virtual void ExecuteCommand(int command);
    virtual int IsCommandEnabled(int command);
    virtual int IsCommandChecked(int command);
    // Adds the pane's own items to a context menu that the calendar window builds; the window
    // appends its own items behind them.
    virtual void FillContextMenu(HMENU popup) { (void)popup; }

    void SetDelegate(KalWindow* delegate) { m_delegate = delegate; }
    KalWindow* GetDelegate() const { return m_delegate; }
    HWND GetWindow() const { return m_window; }

protected:
    KalWindow* m_delegate = nullptr;
    HWND m_window = nullptr;
};
