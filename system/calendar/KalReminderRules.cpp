// The shared reminder rules (KalReminderRules.h).
#include "KalReminderRules.h"

#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraObject.h"
#include "OmbraTermin.h"
#include "OmbraWiederkehrend.h"

#include <cstdio>

namespace {

// One delay split by unit. Each row of the table fills a single unit, which is why
// AddReminderDelay needs no more than one carry per unit.
struct DelayStep {
    int minutes;
    int hours;
    int days;
};

// In list order (the dialogs' strings "5 minutes" .. "1 week").
constexpr DelayStep Delays[KalReminderDelayCount] = {
    {5, 0, 0}, {10, 0, 0}, {15, 0, 0}, {30, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 7},
};

// Reads two characters from at on without a bounds check; ParseLastRun tests the length of 12
// before calling it.
bool TwoDigits(const std::string& text, size_t at, int& value)
{
    value = 0;
    for (size_t i = at; i < at + 2; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// How the recurrence of a kind is asked, and what its reminder counts from.
struct OccurrenceCandidate {
    XDatum shown;   // the date the dialog shows for it
    XDatum base;    // the reminder's reference date
    XTime time;     // and time
};

// Expects w to stand on an occurrence, because it reads the date that SetDatumW has just set. For
// events and tasks the time stays as constructed.
OccurrenceCandidate CandidateOf(const OmbraObject& object, const OmbraWiederkehrend& w)
{
    OccurrenceCandidate c;
    c.shown = c.base = w.GetSetDatumW();
    if (auto* a = dynamic_cast<const OmbraTermin*>(&object)) {
        c.time = a->GetVon();
    } else if (auto* t = dynamic_cast<const OmbraAufgabe*>(&object); t && t->GetAlarmBis()) {
        const int64_t days = w.GetOccurrenceDays();
        // The first day counts as one of the days: an occurrence of 3 days from the 10th ends on
        // the 12th, so 2 are added. One day or less adds nothing.
        c.shown = c.base = c.base + int(days > 1 ? days - 1 : 0);
    }
    return c;
}

// Writes date only on a match, so the caller's preset survives a failed search.
bool SearchOccurrence(OmbraObject& object, const OmbraErinnerung& reminder, XDatum& date)
{
    OmbraWiederkehrend* w = object.GetWiederkehrend();
    if (!w || !reminder.GetDatum().IsValid())
        return false;
    const int flag = dynamic_cast<const OmbraTermin*>(&object) ? 0 : 1;
    XDatum day = reminder.GetDatum();
    bool found = false;
    for (int n = 0; n < KalOccurrenceSearchDays && day.IsValid(); ++n, day += 1) {
        if (!w->SetDatumW(day, flag))
            continue;
        const OccurrenceCandidate c = CandidateOf(object, *w);
        // CalculateDatum puts its result into the object it is called on, so each candidate day
        // gets a fresh copy and the stored date stays available for the comparison.
        OmbraErinnerung copy;
        copy.CopyFrom(reminder);
        // With a reminder two days ahead that is stored for the 8th, the days 8 and 9 are passed
        // over and the occurrence on the 10th computes back to the 8th and matches.
        if (copy.CalculateDatum(c.base, c.time) == 0 && copy.GetDatum() == reminder.GetDatum()) {
            date = c.shown;
            found = true;
            break;
        }
    }
    // Has to run after a hit as well as a miss, so the loop ends with break instead of returning.
    w->SetDatumW(XDatum(), 0);
    return found;
}

}   // namespace

bool AddReminderDelay(int choice, XDatum today, XTime now, XDatum& date, XTime& time)
{
    if (choice < 0 || choice >= KalReminderDelayCount)
        return false;
    const DelayStep& step = Delays[choice];
    // An invalid time counts as 00:00.
    int hour = now.IsValid() ? now.GetHour() : 0;
    int minute = now.IsValid() ? now.GetMinute() : 0;
    XDatum day = today;
    minute += step.minutes;
    hour += step.hours;
    day += step.days;
    // Minutes go before hours, since their carry can fill the day: 23:45 + 30 gives minute 75,
    // then 24:15, then 00:15 on the next day.
    if (minute >= 60) {
        minute -= 60;
        hour += 1;
    }
    if (hour >= 24) {
        hour -= 24;
        day += 1;
    }
    date = day;
    time = XTime(hour, minute, 0, 0);
    return true;
}

std::string FormatLastRun(XDatum date, XTime time)
{
    int hour = time.IsValid() ? time.GetHour() : 0;
    int minute = time.IsValid() ? time.GetMinute() : 0;
    // An hour above 23 becomes 23:59, the last minute that ParseLastRun accepts.
    if (hour > 23) {
        hour = 23;
        minute = 59;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d", date.GetDay(), date.GetMonth(), date.GetYear(), hour,
                  minute);
    return text;
}

bool ParseLastRun(const std::string& text, XDatum& date, XTime& time)
{
    if (text.size() != 12)
        return false;
    int day = 0, month = 0, century = 0, years = 0, hour = 0, minute = 0;
    if (!TwoDigits(text, 0, day) || !TwoDigits(text, 2, month) || !TwoDigits(text, 4, century) ||
        !TwoDigits(text, 6, years) || !TwoDigits(text, 8, hour) || !TwoDigits(text, 10, minute))
        return false;
    const int year = century * 100 + years;
    // The month is checked before GetDaysOfMonth is asked about it. The outputs are written only
    // after the last test, so a refused text leaves them untouched.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > XDatum::GetDaysOfMonth(month, year) || hour > 23 ||
        minute > 59)
        return false;
    XDatum d(day, month, year);
    if (!d.IsValid())
        return false;   // 1 January 1900 has no day number
    date = d;
    time = XTime(hour, minute, 0, 0);
    return true;
}

void WindowStartFromLastRun(XDatum& startDate, XTime& startTime, XDatum storedDate, XTime storedTime)
{
    // The time decides only on equal dates. For a start on the 5th at 08:00, a stored 4th at 22:00
    // replaces both parts, a stored 5th at 07:30 only the time.
    if (storedDate < startDate) {
        startDate = storedDate;
        startTime = storedTime;
    } else if (storedDate == startDate && storedTime < startTime) {
        startTime = storedTime;
    }
}

bool KalReminderObjectDate(OmbraObject& object, const OmbraErinnerung& reminder, XDatum& date)
{
    date = reminder.GetDatum();
    if (object.GetWiederkehrend())
        return SearchOccurrence(object, reminder, date);
    if (auto* a = dynamic_cast<const OmbraTermin*>(&object)) {
        date = a->GetDatum();
    } else if (auto* t = dynamic_cast<const OmbraAufgabe*>(&object)) {
        // A task may lack either date; with neither valid, the reminder's date preset above
        // remains.
        if (t->GetBis().IsValid())
            date = t->GetBis();
        else if (t->GetVon().IsValid())
            date = t->GetVon();
    } else if (auto* e = dynamic_cast<const OmbraEreignis*>(&object)) {
        date = e->GetVon();
    }
    return true;
}
