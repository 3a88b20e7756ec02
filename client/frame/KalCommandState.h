#pragma once
// KalCommandState: the calendar window's own answers whether a command is enabled and whether
// it is checked, from the window's state. The panes answer for their own commands and ask the
// window for the rest. Portable.
//
// Enabled (1) are the commands that always work: configure selections, the display modes,
// view settings, new objects, the date steps, the end, the arrangement, free time, refresh,
// search, today, general settings, confirmations from now on, backup, help, the twelve
// confirmation searches, export, import, the two synchronisations and refresh with reconnect.
// The administrator commands (users, holidays, working times, calendars, delete old entries,
// country) need an active administrator login; repair needs one as well and a database that is
// worked on locally (transaction manager mode 0 or 1, not over the database server).
// "Search next" needs a started search or a free-time search. The reminder calendar: an
// administrator may always choose it; without a login the save-per-user flag decides; a login
// without a default calendar may; else again the save-per-user flag. "Save settings per user"
// needs a login whose id is above 0. Every other id (the panes' commands, the submenu anchors,
// the about box) is 0.
//
// Checked: save per user (its flag), the horizontal arrangement (its flag) and the display
// modes (day view 0, week view 1, task view 3); every other id is 0.
#include <cstdint>

struct KalCommandContext {
    bool loginActive = false;
    int32_t loginId = 0;
    bool admin = false;
    int32_t defaultKal = 0;   // the login's default calendar, 0 or below for none
    int32_t savePerUser = 0;
    int32_t horizontal = 1;
    int32_t displayMode = 0;        // 0 day, 1 week, 2 empty, 3 task view
    int32_t transManagerMode = 0;   // 0 multi, 1 single, 2 over the database server
    bool searchGoesOn = false;      // a search was started, or the search is one for free time
};

class KalCommandState {
public:
    static int IsEnabled(const KalCommandContext& context, int command);
    static int IsChecked(const KalCommandContext& context, int command);
};
