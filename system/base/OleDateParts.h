#pragma once
// OLE automation dates: a double counting days since 30 December 1899, its fraction the time of
// day. Before that day the whole part counts back while the fraction still counts forward into
// the day (-1.25 is 29 December 1899, 06:00). Automation (Outlook, Pocket Outlook) hands dates
// over in this form.
#include <cstdint>

#include "CalendarDays.h"

struct OleDateParts {
    CalendarDays::Civil date;
    int dayOfWeek = 0;      // Monday 0 .. Sunday 6
    int secondsOfDay = 0;   // 0 .. 86399
};

// Splits a date, rounded to the nearest second; a time that rounds to midnight belongs to the
// next day. false for a value that is not finite or lies beyond the years -9999..19999.
bool SplitOleDate(double date, OleDateParts& parts);

// The date of a civil day and a time of day in seconds (fractions allowed). The day is not
// validated: callers check their own ranges first.
double MakeOleDate(int64_t year, int month, int day, double secondsOfDay);
