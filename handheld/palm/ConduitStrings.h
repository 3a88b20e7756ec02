#pragma once
// The conduit's texts: ids of the library's string table and their English texts. This file is
// read by the resource compiler (TidoraConDateI.rc) and by ConduitTexts.cpp, so both keep the
// same texts. Only #define lines: the resource compiler reads nothing else.
#define IDS_CALENDAR_CONFIG 1
#define IDS_NO_USERNAME 2
#define IDS_READ_ERROR 3
#define IDS_WRITE_ERROR 4
#define IDS_READ_BY_ID_ERROR 5
#define IDS_RIGHTS_APPOINTMENT 6
#define IDS_MAIL_FAILED 7
#define IDS_MAIL_FAILED_TO 8
#define IDS_RIGHTS_EVENT 9
#define IDS_RIGHTS_TASK 10
#define IDS_OUT_OF_RANGE 11
#define IDS_MALFORMED_RECORD 12
#define IDS_TOO_LARGE 13
#define IDS_DATABASE_START 14

#define TEXT_CALENDAR_CONFIG "Calendar for synchronisation is configured incorrectly!"
#define TEXT_NO_USERNAME "No username for synchronisation configured!"
#define TEXT_READ_ERROR "Error during reading of a record!"
#define TEXT_WRITE_ERROR "Error writing a record to the palm!"
#define TEXT_READ_BY_ID_ERROR "Error during reading a record from the palm!"
#define TEXT_RIGHTS_APPOINTMENT "Not enough rights to change the following appointment:"
#define TEXT_MAIL_FAILED "Couldn't sent mail:"
#define TEXT_MAIL_FAILED_TO "Couldn't sent mail to %s!"
#define TEXT_RIGHTS_EVENT "Not enough rights to change the following event:"
#define TEXT_RIGHTS_TASK "Not enough rights to change the following Task:"
#define TEXT_OUT_OF_RANGE "This entry lies outside the years the palm keeps (1904 to 2031) and is not synchronised:"
#define TEXT_MALFORMED_RECORD "A damaged record of the palm was left out (record id %lx)."
#define TEXT_TOO_LARGE "This entry is too large for the palm and is not synchronised:"
#define TEXT_DATABASE_START "The calendar database could not be opened:"
