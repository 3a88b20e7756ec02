/*
 * Converts between an OLE date and a civil day, weekday and second of the day, both ways through a
 * CalendarDays day number shifted by OleEpochDay.
 */
#include "OleDateParts.h"

#include <cmath>

namespace {

// The day number (CalendarDays) of 30 December 1899, day 0 of the OLE dates.
constexpr int64_t OleEpochDay = CalendarDays::FromCivil(1899, 12, 30);
constexpr double OleDayLimit = 7000000.0;   // about 19000 years either side: far beyond any use

}   // namespace

bool SplitOleDate(double date, OleDateParts& parts)
{
    if (!std::isfinite(date) || std::fabs(date) > OleDayLimit)
        return false;
    const double whole = std::trunc(date);
    int64_t day = static_cast<int64_t>(whole);
    int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
    // The fraction is rounded without its sign, so a full 86400 moves one day forward even before
    // the epoch: -1.999999 rounds up from day -1 to day 0, second 0.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    const int64_t dayNumber = day + OleEpochDay;
    parts.date = CalendarDays::ToCivil(dayNumber);
    parts.dayOfWeek = CalendarDays::DayOfWeek(dayNumber);
    parts.secondsOfDay = static_cast<int>(seconds);
    return true;
}

double MakeOleDate(int64_t year, int month, int day, double secondsOfDay)
{
    const int64_t days = CalendarDays::FromCivil(year, month, day) - OleEpochDay;
    const double fraction = secondsOfDay / 86400.0;
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}
