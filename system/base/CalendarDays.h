#pragma once
// CalendarDays: Gregorian calendar arithmetic on day numbers (recurrences, reminders, automation
// dates).
//
// A day number is the XDatum value widened to 64 bits: day 0 is 1 January 1900 (a Monday),
// day 1 is 2 January 1900, and so on. The functions accept any 64-bit day number whose year
// fits comfortably in 64 bits (callers stay within 1900..9999 and check their bounds before
// they convert); they never loop and never read a table out of range.
//
// A month index counts months from January of year 0: year * 12 + (month - 1).
#include <cstdint>

namespace CalendarDays {

constexpr int64_t MsPerDay = 86400000;

// The last date every part of the system can hold and show: 31 December 9999 (XDatum keeps
// every date up to it unchanged through Set and SplitValue).
constexpr int64_t LastDay = 2958463;
constexpr int64_t LastMonthIndex = 9999 * 12 + 11;

constexpr bool IsLeapYear(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr int DaysInMonth(int64_t year, int month)   // month 1..12
{
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[(month - 1) % 12];
}

// Floor division and its remainder (the remainder has the divisor's sign).
constexpr int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr int64_t FloorMod(int64_t a, int64_t b)
{
    return a - FloorDiv(a, b) * b;
}

// Day number of a date; the day is not validated (day 0 is the last day of the month before).
constexpr int64_t FromCivil(int64_t year, int month, int day)
{
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;                           // 0..399
    const int64_t mp = month > 2 ? month - 3 : month + 9;        // March = 0
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;            // 0..365
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;   // 0..146096
    return era * 146097 + doe - 693901;                          // 693901 = days from 0000-03-01 to 1900-01-01
}

struct Civil {
    int64_t year;
    int month;   // 1..12
    int day;     // 1..31
};

constexpr Civil ToCivil(int64_t dayNumber)
{
    const int64_t z = dayNumber + 693901;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;                                        // 0..146096
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;   // 0..399
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                 // 0..365
    const int64_t mp = (5 * doy + 2) / 153;                                      // 0..11
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {era * 400 + yoe + (month <= 2 ? 1 : 0), month, day};
}

// Monday 0 .. Sunday 6 (day 0 was a Monday).
constexpr int DayOfWeek(int64_t dayNumber)
{
    return static_cast<int>(FloorMod(dayNumber, 7));
}

// Monday-based week: week w holds the days 7w (its Monday) to 7w + 6.
constexpr int64_t WeekIndex(int64_t dayNumber)
{
    return FloorDiv(dayNumber, 7);
}

constexpr int64_t MonthIndex(int64_t dayNumber)
{
    const Civil c = ToCivil(dayNumber);
    return c.year * 12 + (c.month - 1);
}

constexpr int64_t FirstDayOfMonthIndex(int64_t monthIndex)
{
    return FromCivil(FloorDiv(monthIndex, 12), static_cast<int>(FloorMod(monthIndex, 12)) + 1, 1);
}

constexpr int DaysInMonthIndex(int64_t monthIndex)
{
    return DaysInMonth(FloorDiv(monthIndex, 12), static_cast<int>(FloorMod(monthIndex, 12)) + 1);
}

// Day d of the month, or the month's last day when the month is shorter (d 1..31).
constexpr int64_t ClampedDayOfMonth(int64_t monthIndex, int d)
{
    const int n = DaysInMonthIndex(monthIndex);
    return FirstDayOfMonthIndex(monthIndex) + (d < n ? d : n) - 1;
}

// The k-th (0 first .. 3 fourth) or, for k = 4, the last given weekday (0 Monday .. 6 Sunday)
// of the month.
constexpr int64_t NthWeekdayOfMonth(int64_t monthIndex, int k, int weekday)
{
    const int64_t first = FirstDayOfMonthIndex(monthIndex);
    if (k < 4)
        return first + (weekday - DayOfWeek(first) + 7) % 7 + 7 * k;
    const int64_t last = first + DaysInMonthIndex(monthIndex) - 1;
    return last - (DayOfWeek(last) - weekday + 7) % 7;
}

// The date n calendar months later (n may be negative); the day is lowered to the last day of
// a shorter target month (31 March minus one month is the last day of February).
constexpr int64_t AddMonths(int64_t dayNumber, int64_t n)
{
    const Civil c = ToCivil(dayNumber);
    return ClampedDayOfMonth(c.year * 12 + (c.month - 1) + n, c.day);
}

}   // namespace CalendarDays
