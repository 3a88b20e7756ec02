#pragma once
// Resource ids of the task pane's texts and its context menu (KalTaskPane.rc).
#define IDS_TASKS_HEADER 1   // "Tasks"
#define IDS_TASK_MAIL_NO_SERVER 2
#define IDS_TASK_MAIL_FAILED 3
#define IDS_TASK_MAIL_NO_SERVER_CAPTION 4
#define IDS_TASK_MAIL_FAILED_CAPTION 5
#define IDS_TASK_FILTER_ICALENDAR 6
#define IDS_TASK_FILTER_VCALENDAR 7
#define IDS_TASK_EXPORT_TITLE 8
#define IDS_TASK_EXPORT_FAILED 9
#define IDS_TASK_EXPORT_FAILED_CAPTION 10
#define IDS_TASK_NOT_SHOWN 11
#define IDS_TASK_NOT_SHOWN_CAPTION 12
#define IDS_TASK_PRINT_HEADING 16      // "%s" the shown date as a long date
#define IDS_TASK_DELETE_QUESTION 740   // "%s" the task's text
#define IDS_TASK_DELETE_CAPTION 741
#define IDS_TASK_TYPING_QUESTION 782
#define IDS_TASK_TYPING_CAPTION 783
#define IDR_TASKPANE_CONTEXT 106   // the task pane's items of the context menu
#define IDB_TASK_HEADER 103        // the check column's header picture, 7 by 7
#define IDB_TASK_CHECKMARK 152     // the printout's check mark
#define IDB_TASK_OVERDUE 203       // the overdue pattern; 204 on a selected row
#define IDB_TASK_OVERDUE_SELECTED 204
