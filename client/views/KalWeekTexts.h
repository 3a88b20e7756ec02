#pragma once
// Resource ids of the week view's texts and menu (KalWeekView.rc). Portable: plain numbers.
#define IDS_WEEK_SOURCE_FENDRAL 650   // " Fendral" (with its leading blank)
#define IDS_WEEK_SOURCE_ZUMO 651      // "Zumo"
#define IDS_WEEK_MOVED_QUESTION 652
#define IDS_WEEK_NOTE 653   // "Note": the moved question's and the mail's caption
#define IDS_WEEK_MAIL_NO_SERVER 654
#define IDS_WEEK_MAIL_FAILED 655
#define IDS_WEEK_EXPORT_FILTER_ICS 656
#define IDS_WEEK_EXPORT_FILTER_VCS 657
#define IDS_WEEK_EXPORT_TITLE 658
#define IDS_WEEK_EXPORT_FAILED 659
#define IDS_WEEK_EXPORT_FAILED_CAPTION 660
#define IDS_WEEK_APPOINTMENT_NOT_SHOWN 661
#define IDS_WEEK_APPOINTMENT_NOTE 662
#define IDS_WEEK_EVENT_NOT_SHOWN 663
#define IDS_WEEK_EVENT_NOTE 664

#define IDM_WEEK_CONTEXT 109   // the week view's part of the context menu
