#pragma once
// KalSpan: how the day lists find their objects through an index, so that the cost of a list
// grows with the objects of that day and the recurring series, not with the table.
//
// Every object row holds its span: the first and the last day it covers (a single appointment
// its day; an event its first to last day; a task its first day to its due day; a recurring
// object its first occurrence to the last day of its last occurrence). The span's length
// gives the class, and the index (class, key) of tables 4, 5 and 6 is read once per class:
//   class k = 0 .. 13   a span of at most 2^k days: key = the first day. A day d reads the
//                       keys d - 2^k + 1 .. d, so at most half of what it reads lies outside.
//   class 14 (OpenEnd)  no last day (an open series, a task without due day, or a span longer
//                       than 2^13 days): key = the first day (0 for a task without any date);
//                       a day d reads the keys up to d.
//   class 15 (OpenStart) a task with a due day but no first day: key = the due day; a day d
//                       reads the keys from d on.
//   class 16 (None)     covers no day (no date, a series without occurrences): never read.
// The last day (0 when open) is kept beside the key, and each candidate is tested exactly.
#include <cstdint>

#include "XDatum.h"

class OmbraObject;

struct KalSpan {
    static constexpr int MaxBounded = 13;
    static constexpr int OpenEnd = 14;
    static constexpr int OpenStart = 15;
    static constexpr int None = 16;

    int cls = None;
    uint32_t key = 0;
    uint32_t first = 0;   // 0: open (or none)
    uint32_t last = 0;    // 0: open (or none)

    // The span of an object as it would be stored.
    static KalSpan Of(const OmbraObject& object);
    // The span of [first, last] (0 = open on that side).
    static KalSpan Range(uint32_t first, uint32_t last);
    // 1 when the span covers the day.
    int Covers(uint32_t day) const;
};

// The end of the first occurrence of a task that is not done (0: none, or not a task):
// a single task's due day while it is not done; a recurring task's first occurrence after the
// date up to which it is done. A task counts as overdue on day d when this lies before d.
uint32_t KalPendingEnd(const OmbraObject& object);
