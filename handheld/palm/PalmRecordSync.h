#pragma once
// The handheld pass: one record read from the handheld decides, against the object it is linked
// with (if any), which way its change travels. SyncDatebookRecord for "DatebookDB" (links of
// types 3 and 4), SyncToDoRecord for "ToDoDB" (types 5 and 6, tasks, no private filter). Each
// answers the run flag: 1 to go on, 0 when a write to or a delete on the handheld failed.
//
// The decisions, by the record's attributes (deleted first, then archived), the linked object O
// (the live object holding the reference (T, 3) or (T, 5), T = "%lx-%lx" of partner and record
// id), whether the synchronised calendar is in O's list, whether O changed since the link was
// written (desktop changed), whether the record's fingerprint differs from the stored one
// (handheld changed) and whether O maps to a record of the same fingerprint (same):
//
//   deleted   D1 no O: drop deleted references; delete R
//             D2 O in calendar, desktop changed: write O over R from an empty record
//             D3 O in calendar, desktop unchanged: delete O; delete R
//             D4 O not in calendar: unlink O; delete R
//   archived  A1 desktop and handheld changed, same: archived link; delete R
//             A2 desktop and handheld changed, not same: unlink O, new archived object from R,
//                R written back unarchived
//             A3 in calendar, desktop changed only: write O over R
//             A4 not in calendar, desktop changed only: unlink O, new archived object, delete R
//             A5 desktop unchanged: update O from R (archived link); delete R
//             A6 no O, a deleted object's reference: drop it, new archived object, delete R
//             A7 no O, an object holds the archived link: delete R
//             A8 no O: new archived object; delete R
//   other     M1 in calendar, both changed, same: refresh the link
//             M2 in calendar, both changed, not same: take both
//             M3 in calendar, handheld changed only: update O from R
//             M4 in calendar, desktop changed only: write O over R
//             M5 in calendar, neither changed: nothing
//             M6 not in calendar, both changed: take both
//             M7 not in calendar, handheld changed only, same: claim O
//             M8 not in calendar, handheld changed only, not same: take both
//             M9 not in calendar, neither changed: claim O
//             M10 not in calendar, desktop changed only: unlink O; delete R
//             M11 no O, a deleted object's reference, record changed: drop it, new object
//             M12 no O, a deleted object's reference, record unchanged: drop it, delete R
//             M13 no O, an object holds the archived link: update it from R (archived link)
//             M14 no O: new object from R
// "Take both" unlinks O and makes a new object from R; the desktop pass then sends O to the
// handheld as a new record. "Claim" adds the calendar to O and links it again.
//
// Beyond these rules: a record that is not deleted and cannot be read (its layout claims more
// than its size) is left out with a log line and changes nothing; an object whose dates the
// handheld cannot keep (before 1904, after 2031) or that is too large for a record is not
// written to the handheld, with a log line, and keeps its link as it was.
#include "PalmSyncContext.h"

int SyncDatebookRecord(PalmSyncContext& run, const PalmRawRecord& record);
int SyncToDoRecord(PalmSyncContext& run, const PalmRawRecord& record);
