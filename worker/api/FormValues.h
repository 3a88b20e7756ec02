#pragma once
// Readers of the values that forms and urls carry to the worker's ".add" handlers.
//
// ParseDate(text, date): three runs of digits (an empty run is 0) with "." or "/" after the
//   first and after the second (each either one), then only blanks and tabs to the end; no
//   leading blank. A first "/" means M/D/YYYY, a first "." D.M.YYYY; the year is taken as
//   written (1/2/05 is the year 5). Accepted (1, date set) for day 1..31, month 1..12, year
//   1940..10000 and a day that the month has; else 0 and the date unchanged.
// ParseTime(text, time): hours (digits, empty 0), ":", minutes (digits, empty 0), blanks and
//   tabs, then the end of the text, or "a"/"A" (12 becomes 0) or "p"/"P" (below 12 gets 12
//   added) with anything behind it; any other character refuses. Accepted for hours 0..24 and
//   minutes 0..59, 24 only as 24:00; else 0 and the time unchanged.
// ParseDecimal(text): a parameter's number as the handlers read it: leading white space, an
//   optional sign, the decimal digits up to the first other character; 0 without digits or for
//   a null text; a value beyond 32 bits is cut to INT32_MIN or INT32_MAX.
#include "XDatum.h"
#include "XTime.h"

#include <cstdint>

int ParseDate(const char* text, XDatum& date);
int ParseTime(const char* text, XTime& time);
int32_t ParseDecimal(const char* text);
