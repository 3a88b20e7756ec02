#pragma once
// What a login's rights on a calendar of the other side must cover for a run: the kinds the
// run's options synchronise, read and write, and their private entries when those go too.
#include "String.h"

#include <cstdint>

// The kinds that rights (a calendar's rights mask) do not cover for options (the partner's
// field 12), as the run names them ("Appointments,Private tasks"); empty when they suffice.
String MissingSyncRights(int32_t rights, int32_t options);
// The run's warning for a calendar whose rights do not cover those kinds.
void AddMissingRightsWarning(String& warnings, const String& calendar, const String& missing);
