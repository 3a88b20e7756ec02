/*
 * Maps a key press to a command and its receiver through three tables, one for Control, one for
 * Shift and one for plain keys, and works out the next focus stop for Tab. Both functions keep no
 * state: Translate only names the action, and the caller has to carry it out.
 */
#include "KalPaneKeys.h"

#include "KalCommandIds.h"

#include <iterator>

namespace {

constexpr int kTab = 0x09, kEscape = 0x1B, kPageUp = 0x21, kPageDown = 0x22, kLeft = 0x25, kUp = 0x26, kRight = 0x27,
              kDown = 0x28, kF2 = 0x71, kF3 = 0x72, kF4 = 0x73, kF5 = 0x74, kF9 = 0x78;

struct KeyRow {
    int key;
    int command;
};

// Control + key, to the focused pane.
constexpr KeyRow kControlKeys[] = {
    {kPageUp, IDM_PREV_MONTH},
    {kPageDown, IDM_NEXT_MONTH},
    {kLeft, IDM_PREV_DAY},
    {kUp, IDM_PREV_WEEK},
    {kRight, IDM_NEXT_DAY},
    {kDown, IDM_NEXT_WEEK},
    {'A', IDM_NEW_TASK},
    {'B', IDM_CONFIRMATIONS_FROM_NOW},
    {'C', IDM_COPY},
    {'E', IDM_PROPERTIES},
    {'F', IDM_FREE_TIME},
    {'I', IDM_MEMBER_INFO},
    {'L', IDM_COMPLETED},
    {'M', IDM_SHOW_MEMBER},
    {'P', IDM_PRIVATE},
    {'R', IDM_NEW_EVENT},
    {'T', IDM_NEW_APPOINTMENT},
    {'U', IDM_SEARCH},
    {'V', IDM_PASTE},
    {'W', IDM_SEARCH_NEXT},
    {'X', IDM_CUT},
};

// Function keys without modifiers, to the calendar window.
constexpr KeyRow kPlainKeys[] = {
    {kF2, IDM_DAYVIEW}, {kF3, IDM_WEEKVIEW}, {kF4, IDM_TASKVIEW}, {kF5, IDM_REFRESH}, {kF9, IDM_TODAY},
};

// Shift + function key, to the calendar window.
constexpr KeyRow kShiftKeys[] = {{kF5, IDM_RECONNECT}, {kF9, IDM_TODAY_NOW}};

// Returns 0 for a key without a row, which Translate reads as no action, so a command in these
// tables must not be 0.
int Find(const KeyRow* rows, int count, int key)
{
    for (int i = 0; i < count; ++i)
        if (rows[i].key == key)
            return rows[i].command;
    return 0;
}

}   // namespace

KalKeyAction KalPaneKeys::Translate(uint32_t message, int key, bool shift, bool control, bool alt)
{
    if (message != kKeyDown || (shift && control))
        return {};
    // Control is settled first and looks only at its own table, so Control+Tab moves no focus and
    // Control+F5 does not refresh. Alt is not looked at here.
    if (control) {
        int command = Find(kControlKeys, int(std::size(kControlKeys)), key);
        return command ? KalKeyAction{KalKeyTarget::FocusedPane, command} : KalKeyAction{};
    }
    // Tab comes before the Shift table because it has a meaning with and without Shift.
    if (key == kTab)
        return {shift ? KalKeyTarget::FocusBackward : KalKeyTarget::FocusForward, 0};
    // Returns in either case, so Shift never falls through to the plain keys: Shift+F2 and
    // Shift+Escape do nothing.
    if (shift) {
        int command = Find(kShiftKeys, int(std::size(kShiftKeys)), key);
        return command ? KalKeyAction{KalKeyTarget::Window, command} : KalKeyAction{};
    }
    if (key == kEscape)
        return {KalKeyTarget::Close, 0};
    if (key == kF4 && alt)
        return {};
    int command = Find(kPlainKeys, int(std::size(kPlainKeys)), key);
    return command ? KalKeyAction{KalKeyTarget::Window, command} : KalKeyAction{};
}

// In mode 3 only two stops remain, so both directions lead from the view to the navigator and
// back. A focus still on the task pane in that mode moves on to the view or the navigator.
KalPaneKeys::Stop KalPaneKeys::NextStop(Stop from, int displayMode, bool forward)
{
    bool tasks = displayMode == 3;
    switch (from) {
    case Stop::View: return forward || tasks ? Stop::MonthNavigator : Stop::TaskPane;
    case Stop::MonthNavigator:
        if (forward)
            return tasks ? Stop::View : Stop::TaskPane;
        return Stop::View;
    case Stop::TaskPane: return forward ? Stop::View : Stop::MonthNavigator;
    }
    return Stop::View;
}
