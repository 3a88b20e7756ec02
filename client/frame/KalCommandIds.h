#pragma once
// Command ids of the calendar window (its menu, toolbar, keys and timer), the ids of its menu
// resources and the string ids of its menu and toolbar texts. Plain numbers: read by the
// resource compiler (KalWindowMenu.rc) and by the code. Portable.

// ---- menu resources -------------------------------------------------------------------------
#define IDR_KALWINDOW_MENU 12       // the calendar window's menu bar
#define IDR_KALWINDOW_CONTEXT 107   // the window's part of a pane's context menu

// ---- commands -----------------------------------------------------------------------------------
#define IDM_USERS 2233
#define IDM_CURRENT_KAL_FIRST 6000   // + n: the n-th calendar becomes the current one
#define IDM_CURRENT_KAL_LAST 6899
#define IDM_SHOW_KAL_FIRST 7000   // + n: show or hide the n-th calendar
#define IDM_SHOW_KAL_LAST 7899
#define IDM_KAL_SELECTION_FIRST 8000   // + n: apply the n-th predefined calendar selection
#define IDM_KAL_SELECTION_LAST 8899
#define IDM_CONFIGURE_SELECTIONS 8901
#define IDM_ABOUT 10000
#define IDM_HOLIDAYS 15022
#define IDM_WORKINGTIMES 15023
#define IDM_CALENDARS 15024
#define IDM_CURRENT_KAL 15025
#define IDM_DAYVIEW 15026
#define IDM_VIEW_SETTINGS 15029
#define IDM_NEW_APPOINTMENT 15030
#define IDM_NEW_EVENT 15031
#define IDM_NEW_TASK 15032
#define IDM_NEW_RECURRING_APPOINTMENT 15033
#define IDM_NEW_RECURRING_EVENT 15034
#define IDM_NEW_RECURRING_TASK 15035
#define IDM_PROPERTIES 15036
#define IDM_NEXT_DAY 15037
#define IDM_PREV_DAY 15038
#define IDM_NEXT_WEEK 15039
#define IDM_PREV_WEEK 15040
#define IDM_NEXT_MONTH 15041
#define IDM_PREV_MONTH 15042
#define IDM_END 15043
#define IDM_WEEKVIEW 15044
#define IDM_SHOW_KAL 15045
#define IDM_COPY 15046
#define IDM_CUT 15047
#define IDM_PASTE 15048
#define IDM_PRINT 15049
#define IDM_HORIZONTAL 15050
#define IDM_DELETE_OLD 15055
#define IDM_FREE_TIME 15056
#define IDM_TASKVIEW 15073
#define IDM_REFRESH 16000
#define IDM_SHOW_MEMBER 16001
#define IDM_SEARCH 16002
#define IDM_SEARCH_NEXT 16003
#define IDM_TODAY 16004
#define IDM_WEEK_TWO_LINES 16005
#define IDM_WEEK_ONE_LINE 16006
#define IDM_MEMBER_INFO 16061
#define IDM_MAIL_TO_INSTALLATION 16074
#define IDM_MAIL_TO_RECIPIENT 16075
#define IDM_TODAY_NOW 16666
#define IDM_GENERAL_SETTINGS 17000
#define IDM_CONFIRMATIONS_FROM_NOW 17001
#define IDM_COMPLETED 20666
#define IDM_PRIVATE 20667
#define IDM_COUNTRY 40002
#define IDM_REMINDER_KAL 40003
#define IDM_REPAIR_DB 40004
#define IDM_BACKUP_DB 40005
#define IDM_HELP 40006
#define IDM_CONFIRM_SET 40010
#define IDM_CONFIRM_ACCEPT 40012
#define IDM_CONFIRM_DENY 40013
#define IDM_CONFIRM_REMOVE 40014
// The confirmation searches of the Edit menu; KalWindow::Search gets id - 40018 (1 to 12).
#define IDM_CONFSEARCH_APPOINTMENT_OPEN 40019
#define IDM_CONFSEARCH_EVENT_OPEN 40020
#define IDM_CONFSEARCH_TASK_OPEN 40021
#define IDM_CONFSEARCH_APPOINTMENT_DENIED 40022
#define IDM_CONFSEARCH_EVENT_DENIED 40023
#define IDM_CONFSEARCH_TASK_DENIED 40024
#define IDM_CONFSEARCH_APPOINTMENT_OPEN_USER 40025
#define IDM_CONFSEARCH_APPOINTMENT_DENIED_USER 40026
#define IDM_CONFSEARCH_EVENT_OPEN_USER 40027
#define IDM_CONFSEARCH_EVENT_DENIED_USER 40028
#define IDM_CONFSEARCH_TASK_OPEN_USER 40029
#define IDM_CONFSEARCH_TASK_DENIED_USER 40030
#define IDM_EXPORT_OBJECT 40033
#define IDM_EXPORT_KAL 40034
#define IDM_IMPORT 40035
#define IDM_SYNC_OUTLOOK 40036
#define IDM_RECONNECT 40037
#define IDM_SYNC_INSTALLATION 40039
#define IDM_SAVE_PER_USER 40040
#define IDM_KAL_SELECTIONS 40041
#define IDM_PRIORITY_NONE 40042
#define IDM_PRIORITY_1 40043   // IDM_PRIORITY_1 + p - 1: priority p (1 to 10)
#define IDM_PRIORITY_10 40052
#define IDM_AUTOREFRESH 99999

// ---- texts of the menus -----------------------------------------------------------------------
#define IDS_MENU_CURRENT_KAL 52       // "&Current calendar"
#define IDS_MENU_SHOW_KALS 53         // "&Show calendars"
#define IDS_MENU_KAL_SELECTIONS 742   // "Predefined calendar selections"
#define IDS_MENU_CONFIGURE 743        // "Configure"

// ---- tooltips of the toolbar buttons ----------------------------------------------------------
#define IDS_TIP_PREV_MONTH 25
#define IDS_TIP_PREV_WEEK 26
#define IDS_TIP_PREV_DAY 27
#define IDS_TIP_NEXT_DAY 28
#define IDS_TIP_NEXT_WEEK 29
#define IDS_TIP_NEXT_MONTH 30
#define IDS_TIP_PROPERTIES 31
#define IDS_TIP_NEW_APPOINTMENT 32
#define IDS_TIP_NEW_EVENT 33
#define IDS_TIP_NEW_TASK 34
#define IDS_TIP_NEW_RECURRING_APPOINTMENT 35
#define IDS_TIP_NEW_RECURRING_EVENT 36
#define IDS_TIP_NEW_RECURRING_TASK 37
#define IDS_TIP_REFRESH 38
#define IDS_TIP_SHOW_MEMBER 39
#define IDS_TIP_CUT 40
#define IDS_TIP_COPY 41
#define IDS_TIP_PASTE 42
#define IDS_TIP_PRINT 615
#define IDS_TIP_TODAY_NOW 616
#define IDS_TIP_RECONNECT 617
#define IDS_TIP_COMPLETED 618
#define IDS_TIP_PRIVATE 619
#define IDS_TIP_SEARCH 620
#define IDS_TIP_FREE_TIME 621
#define IDS_TIP_SEARCH_NEXT 622
#define IDS_TIP_CONFIRMATIONS_FROM_NOW 623
#define IDS_TIP_DAYVIEW 624
#define IDS_TIP_WEEKVIEW 625
#define IDS_TIP_TASKVIEW 626
#define IDS_TIP_CONFIRM_SET 641
#define IDS_TIP_CONFIRM_ACCEPT 642
#define IDS_TIP_CONFIRM_DENY 643
#define IDS_TIP_CONFIRM_REMOVE 644
