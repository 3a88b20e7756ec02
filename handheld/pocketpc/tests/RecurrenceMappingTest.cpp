// Recurrence patterns into recurrence parts and back (KalReplObjHandler::ReadRecurrence and
// KalReplObjHandler::WriteRecurrence), as tables over the stand-in's patterns.
#include <gtest/gtest.h>

#include "BStr.h"
#include "OmbraTerminW.h"
#include "StandInFaults.h"
#include "TdppcModule.h"
#include "TdppcTestSupport.h"

using namespace wince;

namespace {

// Calls the two recurrence methods directly on patterns of the store, without a packet around
// them. Read stores a pattern and turns it into a recurrence part; Write fills the pattern of a
// new item and gives back what was saved.
class RecurrenceTest : public TdppcTest {
protected:
    void SetUp() override
    {
        TdppcTest::SetUp();
        // The handler is made before the module is asked for its application object, and the
        // assertion below stops a test that would otherwise call through a null pointer.
        handler = Handler(TdppcAppointmentType);
        app = TdppcModule::Instance().App();
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override
    {
        // Released before the base class tears down. Left to the destructor, the reference would
        // be given up after TearDown had run.
        handler.Reset();
        TdppcTest::TearDown();
    }

    // Reads the pattern of a stored recurring appointment into `into`.
    void Read(const PoomRecurrence& pattern, OmbraWiederkehrend& into)
    {
        // Just the flag and the pattern are set; the item's own times play no part, as the
        // recurrence is read from the pattern alone.
        PoomAppointmentData a;
        a.IsRecurring = true;
        a.Pattern = pattern;
        ComRef<IUnknown> item;
        ASSERT_EQ(app->GetItemFromOid(PoomStore::Instance().AddAppointment(a), item.Out()), S_OK);
        ComRef<IPoomAppointment> appointment;
        ASSERT_EQ(item.As(IID_IPoomAppointment, appointment), S_OK);
        ComRef<IPoomRecurrencePattern> p;
        ASSERT_EQ(appointment->GetRecurrencePattern(p.Out()), S_OK);
        // There is no result to check: a failure inside shows in what the part holds afterwards.
        // This is why tests fill the part with known values before reading.
        KalReplObjHandler::ReadRecurrence(app, p.Get(), into);
    }
    // Writes the recurrence part into the pattern of a new item and gives what was stored.
    PoomRecurrence Write(const OmbraWiederkehrend& from, XTime start, XTime end, int32_t length,
                         HRESULT* result = nullptr)
    {
        ComRef<IPoomFolder> folder;
        EXPECT_EQ(app->GetDefaultFolder(PoomFolderCalendar, folder.Out()), S_OK);
        ComRef<IPoomItems> items;
        EXPECT_EQ(folder->get_Items(items.Out()), S_OK);
        ComRef<IUnknown> item;
        EXPECT_EQ(items->Add(item.Out()), S_OK);
        ComRef<IPoomAppointment> appointment;
        EXPECT_EQ(item.As(IID_IPoomAppointment, appointment), S_OK);
        {
            // The block gives the pattern reference back before the item is saved.
            ComRef<IPoomRecurrencePattern> p;
            EXPECT_EQ(appointment->GetRecurrencePattern(p.Out()), S_OK);
            // The result is handed out and not checked here, because one test expects a failure.
            const HRESULT hr = KalReplObjHandler::WriteRecurrence(app, p.Get(), from, start, end, length);
            if (result != nullptr)
                *result = hr;
        }
        // Saved even when the writing failed, so that a test can see how far it got.
        EXPECT_EQ(appointment->Save(), S_OK);
        CEOID oid = 0;
        EXPECT_EQ(appointment->get_Oid(&oid), S_OK);
        return Appointment(oid).Pattern;
    }

    ComRef<IReplObjHandler> handler;
    // A plain pointer taken from the module; the fixture holds no reference and must not release
    // it.
    IPoomApplication* app = nullptr;
};

// The start date is fixed at Monday, 4 March 2024. Tests that need another start or an end change
// the returned pattern.
PoomRecurrence Pattern(int32_t type, int32_t interval, int32_t mask = 0, int32_t dayOfMonth = 0, int32_t instance = 0,
                       int32_t monthOfYear = 0)
{
    PoomRecurrence p;
    p.RecurrenceType = type;
    p.Interval = interval;
    p.DayOfWeekMask = mask;
    p.DayOfMonth = dayOfMonth;
    p.Instance = instance;
    p.MonthOfYear = monthOfYear;
    p.PatternStartDate = Ole(2024, 3, 4);
    return p;
}

// What the three parameters mean depends on the kind: {3, 15, 2, 0} is day 15 of every 2nd month,
// {4, 1, 6, 3} the 2nd Sunday of every 3rd month, and {6, 3, 0, 10} the 4th Monday of November.
// Ordinals, weekdays and months count from 0, with Monday as 0 and Sunday as 6.
struct Rule {
    int typW, p0, p1, p2;
};

}   // namespace

TEST_F(RecurrenceTest, PatternsReadAsRecurrenceKinds)
{
    struct Case {
        const char* what;
        PoomRecurrence pattern;
        Rule rule;
    };
    // The day mask is renumbered from Monday: 0x3E, Monday to Friday, becomes 31, and Sunday
    // becomes 64. The same mask with interval 0 is kind 1, with interval 1 it is kind 2. Values
    // out of range are pulled in: day 0 to 1, day 40 to 31, month 13 to index 11, interval 0 to 1.
    // Of two weekdays in an nth pattern the earlier is taken, Tuesday as 1. Instance 0 gives 0 for
    // monthly but -1 for yearly.
    const Case cases[] = {
        {"daily every 3 days", Pattern(PoomRecursDaily, 3), {0, 3, 0, 0}},
        {"daily interval 0", Pattern(PoomRecursDaily, 0), {0, 1, 0, 0}},
        {"daily on working days", Pattern(PoomRecursDaily, 0, 0x3E), {1, 1, 0, 0}},   // ParamW 0 keeps its start value
        {"daily with a mask", Pattern(PoomRecursDaily, 2, PoomMonday | PoomWednesday), {2, 2, 1 | 4, 0}},
        {"weekly Monday to Friday, interval 0", Pattern(PoomRecursWeekly, 0, 0x3E), {1, 1, 0, 0}},
        {"weekly Monday to Friday, interval 1", Pattern(PoomRecursWeekly, 1, 0x3E), {2, 1, 31, 0}},
        {"weekly without a day", Pattern(PoomRecursWeekly, 2, 0), {0, 1, 0, 0}},
        {"weekly on Sunday, interval 0", Pattern(PoomRecursWeekly, 0, PoomSunday), {2, 1, 64, 0}},
        {"monthly on day 0", Pattern(PoomRecursMonthly, 0, 0, 0), {3, 1, 1, 0}},
        {"monthly on day 40", Pattern(PoomRecursMonthly, 2, 0, 40), {3, 31, 2, 0}},
        {"monthly 2nd Tuesday", Pattern(PoomRecursMonthNth, 0, PoomTuesday | PoomThursday, 0, 2), {4, 1, 1, 1}},
        {"monthly 5th Sunday every 3", Pattern(PoomRecursMonthNth, 3, PoomSunday, 0, 5), {4, 4, 6, 3}},
        {"monthly nth, instance 0", Pattern(PoomRecursMonthNth, 1, 0, 0, 0), {4, 0, 0, 1}},
        {"yearly 12 May", Pattern(PoomRecursYearly, 1, 0, 12, 0, 5), {5, 12, 4, 0}},
        {"yearly out of range", Pattern(PoomRecursYearly, 1, 0, 0, 0, 13), {5, 1, 11, 0}},
        {"yearly nth, instance 0", Pattern(PoomRecursYearNth, 1, PoomSaturday, 0, 0, 0), {6, -1, 5, 0}},
        {"yearly 2nd Monday of November", Pattern(PoomRecursYearNth, 1, PoomMonday, 0, 2, 11), {6, 1, 0, 10}},
        {"an unknown type", Pattern(4, 7, PoomMonday, 3, 2, 1), {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh part for each case, because some patterns leave parameters alone and the
        // expected numbers are then the start values 0, 1, 0, 0.
        OmbraTerminW w;
        Read(c.pattern, w);
        EXPECT_EQ(w.GetTypW(), c.rule.typW) << c.what;
        EXPECT_EQ(w.GetParamW(0), c.rule.p0) << c.what;
        EXPECT_EQ(w.GetParamW(1), c.rule.p1) << c.what;
        EXPECT_EQ(w.GetParamW(2), c.rule.p2) << c.what;
        EXPECT_EQ(w.GetBeginW(), Day(2024, 3, 4)) << c.what;
    }
}

TEST_F(RecurrenceTest, TheEndOfASeries)
{
    struct Case {
        const char* what;
        DATE start;
        VARIANT_BOOL noEnd;
        DATE end;
        int32_t occurrences;
        XDatum beginW;
        XDatum endW;
        int maxZahlW;
    };
    // An end date leaves the count at the 7 set below. An open end, by flag or by the year 4501,
    // clears EndW and takes the count: 10 and 5 are kept, but 1 without an end becomes 0, no
    // limit. In the last case the start has no valid day number, so BeginW is cleared and the
    // reading stops, leaving both EndW and the count as they were.
    const Case cases[] = {
        {"an end date", Ole(2024, 3, 4), VARIANT_FALSE, Ole(2024, 12, 31), 0, Day(2024, 3, 4), Day(2024, 12, 31), 7},
        {"an end in 3999", Ole(2024, 3, 4), VARIANT_FALSE, Ole(3999, 12, 31), 0, Day(2024, 3, 4), Day(3999, 12, 31), 7},
        {"an end in 4501 is open", Ole(2024, 3, 4), VARIANT_FALSE, PoomNoDate, 10, Day(2024, 3, 4), {}, 10},
        {"no end, one occurrence", Ole(2024, 3, 4), VARIANT_TRUE, PoomNoDate, 1, Day(2024, 3, 4), {}, 0},
        {"no end, five occurrences", Ole(2024, 3, 4), VARIANT_TRUE, PoomNoDate, 5, Day(2024, 3, 4), {}, 5},
        {"a start that is no day number stops",
         Ole(1900, 1, 1),
         VARIANT_FALSE,
         Ole(2024, 12, 31),
         3,
         {},
         Day(2000, 1, 1),
         7},
    };
    for (const Case& c : cases) {
        PoomRecurrence p = Pattern(PoomRecursDaily, 1);
        p.PatternStartDate = c.start;
        p.NoEndDate = c.noEnd;
        p.PatternEndDate = c.end;
        p.Occurrences = c.occurrences;
        OmbraTerminW w;   // what a part held before shows what the reading leaves alone
        w.SetEndW(Day(2000, 1, 1));
        w.SetMaxZahlW(7);
        Read(p, w);
        EXPECT_EQ(w.GetBeginW(), c.beginW) << c.what;
        EXPECT_EQ(w.GetEndW(), c.endW) << c.what;
        EXPECT_EQ(w.GetMaxZahlW(), c.maxZahlW) << c.what;
    }
}

TEST_F(RecurrenceTest, ValuesThatCannotBeReadTakeTheirDefaults)
{
    // Day 15 of every 2nd month, with an end date and a count that both differ from the defaults,
    // so that a fallback can be told from a value that was read.
    PoomRecurrence p = Pattern(PoomRecursMonthly, 2, 0, 15);
    p.NoEndDate = VARIANT_FALSE;
    p.PatternEndDate = Ole(2024, 12, 31);
    p.Occurrences = 9;
    struct Case {
        const char* call;
        Rule rule;
        XDatum beginW;
        XDatum endW;
        int maxZahlW;
    };
    const XDatum before = Day(2000, 1, 1);
    // An unreadable day or interval becomes 1 and the reading goes on. An unreadable start date or
    // end flag stops it, and what follows keeps the old values. An unreadable end date counts as
    // an open end: EndW is cleared and the 9 occurrences are read.
    const Case cases[] = {
        {"Pattern.get_RecurrenceType", {0, 1, 0, 0}, before, before, 7},   // stops at once
        {"Pattern.get_DayOfMonth", {3, 1, 2, 0}, Day(2024, 3, 4), Day(2024, 12, 31), 7},
        {"Pattern.get_Interval", {3, 15, 1, 0}, Day(2024, 3, 4), Day(2024, 12, 31), 7},
        {"Pattern.get_PatternStartDate", {3, 15, 2, 0}, before, before, 7},
        {"Pattern.get_NoEndDate", {3, 15, 2, 0}, Day(2024, 3, 4), before, 7},
        {"Pattern.get_PatternEndDate", {3, 15, 2, 0}, Day(2024, 3, 4), {}, 9},
    };
    for (const Case& c : cases) {
        StandInFaults::Arm(c.call, E_ACCESSDENIED);
        OmbraTerminW w;
        w.SetBeginW(before);
        w.SetEndW(before);
        w.SetMaxZahlW(7);
        Read(p, w);
        // Cleared before the checks, so that no fault is left for the next round.
        StandInFaults::Clear();
        EXPECT_EQ(w.GetTypW(), c.rule.typW) << c.call;
        EXPECT_EQ(w.GetParamW(0), c.rule.p0) << c.call;
        EXPECT_EQ(w.GetParamW(1), c.rule.p1) << c.call;
        EXPECT_EQ(w.GetBeginW(), c.beginW) << c.call;
        EXPECT_EQ(w.GetEndW(), c.endW) << c.call;
        EXPECT_EQ(w.GetMaxZahlW(), c.maxZahlW) << c.call;
    }
    // An open end whose count cannot be read stops with the end cleared.
    p.PatternEndDate = PoomNoDate;
    StandInFaults::Arm("Pattern.get_Occurrences", E_ACCESSDENIED);
    OmbraTerminW w;
    w.SetEndW(before);
    w.SetMaxZahlW(7);
    Read(p, w);
    EXPECT_FALSE(w.GetEndW().IsValid());
    EXPECT_EQ(w.GetMaxZahlW(), 7);
}

TEST_F(RecurrenceTest, RecurrenceKindsWriteAsPatternsAndReadBack)
{
    struct Case {
        Rule rule;
        int32_t type, interval, mask, dayOfMonth, instance, monthOfYear;
        Rule readBack;
    };
    // Supplies the expected value for fields the writing leaves alone, so the table follows the
    // start values of PoomRecurrence.
    const PoomRecurrence defaults;
    // Ordinals and months go back to counting from 1: {6, 3, 0, 10} gives instance 4 and month 11.
    // Kind 1 is written as weekly with interval 0, which is what tells it from kind 2 when read.
    // Its unused parameter 0 does not survive and comes back as 1. Weekday 9 gives an empty mask,
    // which reads as Monday, and kind 9 writes no type.
    const Case cases[] = {
        {{0, 3, 0, 0}, PoomRecursDaily, 3, 0, 0, 0, 0, {0, 3, 0, 0}},
        {{1, 0, 0, 0}, PoomRecursWeekly, 0, 0x3E, 0, 0, 0, {1, 1, 0, 0}},
        {{2, 2, 1 | 4, 0}, PoomRecursWeekly, 2, PoomMonday | PoomWednesday, 0, 0, 0, {2, 2, 5, 0}},
        {{2, 1, 64, 0}, PoomRecursWeekly, 1, PoomSunday, 0, 0, 0, {2, 1, 64, 0}},
        {{3, 15, 2, 0}, PoomRecursMonthly, 2, 0, 15, 0, 0, {3, 15, 2, 0}},
        {{4, 1, 6, 3}, PoomRecursMonthNth, 3, PoomSunday, 0, 2, 0, {4, 1, 6, 3}},
        {{4, 0, 9, 1}, PoomRecursMonthNth, 1, 0, 0, 1, 0, {4, 0, 0, 1}},   // no such weekday
        {{5, 12, 4, 0}, PoomRecursYearly, defaults.Interval, 0, 12, 0, 5, {5, 12, 4, 0}},
        {{6, 3, 0, 10}, PoomRecursYearNth, defaults.Interval, PoomMonday, 0, 4, 11, {6, 3, 0, 10}},
        {{9, 1, 2, 3}, defaults.RecurrenceType, defaults.Interval, 0, 0, 0, 0, {0, 1, 0, 0}},   // no type
    };
    for (const Case& c : cases) {
        OmbraTerminW w;
        w.SetTypW(c.rule.typW);
        w.SetParamW(0, c.rule.p0);
        w.SetParamW(1, c.rule.p1);
        w.SetParamW(2, c.rule.p2);
        w.SetBeginW(Day(2024, 3, 4));
        // Empty times and length 0 keep the times out of the pattern, so this test deals with the
        // rule and the start date alone.
        const PoomRecurrence p = Write(w, XTime(), XTime(), 0);
        EXPECT_EQ(p.RecurrenceType, c.type) << c.rule.typW;
        EXPECT_EQ(p.Interval, c.interval) << c.rule.typW;
        EXPECT_EQ(p.DayOfWeekMask, c.mask) << c.rule.typW;
        EXPECT_EQ(p.DayOfMonth, c.dayOfMonth) << c.rule.typW;
        EXPECT_EQ(p.Instance, c.instance) << c.rule.typW;
        EXPECT_EQ(p.MonthOfYear, c.monthOfYear) << c.rule.typW;
        EXPECT_EQ(p.PatternStartDate, Ole(2024, 3, 4));

        OmbraTerminW back;
        // Reads the pattern as it was stored and not the expected one, so both directions must
        // agree with each other.
        Read(p, back);
        EXPECT_EQ(back.GetTypW(), c.readBack.typW) << c.rule.typW;
        EXPECT_EQ(back.GetParamW(0), c.readBack.p0) << c.rule.typW;
        EXPECT_EQ(back.GetParamW(1), c.readBack.p1) << c.rule.typW;
        EXPECT_EQ(back.GetParamW(2), c.readBack.p2) << c.rule.typW;
    }
}

TEST_F(RecurrenceTest, EndsTimesAndLengthsAreWritten)
{
    // The same part is used to the end of the test, and each step adds to what it holds; the order
    // of the steps matters.
    OmbraTerminW w;
    w.SetTypW(0);
    w.SetParamW(0, 1);
    w.SetBeginW(Day(2024, 3, 4));

    PoomRecurrence p = Write(w, XTime(), XTime(), 0);
    EXPECT_EQ(p.NoEndDate, VARIANT_TRUE);
    EXPECT_EQ(p.Occurrences, 0);
    EXPECT_EQ(p.StartTime, 0.0);
    EXPECT_EQ(p.Duration, 0);

    // A count also switches the open end off, although there is no end date. Reading it back still
    // finds the end open and takes the 6.
    w.SetMaxZahlW(6);
    p = Write(w, Time(9, 0), TimeValue(XTime::EndOfDay), 0);
    EXPECT_EQ(p.NoEndDate, VARIANT_FALSE);
    EXPECT_EQ(p.Occurrences, 6);
    EXPECT_EQ(p.StartTime, Ole(2024, 3, 4, 9));
    EXPECT_EQ(p.EndTime, Ole(2024, 3, 5));   // 24:00
    OmbraTerminW back;
    Read(p, back);
    EXPECT_FALSE(back.GetEndW().IsValid());
    EXPECT_EQ(back.GetMaxZahlW(), 6);

    w.SetEndW(Day(2024, 6, 30));   // the end date wins over the count
    // The length of 2910 minutes is kept whole in Duration, but EndTime moves by full days: 2910 /
    // 1440 gives 2, so 1 January becomes 3 January 1901.
    p = Write(w, XTime(), XTime(), 2 * 1440 + 30);
    EXPECT_EQ(p.NoEndDate, VARIANT_FALSE);
    EXPECT_EQ(p.PatternEndDate, Ole(2024, 6, 30));
    EXPECT_EQ(p.Occurrences, 0);
    EXPECT_EQ(p.Duration, 2 * 1440 + 30);
    EXPECT_EQ(p.StartTime, Ole(1901, 1, 1));
    EXPECT_EQ(p.EndTime, Ole(1901, 1, 3));
    OmbraTerminW again;
    Read(p, again);
    EXPECT_EQ(again.GetEndW(), Day(2024, 6, 30));
    // The count of 6 is still in the part but was not written beside the end date, so the copy has
    // 0.
    EXPECT_EQ(again.GetMaxZahlW(), 0);

    // The first failing call ends the writing.
    HRESULT hr = S_OK;
    StandInFaults::Arm("Pattern.put_PatternEndDate", E_ACCESSDENIED);
    // The values show the order of writing: the start date is already stored, while the end flag
    // and the start time have not been reached.
    p = Write(w, Time(9, 0), Time(10, 0), 0, &hr);
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_EQ(p.PatternStartDate, Ole(2024, 3, 4));
    EXPECT_EQ(p.NoEndDate, VARIANT_TRUE);
    EXPECT_EQ(p.StartTime, 0.0);

    // Parameters at the ends of their range do not overflow.
    w.SetTypW(6);
    // Instance and month are otherwise the parameter plus 1, as 3 gives 4. At INT32_MAX that sum
    // would overflow, so the value must stay at the maximum.
    w.SetParamW(0, INT32_MAX);
    w.SetParamW(2, INT32_MAX);
    p = Write(w, XTime(), XTime(), 0);
    EXPECT_EQ(p.Instance, INT32_MAX);
    EXPECT_EQ(p.MonthOfYear, INT32_MAX);
}
