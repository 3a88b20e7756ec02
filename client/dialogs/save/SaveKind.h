#pragma once
// SaveKind: what differs between the guarded saves of appointments, events and tasks: rights
// bits, string ids, the kind handed to the mail distribution and whether the overlap check
// runs. One row per family; the saves are one algorithm over it. Portable.
#include <cstdint>

struct SaveKind {
    int32_t family;        // KalObjectTermin, KalObjectEreignis or KalObjectAufgabe
    int32_t changeRight;   // KalRechtMask bit to change objects of the family
    int32_t markRight;     // bit to enter them with a confirmation mark
    bool viewCheck;        // appointments: the view check of the stored calendars (0x1)
    int importText;        // imported-object warning
    const char* importCaption;
    int importCaptionId;   // 0: importCaption is the caption itself
    int rightsText, rightsCaption;
    int noRightsText, noRightsMarkText;   // dialog 139 without / with the confirm-mark button
    int viewText, viewCaption;            // 0 when the family has no view check
    int removedText, removedCaption;
    int mailText, mailCaption;
    // The changed-by-another-computer question: start, recommendation, end, caption.
    int changedStart, changedAdvice, changedEnd, changedCaption;
    // Linked calendars: connection error (start, middle, end, caption), no rights there
    // (start, middle, end, caption), changed there (start, middle, two ends, caption).
    int connStart, connMiddle, connEnd, connCaption;
    int extRightsStart, extRightsMiddle, extRightsEnd, extRightsCaption;
    int conflictStart, conflictMiddle, conflictEnd1, conflictEnd2, conflictCaption;
    bool overlapCheck;
};

// The row of an object's family (any of the six KalObjectType values).
const SaveKind& SaveKindOf(int32_t kalObjectType);
