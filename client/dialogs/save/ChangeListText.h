#pragma once
// ChangeListText: appends the readable points of a change mask (KalChangeMask) to a text, in
// the order date, time, reminder, calendars, content, private mark, member link, note,
// recurrence, type, state, external references, joined by "," (no blank). Bits outside the
// twelve add nothing; a mask of 0 adds nothing. Used by the question of a change made on
// another computer and by the synchronisation with another installation.
#include <cstdint>

#include "String.h"

void ChangeListText(String& text, int32_t mask);
