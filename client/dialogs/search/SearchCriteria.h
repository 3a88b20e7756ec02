#pragma once
// What the search dialog (120) and the free-time dialog (125) write into a calendar window's
// search record, without the dialogs. Portable.
//
// Search modes: 0 the plain search; 1 to 12 the confirmation searches of the menu (command id
// minus 40018), each presetting what is searched, one confirmation box, the calendars selected
// at the start and whether the current login is chosen in "Set from login:":
//   1 2 3     appointments, events, tasks   open      the current calendar only
//   4 5 6     appointments, events, tasks   denied    all calendars
//   7 9 11    appointments, events, tasks   open      all calendars, the current login
//   8 10 12   appointments, events, tasks   denied    all calendars, the current login
// Mode 0 and any other number preset the first entry, no box and the calendars the window
// shows.
#include <cstdint>
#include <string>
#include <vector>

class KalSearch;
class OmbraKalender;

enum class SearchPresetCalendars { Shown, Current, All };
enum class SearchPresetAsk { None, Open, Denied };

struct SearchModePreset {
    int32_t searchFor = 0;   // 0 appointments, 1 events, 2 tasks
    SearchPresetAsk ask = SearchPresetAsk::None;
    SearchPresetCalendars calendars = SearchPresetCalendars::Shown;
    bool currentLogin = false;
};

SearchModePreset SearchPresetOf(int mode);

// The type filter for the index chosen in "Type" (display types 0 Normal, 1 Bold,
// 2 Information, 3 Question, 4 Exclamation, 5 Stop; -1 none chosen). Tasks have no "Bold":
// for them Bold becomes Normal (0) and every later index is lowered by one.
int32_t SearchTypeFilterOf(int32_t searchFor, int chosenIndex);

// A three-state box as a filter: ticked 1, cleared 0, indeterminate (any other state) -1.
int32_t TriStateFilterOf(int buttonState);

// Empties both calendar lists of the record, then puts each chosen calendar, in the order
// given, into LocalKalIds when its server name is empty (or it is not in the engine's list)
// and into ServerKalIds when it is linked to another installation.
void SplitSearchCalendars(OmbraKalender& engine, const std::vector<int32_t>& chosen, KalSearch& search);

// ---- the free-time dialog -------------------------------------------------------------------
// Free-time flags: 0x1 only in the morning, 0x2 only in the afternoon; with "only on the
// following weekdays" ticked, 0x4 Monday .. 0x100 Sunday for each day ticked and always 0x200;
// unticked, no weekday bit at all.
int32_t FreeTimeFlagsOf(bool morning, bool afternoon, bool onWeekdays, const bool weekdays[7]);

// The duration as typed: the leading number (at most 18 digits read, held at the 32-bit
// maximum), 1 when it is 0, negative or no number.
int32_t FreeTimeDurationOf(const char* text);

// ---- lists the dialogs fill from the engine ----------------------------------------------------
struct SearchLoginChoice {
    int32_t id;
    std::string name;
};
// Every row of the login table in table order (id and name), read in a reading
// sub-transaction of its own; empty when it cannot be read.
std::vector<SearchLoginChoice> SearchLoginChoices(OmbraKalender& engine);

// The calendars, in the engine's order, in which the current login may look for free time: all
// for an administrator, else those whose rights hold the view bit of appointments (0x1). None
// without a login.
std::vector<int32_t> FreeTimeCalendarsOf(OmbraKalender& engine);
