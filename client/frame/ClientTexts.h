#pragma once
// Resource ids of the client's texts, icons and dialogs (Tidora.rc). Portable: plain numbers.

// Program icon and the framework's about box.
#define IDI_TIDORA 12
#define IDD_ABOUT 3

// The calendar window and its login (KalWindow.rc).
#define IDS_NAVIGATOR_WEEKDAYS 17   // the month navigator's weekday line, 20 characters
#define IDS_LOGIN_INVALID 43
#define IDS_KALWIN_TITLE 44
#define IDS_REMINDER_SWITCH 45
#define IDS_REMINDER_SWITCH_END 46
#define IDS_QUESTION 47
#define IDS_IMPORT_ERROR_CAPTION 51

// The calendar window's commands and search (KalWindowCommands.cpp, KalWindowSearch.cpp).
#define IDS_REPAIR_FAILED 54
#define IDS_NOTE 55
#define IDS_FILTER_ICALENDAR 56
#define IDS_FILTER_VCALENDAR 57
#define IDS_EXPORT_TITLE 58
#define IDS_ATTENTION 59
#define IDS_EXPORT_FAILED 60
#define IDS_IMPORT_TITLE 61
#define IDS_IMPORT_MENU_ERROR_CAPTION 62
#define IDS_SYNC_ERROR_CAPTION 63
#define IDS_FREE_TIME_NONE 64   // "%d" the days searched
#define IDS_FREE_TIME_CAPTION 65
#define IDS_SEARCH_NOTHING 66
#define IDS_SEARCH_FINISHED 67

// Display properties sheet and its pages (client/dialogs/admin/KalUserDialogs.rc).
#define IDS_PAGE_DAYVIEW 342
#define IDS_PAGE_WEEKVIEW 343
#define IDS_PAGE_TASKS 344
#define IDS_PAGE_CALENDAR 345
#define IDS_DISPLAY_PROPERTIES 346
#define IDS_DELETE_OLDER_QUESTION 347
#define IDS_DELETE_OLDER_CAPTION 348

// File hand-over.
#define IDS_IMPORT_FAILED 667
#define IDS_IMPORT_FAILED_CAPTION 668

// The reminder thread and the reminder dialog (ReminderDialog.rc).
#define IDD_REMINDER 1
#define IDS_REMINDER_MAIL_FAILED 669
#define IDS_REMINDER_MAIL_CAPTION 670
#define IDS_REMINDER_DELAY_FIRST 671   // 671 .. 677: "5 minutes" .. "1 week"
#define IDS_REMINDER_NO_RIGHTS 678

// The client's own texts.
#define IDS_SCRIPT_FAILED 3001   // "%s" the file, "%s" the engine's error
#define IDS_SCRIPT_NO_FILE 3002
#define IDS_CONSOLE_NOT_AVAILABLE 3003
#define IDS_SCRIPT_CAPTION 3004
#define IDS_COMMAND_WINDOW_FAILED 3005   // "%s" the reason
#define IDS_START_FAILED 3020            // "%s" the error
#define IDS_START_CAPTION 3021
#define IDS_NOT_AVAILABLE 3030   // "%s" what
#define IDS_NOT_AVAILABLE_CAPTION 3031
#define IDS_BACKUP_FAILED 3032   // "%s" the program
#define IDS_HELP_FAILED 3033     // "%s" the page
#define IDS_SAVE_REFUSED 3034
#define IDS_REMINDER_OBJECT_GONE 3035
#define IDS_CLIPBOARD_REFUSED 3037
#define IDS_CLIPBOARD_REFUSED_CAPTION 3038

// Shared by several panes and dialogs (KalWindow.rc): the object types 165-170 and the
// panes' questions before a delete or a change by a key.
#define IDS_TYPE_NORMAL_TEXT 165
#define IDS_TYPE_BOLD_TEXT 166
#define IDS_TYPE_INFORMATION_TEXT 167
#define IDS_TYPE_QUESTION_TEXT 168
#define IDS_TYPE_EXCLAMATION_TEXT 169
#define IDS_TYPE_STOP_TEXT 170
#define IDS_CONFIRM_DELETE_CAPTION 741
#define IDS_KEY_CHANGE_QUESTION 782
#define IDS_KEY_CHANGE_CAPTION 783
