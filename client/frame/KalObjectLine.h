#pragma once
// ObjectLine: the one-line description of a calendar object that the Outlook synchronisation
// shows when it reports an object (its conflict question, its warnings). Portable.
//
// ObjectLine(kind, object, mode), kind a KalObjectType 1 to 6 of the object:
//   mode 1: the object's own text;
//   mode 0: "Appointment on the <date> from <time> to <time>", "Recurring appointment starting
//     on the <begin> from <time> to <time>", "Task" (also for a recurring task), "Event from
//     the <date> to the <date>", "Recurring event starting on the <begin>"; dates and times
//     as the user's locale writes them (LocaleDatumText, LocaleZeitText);
//   any other mode, a null object, or a kind outside 1 to 6: the empty text.
// The texts are the program's strings 538 to 547 (KalFrameText).
#include "String.h"

class OmbraObject;

String ObjectLine(int kind, const OmbraObject* object, int mode);

// The program's texts that portable code of the client frame shows, by their string id; ""
// for an id it does not hold. Used byte for byte as they stand.
const char* KalFrameText(int id);
