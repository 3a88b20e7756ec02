#pragma once
// Resource ids of the day view's texts, menu and dialog (KalDayView.rc). Portable: plain numbers.
#define IDS_DAY_SOURCE_FENDRAL 578        // " Fendral" (with its leading blank)
#define IDS_DAY_SOURCE_ZUMO 579           // "Zumo"
#define IDS_DAY_MOVED_QUESTION 580
#define IDS_DAY_MOVED_CAPTION 581
#define IDS_DAY_WEEK 582                  // " Week %d"
#define IDS_DAY_MAIL_EVENT_NO_SERVER 583
#define IDS_DAY_MAIL_EVENT_NO_SERVER_CAPTION 584
#define IDS_DAY_MAIL_EVENT_FAILED 585
#define IDS_DAY_MAIL_EVENT_FAILED_CAPTION 586
#define IDS_DAY_MAIL_TERMIN_NO_SERVER 587
#define IDS_DAY_MAIL_TERMIN_NO_SERVER_CAPTION 588
#define IDS_DAY_MAIL_TERMIN_FAILED 589
#define IDS_DAY_MAIL_TERMIN_FAILED_CAPTION 590
#define IDS_DAY_MAIL2_EVENT_NO_SERVER 591
#define IDS_DAY_MAIL2_EVENT_NO_SERVER_CAPTION 592
#define IDS_DAY_MAIL2_EVENT_FAILED 593
#define IDS_DAY_MAIL2_EVENT_FAILED_CAPTION 594
#define IDS_DAY_MAIL2_TERMIN_NO_SERVER 595
#define IDS_DAY_MAIL2_TERMIN_NO_SERVER_CAPTION 596
#define IDS_DAY_MAIL2_TERMIN_FAILED 597
#define IDS_DAY_MAIL2_TERMIN_FAILED_CAPTION 598
#define IDS_DAY_EXPORT_FAILED 602
#define IDS_DAY_EXPORT_FAILED_CAPTION 603
#define IDS_DAY_APPOINTMENT_NOT_SHOWN 604
#define IDS_DAY_NOTE_NOT_SHOWN 605
#define IDS_DAY_EVENT_NOT_SHOWN 606
#define IDS_DAY_NOTE_EVENT_NOT_SHOWN 607
#define IDS_DAY_PRINT_WAIT 608
#define IDS_DAY_PRINT_WAIT_CAPTION 609
#define IDS_DAY_PRINT_DOCUMENT 610
#define IDS_DAY_DELETE_EVENT 738          // "%s" the event's text
#define IDS_DAY_DELETE_TERMIN 739         // "%s" the appointment's text
#define IDS_DAY_DELETE_CAPTION 741        // "Confirm delete" (the task pane's question shares it)
#define IDS_DAY_KEY_QUESTION 782
#define IDS_DAY_KEY_CAPTION 783

#define IDM_DAY_CONTEXT 108               // the day view's part of the context menu
#define IDD_DAY_PRINT 121                 // the day printout's dialog
