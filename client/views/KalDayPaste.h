#pragma once
// KalDayPaste: what a pasted "QuOmbra-Object" block becomes in a day column (the day view and
// the week view's days) before it is saved. Portable.
//
// Where it lands: the target date is the shown date; the target time and calendar come from
// the selection: an event band row keeps the appointment's own start and puts it into the
// current calendar (an event keeps its calendar list); an appointment gives its start and its
// column's calendar; a time range gives the start of its first row (the quarter offset is not
// added) and its column's calendar.
//
// An appointment: a single one moves to the target date (a recurring one keeps its dates); a
// copy (cut 0) loses its external references and confirmation states and gets newId (linked
// id 0); it starts at the target time and keeps its length, but never ends after 24:00 (an end
// past the day would be an invalid time); its calendar list becomes the target calendar alone.
// An event: a copy is cleared and renumbered alike; a single event moves to the target date
// keeping its length in days; with a target calendar (every selection but a band row) its
// calendar list becomes that calendar alone.
// The pasted object itself is left as it was (a cut is saved over it as the stored copy).
#include <cstdint>
#include <memory>

#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "XDatum.h"

struct KalPasteTarget {
    XDatum date;
    int targetMinute = -1;   // -1: the appointment's own start (a band row)
    int32_t kalId = 0;       // the target calendar; 0 for a band row with no current calendar
    bool bandRow = false;
};

std::unique_ptr<OmbraTermin> KalPasteTermin(const OmbraTermin& pasted, int cut, const KalPasteTarget& target,
                                            int32_t newId);
std::unique_ptr<OmbraEreignis> KalPasteEreignis(const OmbraEreignis& pasted, int cut, const KalPasteTarget& target,
                                                int32_t newId);
