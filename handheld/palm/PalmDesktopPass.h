#pragma once
// The desktop passes of the synchronisation, after the handheld pass of the same database:
//
// DatebookDesktopPass: every appointment (table 5) and every event (table 6); ToDoDesktopPass:
// every task that does not recur (table 4, field 2 not equal to 1). For each object:
//   - an object with an archived link of the partner is left alone;
//   - an object without a link that lies in the synchronised calendar, is not private while the
//     private filter is on and that the login may see is added to the handheld and linked;
//   - a linked object (record id X) is left alone when it is private under the filter or when
//     the handheld pass had record X; unchanged since its link it only gets the calendar back
//     when it lost it; changed and in the calendar (and visible) it is written over record X
//     (added anew when the handheld no longer has X); changed and no longer in the calendar,
//     record X is deleted and the link dropped.
// A failed read of record X logs string 5 and stops the pass without writing anything for the
// object (the read's answer is not used as a record).
//
// DeletedObjectPass(type 3 or 5): every reference of that type that a deleted object left for
// the partner: the record is deleted on the handheld (not found counts as deleted) and the
// reference and its fingerprint go.
//
// Each pass stops after the current object when the run flag is cleared; yields to the HotSync
// manager before every object.
#include "PalmSyncContext.h"

void DatebookDesktopPass(PalmSyncContext& run);
void ToDoDesktopPass(PalmSyncContext& run);
void DeletedObjectPass(PalmSyncContext& run, int type);
