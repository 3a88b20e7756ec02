#pragma once
// Resource ids of the object sheets (ObjectSheets.rc): page templates, icons, texts and the
// pages' controls. Portable: plain numbers.

// Page templates.
#define IDD_PAGE_EREIGNIS 103
#define IDD_PAGE_KALENDER 104
#define IDD_PAGE_ERINNERUNG 106
#define IDD_PAGE_TERMIN 107
#define IDD_PAGE_AUFGABE 108
#define IDD_PAGE_TERMINW 116
#define IDD_PAGE_WIEDERKEHREND 117
#define IDD_PAGE_EREIGNISW 118
#define IDD_PAGE_AUFGABEW 119

// Icons, listed in the program's Tidora.rc (the calendars page shows the program's icon 12).
#define IDI_SHEET_EREIGNIS 105
#define IDI_SHEET_TERMIN 108
#define IDI_SHEET_AUFGABE 109
#define IDI_SHEET_TERMINW 114
#define IDI_SHEET_WIEDERKEHREND 115
#define IDI_SHEET_EREIGNISW 116
#define IDI_SHEET_AUFGABEW 117
#define IDI_SHEET_ERINNERUNG 118
#define IDI_SHEET_KALENDER 12

// Texts of the pages' lists and messages.
#define IDS_TYPE_NORMAL 165   // 165 to 170: the type list
#define IDS_KAL_COLUMN 171    // 171 to 173: the calendars grid's headers
#define IDS_ASK_NO 174        // 174 to 177: the confirmation states
#define IDS_NEED_CALENDAR 178
#define IDS_NEED_CALENDAR_CAPTION 179
#define IDS_EMAIL_HEADER_OFF 180
#define IDS_UNIT_MINUTES 181   // 181 to 185: the reminder units
#define IDS_EMAIL_HEADER 186
#define IDS_NEED_BASE_DATE 187
#define IDS_NEED_BASE_DATE_CAPTION 188
#define IDS_REMINDER_PAST 189
#define IDS_REMINDER_PAST_CAPTION 190
#define IDS_END_NEVER 225        // 225 to 227: the end list
#define IDS_ORDINAL_FIRST 229    // 229 to 233
#define IDS_WEEKDAY_MONDAY 234   // 234 to 240
#define IDS_MONTH_JANUARY 241    // 241 to 252
#define IDS_PRIORITY_NONE 781
// Sheet captions and page titles: 309 to 341 (ObjectSheets.cpp lists them per sheet).
// Our own: the refused e-mail address, the series too long to convert, the conversion stopped.
#define IDS_BAD_EMAIL 3110   // "%s" the address
#define IDS_BAD_EMAIL_CAPTION 3111
#define IDS_SERIES_TOO_LONG 3112   // "%s" the bound
#define IDS_SERIES_TOO_LONG_CAPTION 3113
#define IDS_MULTIPLE_STOPPED 3114   // "%s" the entries made
#define IDS_MULTIPLE_STOPPED_CAPTION 3115

// Controls of the first pages.
#define IDC_OBJ_TEXT 1010
#define IDC_OBJ_NOTE 1011
#define IDC_OBJ_DATE 1014
#define IDC_OBJ_BEGIN 1003
#define IDC_OBJ_END 1004
#define IDC_OBJ_DURATION 101
#define IDC_OBJ_TYPE 1005
#define IDC_OBJ_DONE 1033
#define IDC_TASK_DONE 1015
#define IDC_OBJ_PRIVATE 1122
#define IDC_TASK_ALARM_BIS 1081
#define IDC_TASK_PRIORITY 1006
// The calendars page.
#define IDC_GRID_PLACEHOLDER 1020
#define IDC_KAL_ALL 103
#define IDC_KAL_CURRENT 104
// The reminder page.
#define IDC_REM_RELATIVE 1061
#define IDC_REM_NUMBER 101
#define IDC_REM_UNIT 1063
#define IDC_REM_AT 1013
#define IDC_REM_FIXED 1062
#define IDC_REM_DATE 1016
#define IDC_REM_TIME 1015
#define IDC_REM_MAIL_ONLY 1030
// The recurrence page.
#define IDC_REC_BEGIN 1080
#define IDC_REC_END_LIST 1079
#define IDC_REC_END_DATE 1004
#define IDC_REC_COUNT 107
#define IDC_REC_DAILY 1061
#define IDC_REC_WORKDAYS 1062
#define IDC_REC_WEEKLY 1013
#define IDC_REC_MONTH_DAY 1014
#define IDC_REC_MONTH_WEEKDAY 1015
#define IDC_REC_YEAR_DAY 1016
#define IDC_REC_YEAR_WEEKDAY 1017
#define IDC_REC_EDIT_FIRST 101   // 101 to 106
#define IDC_REC_MONDAY 1066
#define IDC_REC_TUESDAY 1073      // 1073 to 1078: Tuesday to Sunday
#define IDC_REC_LIST_FIRST 1067   // 1067 to 1072
#define IDC_REC_MULTIPLE 1088
