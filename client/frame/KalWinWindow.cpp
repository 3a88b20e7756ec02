#include "KalWinWindow.h"

#include "KalWindow.h"

void KalWinWindow::ExecuteCommand(int command) {
    if (m_delegate) m_delegate->ExecuteCommand(command);
}

int KalWinWindow::IsCommandEnabled(int command) { return m_delegate ? m_delegate->IsCommandEnabled(command) : 0; }

int KalWinWindow::IsCommandChecked(int command) { return m_delegate ? m_delegate->IsCommandChecked(command) : 0; }
