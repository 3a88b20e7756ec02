// The calendar window's own answers whether a command is enabled or checked.
#include "KalCommandIds.h"
#include "KalCommandState.h"

#include <gtest/gtest.h>

namespace {

// A context with full rights: active login, nonzero id, administrator flag and a default calendar.
// Fields not set here keep their defaults, and tests change single fields on a copy.
KalCommandContext Admin()
{
    KalCommandContext c;
    c.loginActive = true;
    c.loginId = 7;
    c.admin = true;
    c.defaultKal = 3;
    return c;
}

// An active login that is not made an administrator. The two parameters are the values on which
// the reminder calendar command depends for such a login.
KalCommandContext User(int32_t defaultKal, int32_t savePerUser)
{
    KalCommandContext c;
    c.loginActive = true;
    c.loginId = 8;
    c.defaultKal = defaultKal;
    c.savePerUser = savePerUser;
    return c;
}

TEST(KalCommandStateTest, CommandsThatAlwaysWorkAndThoseThatAreThePanes)
{
    // A default context has no login, so a 1 here shows that the command needs nothing from the
    // context. The second list is asked with the administrator's context instead, so that a 0
    // there cannot come from missing rights.
    KalCommandContext nobody;
    for (int id : {IDM_CONFIGURE_SELECTIONS,
                   IDM_DAYVIEW,
                   IDM_VIEW_SETTINGS,
                   IDM_NEW_APPOINTMENT,
                   IDM_NEW_RECURRING_TASK,
                   IDM_NEXT_DAY,
                   IDM_END,
                   IDM_WEEKVIEW,
                   IDM_HORIZONTAL,
                   IDM_FREE_TIME,
                   IDM_TASKVIEW,
                   IDM_REFRESH,
                   IDM_SEARCH,
                   IDM_TODAY,
                   IDM_TODAY_NOW,
                   IDM_GENERAL_SETTINGS,
                   IDM_CONFIRMATIONS_FROM_NOW,
                   IDM_BACKUP_DB,
                   IDM_HELP,
                   IDM_CONFSEARCH_APPOINTMENT_OPEN,
                   IDM_CONFSEARCH_TASK_DENIED_USER,
                   IDM_EXPORT_KAL,
                   IDM_IMPORT,
                   IDM_SYNC_OUTLOOK,
                   IDM_RECONNECT,
                   IDM_SYNC_INSTALLATION})
        EXPECT_EQ(KalCommandState::IsEnabled(nobody, id), 1) << id;
    // The panes' commands, the anchors, the about box and ids nobody knows.
    for (int id : {IDM_PROPERTIES,
                   IDM_COPY,
                   IDM_CUT,
                   IDM_PASTE,
                   IDM_PRINT,
                   IDM_COMPLETED,
                   IDM_PRIVATE,
                   IDM_SHOW_MEMBER,
                   IDM_MEMBER_INFO,
                   IDM_WEEK_TWO_LINES,
                   IDM_MAIL_TO_INSTALLATION,
                   IDM_CONFIRM_SET,
                   IDM_CONFIRM_REMOVE,
                   IDM_EXPORT_OBJECT,
                   IDM_PRIORITY_NONE,
                   IDM_PRIORITY_10,
                   IDM_CURRENT_KAL,
                   IDM_SHOW_KAL,
                   IDM_KAL_SELECTIONS,
                   IDM_ABOUT,
                   IDM_AUTOREFRESH,
                   15027,
                   15028,
                   40038,
                   6000,
                   7000,
                   8000,
                   0})
        EXPECT_EQ(KalCommandState::IsEnabled(Admin(), id), 0) << id;
}

TEST(KalCommandStateTest, AdministratorCommandsAndRepair)
{
    KalCommandContext nobody;
    // Keeps the administrator flag but has no active login. The expected 0 shows that the flag
    // counts only together with an active login.
    KalCommandContext inactiveAdmin = Admin();
    inactiveAdmin.loginActive = false;
    for (int id :
         {IDM_USERS, IDM_HOLIDAYS, IDM_WORKINGTIMES, IDM_CALENDARS, IDM_DELETE_OLD, IDM_COUNTRY, IDM_REPAIR_DB}) {
        EXPECT_EQ(KalCommandState::IsEnabled(Admin(), id), 1) << id;
        EXPECT_EQ(KalCommandState::IsEnabled(User(3, 1), id), 0) << id;
        EXPECT_EQ(KalCommandState::IsEnabled(nobody, id), 0) << id;
        EXPECT_EQ(KalCommandState::IsEnabled(inactiveAdmin, id), 0) << id;
    }
    // Repair only on a database worked on here, not over the database server.
    for (int mode : {0, 1, 2}) {
        // Only mode 2 switches repair off, even for an administrator. Backup is asked in the same
        // context to show that the mode does not touch it.
        KalCommandContext c = Admin();
        c.transManagerMode = mode;
        EXPECT_EQ(KalCommandState::IsEnabled(c, IDM_REPAIR_DB), mode == 2 ? 0 : 1) << mode;
        EXPECT_EQ(KalCommandState::IsEnabled(c, IDM_BACKUP_DB), 1) << mode;
    }
}

TEST(KalCommandStateTest, ReminderCalendarSavePerUserAndSearchNext)
{
    KalCommandContext nobody;
    // Saving per user is set although nobody is logged in, which separates the two commands: the
    // reminder calendar becomes enabled, the save command stays disabled.
    KalCommandContext nobodyPerUser;
    nobodyPerUser.savePerUser = 1;
    struct Case {
        const char* what;
        KalCommandContext context;
        int reminder, savePerUser;
    };
    // The login is active but its id is 0. It is treated like no login, so IDM_SAVE_PER_USER is
    // off although loginActive is true.
    KalCommandContext zeroId = User(3, 0);
    zeroId.loginId = 0;
    // The reminder calendar is enabled for an administrator, when savePerUser is set, or for a
    // login whose default calendar is 0 or negative. User(3, 0) meets none of these and gets 0,
    // while User(3, 1) gets 1 through savePerUser. The save command asks only for an active login
    // with a nonzero id.
    const Case cases[] = {
        {"administrator", Admin(), 1, 1},
        {"no login", nobody, 0, 0},
        {"no login, per user", nobodyPerUser, 1, 0},
        {"login without default calendar", User(0, 0), 1, 1},
        {"login with a negative default calendar", User(-1, 0), 1, 1},
        {"login with default calendar", User(3, 0), 0, 1},
        {"login with default calendar, per user", User(3, 1), 1, 1},
        {"login of id 0", zeroId, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KalCommandState::IsEnabled(c.context, IDM_REMINDER_KAL), c.reminder) << c.what;
        EXPECT_EQ(KalCommandState::IsEnabled(c.context, IDM_SAVE_PER_USER), c.savePerUser) << c.what;
    }
    // No login is set here, so the flag searchGoesOn alone decides.
    KalCommandContext search;
    EXPECT_EQ(KalCommandState::IsEnabled(search, IDM_SEARCH_NEXT), 0);
    search.searchGoesOn = true;
    EXPECT_EQ(KalCommandState::IsEnabled(search, IDM_SEARCH_NEXT), 1);
}

TEST(KalCommandStateTest, CheckedDisplayModeArrangementAndSavePerUser)
{
    struct Case {
        int32_t mode, horizontal, perUser;
        int day, week, task, arrangement, saving;
    };
    // The first three columns are the input, the other five the expected check marks. At most one
    // of the view commands is checked, while arrangement and saving follow their own fields: mode
    // 0 with horizontal 1 checks the day view and the arrangement.
    const Case cases[] = {
        {0, 1, 0, 1, 0, 0, 1, 0},
        {1, 0, 1, 0, 1, 0, 0, 1},
        {2, 1, 0, 0, 0, 0, 1, 0},   // the empty view checks none of the three
        {3, 0, 0, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        KalCommandContext k = Admin();
        k.displayMode = c.mode;
        k.horizontal = c.horizontal;
        k.savePerUser = c.perUser;
        EXPECT_EQ(KalCommandState::IsChecked(k, IDM_DAYVIEW), c.day) << c.mode;
        EXPECT_EQ(KalCommandState::IsChecked(k, IDM_WEEKVIEW), c.week) << c.mode;
        EXPECT_EQ(KalCommandState::IsChecked(k, IDM_TASKVIEW), c.task) << c.mode;
        EXPECT_EQ(KalCommandState::IsChecked(k, IDM_HORIZONTAL), c.arrangement) << c.mode;
        EXPECT_EQ(KalCommandState::IsChecked(k, IDM_SAVE_PER_USER), c.saving) << c.mode;
        // These commands must report unchecked in each of the four contexts, whatever the mode and
        // the two switches are.
        for (int other : {IDM_COMPLETED, IDM_PRIVATE, IDM_CONFIRM_SET, IDM_REFRESH, IDM_WEEK_ONE_LINE})
            EXPECT_EQ(KalCommandState::IsChecked(k, other), 0) << other;
    }
}

}   // namespace
