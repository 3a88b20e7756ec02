#pragma once
// KalFreeTime: one step of a free-time search (KalSearch What 10), run by
// OmbraKalender::WeiterSuchen.
//
// A free time is a stretch of at least FreeDuration minutes (1 to 1440) in which every
// searched calendar is free, on one day:
//   - Calendars: the ids of Kals that name a calendar of this installation on which the login
//     is administrator or may see appointments or see that appointments are there (0x1 or
//     0x200); the others are left out (a calendar the login may not look into gives away no
//     busy times). Without any such calendar nothing is free.
//   - Days: holidays of (Zone, Bundesland) (OmbraKalender::GetFeierTagName) are never free;
//     with FreeFlags 0x200 only the marked weekdays (0x4 Monday .. 0x100 Sunday) are.
//   - Hours: the working time of each calendar that day (OmbraBenutzer::GetArbeitszeit: span
//     1 and, when set, span 2; a span without end lasts to the end of the day). A calendar
//     that has no working time stored at all counts as working the whole day; one that has
//     working times but none that day is not working that day.
//     0x1 alone keeps the morning (before 12:00), 0x2 alone the afternoon (from 12:00); both
//     or neither keep the day. A window FreeBetweenStart - FreeBetweenEnd (either side may be
//     open; both without a time: no window) keeps its part; a window whose end is not after
//     its start keeps nothing.
//   - Busy: every appointment (single or occurrence, done or not, private or not) of the day
//     in a searched calendar, from its start to its end; one without a start takes the whole
//     day, one without an end (or an end not after its start) the rest of the day. Times are
//     whole minutes: starts round down, ends round up.
// The step looks at DaysPerStep days from From, on the first day from FromTime on, and gives
// the first free stretch as an appointment from its start for FreeDuration minutes (no id,
// no text; its calendar list the searched calendars in the order of Kals). The position then
// stands at the end of that free stretch, so the next step offers the next one. Without a
// free time the position moves behind the days looked at and DaysSearched tells how many.
#include <memory>

#include "OmbraTermin.h"

class OmbraKalender;
class KalSearch;

std::unique_ptr<OmbraTermin> KalFindFreeTime(OmbraKalender& engine, KalSearch& search);
