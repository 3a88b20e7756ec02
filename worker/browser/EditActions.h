#pragma once
// The browser interface's sixteen actions that edit appointments, events and tasks, in the
// ".add" dispatcher's slots (either slash, any case):
//   /createnewtermin.add, /createnewterminserie.add, /createnewereignis.add,
//   /createnewereignisserie.add, /createnewaufgabe.add, /createnewaufgabenserie.add
//       a new object as the session's EditObject (Date, TimeValue, EndValue, KalId); JumpTo
//   /edittermin.add, /editereignis.add, /editaufgabe.add
//       a stored object opened for editing (KalId, TerminId / EreignisId / AufgabeId,
//       TerminDate / EreignisDate / AufgabeDate); JumpTo
//   /savetermin.add, /saveereignis.add, /saveaufgabe.add
//       the form fields applied (FormToObject.h), checked and saved; JumpToOk or JumpToError
//   /deletetermin.add, /deleteereignis.add, /deleteaufgabe.add
//       a stored object deleted (a series as a whole); JumpToOk or JumpToError
//   /canceledit.add
//       the edit dropped; JumpTo
// Each ends with a redirect to its url parameter, or to "/NoUrlGivenFor<parameter>.htm"
// when the parameter is missing or empty; without a logged-in session nothing else happens
// (create, edit and cancel go to JumpTo, save and delete to JumpToError). Problems are left in
// EditErrorText for the page's "EditErrorText" tag.
//
// Every one of them changes the session's state: a request whose Origin or Referer names
// another host is refused with 403 and changes nothing (SameOriginCheck.h). The state is
// changed under its exclusive lock (StateLock.h), so a page or action of the same browser
// running at the same time never sees an EditObject that was deleted meanwhile.
//
// A successful save keeps the edit open and keeps a copy of what was saved as the stored copy,
// so a second save of the same edit is compared with what the first one stored.
#include "AddDispatcher.h"
#include "XTime.h"

#include <cstdint>

class KalWebServer;

void InstallEditActions(AddDispatcher& dispatcher, KalWebServer& server);

// The start and end of a new appointment: `start` and `end` in minutes after midnight, or
// -1 when the request gave none (or one outside 0..1440); `now` the minutes of the current
// time; `step` the grid step. The start is rounded down to the step; the end is `end` rounded
// down when it lies after the unrounded start, else one step after the rounded start, at most
// 24:00.
void NewAppointmentTimes(int32_t start, int32_t end, int32_t now, int32_t step, XTime& von, XTime& bis);
