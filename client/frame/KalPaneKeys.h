#pragma once
// KalPaneKeys: the key map that every pane of a calendar window shares, and the Tab cycle of
// the focus. Portable: keys are the Windows virtual-key codes, written here as numbers.
//
// Only key presses (WM_KEYDOWN) count; Shift together with Control does nothing. Function keys
// and Escape go to the calendar window itself, the Control keys to the focused pane (which
// passes what it does not handle on to the window):
//   Tab focus forward, Shift+Tab focus backward, Esc closes the window;
//   F2 day view, F3 week view, F4 task view (not with Alt: Alt+F4 stays the system's),
//   F5 refresh, Shift+F5 refresh with reconnect, F9 today, Shift+F9 today and now;
//   Control with Page Up / Page Down previous / next month, Left / Right previous / next day,
//   Up / Down previous / next week, and with a letter: A new task, B confirmations from now on,
//   C copy, E properties, F free time, I member info, L completed, M show member, P private,
//   R new event, T new appointment, U search, V paste, W search next, X cut.
// Everything else is left alone (F10 included).
//
// The Tab cycle has three stops: the view of the display mode, the month navigator and the
// task pane (left out in display mode 3, where it is hidden). Forward: view -> navigator ->
// task pane -> view; in mode 3 view -> navigator -> view. Backward: view -> task pane ->
// navigator -> view; in mode 3 view -> navigator -> view.
#include <cstdint>

enum class KalKeyTarget { None, Window, FocusedPane, FocusForward, FocusBackward, Close };

struct KalKeyAction {
    KalKeyTarget target = KalKeyTarget::None;
    int command = 0;   // for Window and FocusedPane
    bool operator==(const KalKeyAction& o) const { return target == o.target && command == o.command; }
};

class KalPaneKeys {
public:
    static constexpr uint32_t kKeyDown = 0x0100;   // WM_KEYDOWN

    // The action of a key message; alt is whether the Alt key is down.
    static KalKeyAction Translate(uint32_t message, int key, bool shift, bool control, bool alt);

    enum class Stop { View, MonthNavigator, TaskPane };
    static Stop NextStop(Stop from, int displayMode, bool forward);
};
