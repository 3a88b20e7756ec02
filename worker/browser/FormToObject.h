#pragma once
// FormToObject: the one place where the browser's form fields reach a calendar object. It
// applies every known field of a request (query and form body) to the session's EditObject,
// in a fixed order (later fields see what earlier ones did):
//   1. appointment fields (TerminText, TerminPrivat, TerminDatum, TerminStart, TerminEnd,
//      TerminTyp, TerminNotiz, TerminErledigt, TerminRueck), then ObjectPage;
//   2. the reminder: the relative block (AlarmCheckType1 with AlarmType1Value, -Unit, -Time),
//      the fixed block (AlarmCheckType2 with AlarmType2Date, -Time), the switch-off of a
//      posted reminder form with both boxes unchecked, the addresses AlarmEMail0, 1, ...;
//   3. the calendars: every CalEdit<k> in request order with CalCheck<k>, CalAsk<k>,
//      CalAskLogin<k>;
//   4. the recurrence: SerieStart, SerieEndType with SerieEndParam, SerieCheckType with the
//      SerieType<n>... fields of its kind;
//   5. event fields (Ereignis...), then task fields (Aufgabe...).
// The first known field found empties EditErrorText, so afterwards it holds only this call's
// problems (a request without any known field leaves it as it was). A field applies only when
// its group's check passes (EditChecks.h); a failed check replaces EditErrorText by its text
// (23 to 27) and skips the field. A field that cannot be applied appends its message (52 to
// 85, EditTexts.h). Fields that pass are applied even when others fail. Out-of-range numbers
// are corrected silently: types (0..5, tasks 0..4; others ignored), priority (0..10, else 0),
// counts and intervals (1..10000, else 1), days of the month (1..31, else 1), weekdays (0..6,
// else 0), months (0..11, else 1), a length in days (1..1000, else 1).
//
// A confirmation state set for a calendar (CalAsk<k>, TerminRueck and the like) names as its
// setter the session's own login, or the setter the object already holds for that calendar:
// the form cannot put another login's name on a confirmation.
//
// The caller holds the state's lock exclusively and a pooled engine whose current login is the
// state's; the engine is used only to look the posted calendars up.
#include "IServerRequest.h"
#include "WebSessionState.h"

#include <cstdint>
#include <functional>

class OmbraKalender;

// What the calendar pass needs to know of a posted calendar id.
enum class FormCalendar { Unknown, Local, Linked };
using FormCalendarLookup = std::function<FormCalendar(int32_t id)>;

void FormToObject(WebSessionState& state, IServerRequest* request, OmbraKalender& engine);

// The same with the calendars looked up through `calendars`.
void ApplyFormFields(WebSessionState& state, const IServerRequest& request, const FormCalendarLookup& calendars);
