/*
 * Decides whether a command is enabled or checked purely from its id and the values in the
 * KalCommandContext, so nothing is kept between calls. IsEnabled asks two lists in turn, the
 * commands that are always on and those for administrators, and leaves the conditional ones to its
 * own switch. IsChecked needs one switch. Both answer 0 for an id they do not name.
 */
#include "KalCommandState.h"

#include "KalCommandIds.h"

namespace {

bool AlwaysEnabled(int command)
{
    switch (command) {
    case IDM_CONFIGURE_SELECTIONS:
    case IDM_DAYVIEW:
    case IDM_HORIZONTAL:
    case IDM_FREE_TIME:
    case IDM_TASKVIEW:
    case IDM_REFRESH:
    case IDM_SEARCH:
    case IDM_TODAY:
    case IDM_TODAY_NOW:
    case IDM_GENERAL_SETTINGS:
    case IDM_CONFIRMATIONS_FROM_NOW:
    case IDM_BACKUP_DB:
    case IDM_HELP:
    case IDM_SYNC_INSTALLATION: return true;
    default: break;
    }
    // The ranges compare numbers, so they rely on the order of the ids in KalCommandIds.h: an id
    // placed between two ends is enabled without being named here.
    return (command >= IDM_VIEW_SETTINGS && command <= IDM_NEW_RECURRING_TASK) ||
           (command >= IDM_NEXT_DAY && command <= IDM_WEEKVIEW) ||
           (command >= IDM_CONFSEARCH_APPOINTMENT_OPEN && command <= IDM_CONFSEARCH_TASK_DENIED_USER) ||
           (command >= IDM_EXPORT_KAL && command <= IDM_RECONNECT);
}

bool AdministratorOnly(int command)
{
    switch (command) {
    case IDM_USERS:
    case IDM_HOLIDAYS:
    case IDM_WORKINGTIMES:
    case IDM_CALENDARS:
    case IDM_DELETE_OLD:
    case IDM_COUNTRY: return true;
    default: return false;
    }
}

}   // namespace

int KalCommandState::IsEnabled(const KalCommandContext& c, int command)
{
    if (AlwaysEnabled(command))
        return 1;
    // The admin flag counts just while a login is active; admin true with loginActive false gives
    // false.
    bool admin = c.loginActive && c.admin;
    if (AdministratorOnly(command))
        return admin ? 1 : 0;
    switch (command) {
    case IDM_REPAIR_DB: return admin && (c.transManagerMode == 0 || c.transManagerMode == 1) ? 1 : 0;
    case IDM_SEARCH_NEXT: return c.searchGoesOn ? 1 : 0;
    case IDM_REMINDER_KAL:
        if (admin)
            return 1;
        if (!c.loginActive)
            return c.savePerUser ? 1 : 0;
        // For a login without administrator rights, defaultKal 0 gives 1 whatever the flag is,
        // while defaultKal 5 with savePerUser 0 gives 0.
        if (c.defaultKal <= 0)
            return 1;
        return c.savePerUser ? 1 : 0;
    case IDM_SAVE_PER_USER: return c.loginActive && c.loginId > 0 ? 1 : 0;
    default: return 0;
    }
}

int KalCommandState::IsChecked(const KalCommandContext& c, int command)
{
    switch (command) {
    case IDM_SAVE_PER_USER: return c.savePerUser ? 1 : 0;
    case IDM_HORIZONTAL: return c.horizontal ? 1 : 0;
    case IDM_DAYVIEW: return c.displayMode == 0 ? 1 : 0;
    case IDM_WEEKVIEW: return c.displayMode == 1 ? 1 : 0;
    case IDM_TASKVIEW: return c.displayMode == 3 ? 1 : 0;
    default: return 0;
    }
}
