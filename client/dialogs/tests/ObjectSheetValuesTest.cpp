// The object sheets' portable rules: the first pages' time and date corrections, the recurrence
// page's parameters, the reminder page's apply and the multiple-entries conversion, each with the
// worked examples of the pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MultipleEntries.h"
#include "ObjectPageRules.h"
#include "OmbraAufgabe.h"
#include "OmbraAufgabeW.h"
#include "OmbraEreignis.h"
#include "OmbraEreignisW.h"
#include "OmbraTermin.h"
#include "OmbraTerminW.h"
#include "RecurrencePageValues.h"
#include "ReminderPageValues.h"

using namespace ObjectPageRules;

namespace {

// A time on the full minute. T(24, 0) is used as well: the end of the day is stored as 24:00, a
// value different from 0:00.
XTime T(int h, int m)
{
    return XTime(h, m);
}
// Shows hours and minutes only. Where a single millisecond matters, the tests compare GetValue
// instead.
std::string Text(XTime t)
{
    char text[16];
    snprintf(text, sizeof text, "%02d:%02d", t.GetHour(), t.GetMinute());
    return text;
}

}   // namespace

TEST(ObjectPageRulesTest, AppointmentTimesAtTheApply)
{
    // Values are milliseconds, so 1800001 is half an hour and one more. An end not after the begin
    // moves to begin plus that: 10:00 to 9:00 becomes 10:00 to just after 10:30. From 23:45 this
    // would pass midnight, so the begin moves instead: with an end of 23:40 it becomes 1799999
    // before it, just after 23:10. With an end of 0:10 there is no room before it either, and the
    // range becomes 0:00 to 0:30.
    const struct {
        XTime begin, end;
        int32_t von, bis;
    } cases[] = {
        {T(10, 0), T(23, 59), T(10, 0).GetValue(), T(24, 0).GetValue()},   // 23:59 stored as 24:00
        {T(10, 0), T(9, 0), T(10, 0).GetValue(), T(10, 0).GetValue() + 1800001},
        {T(23, 45), T(23, 40), T(23, 40).GetValue() - 1799999, T(23, 40).GetValue()},
        {T(23, 45), T(0, 10), T(0, 0).GetValue(), T(0, 30).GetValue()},
        {T(9, 0), T(9, 0), T(9, 0).GetValue(), T(9, 0).GetValue() + 1800001},
        {XTime(8, 15, 42, 7), XTime(9, 0, 5), T(8, 15).GetValue(), T(9, 0).GetValue()},   // seconds dropped
    };
    for (const auto& c : cases) {
        TimeRange r = ApplyTimes(c.begin, c.end);
        EXPECT_EQ(r.von.GetValue(), c.von) << Text(c.begin) << "/" << Text(c.end);
        EXPECT_EQ(r.bis.GetValue(), c.bis) << Text(c.begin) << "/" << Text(c.end);
    }
    // And back: an end of 24:00 (or beyond) is shown as 23:59.
    EXPECT_EQ(Text(ShownTime(T(24, 0))), "23:59");
    // A time past the end of the day cannot be shown by a picker and is held at the last minute
    // too.
    EXPECT_EQ(Text(ShownTime(XTime(25, 10))), "23:59");
    EXPECT_EQ(Text(ShownTime(XTime(13, 20, 30))), "13:20");
}

TEST(ObjectPageRulesTest, LeavingABeginOrEndPickerMovesTheOtherByOneUnit)
{
    // Index 0 takes the first setting and index 1 the second; index 3 gives a full hour. A setting
    // of 0 also counts as 60, because a step of no minutes would leave the end equal to the begin.
    EXPECT_EQ(UnitMinutes(0, 15, 30), 15);
    EXPECT_EQ(UnitMinutes(1, 15, 30), 30);
    EXPECT_EQ(UnitMinutes(3, 15, 30), 60);
    EXPECT_EQ(UnitMinutes(0, 0, 30), 60);   // a broken setting does not freeze the corrections
    // 0:15 less 60 minutes would fall on the day before, so the begin stops at 0:00.
    EXPECT_EQ(Text(BeginAfterEndLeft(T(10, 0), T(0, 15), 60)), "00:00");
    EXPECT_EQ(Text(BeginAfterEndLeft(T(10, 0), T(9, 0), 60)), "08:00");
    EXPECT_EQ(Text(BeginAfterEndLeft(T(8, 0), T(9, 0), 60)), "08:00");   // in order: unchanged
    EXPECT_EQ(Text(EndAfterBeginLeft(T(14, 0), T(13, 0), 30)), "14:30");
    // 23:50 plus 60 minutes would pass midnight, so the end stops at 23:59, the latest time a
    // picker shows.
    EXPECT_EQ(Text(EndAfterBeginLeft(T(23, 50), T(13, 0), 60)), "23:59");
    EXPECT_EQ(Text(EndAfterBeginLeft(T(10, 0), T(11, 0), 60)), "11:00");
}

TEST(ObjectPageRulesTest, EventAndTaskDates)
{
    const XDatum may10(10, 5, 2026), may12(12, 5, 2026);
    // The picker just left wins and the other date follows. With 12 May as first and 10 May as
    // last day, leaving the first makes the last 12 May, and leaving the last makes the first 10
    // May. At the apply the first day wins.
    EXPECT_EQ(EventLastAfterFirstLeft(may12, may10), may12);
    EXPECT_EQ(EventFirstAfterLastLeft(may12, may10), may10);
    EXPECT_EQ(EventApplyLast(may12, may10), may12);
    EXPECT_EQ(EventApplyLast(may10, may12), may12);
    // A task of 12 May to 10 May keeps its begin and loses its end.
    EXPECT_FALSE(TaskApplyEnd(may12, may10).IsValid());
    EXPECT_EQ(TaskApplyEnd(may10, may12), may12);
    // Without a begin there is nothing to compare with, so the end stands.
    EXPECT_EQ(TaskApplyEnd(XDatum(), may10), may10);
    // Tasks get a proposal instead of a corrected date, since either of their dates may be empty.
    // date counts only when change is set.
    TaskProposal p = TaskEndAfterBeginLeft(may12, may10);
    EXPECT_TRUE(p.change);
    EXPECT_EQ(p.date, may12);
    EXPECT_TRUE(TaskEndAfterBeginLeft(may12, XDatum()).change);   // an empty end proposes the begin
    // An empty begin has nothing to propose for the end, whereas an end does propose itself for an
    // empty begin.
    EXPECT_FALSE(TaskEndAfterBeginLeft(XDatum(), may10).change);
    EXPECT_TRUE(TaskBeginAfterEndLeft(XDatum(), may10).change);
    EXPECT_FALSE(TaskBeginAfterEndLeft(may10, may12).change);
    EXPECT_FALSE(AlarmBisEnabled(may10, XDatum()));
    EXPECT_TRUE(AlarmBisEnabled(may10, may12));
}

TEST(ObjectPageRulesTest, DurationNoteAndTypeLists)
{
    // Text and value are not mirror images: a stored 0 shows as "1", but an empty or unreadable
    // field gives 0. A number too large for 32 bits is held at the largest value and does not wrap
    // round.
    EXPECT_EQ(DurationText(0), "1");
    EXPECT_EQ(DurationText(3), "3");
    EXPECT_EQ(DurationValue(""), 0u);
    EXPECT_EQ(DurationValue("x"), 0u);
    EXPECT_EQ(DurationValue("12"), 12u);
    EXPECT_EQ(DurationValue("99999999999"), 0xFFFFFFFFu);
    // Only spaces at the end are cut. The tab stops the cutting, so the spaces before it stay, as
    // do those at the start.
    EXPECT_EQ(TrimNote("note  \t  "), "note  \t");
    EXPECT_EQ(TrimNote("    "), "");
    EXPECT_EQ(TrimNote(" a b "), " a b");
    // "Information" (string 167) is type 1 of a task and type 2 of an appointment.
    EXPECT_EQ(kTaskTypeTexts[1], 167);
    EXPECT_EQ(kEventTypeTexts[2], 167);
    EXPECT_EQ(std::size(kTaskTypeTexts), 5u);
}

TEST(RecurrencePageTest, TheEndListAsThePageOpensAndStores)
{
    OmbraTerminW series;
    series.SetBeginW(XDatum(1, 1, 2026));
    series.SetEndW(XDatum(31, 12, 2026));
    // End date and count are both set on purpose, to see which of them the page shows and that
    // applying it clears the other.
    series.SetMaxZahlW(5);
    RecurrencePage::Controls c = RecurrencePage::FromRecurrence(series);
    EXPECT_EQ(c.end, RecurrencePage::kEndAtDate);   // the end date wins
    RecurrencePage::ApplyTo(c, series);
    EXPECT_EQ(series.GetMaxZahlW(), 0);
    EXPECT_EQ(series.GetEndW(), XDatum(31, 12, 2026));

    c.end = RecurrencePage::kEndCount;
    // An empty count is stored as 0 while the end date is cleared as well. The series then has
    // neither limit, so it reads back as kEndNever although kEndCount had been chosen.
    c.count = "";
    RecurrencePage::ApplyTo(c, series);
    EXPECT_FALSE(series.GetEndW().IsValid());
    EXPECT_EQ(series.GetMaxZahlW(), 0);
    EXPECT_EQ(RecurrencePage::FromRecurrence(series).end, RecurrencePage::kEndNever);

    // c still has kEndCount selected from above; with a real number the choice now survives
    // storing and reading.
    c.count = "7";
    RecurrencePage::ApplyTo(c, series);
    c = RecurrencePage::FromRecurrence(series);
    EXPECT_EQ(c.end, RecurrencePage::kEndCount);
    EXPECT_EQ(c.count, "7");

    // Turning a series into single entries needs an end, so the choices without one change to the
    // end date. A count already limits the series and stays, and without the multiple option
    // nothing changes.
    EXPECT_EQ(RecurrencePage::EndWithMultiple(RecurrencePage::kEndNever, true), RecurrencePage::kEndAtDate);
    EXPECT_EQ(RecurrencePage::EndWithMultiple(RecurrencePage::kEndNone, true), RecurrencePage::kEndAtDate);
    EXPECT_EQ(RecurrencePage::EndWithMultiple(RecurrencePage::kEndCount, true), RecurrencePage::kEndCount);
    EXPECT_EQ(RecurrencePage::EndWithMultiple(RecurrencePage::kEndNever, false), RecurrencePage::kEndNever);
}

TEST(RecurrencePageTest, KindsAndTheirParameters)
{
    using namespace RecurrencePage;
    // edits and lists are keyed by the page's control constants. A p value of -1 means that the
    // kind does not use this parameter.
    struct Case {
        const char* name;
        int kind;
        std::vector<std::pair<int, std::string>> edits;
        std::vector<std::pair<int, int>> lists;
        int mask;
        int p0, p1, p2;
    };
    // List positions count from 0: ordinal 4 with weekday 4 is the last Friday, and ordinal 1,
    // weekday 6, month 2 the second Sunday of March. Weekdays in the mask are bits from Monday on,
    // so Wednesday (4) and Friday (16) make 20. A day of month outside its range, 0 or 45, becomes
    // 1, as does an empty or zero interval. A list without a selection (-1) is stored as 0.
    const Case cases[] = {
        {"every empty days", 0, {{kEveryDays, ""}}, {}, 0, 1, -1, -1},
        {"every 3 days", 0, {{kEveryDays, "3"}}, {}, 0, 3, -1, -1},
        {"Wednesday and Friday", 2, {{kEveryWeeks, "2"}}, {}, 4 | 16, 2, 20, -1},
        {"day 0", 3, {{kMonthDay, "0"}, {kMonthDayEvery, "0"}}, {}, 0, 1, 1, -1},
        {"day 45", 3, {{kMonthDay, "45"}, {kMonthDayEvery, "2"}}, {}, 0, 1, 2, -1},
        {"last Friday every 3 months",
         4,
         {{kMonthWeekdayEvery, "3"}},
         {{kMonthOrdinal, 4}, {kMonthWeekday, 4}},
         0,
         4,
         4,
         3},
        {"yearly 29 of month 1", 5, {{kYearDay, "29"}}, {{kYearMonth, 1}}, 0, 29, 1, -1},
        {"second Sunday of March", 6, {}, {{kYearOrdinal, 1}, {kYearWeekday, 6}, {kYearWeekdayMonth, 2}}, 0, 1, 6, 2},
        {"no selection stores 0", 6, {}, {{kYearOrdinal, -1}, {kYearWeekday, -1}, {kYearWeekdayMonth, -1}}, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        OmbraEreignisW series;
        // 77 is stored by none of the cases, so a parameter still holding it afterwards was not
        // touched by ApplyTo.
        series.SetParamW(0, 77);
        series.SetParamW(1, 77);
        series.SetParamW(2, 77);
        Controls c;
        c.begin = XDatum(1, 3, 2026);
        c.kind = k.kind;
        for (const auto& e : k.edits)
            c.edits[e.first] = e.second;
        for (const auto& l : k.lists)
            c.lists[l.first] = l.second;
        c.weekdayMask = k.mask;
        ApplyTo(c, series);
        EXPECT_EQ(series.GetTypW(), k.kind) << k.name;
        const int expected[3] = {k.p0, k.p1, k.p2};
        for (int i = 0; i < 3; ++i)   // -1: a parameter the kind does not use stays as it was
            EXPECT_EQ(series.GetParamW(i), expected[i] < 0 ? 77 : expected[i]) << k.name << " parameter " << i;
        // Read back, the page shows what was stored.
        Controls back = FromRecurrence(series);
        EXPECT_EQ(back.kind, k.kind) << k.name;
        // The weekday mask belongs to the weekly kind alone; the other kinds do not compare it.
        if (k.kind == 2) {
            EXPECT_EQ(back.weekdayMask, 20);
        }
    }
    // A stored every-0-days shows as 1; a kind outside 0..6 ticks no radio and keeps the kind.
    OmbraTerminW series;
    series.SetTypW(0);
    series.SetParamW(0, 0);
    EXPECT_EQ(FromRecurrence(series).edits[kEveryDays], "1");
    series.SetTypW(9);
    Controls none = FromRecurrence(series);
    EXPECT_EQ(none.kind, -1);
    // With no radio ticked, applying must leave the unknown type 9 alone and not replace it by
    // some default kind.
    ApplyTo(none, series);
    EXPECT_EQ(series.GetTypW(), 9);
}

TEST(ReminderPageTest, UnitListsOfObjectsWithAndWithoutTime)
{
    using namespace ReminderPage;
    // Units 0 and 1, minutes and hours, make no sense for an object without a time, so its list
    // starts at unit 2, days. Index and unit then differ by two: index 0 is unit 2. AtTimeEnabled
    // takes the index, which is why 0 without time is enabled and 1 with time is not.
    EXPECT_EQ(UnitCount(true), 5);
    EXPECT_EQ(UnitCount(false), 3);
    EXPECT_EQ(UnitOfIndex(1, true), 1);
    EXPECT_EQ(UnitOfIndex(0, false), 2);
    EXPECT_EQ(UnitOfIndex(-1, false), 2);   // no selection counts as the first entry
    EXPECT_EQ(IndexOfUnit(2, false), 0);    // an event's days are its first entry
    EXPECT_FALSE(AtTimeEnabled(1, true));
    EXPECT_TRUE(AtTimeEnabled(2, true));
    EXPECT_TRUE(AtTimeEnabled(0, false));

    OmbraTermin appointment;
    // Mode 1 with parameter 2 is a reminder two hours before, shown as list index 1 and the number
    // "2".
    appointment.GetErinnerung().SetValid(1);
    appointment.GetErinnerung().SetMode(1);
    appointment.GetErinnerung().SetParam(2);
    Controls c = FromObject(appointment);
    EXPECT_TRUE(c.relative);
    EXPECT_EQ(c.unitIndex, 1);
    EXPECT_EQ(c.number, "2");
}

TEST(ReminderPageTest, ApplyOfRelativeFixedAndNoReminder)
{
    using namespace ReminderPage;
    // Day and time are passed in, so whether a reminder lies in the past does not depend on when
    // the test runs.
    const XDatum today(18, 12, 2026);
    const XTime now(12, 0);

    OmbraTermin appointment;
    appointment.SetDatum(XDatum(20, 12, 2026));
    appointment.SetVon(XTime(10, 0));
    appointment.SetBis(XTime(11, 0));
    Controls c;
    c.relative = true;
    c.unitIndex = 2;   // days
    c.number = "1";
    c.at = XTime(8, 30);
    c.addresses = {"a@example.org", "b@example.org"};
    c.mailOnly = true;
    // One day before 20 December is the 19th, at the 8:30 entered. That lies after noon on the
    // 18th, so there is no warning.
    Result r = Apply(c, appointment, today, now);
    EXPECT_EQ(r.outcome, Outcome::kApplied);
    // Refers to the reminder inside the appointment, so the checks below see the result of every
    // later Apply.
    const OmbraErinnerung& e = appointment.GetErinnerung();
    EXPECT_EQ(e.GetValid(), 1);
    EXPECT_EQ(e.GetTyp(), 0);
    EXPECT_EQ(e.GetMode(), 2);
    EXPECT_EQ(e.GetDatum(), XDatum(19, 12, 2026));
    EXPECT_EQ(e.GetZeit(), XTime(8, 30));
    EXPECT_EQ(e.GetEMailCount(), 2);
    EXPECT_EQ(e.GetDontShowDialog(), 1);

    // "hours" takes no "at" time; the mail-only box without an address stores 0.
    c.unitIndex = 1;
    c.number = "2";
    c.at = XTime(23, 0);
    c.addresses.clear();
    // Set to 0:00 first, so that the 23:00 in the control would be noticed if it were stored.
    appointment.GetErinnerung().SetZeitEntered(XTime(0, 0));
    EXPECT_EQ(Apply(c, appointment, today, now).outcome, Outcome::kApplied);
    EXPECT_EQ(e.GetZeitEntered(), XTime(0, 0));
    // Two hours before the begin at 10:00.
    EXPECT_EQ(e.GetZeit(), XTime(8, 0));
    // c.mailOnly is still set, but without an address the reminder would neither be mailed nor
    // shown, so the flag is stored as 0.
    EXPECT_EQ(e.GetDontShowDialog(), 0);

    // A fixed reminder yesterday is stored, with the warning.
    Controls fixed;
    fixed.fixed = true;
    fixed.fixedDate = XDatum(17, 12, 2026);
    fixed.fixedTime = XTime(10, 0);
    // 17 December, 10:00, is before the given now. kInPast is a warning and not a refusal: the
    // reminder is valid and stored as a fixed one.
    EXPECT_EQ(Apply(fixed, appointment, today, now).outcome, Outcome::kInPast);
    EXPECT_EQ(e.GetValid(), 1);
    EXPECT_EQ(e.GetTyp(), 1);
    EXPECT_EQ(e.GetDatum(), XDatum(17, 12, 2026));

    // Neither box: not valid, the stored addresses stay.
    appointment.GetErinnerung().AddEMail("kept@example.org");
    const int count = e.GetEMailCount();
    // Default controls have neither box ticked. The reminder is only switched off; the empty
    // address list of the controls does not replace the stored one.
    EXPECT_EQ(Apply(Controls{}, appointment, today, now).outcome, Outcome::kApplied);
    EXPECT_EQ(e.GetValid(), 0);
    EXPECT_EQ(e.GetEMailCount(), count);
}

TEST(ReminderPageTest, RefusalsLeaveTheReminderAsItWas)
{
    using namespace ReminderPage;
    // A relative reminder of a task without dates has no base date.
    OmbraAufgabe task;
    // Used for both refusals: the task has no date to count back from, and the appointment further
    // down has dates but gets a bad address.
    Controls c;
    c.relative = true;
    c.number = "1";
    EXPECT_EQ(Apply(c, task, XDatum(18, 12, 2026), XTime(12, 0)).outcome, Outcome::kNoBaseDate);
    EXPECT_EQ(task.GetErinnerung().GetValid(), 0);

    // Addresses: control characters, no shape, too long.
    const struct {
        std::string address;
        bool ok;
    } cases[] = {
        {"anna@example.org", true},    {"anna@example.org\r\nBcc: x@y", false},
        {"anna\t@example.org", false}, {"anna", false},
        {"@example.org", false},       {"anna@", false},
        {"anna@@example.org", false},  {"anna@example..org", false},
        {"a b@example.org", false},    {std::string(250, 'a').append("@example.org"), false},
    };
    // Both sides of the @ must be there, with a single @ and no empty part between dots. A line
    // break is refused because it would start another header line in a mail, as the Bcc row shows.
    // The last address has 262 characters.
    for (const auto& k : cases)
        EXPECT_EQ(IsAcceptableAddress(k.address), k.ok) << k.address;

    OmbraTermin appointment;
    appointment.SetDatum(XDatum(20, 12, 2026));
    appointment.SetVon(XTime(10, 0));
    // 42 differs from the number "1" in the controls, so it shows whether anything was written
    // before the addresses were checked.
    appointment.GetErinnerung().SetParam(42);
    c.addresses = {"ok@example.org", "bad\n@example.org"};
    Result r = Apply(c, appointment, XDatum(18, 12, 2026), XTime(12, 0));
    EXPECT_EQ(r.outcome, Outcome::kBadAddress);
    // Rows count from 0, so this is the second address; the good one before it is not stored
    // either.
    EXPECT_EQ(r.badRow, 1);
    EXPECT_EQ(appointment.GetErinnerung().GetValid(), 0);
    EXPECT_EQ(appointment.GetErinnerung().GetParam(), 42);
}

namespace {

// The engine and the guarded save as the conversion sees them: new ids from 100 on, every save
// noted, the save at position cancelAt answered -1.
struct FakeEngine {
    int32_t nextId = 100;
    int cancelAt = -1;
    int32_t externalOf = 0;
    // One noted save. For an appointment from and to are the same day, and for a deletion both
    // stay empty.
    struct Saved {
        bool deletion;
        int32_t id;
        XDatum from, to;
    };
    std::vector<Saved> saves;

    // The two hooks keep a pointer to this object, so the FakeEngine must outlive the conversion
    // that uses them.
    MultipleEntries::Hooks Hooks()
    {
        MultipleEntries::Hooks hooks;
        hooks.create = [this](KalObjectType kind) -> std::unique_ptr<OmbraObject> {
            std::unique_ptr<OmbraObject> o;
            if (kind == KalObjectTermin)
                o = std::make_unique<OmbraTermin>();
            else if (kind == KalObjectEreignis)
                o = std::make_unique<OmbraEreignis>();
            else if (kind == KalObjectAufgabe)
                o = std::make_unique<OmbraAufgabe>();
            // An unknown kind gives null and uses up no id, so the ids of the created objects
            // follow each other from 100 without gaps.
            if (o)
                o->SetId(nextId++, 0);
            return o;
        };
        hooks.save = [this](OmbraObject* previous, OmbraObject* edited, int32_t* out) {
            *out = externalOf;
            // Compares the number of saves noted so far: with cancelAt 1 the second save is
            // refused. A refused save is not noted, so any further attempt would be refused as
            // well.
            if (int(saves.size()) == cancelAt)
                return -1;
            // As in the guarded save, a null edited means deletion, and the id comes from
            // previous.
            if (!edited) {
                saves.push_back({true, previous->GetId(), {}, {}});
            } else if (auto* t = dynamic_cast<OmbraTermin*>(edited)) {
                saves.push_back({false, t->GetId(), t->GetDatum(), t->GetDatum()});
            } else if (auto* e = dynamic_cast<OmbraEreignis*>(edited)) {
                saves.push_back({false, e->GetId(), e->GetVon(), e->GetBis()});
            } else if (auto* a = dynamic_cast<OmbraAufgabe*>(edited)) {
                saves.push_back({false, a->GetId(), a->GetVon(), a->GetBis()});
            }
            return 1;
        };
        return hooks;
    }
};

// A daily series from 1 June 2026, 9:00 to 9:30, with the id 7; a count of 0 leaves it without an
// end. The confirmation state, the external reference and the reminder 15 minutes ahead are there
// so that a test can see what the single entries take over and what they lose.
void FillDaily(OmbraTerminW& series, int count)
{
    series.SetId(7, 0);
    series.SetText("Standing meeting");
    series.SetVon(XTime(9, 0));
    series.SetBis(XTime(9, 30));
    series.SetTypW(0);
    series.SetParamW(0, 1);
    series.SetBeginW(XDatum(1, 6, 2026));
    series.SetMaxZahlW(count);
    series.GetIdList().AddId(3);
    series.GetIdList().SetAsk(3, 1, 9);
    OmbraObject::ExternalRef ref;
    ref.Kind = 1;
    ref.SetText("uid-1");
    series.AddExternalRef(ref);
    series.GetErinnerung().SetValid(1);
    series.GetErinnerung().SetMode(0);
    series.GetErinnerung().SetParam(15);
}

}   // namespace

TEST(MultipleEntriesTest, ThreeOccurrencesBecomeThreeSinglesAndTheSeriesGoes)
{
    OmbraTerminW series;
    FillDaily(series, 3);
    // The stored series, filled alike, is what Expand deletes at the end. Without it, as in the
    // second call below, there is nothing to delete.
    OmbraTerminW stored;
    FillDaily(stored, 3);
    FakeEngine engine;
    MultipleEntries::Outcome o = MultipleEntries::Expand(series, &stored, engine.Hooks());
    EXPECT_EQ(o.made, 3);
    EXPECT_TRUE(o.seriesDeleted);
    ASSERT_EQ(engine.saves.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(engine.saves[size_t(i)].deletion);
        EXPECT_EQ(engine.saves[size_t(i)].id, 100 + i);
        EXPECT_EQ(engine.saves[size_t(i)].from, XDatum(1 + i, 6, 2026));
    }
    // The deletion has to come last: if the user cancels before it, the series is still there.
    EXPECT_TRUE(engine.saves[3].deletion);
    EXPECT_EQ(engine.saves[3].id, 7);

    // As new: no deletion.
    FakeEngine fresh;
    o = MultipleEntries::Expand(series, nullptr, fresh.Hooks());
    EXPECT_EQ(o.made, 3);
    EXPECT_FALSE(o.seriesDeleted);
    EXPECT_EQ(fresh.saves.size(), 3u);
}

TEST(MultipleEntriesTest, TheSinglesLoseReferencesAndStatesAndGetTheirOwnReminder)
{
    OmbraTerminW series;
    FillDaily(series, 1);
    std::vector<std::unique_ptr<OmbraObject>> kept;
    FakeEngine engine;
    MultipleEntries::Hooks hooks = engine.Hooks();
    // Replaces the noting hook by one that keeps a copy of each whole object, because the notes of
    // FakeEngine hold only ids and dates.
    hooks.save = [&](OmbraObject*, OmbraObject* edited, int32_t*) {
        if (edited)
            kept.push_back(edited->GetCopy());
        return 1;
    };
    MultipleEntries::Expand(series, nullptr, hooks);
    ASSERT_EQ(kept.size(), 1u);
    const auto& single = static_cast<const OmbraTermin&>(*kept[0]);
    // The result is a plain appointment and no longer a series, which the cast above relies on.
    EXPECT_EQ(single.GetKalObjectType(), KalObjectTermin);
    EXPECT_EQ(single.GetText(), String("Standing meeting"));
    EXPECT_EQ(single.GetExternalRefCount(), 0);
    EXPECT_TRUE(single.GetIdList().IsIdIn(3));
    // Calendar 3 stays, but the state 1 given to the series is not passed on: each single entry
    // starts at 0.
    EXPECT_EQ(single.GetIdList().GetAsk(3), 0);
    EXPECT_EQ(single.GetErinnerung().GetDatum(), XDatum(1, 6, 2026));
    // 15 minutes before 9:00 on the entry's own day, so the reminder is worked out again for each
    // entry.
    EXPECT_EQ(single.GetErinnerung().GetZeit(), XTime(8, 45));
}

TEST(MultipleEntriesTest, EventsSpanTheSeriesLength)
{
    OmbraEreignisW series;
    series.SetTypW(0);
    series.SetParamW(0, 1);
    series.SetBeginW(XDatum(1, 6, 2026));
    series.SetEndW(XDatum(4, 6, 2026));
    // In an event series the end field holds a length in days and not a date: the value 2 makes
    // each entry two days long.
    XDatum length;
    length.SetValue(2);
    series.SetBis(length);
    FakeEngine engine;
    MultipleEntries::Outcome o = MultipleEntries::Expand(series, nullptr, engine.Hooks());
    // Daily entries of two days would overlap. The next one starts only after the one before has
    // ended, so 1 to 4 June gives 1 to 2 and 3 to 4 June.
    EXPECT_EQ(o.made, 2);
    ASSERT_EQ(engine.saves.size(), 2u);
    EXPECT_EQ(engine.saves[0].from, XDatum(1, 6, 2026));
    EXPECT_EQ(engine.saves[0].to, XDatum(2, 6, 2026));
    EXPECT_EQ(engine.saves[1].from, XDatum(3, 6, 2026));
    EXPECT_EQ(engine.saves[1].to, XDatum(4, 6, 2026));
}

TEST(MultipleEntriesTest, ACancelStopsAndKeepsTheSeries)
{
    OmbraTerminW series;
    FillDaily(series, 3);
    OmbraTerminW stored;
    FillDaily(stored, 3);
    FakeEngine engine;
    // The first entry is saved and the second is answered -1. The first stays, no third is tried,
    // and the one noted save shows that no deletion was sent.
    engine.cancelAt = 1;
    MultipleEntries::Outcome o = MultipleEntries::Expand(series, &stored, engine.Hooks());
    EXPECT_TRUE(o.cancelled);
    EXPECT_EQ(o.made, 1);
    EXPECT_FALSE(o.seriesDeleted);
    EXPECT_EQ(engine.saves.size(), 1u);
}

TEST(MultipleEntriesTest, AnOpenSeriesStopsAtTheBoundAndIsKept)
{
    OmbraTerminW series;
    FillDaily(series, 0);   // no end, no count
    OmbraTerminW stored;
    FillDaily(stored, 0);
    // Counting a series without an end stops too: the answer is merely larger than kMaxEntries,
    // which is enough for a caller to tell that it has too many entries.
    EXPECT_GT(MultipleEntries::CountOccurrences(series), MultipleEntries::kMaxEntries);
    OmbraTerminW four;
    FillDaily(four, 4);
    EXPECT_EQ(MultipleEntries::CountOccurrences(four), 4);
    FakeEngine engine;
    // The last argument lowers the bound to 20 to keep the test short. The entries cover only part
    // of the series, so deleting it would lose the rest.
    MultipleEntries::Outcome o = MultipleEntries::Expand(series, &stored, engine.Hooks(), 20);
    EXPECT_TRUE(o.bounded);
    EXPECT_EQ(o.made, 20);
    EXPECT_FALSE(o.seriesDeleted);
}

TEST(MultipleEntriesTest, ExternalValuesCombine)
{
    using MultipleEntries::CombineExternal;
    // 0 means no linked calendar and gives way to the other value, and equal ids stay. Two
    // different ones become -1, the value the guarded save also gives for several calendars, and
    // -1 remains once reached.
    EXPECT_EQ(CombineExternal(0, 0), 0);
    EXPECT_EQ(CombineExternal(0, 5), 5);
    EXPECT_EQ(CombineExternal(5, 0), 5);
    EXPECT_EQ(CombineExternal(5, 5), 5);
    EXPECT_EQ(CombineExternal(5, 6), -1);
    EXPECT_EQ(CombineExternal(-1, 6), -1);
}
