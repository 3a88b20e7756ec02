#pragma once
// Resource ids of the task view's texts (KalTaskView.rc). Its context menu is the task pane's
// menu 106 (KalTaskPaneTexts.h).
#define IDS_TASKVIEW_TOO_MANY 627          // "To many shown calendars!"
#define IDS_TASKVIEW_TOO_MANY_CAPTION 628
#define IDS_TASKVIEW_MAIL_NO_SERVER 629
#define IDS_TASKVIEW_NOTE 630
#define IDS_TASKVIEW_MAIL_FAILED 631
#define IDS_TASKVIEW_FILTER_ICALENDAR 632
#define IDS_TASKVIEW_FILTER_VCALENDAR 633
#define IDS_TASKVIEW_EXPORT_TITLE 634
#define IDS_TASKVIEW_EXPORT_FAILED 635
#define IDS_TASKVIEW_EXPORT_FAILED_CAPTION 636
#define IDS_TASKVIEW_NOT_SHOWN 637
#define IDS_TASKVIEW_NOT_SHOWN_CAPTION 638
#define IDS_TASKVIEW_PRINT_WAIT_MESSAGE 639  // "Please wait.."
#define IDS_TASKVIEW_PRINT_WAIT_CAPTION 640  // "Printing"
