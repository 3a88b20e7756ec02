#pragma once
// Resource ids of the week printout (KalWeekPrint.rc).
#define IDD_WEEK_PRINT 135                   // "Print the week-display"
#define IDS_WEEK_PRINT_WAIT_MESSAGE 665      // "Please wait.."
#define IDS_WEEK_PRINT_WAIT_CAPTION 666      // "Printing"
#define IDS_WEEK_PRINT_BAD_PAGES 3060        // "%d" the largest number of pages
#define IDS_WEEK_PRINT_BAD_EVENT_ROWS 3061   // "%d" the largest number of event rows
#define IDS_WEEK_PRINT_BAD_MINUTES 3062
#define IDS_WEEK_PRINT_REFUSED_CAPTION 3063
#define IDB_WEEK_PRINT_MORE 155   // the more-events marker
