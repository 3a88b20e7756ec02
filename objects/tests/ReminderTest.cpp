// Reminders: when CalculateDatum makes them fall due (month ends, leap days, midnight, 24:00),
// the due window of the reminder passes, and the occurrence search that the reminder dialogs
// run over a recurring object.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "OmbraAufgabeW.h"
#include "OmbraErinnerung.h"
#include "OmbraTerminW.h"

namespace {

XDatum D(int day, int month, int year)
{
    return XDatum(day, month, year);
}

// Builds a date straight from its raw day number; V(1) is 1900-01-02, the earliest day
// CalculateDatum may return. The same form also serves as a plain number of days, as in
// SetBis(V(5)).
XDatum V(int64_t value)
{
    XDatum d;
    d.SetValue(static_cast<uint32_t>(value));
    return d;
}

XTime T(int h, int m, int s = 0)
{
    return XTime(h, m, s);
}

// Sets the raw value instead of going through hour, minute and second, so that a test can hold
// XTime::EndOfDay, the 24:00 that ends a day.
XTime Raw(int32_t value)
{
    XTime t;
    t.SetValue(value);
    return t;
}

// "YYYY-MM-DD HH:MM:SS.mmm", or "-" for no date / no time.
std::string Moment(XDatum d, XTime t)
{
    std::string out = "-";
    if (d.IsValid()) {
        // Ten characters and the terminator fit for a four-digit year, which covers the range up
        // to 9999.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.GetYear(), d.GetMonth(), d.GetDay());
        out = buf;
    }
    out += ' ';
    // Date and time are judged separately, so a cleared reminder prints as "- -" and one with only
    // a date as the date followed by "-".
    if (!t.IsValid())
        return out + "-";
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.GetHour(), t.GetMinute(), t.GetSecond(), t.GetMs());
    return out + buf;
}

// The date and time of the result stay unset until CalculateDatum runs. The entered time matters
// for days, weeks and months only; minutes and hours count from the start time of the base.
OmbraErinnerung Relative(int param, int mode, XTime entered = T(0, 0))
{
    OmbraErinnerung r;
    r.SetValid(1);
    r.SetTyp(0);
    r.SetParam(param);
    r.SetMode(mode);
    r.SetZeitEntered(entered);
    return r;
}

// Sets only the entered time, not the effective one. CalculateDatum has to run before IsDue is
// asked, unless the test stores the time itself with SetZeit.
OmbraErinnerung Fixed(XDatum date, XTime entered)
{
    OmbraErinnerung r;
    r.SetValid(1);
    r.SetTyp(1);
    r.SetDatum(date);
    r.SetZeitEntered(entered);
    return r;
}

// Unscoped, so that a unit converts to the int that SetMode takes. The numbers are the stored
// modes and must not be reordered; the table also uses 9 as a mode outside them.
enum Unit { Minutes = 0, Hours = 1, Days = 2, Weeks = 3, Months = 4 };

// Each row runs one reminder against one base. Examples: 1 month before 31 March 2024 has no 31
// February and ends on the 29th; 1 day before 10 March at 24:00 is 9 March 24:00, which is written
// as 10 March 00:00.
TEST(Reminder, CalculateDatum)
{
    struct Case {
        const char* what;
        OmbraErinnerung reminder;
        XDatum baseDate;
        XTime baseTime;
        std::string expected;   // the reminder's moment, or "invalid"
    } cases[] = {
        // Minutes and hours count back from the start across midnight, month and year ends.
        {"15 minutes before Monday 00:05", Relative(15, Minutes), D(8, 1, 2024), T(0, 5), "2024-01-07 23:50:00.000"},
        {"10 minutes before 1 March 00:05, leap year", Relative(10, Minutes), D(1, 3, 2024), T(0, 5),
         "2024-02-29 23:55:00.000"},
        {"10 minutes before 1 March 00:05, common year", Relative(10, Minutes), D(1, 3, 2023), T(0, 5),
         "2023-02-28 23:55:00.000"},
        {"2 hours before New Year 01:00", Relative(2, Hours), D(1, 1, 2024), T(1, 0), "2023-12-31 23:00:00.000"},
        {"48 hours before 1 May 09:30", Relative(48, Hours), D(1, 5, 2024), T(9, 30), "2024-04-29 09:30:00.000"},
        {"seconds and milliseconds are kept", Relative(1, Minutes), D(1, 1, 2024), XTime(0, 0, 30, 250),
         "2023-12-31 23:59:30.250"},
        {"0 minutes before midnight", Relative(0, Minutes), D(29, 2, 2024), T(0, 0), "2024-02-29 00:00:00.000"},
        {"0 minutes before 24:00 is the next day 00:00", Relative(0, Minutes), D(29, 2, 2024), Raw(XTime::EndOfDay),
         "2024-03-01 00:00:00.000"},
        {"30 minutes before 24:00", Relative(30, Minutes), D(31, 12, 2024), Raw(XTime::EndOfDay),
         "2024-12-31 23:30:00.000"},
        {"an object without a time starts at 00:00", Relative(90, Minutes), D(1, 3, 2024), XTime(),
         "2024-02-29 22:30:00.000"},
        {"a negative amount counts forward", Relative(-30, Minutes), D(31, 12, 2024), T(23, 45),
         "2025-01-01 00:15:00.000"},
        {"an unknown unit counts as minutes", Relative(5, 9), D(1, 1, 2024), T(0, 2), "2023-12-31 23:57:00.000"},
        // Days, weeks and months count back from the date, at the time as entered.
        {"1 day before 1 March at 09:00", Relative(1, Days, T(9, 0)), D(1, 3, 2024), T(14, 0),
         "2024-02-29 09:00:00.000"},
        {"1 day before 1 March 2023", Relative(1, Days, T(9, 0)), D(1, 3, 2023), T(14, 0), "2023-02-28 09:00:00.000"},
        {"2 days before at no time is 00:00", Relative(2, Days, XTime()), D(2, 1, 2024), XTime(),
         "2023-12-31 00:00:00.000"},
        {"1 day before at 24:00 is the day itself 00:00", Relative(1, Days, Raw(XTime::EndOfDay)), D(10, 3, 2024),
         XTime(), "2024-03-10 00:00:00.000"},
        {"1 week before 3 January", Relative(1, Weeks, T(8, 0)), D(3, 1, 2024), T(10, 0), "2023-12-27 08:00:00.000"},
        {"4 weeks before 7 March 2024", Relative(4, Weeks, T(7, 0)), D(7, 3, 2024), XTime(), "2024-02-08 07:00:00.000"},
        {"1 month before 31 March (leap year)", Relative(1, Months, T(12, 0)), D(31, 3, 2024), T(8, 0),
         "2024-02-29 12:00:00.000"},
        {"1 month before 31 March (common year)", Relative(1, Months, T(12, 0)), D(31, 3, 2023), T(8, 0),
         "2023-02-28 12:00:00.000"},
        {"3 months before 31 May", Relative(3, Months, T(12, 0)), D(31, 5, 2024), T(8, 0), "2024-02-29 12:00:00.000"},
        {"1 month before 31 January", Relative(1, Months, T(12, 0)), D(31, 1, 2024), T(8, 0),
         "2023-12-31 12:00:00.000"},
        {"12 months before 29 February", Relative(12, Months, T(12, 0)), D(29, 2, 2024), T(8, 0),
         "2023-02-28 12:00:00.000"},
        {"1 month before 30 April", Relative(1, Months, T(6, 0)), D(30, 4, 2024), T(8, 0), "2024-03-30 06:00:00.000"},
        // Fixed reminders keep their date and take the time as entered.
        {"fixed on 29 February 23:59", Fixed(D(29, 2, 2024), T(23, 59)), D(1, 3, 2024), T(8, 0),
         "2024-02-29 23:59:00.000"},
        {"fixed at 24:00", Fixed(D(29, 2, 2024), Raw(XTime::EndOfDay)), XDatum(), XTime(), "2024-03-01 00:00:00.000"},
        {"fixed without a base date", Fixed(D(1, 1, 2024), T(7, 0)), XDatum(), XTime(), "2024-01-01 07:00:00.000"},
        {"fixed at no time", Fixed(D(1, 1, 2024), XTime()), XDatum(), XTime(), "2024-01-01 00:00:00.000"},
        {"fixed, Typ 2 reads as fixed",
         [] {
             // Fixed sets Typ 1, so the lambda changes it to 2 before the row is stored. The
             // result must come from the reminder's own 5 May and not from the base date 1
             // January.
             auto r = Fixed(D(5, 5, 2024), T(5, 0));
             r.SetTyp(2);
             return r;
         }(),
         D(1, 1, 2024), XTime(), "2024-05-05 05:00:00.000"},
        // No base date, no date, or a moment outside 1900-01-02 .. 9999-12-31: not valid.
        {"relative without a base date", Relative(5, Minutes), XDatum(), T(8, 0), "invalid"},
        {"fixed without a date", Fixed(XDatum(), T(8, 0)), D(1, 1, 2024), T(8, 0), "invalid"},
        {"down to the first day", Relative(10, Minutes), V(1), T(0, 10), "1900-01-02 00:00:00.000"},
        {"before the first day", Relative(11, Minutes), V(1), T(0, 10), "invalid"},
        {"a billion days back", Relative(1000000000, Days), D(1, 1, 2024), T(0, 10), "invalid"},
        {"beyond 9999", Relative(-1, Days), D(31, 12, 9999), T(0, 10), "invalid"},
        {"the largest amount of months", Relative(INT32_MIN, Months), D(1, 1, 2024), T(0, 0), "invalid"},
    };
    for (Case& c : cases) {
        // Works on a copy, because CalculateDatum writes its result into the reminder and the
        // checks below still need the untouched input.
        OmbraErinnerung r = c.reminder;
        const int result = r.CalculateDatum(c.baseDate, c.baseTime);
        // A failed calculation must show in three places: the return value -1, the valid mark set
        // to 0, and both date and time cleared, so that no stale moment remains.
        if (c.expected == "invalid") {
            EXPECT_EQ(result, -1) << c.what;
            EXPECT_EQ(r.GetValid(), 0) << c.what;
            EXPECT_EQ(Moment(r.GetDatum(), r.GetZeit()), "- -") << c.what;
        } else {
            EXPECT_EQ(result, 0) << c.what;
            EXPECT_EQ(r.GetValid(), 1) << c.what;
            EXPECT_EQ(Moment(r.GetDatum(), r.GetZeit()), c.expected) << c.what;
        }
        // What the user entered has to survive success and failure alike. FindOccurrence
        // calculates the same stored reminder again for one occurrence after another, which works
        // only if amount, unit and entered time stay as they were.
        EXPECT_EQ(r.GetZeitEntered(), c.reminder.GetZeitEntered()) << c.what;
        EXPECT_EQ(r.GetParam(), c.reminder.GetParam()) << c.what;
        EXPECT_EQ(r.GetMode(), c.reminder.GetMode()) << c.what;
    }
}

// A reminder already marked not valid is refused before anything is written: -1 comes back, but
// the old date and time stay. This differs from a calculation that fails, which clears them.
TEST(Reminder, NotValidStaysAsItIs)
{
    OmbraErinnerung r = Relative(5, Minutes);
    r.SetValid(0);
    r.SetDatum(D(3, 3, 2024));
    r.SetZeit(T(3, 3));
    EXPECT_EQ(r.CalculateDatum(D(1, 1, 2024), T(8, 0)), -1);
    EXPECT_EQ(Moment(r.GetDatum(), r.GetZeit()), "2024-03-03 03:03:00.000");
    EXPECT_EQ(r.GetValid(), 0);
}

TEST(Reminder, DueWindow)
{
    OmbraErinnerung r = Fixed(D(1, 3, 2024), T(10, 0));
    // A fixed reminder needs no base, so empty values are enough here. The call turns the entered
    // 10:00 into the effective time that IsDue compares.
    ASSERT_EQ(r.CalculateDatum(XDatum(), XTime()), 0);
    struct Case {
        XDatum fromDate;
        XTime fromTime;
        XDatum nowDate;
        XTime nowTime;
        int due;
    } cases[] = {
        {D(1, 3, 2024), T(9, 0), D(1, 3, 2024), XTime(10, 0, 0, 1), 1},   // just after
        {D(1, 3, 2024), T(9, 0), D(1, 3, 2024), T(10, 0), 0},             // exactly now: next pass
        {D(1, 3, 2024), T(10, 0), D(1, 3, 2024), T(10, 1), 1},            // exactly at the start
        {D(1, 3, 2024), T(10, 1), D(1, 3, 2024), T(10, 2), 0},            // handled before
        {D(28, 2, 2024), T(23, 0), D(2, 3, 2024), T(0, 1), 1},            // across days
        {D(29, 2, 2024), T(23, 59), D(1, 3, 2024), T(9, 59), 0},          // not yet
    };
    // The window includes its start and excludes its end: a reminder at 10:00 is due for 10:00 to
    // 10:01, but not for 09:00 to 10:00.
    for (const Case& c : cases)
        EXPECT_EQ(r.IsDue(c.fromDate, c.fromTime, c.nowDate, c.nowTime), c.due)
            << Moment(c.fromDate, c.fromTime) << " .. " << Moment(c.nowDate, c.nowTime);

    // Windows that touch take a reminder once, also one due at midnight.
    OmbraErinnerung m = Fixed(D(31, 12, 2024), Raw(XTime::EndOfDay));
    // CalculateDatum is left out on purpose, since it would turn this into 1 January 00:00 and the
    // stored 24:00 would never reach IsDue.
    m.SetZeit(Raw(XTime::EndOfDay));   // as stored by an older writer: 24:00 of the day
    int taken = 0;
    XDatum fromDate = D(31, 12, 2024);
    XTime fromTime = T(23, 58);
    // The four windows end at 23:59, 00:01, 00:02 and 00:03. 31 December 24:00 equals 1 January
    // 00:00, so only the second one, 23:59 to 00:01, may take the reminder.
    for (int minute = 0; minute < 4; ++minute) {
        const XDatum nowDate = minute < 1 ? D(31, 12, 2024) : D(1, 1, 2025);
        const XTime nowTime = minute < 1 ? T(23, 59) : T(0, minute);
        taken += m.IsDue(fromDate, fromTime, nowDate, nowTime);
        // The next window starts exactly where this one ended. A gap could lose a reminder and an
        // overlap could take it twice.
        fromDate = nowDate;
        fromTime = nowTime;
    }
    EXPECT_EQ(taken, 1);

    OmbraErinnerung off = r;
    // The window spans the whole year around 1 March 10:00, so only the cleared valid mark can
    // make the answer 0.
    off.SetValid(0);
    EXPECT_EQ(off.IsDue(D(1, 1, 2024), T(0, 0), D(1, 1, 2025), T(0, 0)), 0);
}

// The occurrence search of the reminder dialogs: from the reminder's date, day by day, the
// occurrence whose reminder falls on that date.
XDatum FindOccurrence(OmbraWiederkehrend& w, const OmbraErinnerung& stored, int flag, XTime start,
                      int64_t taskLength = 0)
{
    XDatum day = stored.GetDatum();
    // Gives up after 3000 days, a little over eight years, and then returns a date that is not
    // valid.
    for (int i = 0; i < 3000; ++i, day += 1) {
        if (!w.SetDatumW(day, flag))
            continue;
        // With the flag set, a day inside an occurrence counts too, and the object is asked for
        // the occurrence's first day; without it, the day itself is the occurrence.
        const XDatum occurrence = flag ? w.GetSetDatumW() : day;
        // A length moves the reference to the last day. The first day counts as one, so 5 days
        // from 15 January end on the 19th.
        const XDatum reference = taskLength ? occurrence + static_cast<int>(taskLength - 1) : occurrence;
        OmbraErinnerung copy;
        copy.CopyFrom(stored);
        copy.CalculateDatum(reference, start);
        // Compares dates only, not times. A calculation that fails leaves no date in the copy and
        // so cannot match a stored reminder that has one.
        if (copy.GetDatum() == stored.GetDatum())
            return reference;
    }
    return XDatum();
}

TEST(Reminder, OccurrenceSearchOfRecurringObjects)
{
    // 15 minutes before an appointment at 00:05 every Monday: due Sunday 23:50.
    OmbraTerminW a;
    a.SetTypW(2);
    a.SetParamW(0, 1);
    a.SetParamW(1, 1);
    // 1 January 2024 is a Monday, so the 15th used below is an occurrence as well.
    a.SetBeginW(D(1, 1, 2024));
    a.SetVon(T(0, 5));
    OmbraErinnerung r = Relative(15, Minutes);
    ASSERT_EQ(r.CalculateDatum(D(15, 1, 2024), a.GetVon()), 0);
    EXPECT_EQ(Moment(r.GetDatum(), r.GetZeit()), "2024-01-14 23:50:00.000");
    // The search starts on Sunday the 14th, which is no occurrence, and goes on to Monday the
    // 15th. From there 00:05 less 15 minutes falls on the 14th again, which matches.
    EXPECT_EQ(FindOccurrence(a, r, 0, a.GetVon()), D(15, 1, 2024));

    // A task of 5 days every 2 weeks whose reminder refers to its end, 1 day before: the
    // reminder falls inside the occurrence, which the search still finds from that day.
    OmbraAufgabeW t;
    t.SetTypW(0);
    t.SetParamW(0, 14);
    t.SetBeginW(D(1, 1, 2024));
    t.SetBis(V(5));
    // FindOccurrence does not look at this mark; the caller makes it count from the end by passing
    // the length.
    t.SetAlarmBis(1);
    OmbraErinnerung e = Relative(1, Days, T(9, 0));
    // The occurrence runs from 15 to 19 January, so its last day is the start plus 4, and one day
    // before that is the 18th.
    ASSERT_EQ(e.CalculateDatum(D(15, 1, 2024) + 4, XTime()), 0);
    EXPECT_EQ(Moment(e.GetDatum(), e.GetZeit()), "2024-01-18 09:00:00.000");
    EXPECT_EQ(FindOccurrence(t, e, 1, XTime(), t.GetOccurrenceDays()), D(19, 1, 2024));
    // The search returns the end of the occurrence, the 19th, while the task itself stays set to
    // the occurrence found, which begins on the 15th.
    EXPECT_EQ(t.GetSetDatumW(), D(15, 1, 2024));
}

}   // namespace
