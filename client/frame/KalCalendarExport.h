#pragma once
// KalCalendarExport: the export of the whole calendar (command "Complete calendar") into an
// iCalendar or vCalendar file, without the dialogs around it. Portable.
//
// For each kind whose flag is set, appointments, then events, then tasks, the rows of its
// table (5, 6, 4) are selected by the date range (either date may be empty; with neither, all
// rows):
//   appointments  day >= from AND day <= to (each when set), OR day = 0 when from is set
//   events        last day >= from AND first day <= to (each when set), OR first day = 0 when
//                 either is set
//   tasks         (due >= from OR due = 0) when from is set AND (first day <= to OR first day
//                 = 0) when to is set, OR first day = 1 when either is set
// (day 0 marks a recurring appointment or event, first day 1 a recurring task; such rows are
// loaded as the recurring class.) Each object then:
//   - a recurring one is written at one occurrence: the first on or after from (or the first
//     of all without from); none, or one after to, skips the object;
//   - a private object is skipped unless the private flag is set; one that the logged-in
//     login may not see is skipped;
//   - the first calendar of the object's list that the options name is the calendar it is
//     written for; with none the object is skipped without a word;
//   - it is written with the installation's unique id; a write that fails stops the export.
// The file appears only complete: the writer works on a file beside the target and puts it in
// place at the end; after a failure the target stays as it was (an older file included).
//
// Objects are read one row at a time and freed after they are written, in one reading
// sub-transaction per kind, so memory does not grow with the calendar.
#include <cstdint>
#include <vector>

#include "XDatum.h"

class OmbraKalender;
class KalExportVCal;
class TBed;

struct KalExportOptions {
    XDatum from, to;                  // no date: open on that side
    std::vector<int32_t> calendars;   // the calendars whose objects are written
    int32_t appointments = 1, events = 1, tasks = 1, privateEntries = 0;
};

struct KalExportCount {
    long written = 0;
    long skipped = 0;
};

// The row condition of a kind's table (KalTable 4, 5 or 6); null for all rows.
TBed* KalExportRowCondition(int table, XDatum from, XDatum to);

// Writes the objects through an open writer; 1, or 0 after the first write that failed.
int KalExportObjects(OmbraKalender& engine, const KalExportOptions& options, KalExportVCal& writer,
                     KalExportCount* count = nullptr);

// The whole export into a file: format 2 iCalendar, 1 vCalendar. 1 when the file is complete;
// 0 when it could not be opened, written or closed (the target then stays as it was).
int KalExportCalendar(OmbraKalender& engine, const KalExportOptions& options, const char* path, int format,
                      KalExportCount* count = nullptr);
