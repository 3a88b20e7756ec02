#pragma once
// Process-wide hooks through which code without a calendar window (the reminder dialog)
// shows an object in a calendar window or asks whether any window may show it. Portable;
// the program entry sets them at start-up.
#include "XDatum.h"

using ShowObjectHook = void (*)(XDatum date, long objectId);
using AskRightHook = int (*)(long objectId);

void SetShowObjectHook(ShowObjectHook hook);
void SetAskRightHook(AskRightHook hook);
ShowObjectHook GetShowObjectHook();
AskRightHook GetAskRightHook();

// Call the hook that is set: 1 when the show-object hook ran, 0 when none is set; the ask-right
// hook's answer, 0 when none is set.
int CallShowObjectHook(XDatum date, long objectId);
int CallAskRightHook(long objectId);
