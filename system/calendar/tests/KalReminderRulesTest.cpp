// The shared reminder rules: the delays of "Remind again" with their carries, the stored last
// run, and the date of the occurrence a reminder belongs to.
#include "KalReminderRules.h"
#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"

#include <gtest/gtest.h>

namespace {

// The choices 0 to 6 stand for 5, 10, 15 and 30 minutes, one hour, one day and seven days. Seconds
// are dropped before adding: 10:45:50 with choice 3 gives 11:15, the same as 10:45:10.
TEST(KalReminderRules, DelaysCountFromTheMinuteAndCarryIntoHourAndDay)
{
    const XDatum monday(4, 12, 2023);
    // Days of the week count from Monday as 0.
    ASSERT_EQ(monday.GetDayOfWeek(), 0);
    struct Case {
        XDatum today;
        XTime now;
        int choice;
        XDatum date;
        XTime time;
    } const cases[] = {
        {monday, XTime(23, 58, 40), 0, monday + 1, XTime(0, 3)},
        {monday, XTime(10, 45, 10), 3, monday, XTime(11, 15)},
        {monday, XTime(9, 0), 6, monday + 7, XTime(9, 0)},
        {monday, XTime(10, 45, 50), 3, monday, XTime(11, 15)},
        {monday, XTime(23, 30), 4, monday + 1, XTime(0, 30)},
        {monday, XTime(23, 55, 59, 999), 1, monday + 1, XTime(0, 5)},
        {monday, XTime(8, 50), 2, monday, XTime(9, 5)},
        {monday, XTime(17, 20, 30), 5, monday + 1, XTime(17, 20)},
        {XDatum(31, 12, 2023), XTime(23, 59), 0, XDatum(1, 1, 2024), XTime(0, 4)},
    };
    for (const Case& c : cases) {
        XDatum date;
        XTime time;
        ASSERT_TRUE(AddReminderDelay(c.choice, c.today, c.now, date, time));
        EXPECT_EQ(date, c.date) << c.choice << " " << c.now.GetValue();
        EXPECT_EQ(time, c.time) << c.choice << " " << c.now.GetValue();
    }
    // Values no delay would produce here, to show that a refused choice leaves both results
    // untouched.
    XDatum date(1, 1, 2000);
    XTime time(1, 0);
    EXPECT_FALSE(AddReminderDelay(-1, monday, XTime(9, 0), date, time));
    EXPECT_FALSE(AddReminderDelay(7, monday, XTime(9, 0), date, time));
    EXPECT_EQ(date, XDatum(1, 1, 2000));
    EXPECT_EQ(time, XTime(1, 0));
}

// The text is day, month, year, hour and minute without separators, so 1 December 2023 at 09:30 is
// 011220230930. Seconds are cut and not rounded: 09:30:59.999 still gives 0930.
TEST(KalReminderRules, LastRunIsTwelveDigitsOfAValidMoment)
{
    EXPECT_EQ(FormatLastRun(XDatum(1, 12, 2023), XTime(9, 30, 59, 999)), "011220230930");
    EXPECT_EQ(FormatLastRun(XDatum(29, 2, 2024), XTime(0, 0)), "290220240000");
    XDatum date;
    XTime time;
    ASSERT_TRUE(ParseLastRun("011220230930", date, time));
    EXPECT_EQ(date, XDatum(1, 12, 2023));
    EXPECT_EQ(time, XTime(9, 30));
    ASSERT_TRUE(ParseLastRun("290220242359", date, time));
    EXPECT_EQ(date, XDatum(29, 2, 2024));
    // 2 January 1900 is accepted while 1 January 1900 is in the refused list below, so this is the
    // lower limit of the dates.
    ASSERT_TRUE(ParseLastRun("020119000000", date, time));
    // Wrong lengths, characters that are not digits, days and months that do not exist, years
    // before the limit, and the times 24:00 and 09:60.
    for (const char* bad : {"", "01122023093", "0112202309300", "01122023O930", "-11220230930", "290220230930",
                            "311120230930", "001220230930", "011320230930", "010018990930", "010119000000",
                            "011220232400", "011220230960", "01122023 930"}) {
        // Set anew in each round, so that a text that is refused but still changes the date is
        // noticed for that very text.
        date = XDatum(5, 5, 2005);
        EXPECT_FALSE(ParseLastRun(bad, date, time)) << bad;
        EXPECT_EQ(date, XDatum(5, 5, 2005)) << bad;
    }
}

// The window starts at the stored last run if that is earlier than the given moment, otherwise the
// given moment stays. Date and time count together: tomorrow at 08:00 is later than today at
// 10:15, although 08:00 alone is earlier.
TEST(KalReminderRules, TheWindowStartMovesBackOnly)
{
    const XDatum today(1, 12, 2023);
    struct Case {
        XDatum stored;
        XTime storedTime;
        XDatum date;
        XTime time;
    } const cases[] = {
        {today, XTime(9, 30), today, XTime(9, 30)},
        {today - 3, XTime(22, 0), today - 3, XTime(22, 0)},
        {today, XTime(10, 30), today, XTime(10, 15)},
        {today + 1, XTime(8, 0), today, XTime(10, 15)},
    };
    for (const Case& c : cases) {
        XDatum date = today;
        XTime time(10, 15);
        WindowStartFromLastRun(date, time, c.stored, c.storedTime);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
}

// Sets a reminder relative to its object. Mode 0 takes param as minutes before the time; mode 2
// takes it as days before the reference day, with the reminder due at the entered time.
void Relative(OmbraObject& o, int param, int mode, XTime entered = XTime(0, 0))
{
    OmbraErinnerung& e = o.GetErinnerung();
    e.SetValid(1);
    e.SetTyp(0);
    e.SetParam(param);
    e.SetMode(mode);
    e.SetZeitEntered(entered);
}

// A reminder 15 minutes before an appointment every Monday at 00:05 is due on Sunday at 23:50;
// its occurrence is Monday.
TEST(KalReminderRules, TheOccurrenceOfARecurringAppointmentMayBeTheNextDay)
{
    OmbraTerminW weekly;
    weekly.SetTypW(2);
    weekly.SetParamW(0, 1);
    weekly.SetParamW(1, 1);
    weekly.SetBeginW(XDatum(6, 11, 2023));
    weekly.SetVon(XTime(0, 5));
    weekly.SetBis(XTime(1, 0));
    Relative(weekly, 15, 0);
    OmbraErinnerung due;
    due.CopyFrom(weekly.GetErinnerung());
    // The copy gets the date on which the reminder is due, as it would stand in a reminder list:
    // Monday 4 December 00:05 less 15 minutes is Sunday 3 December 23:50.
    due.SetDatum(XDatum(3, 12, 2023));
    XDatum date;
    EXPECT_TRUE(KalReminderObjectDate(weekly, due, date));
    EXPECT_EQ(date, XDatum(4, 12, 2023));
    // Searching the occurrence must not leave one set in the series that was passed in.
    EXPECT_FALSE(weekly.GetSetDatumW().IsValid());

    // A due date that no occurrence reminds on (a Wednesday): the reminder's own date.
    due.SetDatum(XDatum(6, 12, 2023));
    // The result is false, yet the date is filled, so a caller has a day to show in both cases.
    EXPECT_FALSE(KalReminderObjectDate(weekly, due, date));
    EXPECT_EQ(date, XDatum(6, 12, 2023));
}

// A recurring task reminded one day before its end shows the occurrence's end; an event two
// days before its first day shows its first day.
TEST(KalReminderRules, RecurringTasksAndEventsShowTheirReferenceDay)
{
    OmbraAufgabeW task;
    task.SetTypW(0);
    task.SetParamW(0, 7);
    task.SetBeginW(XDatum(23, 2, 2026));
    // Not a calendar date: a recurring task keeps its length in days in Bis. Three days from 2
    // March, first day included, end on 4 March.
    XDatum length;
    length.SetValue(3);
    task.SetBis(length);
    // The reminder counts from the end of the occurrence, so one day before 4 March is 3 March.
    task.SetAlarmBis(1);
    Relative(task, 1, 2, XTime(16, 0));
    OmbraErinnerung due;
    due.CopyFrom(task.GetErinnerung());
    due.SetDatum(XDatum(3, 3, 2026));
    XDatum date;
    EXPECT_TRUE(KalReminderObjectDate(task, due, date));
    EXPECT_EQ(date, XDatum(4, 3, 2026));

    OmbraEreignisW event;
    event.SetTypW(3);
    event.SetParamW(0, 1);
    event.SetParamW(1, 1);
    event.SetBeginW(XDatum(1, 1, 2026));
    Relative(event, 2, 2, XTime(9, 0));
    due.CopyFrom(event.GetErinnerung());
    // Two days before 1 March 2026; February has 28 days that year, so the search crosses the
    // month end.
    due.SetDatum(XDatum(27, 2, 2026));
    EXPECT_TRUE(KalReminderObjectDate(event, due, date));
    EXPECT_EQ(date, XDatum(1, 3, 2026));
}

TEST(KalReminderRules, SingleObjectsShowTheirOwnDates)
{
    OmbraErinnerung due;
    // Differs from the other dates used below, so each expected value tells which source was
    // taken.
    due.SetDatum(XDatum(9, 9, 2023));
    XDatum date;
    OmbraTermin appointment;
    appointment.SetDatum(XDatum(10, 9, 2023));
    EXPECT_TRUE(KalReminderObjectDate(appointment, due, date));
    EXPECT_EQ(date, XDatum(10, 9, 2023));

    OmbraAufgabe task;
    EXPECT_TRUE(KalReminderObjectDate(task, due, date));
    EXPECT_EQ(date, XDatum(9, 9, 2023));   // neither end nor begin: the reminder's date
    task.SetVon(XDatum(1, 9, 2023));
    EXPECT_TRUE(KalReminderObjectDate(task, due, date));
    EXPECT_EQ(date, XDatum(1, 9, 2023));
    // With both dates set the end wins over the begin; the begin counts only while there is no
    // end.
    task.SetBis(XDatum(12, 9, 2023));
    EXPECT_TRUE(KalReminderObjectDate(task, due, date));
    EXPECT_EQ(date, XDatum(12, 9, 2023));
}

}   // namespace
