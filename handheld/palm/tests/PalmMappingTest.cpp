// The mapping of records to and from calendar objects: the worked examples of alarms and
// repeats, the all-day alarm as a day reminder, kind changes, and round trips for every
// recurrence kind.
#include "KalTestSupport.h"
#include "PalmDatebookRecord.h"
#include "PalmRecordBytes.h"
#include "PalmToDoRecord.h"

#include <gtest/gtest.h>

namespace {

using Alarm = PalmDatebookRecord::Alarm;
using Repeat = PalmDatebookRecord::Repeat;

// Checks the conversion between desktop objects and handheld records in both directions. The first
// tests feed hand-built reminders and recurrences to the static mapping functions and compare the
// numbers that come out. The PalmObjectMapping tests use an engine to create whole objects, pass
// them through FromObject, in part also through Pack and Unpack, and bring them back with ToObject
// or ToAufgabe. ToObject either updates the object it is given or places a new one in made and
// reports its kind, so several tests check which of the two happened.
OmbraErinnerung Relative(int mode, int param)
{
    OmbraErinnerung r;
    r.SetValid(1);
    r.SetTyp(0);
    r.SetMode(mode);
    r.SetParam(param);
    return r;
}

// A reminder of type 1 has its own date and time, where Relative builds type 0 with a distance
// from the start.
OmbraErinnerung Fixed(XDatum date, XTime entered)
{
    OmbraErinnerung r;
    r.SetValid(1);
    r.SetTyp(1);
    r.SetDatum(date);
    r.SetZeitEntered(entered);
    return r;
}

TEST(PalmAlarmMapping, WorkedExamples)
{
    const XDatum day(18, 12, 2026);
    const XTime ten(10, 0);
    // The record holds one unit (0 minutes, 1 hours, 2 days) and one number. A value too large for
    // its unit moves to the next and is rounded down: 5000 minutes are 83 hours, 15000 minutes are
    // 250 hours and so 10 days. Months count 31 days, so 4 give 124, while 7 would give 217 and
    // stop at the limit of 200 days. A fixed reminder on the day itself becomes the minutes to
    // 10:00, so 08:30 gives 90. One that falls after the start becomes 1 minute, and one on an
    // earlier day counts whole days, whatever its time.
    struct Case {
        const char* what;
        OmbraErinnerung reminder;
        int unit, advance;
    } cases[] = {
        {"100 minutes", Relative(0, 100), 0, 100},
        {"300 minutes", Relative(0, 300), 1, 5},
        {"5000 minutes", Relative(0, 5000), 1, 83},
        {"15000 minutes", Relative(0, 15000), 2, 10},
        {"250 hours", Relative(1, 250), 2, 10},
        {"3 days", Relative(2, 3), 2, 3},
        {"300 days", Relative(2, 300), 2, 200},
        {"2 weeks", Relative(3, 2), 2, 14},
        {"4 months", Relative(4, 4), 2, 124},
        {"7 months", Relative(4, 7), 2, 200},
        {"after the start", Relative(0, -30), 0, 0},
        {"fixed, same day, entered 08:30", Fixed(day, XTime(8, 30)), 0, 90},
        {"fixed, same day, entered 10:30", Fixed(day, XTime(10, 30)), 0, 1},
        {"fixed, three days before", Fixed(day - 3, XTime(9, 0)), 2, 3},
        {"fixed, a year before", Fixed(day - 365, XTime(9, 0)), 2, 200},
        {"fixed, the day after", Fixed(day + 1, XTime(9, 0)), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Alarm a = PalmDatebookRecord::AlarmFromErinnerung(c.reminder, day, ten);
        EXPECT_TRUE(a.present);
        EXPECT_EQ(a.unit, c.unit);
        EXPECT_EQ(a.advance, c.advance);
    }
    // A reminder that was never made valid gives a record without an alarm.
    OmbraErinnerung none;
    EXPECT_FALSE(PalmDatebookRecord::AlarmFromErinnerung(none, day, ten).present);
    // An unknown mode keeps what the record had.
    Alarm previous{true, 1, 7};
    Alarm kept = PalmDatebookRecord::AlarmFromErinnerung(Relative(9, 5), day, ten, previous);
    EXPECT_EQ(kept, previous);
}

// Gives the recurrence fields an object of their own, so the repeat mapping can be tested without
// a whole appointment.
struct RecurrenceHolder : OmbraWiederkehrend {};

// What the three parameters mean depends on typ. Kind 0 takes an interval in days, 2 an interval
// and a weekday mask, 3 a day and an interval, 4 a week, a weekday and an interval, 5 a day and a
// month, 6 a week, a weekday and a month. Weeks, weekdays and months count from 0, with Monday as
// weekday 0.
RecurrenceHolder Series(int typ, int p0, int p1, int p2, XDatum begin)
{
    RecurrenceHolder w;
    w.SetTypW(typ);
    w.SetParamW(0, p0);
    w.SetParamW(1, p1);
    w.SetParamW(2, p2);
    w.SetBeginW(begin);
    return w;
}

TEST(PalmRepeatMapping, WorkedExamples)
{
    const XDatum monday(14, 12, 2026);
    // The desktop mask starts with Monday in bit 0, the handheld's with Sunday. Each bit moves up
    // by one and Sunday wraps round: 0x41, bits 0 and 6, becomes bits 1 and 0, which is 0x03.
    Repeat r = PalmDatebookRecord::RepeatFromWiederkehrend(Series(2, 1, 0x41, 0, monday), monday);
    EXPECT_EQ(r.type, 2);
    EXPECT_EQ(r.repeatOn, 0x03);   // Monday and Sunday
    EXPECT_EQ(r.startOfWeek, 1);   // the handheld's Monday
    EXPECT_FALSE(r.endDate.IsValid());

    r = PalmDatebookRecord::RepeatFromWiederkehrend(Series(4, 4, 6, 2, monday), monday);
    EXPECT_EQ(r.type, 3);
    EXPECT_EQ(r.frequency, 2);
    // Week and weekday share one number, week times 7 plus the weekday counted from Sunday. Week 4
    // with Sunday gives 4 * 7 + 0 = 28.
    EXPECT_EQ(r.repeatOn, 28);

    const XDatum march(7, 3, 2026);
    r = PalmDatebookRecord::RepeatFromWiederkehrend(Series(6, 0, 5, 2, march), march);
    EXPECT_EQ(r.type, 3);
    // A yearly series on a weekday is written as a monthly one with an interval of 12. The first
    // Saturday is 0 * 7 + 6 = 6.
    EXPECT_EQ(r.frequency, 12);
    EXPECT_EQ(r.repeatOn, 6);

    r = PalmDatebookRecord::RepeatFromWiederkehrend(Series(1, 0, 0, 0, monday), monday);
    EXPECT_EQ(r.type, 2);
    EXPECT_EQ(r.frequency, 1);
    // The series on working days has no type of its own in the record and becomes a weekly one
    // with bits 1 to 5 set, Monday to Friday.
    EXPECT_EQ(r.repeatOn, 0x3E);
    EXPECT_EQ(r.startOfWeek, 1);

    r = PalmDatebookRecord::RepeatFromWiederkehrend(Series(0, 0, 0, 0, monday), monday);
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.frequency, 1);   // an interval of 0 counts as 1
    r = PalmDatebookRecord::RepeatFromWiederkehrend(Series(3, 14, 500, 0, monday), monday);
    EXPECT_EQ(r.type, 4);
    // The interval of 500 is cut to 200.
    EXPECT_EQ(r.frequency, 200);
    r = PalmDatebookRecord::RepeatFromWiederkehrend(Series(5, 14, 11, 0, monday), monday);
    EXPECT_EQ(r.type, 5);
    EXPECT_EQ(r.frequency, 1);
}

TEST(PalmRepeatMapping, EndFromDateOrCount)
{
    const XDatum monday(14, 12, 2026);
    RecurrenceHolder w = Series(0, 2, 0, 0, monday);
    w.SetMaxZahlW(1);
    EXPECT_EQ(PalmDatebookRecord::RepeatFromWiederkehrend(w, monday).endDate, monday);
    w.SetMaxZahlW(3);
    // A count is turned into the date of the last occurrence: three occurrences every 2 days end 2
    // * 2 = 4 days after the first.
    EXPECT_EQ(PalmDatebookRecord::RepeatFromWiederkehrend(w, monday).endDate, monday + 4);
    w.SetEndW(monday + 10);
    // The count of 3 is still set, but a given end date takes precedence.
    EXPECT_EQ(PalmDatebookRecord::RepeatFromWiederkehrend(w, monday).endDate, monday + 10);
    // The handheld keeps no date after 2031: a later end is given as its last day, and a count
    // that runs beyond it stops there without counting on for ever.
    w.SetEndW(XDatum(1, 6, 2040));
    EXPECT_EQ(PalmDatebookRecord::RepeatFromWiederkehrend(w, monday).endDate, PalmBytes::LastDate());
    // Clearing the end date makes the count decide again.
    w.SetEndW(XDatum());
    w.SetMaxZahlW(2000000000);
    EXPECT_EQ(PalmDatebookRecord::RepeatFromWiederkehrend(w, monday).endDate, PalmBytes::LastDate());
}

class PalmObjectMapping : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        engine = Engine();
    }
    std::unique_ptr<OmbraKalender> engine;
};

TEST_F(PalmObjectMapping, HandheldAlarmOnAnAllDayEntryBecomesADayReminder)
{
    // An all-day entry has no start time, so the alarm counts back from midnight at the beginning
    // of 24 December. 30 minutes give 23:30 on the day before; 25 hours give 23:00 two days
    // before. Exactly 48 hours give 0:00 two days before, not three. An advance of 0 would fall on
    // the day itself and is moved to 23:59 of the day before.
    struct Case {
        int unit, advance;
        int days;
        XTime at;
    } cases[] = {
        {0, 30, 1, XTime(23, 30)}, {0, 0, 1, XTime(23, 59)}, {1, 25, 2, XTime(23, 0)},
        {1, 48, 2, XTime(0, 0)},   {2, 3, 3, XTime(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.unit) << "/" << int(c.advance));
        PalmDatebookRecord r;
        r.date = XDatum(24, 12, 2026);
        r.alarm = Alarm{true, uint8_t(c.unit), uint8_t(c.advance)};
        r.description = "Christmas Eve";
        std::unique_ptr<OmbraObject> made;
        int kind = 0;
        OmbraObject* o = r.ToObject(nullptr, 0, made, kind, *engine, firstKal);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(kind, KalObjectEreignis);
        const OmbraErinnerung& e = o->GetErinnerung();
        EXPECT_EQ(e.GetValid(), 1);
        EXPECT_EQ(e.GetTyp(), 0);
        EXPECT_EQ(e.GetMode(), 2);
        EXPECT_EQ(e.GetParam(), c.days);
        EXPECT_EQ(e.GetZeitEntered(), c.at);
        EXPECT_EQ(e.GetDatum(), XDatum(24, 12, 2026) - c.days);
        EXPECT_TRUE(o->GetIdList().IsIdIn(firstKal));
        EXPECT_EQ(o->GetIdList().GetCount(), 1);
    }
}

TEST_F(PalmObjectMapping, UnchangedAlarmKeepsTheDesktopReminder)
{
    auto t = engine->CreateTermin();
    t->SetDatum(XDatum(18, 12, 2026));
    t->SetVon(XTime(10, 0));
    t->SetBis(XTime(11, 0));
    t->GetErinnerung() = Fixed(XDatum(18, 12, 2026), XTime(8, 30));
    const OmbraErinnerung before = t->GetErinnerung();
    PalmDatebookRecord r;
    r.FromObject(*t, KalObjectTermin);
    // 08:30 lies 90 minutes before 10:00, so the fixed reminder appears in the record as a
    // relative alarm. Its type is lost there, and writing it back blindly would turn it into a
    // relative reminder.
    EXPECT_EQ(r.alarm, (Alarm{true, 0, 90}));
    r.description = "changed on the handheld";
    std::unique_ptr<OmbraObject> made;
    int kind = 0;
    // Because the alarm still equals what the object's own reminder maps to, ToObject leaves the
    // reminder alone and takes over only the new text.
    EXPECT_EQ(r.ToObject(t.get(), KalObjectTermin, made, kind, *engine, firstKal), t.get());
    EXPECT_EQ(t->GetErinnerung().GetTyp(), 1);
    EXPECT_EQ(t->GetErinnerung().GetZeitEntered(), before.GetZeitEntered());
    EXPECT_EQ(t->GetText(), String("changed on the handheld"));

    r.alarm.advance = 45;   // changed on the handheld: a relative reminder now
    r.ToObject(t.get(), KalObjectTermin, made, kind, *engine, firstKal);
    EXPECT_EQ(t->GetErinnerung().GetTyp(), 0);
    EXPECT_EQ(t->GetErinnerung().GetParam(), 45);
    EXPECT_EQ(t->GetErinnerung().GetDatum(), XDatum(18, 12, 2026));
    // 45 minutes before 10:00; date and time of the reminder are recalculated along with the
    // distance.
    EXPECT_EQ(t->GetErinnerung().GetZeit(), XTime(9, 15));
}

TEST_F(PalmObjectMapping, RecordWithTimesTurnsAnEventIntoAnAppointmentUnderANewId)
{
    auto e = engine->CreateEreignis();
    e->SetVon(XDatum(3, 1, 2027));
    e->SetBis(XDatum(3, 1, 2027));
    e->SetText("Trade fair");
    e->SetTyp(4);
    e->SetPrivate(1);
    e->GetIdList().AddId(777);
    PalmDatebookRecord r;
    r.FromObject(*e, KalObjectEreignis);
    EXPECT_FALSE(r.start.IsValid());
    EXPECT_EQ(r.privateMark, 1);
    // Valid times make the record an appointment, which the existing event cannot hold, so a
    // different kind of object is needed.
    r.start = XTime(9, 0);
    r.end = XTime(17, 0);
    r.privateMark = -1;
    std::unique_ptr<OmbraObject> made;
    int kind = 0;
    OmbraObject* o = r.ToObject(e.get(), KalObjectEreignis, made, kind, *engine, firstKal);
    // The old object cannot change its kind. A new one with its own id is returned through made,
    // and type, private mark and list entries come across from the old event.
    ASSERT_EQ(o, made.get());
    EXPECT_EQ(kind, KalObjectTermin);
    EXPECT_NE(o->GetId(), e->GetId());
    auto* a = static_cast<OmbraTermin*>(o);
    EXPECT_EQ(a->GetDatum(), XDatum(3, 1, 2027));
    EXPECT_EQ(a->GetVon(), XTime(9, 0));
    EXPECT_EQ(a->GetTyp(), 4);
    EXPECT_EQ(a->GetPrivate(), 1);   // -1 keeps the old object's mark
    EXPECT_TRUE(a->GetIdList().IsIdIn(777));
    EXPECT_TRUE(a->GetIdList().IsIdIn(firstKal));
}

TEST_F(PalmObjectMapping, AppointmentWithoutEndStaysTimed)
{
    auto t = engine->CreateTermin();
    t->SetVon(XTime(14, 0));
    t->SetBis(XTime());
    PalmDatebookRecord r;
    r.FromObject(*t, KalObjectTermin);
    // An end without a value would make the record untimed when it is read back, so the start is
    // written as the end as well.
    EXPECT_EQ(r.end, XTime(14, 0));
    PalmRawRecord d;
    ASSERT_EQ(r.Pack(d), PalmPackOk);
    PalmDatebookRecord back;
    ASSERT_EQ(back.Unpack(d.data, d.recordSize, false), 0);
    EXPECT_EQ(back.start, XTime(14, 0));
}

// Every recurrence kind through the handheld and back: onto the same object nothing changes;
// into a new object the series has the same occurrences.
TEST_F(PalmObjectMapping, EveryRecurrenceKindSurvivesTheRoundTrip)
{
    const XDatum begin(5, 1, 2027);   // a Tuesday in January
    // The parameters fit the begin: 0x0A is Tuesday and Thursday, kinds 4 and 6 name the first
    // Tuesday, and kinds 3 and 5 the 5th, so the first occurrence falls on 5 January itself.
    struct Case {
        int typ, p0, p1, p2;
    } cases[] = {
        {0, 3, 0, 0}, {1, 0, 0, 0}, {2, 2, 0x0A, 0}, {3, 5, 2, 0}, {4, 0, 1, 1}, {5, 5, 0, 0}, {6, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.typ);
        auto t = engine->CreateTerminW();
        t->SetTypW(c.typ);
        t->SetParamW(0, c.p0);
        t->SetParamW(1, c.p1);
        t->SetParamW(2, c.p2);
        t->SetBeginW(begin);
        t->SetMaxZahlW(4);   // yearly kinds end within the handheld's years
        t->SetVon(XTime(8, 0));
        t->SetBis(XTime(9, 0));
        t->SetText("Series");
        t->GetErinnerung() = Relative(0, 15);
        PalmDatebookRecord r;
        r.FromObject(*t, KalObjectTerminW);
        ASSERT_TRUE(r.repeat.present);
        PalmRawRecord d;
        ASSERT_EQ(r.Pack(d), PalmPackOk);
        PalmDatebookRecord back;
        ASSERT_EQ(back.Unpack(d.data, d.recordSize, false), 0);
        EXPECT_EQ(back.Fingerprint(), r.Fingerprint());

        // Works on a copy, so the original stays available for the comparison. Compare must return
        // 0: writing back an unchanged record may not alter the object.
        auto same = t->GetCopy();
        std::unique_ptr<OmbraObject> made;
        int kind = 0;
        ASSERT_EQ(back.ToObject(same.get(), KalObjectTerminW, made, kind, *engine, firstKal), same.get());
        EXPECT_EQ(same->Compare(*t), 0);

        OmbraObject* fresh = back.ToObject(nullptr, 0, made, kind, *engine, firstKal);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(kind, KalObjectTerminW);
        const OmbraWiederkehrend& w = *fresh->GetWiederkehrend();
        // Each series is asked from its own begin. Searching again from the day after an
        // occurrence leads to the next one.
        XDatum a = t->GetNextDatumW(begin), b = w.GetNextDatumW(w.GetBeginW());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(a, b) << "occurrence " << i;
            a = t->GetNextDatumW(a + 1);
            b = w.GetNextDatumW(b + 1);
        }
        // The count of 4 travels in the record as an end date, so both series must stop after the
        // fourth occurrence although they may end by different rules.
        EXPECT_FALSE(a.IsValid());
        EXPECT_FALSE(b.IsValid());
        EXPECT_EQ(fresh->GetErinnerung().GetParam(), 15);
    }
}

TEST_F(PalmObjectMapping, TaskRoundTripKeepsTheDesktopPriority)
{
    auto task = engine->CreateAufgabe();
    task->SetBis(XDatum(20, 12, 2026));
    task->SetText("Report");
    task->SetNotiz("line 1\r\nline 2");
    task->SetPrioritaet(3);
    task->SetErledigt(1);
    PalmToDoRecord r;
    // Stands for a priority already set on the handheld. FromAufgabe keeps it and does not use the
    // desktop's 3; a completed task only adds the bit 0x80, and 0x84 is the result.
    r.priority = 4;
    r.FromAufgabe(*task);
    EXPECT_EQ(r.priority, 0x84);   // the handheld priority stays, the completed bit follows
    PalmRawRecord d;
    ASSERT_EQ(r.Pack(d), PalmPackOk);
    // The texts follow 3 bytes of head, 2 for the date and 1 for the priority. CR LF has become
    // LF. The length of 21 is given because the literal contains zero bytes and would otherwise
    // end after "Report".
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.data) + 3, d.recordSize - 3),
              std::string("Report\0line 1\nline 2\0", 21));
    PalmToDoRecord back;
    ASSERT_EQ(back.Unpack(d.data, d.recordSize), 0);
    auto other = engine->CreateAufgabe();
    other->SetPrioritaet(2);
    // The list is emptied first, so finding firstKal at the end proves that ToAufgabe entered it.
    other->GetIdList().ClearList();
    back.ToAufgabe(*other, firstKal);
    EXPECT_EQ(other->GetErledigt(), 1);
    EXPECT_EQ(other->GetBis(), XDatum(20, 12, 2026));
    // The handheld priority 4 does not overwrite the desktop's own value.
    EXPECT_EQ(other->GetPrioritaet(), 2);
    EXPECT_EQ(std::string(other->GetNotiz()), "line 1\r\nline 2");
    EXPECT_TRUE(other->GetIdList().IsIdIn(firstKal));
}

}   // namespace
