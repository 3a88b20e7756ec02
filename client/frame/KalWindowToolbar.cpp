// KalWindow: the toolbar buttons that the main window shows for a calendar window, their
// tooltips, their commands and their states.
#include "KalWindow.h"

#include "ApplicationManager.h"
#include "KalToolbar.h"
#include "KalWinWindow.h"
#include "ResString.h"

#include <array>

namespace {

std::array<TBBUTTON, KalToolbar::kEntryCount> MakeButtons()
{
    std::array<TBBUTTON, KalToolbar::kEntryCount> buttons = {};
    size_t i = 0;
    for (const KalToolbarEntry& entry : KalToolbar::Entries()) {
        TBBUTTON& b = buttons[i++];
        b.iBitmap = entry.bitmap;
        b.idCommand = entry.buttonId;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = entry.buttonId == 0 ? BYTE(TBSTYLE_SEP) : BYTE(0);
        b.dwData = 0;
        b.iString = 0;
    }
    return buttons;
}

}   // namespace

const TBBUTTON* KalWindow::GetToolbarButtons(int& count)
{
    static const std::array<TBBUTTON, KalToolbar::kEntryCount> buttons = MakeButtons();
    count = KalToolbar::kEntryCount;
    return buttons.data();
}

String KalWindow::GetToolTip(int buttonId)
{
    int id = KalToolbar::TooltipOf(buttonId);
    if (id == 0)
        return String();
    return String(LoadResString(Instance(), id).c_str());
}

void KalWindow::RunButtonCommand(int buttonId)
{
    int command = KalToolbar::CommandOf(buttonId);
    if (command == 0)
        return;
    if (KalWinWindow* pane = GetFocusPane())
        pane->ExecuteCommand(command);
}

void KalWindow::UpdateToolbar()
{
    if (ApplicationManager::toolwin)
        UpdateToolbarFor(GetFocusPane());
}

void KalWindow::UpdateToolbarFor(KalWinWindow* focusPane)
{
    HWND bar = ApplicationManager::toolwin;
    if (!bar)
        return;
    KalWinWindow* pane = m_opening ? nullptr : focusPane;
    for (const KalToolbarStateButton& button : KalToolbar::StateButtons()) {
        bool enabled = pane && pane->IsCommandEnabled(button.command);
        bool checked = button.checkable && pane && pane->IsCommandChecked(button.command);
        int state = KalToolbar::ButtonState(pane != nullptr, enabled, button.checkable, checked);
        // A button already in that state is left alone (setting it redraws it; a pane asks
        // after every reload and cursor move).
        if (SendMessageA(bar, TB_GETSTATE, WPARAM(button.buttonId), 0) == state)
            continue;
        SendMessageA(bar, TB_SETSTATE, WPARAM(button.buttonId), MAKELPARAM(state, 0));
    }
}

// The tooltip request of the framework's toolbar: the text of button wParam into the request's
// own buffer (at most 79 characters and the terminating zero).
LRESULT KalWindow::OnTooltip(WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    if (!request)
        return 0;
    String text = GetToolTip(int(wParam));
    lstrcpynA(request->szText, text.GetS(), int(sizeof(request->szText)));
    return 0;
}
