#pragma once
// The value parsers of the iCalendar import: durations, dates and date-times, weekday lists and
// leading numbers. None reports an error: an unusable text gives a neutral result (0, an
// invalid XDateTime, not found) and the caller decides what that means. Each only reads its
// zero-terminated text; a null text counts as empty.
#include <cstdint>

#include "XDateTime.h"

// A DURATION value ("PT1H30M", "-P1D", "P2W") in seconds. Hours without the T ("P1H") count
// as seconds, a number without its unit after the T gives 0. The result is clamped to the
// range of a signed 32-bit number.
int32_t ParseDuration(const char* text);

// A DATE ("YYYYMMDD") or DATE-TIME ("YYYYMMDDTHHMMSS", with "Z" for UTC) value. A date gives
// that day at 00:00:00. A UTC time is turned into local time by the time zone rules of that
// very moment (so a summer date gets the summer offset whatever the season at the import).
// A time without "Z" is local time; a TZID parameter plays no part. Text behind the digits is
// ignored. No range check: an impossible date or time gives an invalid value.
XDateTime ParseDateTime(const char* text);

// Looks for the weekday (0 Monday .. 6 Sunday) in a BYDAY list ("1MO,-1FR"). 1 when listed,
// with the ordinal set to sign times number (0 without a number); else 0 and the ordinal is
// unchanged. An item that is none of the seven codes (exactly, upper case) ends the search
// with 0, as does a list that does not go on after a comma.
int FindByDay(const char* list, int weekday, int32_t* ordinal);

// The leading decimal number of the text in the manner of atol: white space, an optional sign,
// digits; 0 when there are none. Clamped to the range of a signed 32-bit number.
int32_t LeadingNumber(const char* text);

// Adds the seconds to the moment in steps that XDateTime::Add can take. 0, or -1 when a step
// fails (the value then holds the steps that were made).
int AddSeconds(XDateTime& moment, int32_t seconds);
