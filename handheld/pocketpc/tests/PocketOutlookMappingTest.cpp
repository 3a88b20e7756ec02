// Pocket Outlook items to calendar objects and back, through the handler and the stand-in's
// store: every edge case of the mapping, and every failing call.
#include <gtest/gtest.h>

#include <string>

#include "KalObjectPacket.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "StandInFaults.h"
#include "TdppcModule.h"
#include "TdppcTestSupport.h"

using namespace wince;

namespace {

// Runs the handler in both directions. Read takes a store item through GetPacket and decodes the
// packet into a calendar object; Write encodes an object and hands it to SetPacket. The tests then
// compare the decoded object, or the item found in the store, with what the mapping should give.
class MappingTest : public TdppcTest {
protected:
    // The object that GetPacket makes of the item (null when GetPacket fails).
    std::unique_ptr<OmbraObject> Read(const char16_t* type, CEOID oid, HRESULT* result = nullptr)
    {
        ComRef<IReplObjHandler> h = Handler(type);
        Bytes packet;
        const HRESULT hr = GetPacket(h.Get(), oid, packet);
        // The result is passed out before the success check, so a test can look at the failure
        // code while the object stays null.
        if (result != nullptr)
            *result = hr;
        std::unique_ptr<OmbraObject> object;
        // Success here is ReplLastPacket and not S_OK: the whole object fits into one packet, so
        // the first packet is also the last.
        if (hr == ReplLastPacket) {
            int32_t version = 0;
            // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
            // method has one to return.
            EXPECT_EQ(KalObjectPacket::Decode(packet.data(), packet.size(), object, &version), KalPacketOk);
            EXPECT_EQ(version, 3);
        }
        return object;
    }
    // SetPacket of the object as a new item; the new item's id (0 on failure).
    CEOID Write(const char16_t* type, const OmbraObject& object, HRESULT expected = S_OK)
    {
        ComRef<IReplObjHandler> h = Handler(type);
        CEOID oid = 0;
        // The flag true with id 0 asks for a new item. The expected result is compared here, so a
        // test for a failure passes its code instead of checking the return value.
        EXPECT_EQ(SetPacket(h.Get(), PacketOf(object), true, 0, &oid), expected);
        // On an expected failure the caller gets 0 whatever SetPacket left in the id.
        return expected == S_OK ? oid : 0;
    }
};

// Sets just the subject and the two times. Everything else keeps the start value of
// PoomAppointmentData, and a test changes further fields on its own copy.
PoomAppointmentData TimedItem(DATE start, DATE end)
{
    PoomAppointmentData a;
    a.Subject = u"Item";
    a.Start = start;
    a.End = end;
    return a;
}

// A cast to a reference throws std::bad_cast on the wrong kind, and a null pointer must not get
// here. The tests therefore assert the object, and mostly its type, first. The result refers into
// the object and ends with it, so it must not be used after the pointer is assigned anew.
template <class T>
const T& As(const std::unique_ptr<OmbraObject>& o)
{
    return dynamic_cast<const T&>(*o);
}

}   // namespace

TEST_F(MappingTest, AppointmentItemsBecomeTheRightKindWithTheRightTimes)
{
    // The kind decides which columns count: an appointment is checked by day, start and end time,
    // an event by its first and last day. Columns of the other kind stay empty and are not
    // compared.
    struct Case {
        const char* what;
        PoomAppointmentData item;
        KalObjectType type;
        XDatum datumOrVon;   // appointment: Datum; event: Von
        XTime von;
        XTime bis;        // appointment only
        XDatum bisDays;   // event: Bis
    };
    const XDatum d = Day(2024, 3, 5);
    // The end day counts as part of the event: 5 to 8 March is a difference of 3 days, so Bis is d
    // + 3 and the event covers four days.
    PoomAppointmentData allDay = TimedItem(Ole(2024, 3, 5), Ole(2024, 3, 8));
    allDay.AllDayEvent = VARIANT_TRUE;
    // The end lies two days before the start. The event must shrink to its first day and not run
    // backwards, so Bis equals Von.
    PoomAppointmentData allDayBackwards = TimedItem(Ole(2024, 3, 5, 10), Ole(2024, 3, 3, 10));
    allDayBackwards.AllDayEvent = VARIANT_TRUE;
    // Without the all-day flag the length decides the kind: 0 and 1440 minutes make an event,
    // while 90 minutes make an appointment. An appointment lies within one day, so 22:00 to 01:00
    // is cut at midnight; a day has 86400000 ms and the expected value is one more. An end before
    // the start is moved to one unit after the start, which keeps Bis greater than Von.
    const Case cases[] = {
        {"10:00 to 11:30",
         TimedItem(Ole(2024, 3, 5, 10), Ole(2024, 3, 5, 11, 30)),
         KalObjectTermin,
         d,
         Time(10, 0),
         Time(11, 30),
         {}},
        {"duration 0 is an event",
         TimedItem(Ole(2024, 3, 5, 10), Ole(2024, 3, 5, 10)),
         KalObjectEreignis,
         d,
         {},
         {},
         d},
        {"duration 1440 is an event",
         TimedItem(Ole(2024, 3, 5, 10), Ole(2024, 3, 6, 10)),
         KalObjectEreignis,
         d,
         {},
         {},
         d + 1},
        {"22:00 to 01:00 ends at 24:00",
         TimedItem(Ole(2024, 3, 5, 22), Ole(2024, 3, 6, 1)),
         KalObjectTermin,
         d,
         Time(22, 0),
         TimeValue(86400001),
         {}},
        {"end before start ends 1 ms after it",
         TimedItem(Ole(2024, 3, 5, 10), Ole(2024, 3, 5, 9)),
         KalObjectTermin,
         d,
         Time(10, 0),
         TimeValue(Time(10, 0).GetValue() + 1),
         {}},
        {"start equal to end plus a minute",
         TimedItem(Ole(2024, 3, 5, 10), Ole(2024, 3, 5, 10, 1)),
         KalObjectTermin,
         d,
         Time(10, 0),
         Time(10, 1),
         {}},
        {"all day over four days", allDay, KalObjectEreignis, d, {}, {}, d + 3},
        {"all day ending before it starts", allDayBackwards, KalObjectEreignis, d, {}, {}, d},
    };
    for (const Case& c : cases) {
        const CEOID oid = PoomStore::Instance().AddAppointment(c.item);
        const auto o = Read(TdppcAppointmentType, oid);
        // ASSERT ends the test here, since the lines below dereference the object and cast it by
        // its type.
        ASSERT_TRUE(o) << c.what;
        ASSERT_EQ(o->GetKalObjectType(), c.type) << c.what;
        if (c.type == KalObjectTermin) {
            const auto& t = As<OmbraTermin>(o);
            EXPECT_EQ(t.GetDatum(), c.datumOrVon) << c.what;
            EXPECT_EQ(t.GetVon(), c.von) << c.what;
            EXPECT_EQ(t.GetBis(), c.bis) << c.what;
        } else {
            const auto& e = As<OmbraEreignis>(o);
            EXPECT_EQ(e.GetVon(), c.datumOrVon) << c.what;
            EXPECT_EQ(e.GetBis(), c.bisDays) << c.what;
        }
    }
}

TEST_F(MappingTest, RecurringItemsKeepTimesOrLengthAndNoDate)
{
    // A timed series keeps its times of day, 9:00 and 9:15, but its Datum stays invalid even
    // though the item's Start has a day.
    PoomAppointmentData series = TimedItem(Ole(2024, 3, 5, 9), Ole(2024, 3, 5, 9, 15));
    series.IsRecurring = true;
    auto o = Read(TdppcAppointmentType, PoomStore::Instance().AddAppointment(series));
    ASSERT_TRUE(o);
    ASSERT_EQ(o->GetKalObjectType(), KalObjectTerminW);
    EXPECT_FALSE(As<OmbraTerminW>(o).GetDatum().IsValid());
    EXPECT_EQ(As<OmbraTerminW>(o).GetVon(), Time(9, 0));
    EXPECT_EQ(As<OmbraTerminW>(o).GetBis(), Time(9, 15));

    // A recurring event holds no dates: its Bis carries a number of days instead. 5 to 8 March
    // gives 3, the reverse order gives 3 as well, and equal days give 1, because a length of 0
    // would be no day at all.
    const struct {
        DATE start;
        DATE end;
        uint32_t days;
    } events[] = {
        {Ole(2024, 3, 5), Ole(2024, 3, 8), 3},
        {Ole(2024, 3, 5), Ole(2024, 3, 5), 1},   // at least 1
        {Ole(2024, 3, 8), Ole(2024, 3, 5), 3},   // the difference taken positive
    };
    for (const auto& c : events) {
        PoomAppointmentData e = TimedItem(c.start, c.end);
        e.AllDayEvent = VARIANT_TRUE;
        e.IsRecurring = true;
        o = Read(TdppcAppointmentType, PoomStore::Instance().AddAppointment(e));
        ASSERT_TRUE(o);
        ASSERT_EQ(o->GetKalObjectType(), KalObjectEreignisW);
        // The raw value of the date object is compared, because here it is a length in days and
        // not a calendar day.
        EXPECT_EQ(As<OmbraEreignisW>(o).GetBis().GetValue(), c.days);
        EXPECT_FALSE(As<OmbraEreignisW>(o).GetVon().IsValid());
    }
}

TEST_F(MappingTest, AppointmentTextsPrivacyAndReminders)
{
    PoomAppointmentData a = TimedItem(Ole(2024, 3, 5, 10), Ole(2024, 3, 5, 11));
    // Two different letters show where the text is cut. Of the 250 characters the first 200
    // remain: the 120 of the first letter and 80 of the 130 of the second.
    a.Subject.assign(120, u'a');
    a.Subject.append(130, u'b');   // 250 characters
    a.Body = u"";
    // The u with umlaut must arrive as the single byte 0xFC of the Windows code page. In the
    // expected text the hex escape ends by itself, as the n after it is no hex digit.
    a.Location = u"M\u00fcnchen";
    a.Sensitivity = PoomSensitivityPrivate;
    a.ReminderSet = VARIANT_TRUE;
    // Minutes are turned into a larger unit where they fit: 120 minutes become mode 1, hours, with
    // parameter 2.
    a.ReminderMinutesBeforeStart = 120;
    auto o = Read(TdppcAppointmentType, PoomStore::Instance().AddAppointment(a));
    ASSERT_TRUE(o);
    const auto& t = As<OmbraTermin>(o);
    EXPECT_EQ(std::string(t.GetText().GetS()), std::string(120, 'a') + std::string(80, 'b'));
    ASSERT_TRUE(o->HasNotiz());
    // The calendar object has no field for a place, so the location goes into the note behind a
    // marker line. The body is empty here, yet the line break before the marker is still there.
    EXPECT_STREQ(o->GetNotiz(), "\r\n--Further Outlook Information--\r\nPlace: M\xfcnchen");
    EXPECT_EQ(o->GetPrivate(), 1);
    EXPECT_EQ(o->GetErinnerung().GetValid(), 1);
    EXPECT_EQ(o->GetErinnerung().GetMode(), 1);
    EXPECT_EQ(o->GetErinnerung().GetParam(), 2);

    a.Sensitivity = 1;   // only 2 is private
    a.ReminderSet = VARIANT_FALSE;
    // With no location the marker line must not appear, and the note is the body alone.
    a.Location.clear();
    a.Body = u"just a body";
    o = Read(TdppcAppointmentType, PoomStore::Instance().AddAppointment(a));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->GetPrivate(), 0);
    EXPECT_EQ(o->GetErinnerung().GetValid(), 0);
    EXPECT_STREQ(o->GetNotiz(), "just a body");

    // With neither body nor location there is no note at all, which differs from having an empty
    // one.
    a.Body.clear();
    o = Read(TdppcAppointmentType, PoomStore::Instance().AddAppointment(a));
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->HasNotiz());
}

TEST_F(MappingTest, TaskItems)
{
    // The dates are default-constructed where the item has none, so comparing with them checks
    // that PoomNoDate did not turn into a real day in the year 4501.
    struct Case {
        const char* what;
        PoomTaskData item;
        int priority;
        int erledigt;
        XDatum von;
        XDatum bis;
    };
    // Builds the item from the four values that vary in the table; body, privacy and reminder are
    // tried separately further down.
    auto task = [](int32_t importance, VARIANT_BOOL complete, DATE start, DATE due) {
        PoomTaskData t;
        t.Subject = u"Task";
        t.Importance = importance;
        t.Complete = complete;
        t.StartDate = start;
        t.DueDate = due;
        return t;
    };
    // High importance reads as 10 and low as 1; normal and the unknown value 7 both read as 0. The
    // completion flag is carried over as a number and not made into 0 or 1, so VARIANT_TRUE gives
    // -1 and a stored 1 stays 1. A due date with a time, 5 March 17:00, keeps just its day.
    const Case cases[] = {
        {"high", task(PoomImportanceHigh, VARIANT_FALSE, PoomNoDate, PoomNoDate), 10, 0, {}, {}},
        {"low", task(PoomImportanceLow, VARIANT_FALSE, PoomNoDate, PoomNoDate), 1, 0, {}, {}},
        {"normal", task(PoomImportanceNormal, VARIANT_FALSE, PoomNoDate, PoomNoDate), 0, 0, {}, {}},
        {"unknown importance", task(7, VARIANT_FALSE, PoomNoDate, PoomNoDate), 0, 0, {}, {}},
        {"complete", task(PoomImportanceNormal, VARIANT_TRUE, PoomNoDate, PoomNoDate), 0, -1, {}, {}},
        {"complete as 1", task(PoomImportanceNormal, 1, PoomNoDate, PoomNoDate), 0, 1, {}, {}},
        {"dates", task(PoomImportanceNormal, VARIANT_FALSE, Ole(2024, 3, 1), Ole(2024, 3, 5, 17)), 0, 0,
         Day(2024, 3, 1), Day(2024, 3, 5)},
        {"due only", task(PoomImportanceNormal, VARIANT_FALSE, PoomNoDate, Ole(2024, 3, 5)), 0, 0, {}, Day(2024, 3, 5)},
    };
    for (const Case& c : cases) {
        const auto o = Read(TdppcTaskType, PoomStore::Instance().AddTask(c.item));
        ASSERT_TRUE(o) << c.what;
        ASSERT_EQ(o->GetKalObjectType(), KalObjectAufgabe) << c.what;
        const auto& t = As<OmbraAufgabe>(o);
        EXPECT_EQ(t.GetPrioritaet(), c.priority) << c.what;
        EXPECT_EQ(t.GetErledigt(), c.erledigt) << c.what;
        EXPECT_EQ(t.GetVon(), c.von) << c.what;
        EXPECT_EQ(t.GetBis(), c.bis) << c.what;
        // The items in the table set no reminder, so the object's reminder must be marked invalid.
        EXPECT_EQ(o->GetErinnerung().GetValid(), 0) << c.what;
    }

    PoomTaskData t = task(PoomImportanceNormal, VARIANT_FALSE, PoomNoDate, PoomNoDate);
    t.Body = u"with location? never";
    t.Sensitivity = PoomSensitivityPrivate;
    t.ReminderSet = VARIANT_TRUE;
    // A task's reminder is a point in time and not a number of minutes before a start. It
    // therefore reads as type 1 with day and time, mode and parameter staying 0. The time fills
    // both Zeit and ZeitEntered, and its 15 seconds survive.
    t.ReminderTime = Ole(2024, 3, 4, 9, 30, 15);
    auto o = Read(TdppcTaskType, PoomStore::Instance().AddTask(t));
    ASSERT_TRUE(o);
    EXPECT_STREQ(o->GetNotiz(), "with location? never");
    EXPECT_EQ(o->GetPrivate(), 1);
    const OmbraErinnerung& r = o->GetErinnerung();
    EXPECT_EQ(r.GetValid(), 1);
    EXPECT_EQ(r.GetTyp(), 1);
    EXPECT_EQ(r.GetMode(), 0);
    EXPECT_EQ(r.GetParam(), 0);
    EXPECT_EQ(r.GetDatum(), Day(2024, 3, 4));
    EXPECT_EQ(r.GetZeit(), Time(9, 30, 15));
    EXPECT_EQ(r.GetZeitEntered(), Time(9, 30, 15));

    // A recurring task produces no packet.
    t.IsRecurring = true;
    // Starts as S_OK, so the check below fails if Read does not pass a result out.
    HRESULT hr = S_OK;
    EXPECT_FALSE(Read(TdppcTaskType, PoomStore::Instance().AddTask(t), &hr));
    EXPECT_EQ(hr, E_UNEXPECTED);
}

TEST_F(MappingTest, AppointmentObjectsBecomeItems)
{
    OmbraTermin meeting;
    meeting.SetText(String("Meeting"));
    meeting.SetDatum(Day(2024, 3, 5));
    meeting.SetVon(Time(22, 0));
    meeting.SetBis(TimeValue(XTime::EndOfDay));   // 24:00 is the next day's 00:00
    // Writing cuts the note at the marker line, so "Room 4" becomes the body. The place behind the
    // marker is dropped and not written to Location; reading is the one direction that uses it.
    meeting.SetNotiz("Room 4\r\n--Further Outlook Information--\r\nPlace: HQ");
    meeting.SetPrivate(1);
    meeting.GetErinnerung().SetValid(1);
    // Mode 2 counts days, so parameter 1 gives 1 * 1440 = 1440 minutes before the start.
    meeting.GetErinnerung().SetMode(2);
    meeting.GetErinnerung().SetParam(1);
    CEOID oid = Write(TdppcAppointmentType, meeting);
    PoomAppointmentData a = Appointment(oid);
    EXPECT_EQ(a.Subject, u"Meeting");
    EXPECT_EQ(a.Body, u"Room 4");
    EXPECT_EQ(a.Location, u"");   // never written
    EXPECT_EQ(a.AllDayEvent, VARIANT_FALSE);
    EXPECT_EQ(a.Start, Ole(2024, 3, 5, 22));
    // The end of the day has no time of its own in an item's date, so it becomes 00:00 of 6 March.
    EXPECT_EQ(a.End, Ole(2024, 3, 6));
    EXPECT_EQ(a.Sensitivity, PoomSensitivityPrivate);
    EXPECT_EQ(a.ReminderSet, VARIANT_TRUE);
    EXPECT_EQ(a.ReminderMinutesBeforeStart, 1440);
    EXPECT_FALSE(a.IsRecurring);

    OmbraEreignis holidays;
    holidays.SetText(String("Holidays"));
    holidays.SetVon(Day(2024, 7, 1));
    // The last day is written to End as it stands, with no day added. This matches the reading
    // side, where the day of End is the last day of the event.
    holidays.SetBis(Day(2024, 7, 14));
    holidays.GetErinnerung().SetValid(1);
    holidays.GetErinnerung().SetTyp(1);
    holidays.GetErinnerung().SetDatum(Day(2024, 6, 30));
    // For an appointment or event the fixed reminder is taken from ZeitEntered. From 30 June 18:00
    // to the event's start on 1 July 00:00 are 6 hours, hence 360 minutes.
    holidays.GetErinnerung().SetZeitEntered(Time(18, 0));
    oid = Write(TdppcAppointmentType, holidays);
    a = Appointment(oid);
    EXPECT_EQ(a.AllDayEvent, VARIANT_TRUE);
    EXPECT_EQ(a.Start, Ole(2024, 7, 1));
    EXPECT_EQ(a.End, Ole(2024, 7, 14));
    EXPECT_EQ(a.ReminderMinutesBeforeStart, 360);   // a day before at 18:00
    EXPECT_EQ(a.Sensitivity, PoomSensitivityNormal);

    OmbraEreignisW trip;
    trip.SetText(String("Trip"));
    // For a recurring event Bis is a length in days, so 3 is set as a raw value and not as a date.
    XDatum three;
    three.SetValue(3);
    trip.SetBis(three);
    trip.SetBeginW(Day(2024, 8, 2));
    // Kind 5 is yearly, with the day in parameter 0 and the month counted from 0 in parameter 1.
    // Thus 2 and 7 mean 2 August, the same day as BeginW.
    trip.SetTypW(5);
    trip.SetParamW(0, 2);
    trip.SetParamW(1, 7);
    oid = Write(TdppcAppointmentType, trip);
    a = Appointment(oid);
    EXPECT_EQ(a.AllDayEvent, VARIANT_TRUE);
    EXPECT_EQ(a.Start, Ole(2024, 8, 2));
    EXPECT_EQ(a.End, Ole(2024, 8, 5));   // 3 days after BeginW
    EXPECT_EQ(a.ReminderSet, VARIANT_FALSE);
    EXPECT_TRUE(a.IsRecurring);
    // A recurring event has no time of day, so its pattern gets a length of 3 * 1440 = 4320
    // minutes. StartTime and EndTime use a fixed base day, 1 January 1901, and that day plus 3.
    EXPECT_EQ(a.Pattern.Duration, 3 * 1440);
    EXPECT_EQ(a.Pattern.StartTime, Ole(1901, 1, 1));
    EXPECT_EQ(a.Pattern.EndTime, Ole(1901, 1, 4));

    OmbraTerminW standup;
    standup.SetText(String("Standup"));
    standup.SetVon(Time(9, 0));
    standup.SetBis(Time(9, 15));
    standup.SetBeginW(Day(2024, 3, 4));
    // Kind 1 repeats on the days from Monday to Friday; BeginW, 4 March 2024, is a Monday.
    standup.SetTypW(1);
    oid = Write(TdppcAppointmentType, standup);
    a = Appointment(oid);
    EXPECT_EQ(a.AllDayEvent, VARIANT_FALSE);
    EXPECT_EQ(a.Start, Ole(2024, 3, 4, 9));
    EXPECT_EQ(a.End, Ole(2024, 3, 4, 9, 15));
    // A timed series puts its times on the day of BeginW, in the pattern as well as in the item,
    // and leaves the pattern's Duration at 0.
    EXPECT_EQ(a.Pattern.StartTime, Ole(2024, 3, 4, 9));
    EXPECT_EQ(a.Pattern.EndTime, Ole(2024, 3, 4, 9, 15));
    EXPECT_EQ(a.Pattern.Duration, 0);
}

TEST_F(MappingTest, ChangingAnItemKeepsWhatTheMappingDoesNotCarry)
{
    // The item starts with a location and a weekly pattern: the first has no field in the object
    // and must survive the change, the second must go.
    PoomAppointmentData item = TimedItem(Ole(2024, 3, 5, 10), Ole(2024, 3, 5, 11));
    item.Location = u"HQ";
    item.IsRecurring = true;
    item.Pattern.RecurrenceType = PoomRecursWeekly;
    const CEOID oid = PoomStore::Instance().AddAppointment(item);

    OmbraTermin changed;
    changed.SetText(String("Moved"));
    changed.SetDatum(Day(2024, 3, 6));
    changed.SetVon(Time(14, 0));
    changed.SetBis(Time(15, 0));
    ComRef<IReplObjHandler> h = Handler(TdppcAppointmentType);
    CEOID written = 0;
    // With the flag false and a real id, SetPacket changes the existing item and must give back
    // the same id.
    ASSERT_EQ(SetPacket(h.Get(), PacketOf(changed), false, oid, &written), S_OK);
    EXPECT_EQ(written, oid);
    const PoomAppointmentData a = Appointment(oid);
    EXPECT_EQ(a.Subject, u"Moved");
    // The mapping does not write Location, so the value from before the change is still there.
    // Writing an empty one would lose the user's place at each synchronisation.
    EXPECT_EQ(a.Location, u"HQ");
    EXPECT_FALSE(a.IsRecurring);   // a single appointment clears the pattern
    EXPECT_EQ(a.Start, Ole(2024, 3, 6, 14));
}

TEST_F(MappingTest, RemindersOfAppointmentsInMinutes)
{
    // The four numbers and the day and time fill the object's reminder. Type 0 uses mode and
    // parameter as unit and count, type 1 uses day and entered time.
    struct Case {
        const char* what;
        int valid, typ, mode, param;
        XDatum day;
        XTime entered;
        VARIANT_BOOL set;
        int32_t minutes;   // checked when set
    };
    const XDatum d = Day(2024, 3, 5);
    // The start is 5 March 10:00. Two weeks are 2 * 10080 = 20160 minutes, and an unknown unit
    // falls back to 5. For a fixed time, 4 March 08:00 lies 26 hours ahead, which is 1440 + 120
    // minutes. A time after the start on the same day is held at 0, while one on the following day
    // gives the fallback of 5, so a negative number is not stored in either case.
    const Case cases[] = {
        {"none", 0, 0, 2, 1, {}, {}, VARIANT_FALSE, 0},
        {"30 minutes", 1, 0, 0, 30, {}, {}, VARIANT_TRUE, 30},
        {"2 weeks", 1, 0, 3, 2, {}, {}, VARIANT_TRUE, 20160},
        {"unknown unit", 1, 0, 9, 2, {}, {}, VARIANT_TRUE, 5},
        {"fixed, a day before at 08:00", 1, 1, 0, 0, d - 1, Time(8, 0), VARIANT_TRUE, 1440 + 120},
        {"fixed, after the start", 1, 1, 0, 0, d, Time(11, 0), VARIANT_TRUE, 0},
        {"fixed, a day late", 1, 1, 0, 0, d + 1, Time(8, 0), VARIANT_TRUE, 5},
    };
    for (const Case& c : cases) {
        OmbraTermin t;
        t.SetDatum(d);
        t.SetVon(Time(10, 0));
        t.SetBis(Time(11, 0));
        OmbraErinnerung& r = t.GetErinnerung();
        r.SetValid(c.valid);
        r.SetTyp(c.typ);
        r.SetMode(c.mode);
        r.SetParam(c.param);
        r.SetDatum(c.day);
        r.SetZeitEntered(c.entered);
        // A new item is written for each case, so a reminder left by the case before cannot make a
        // later one pass.
        const PoomAppointmentData a = Appointment(Write(TdppcAppointmentType, t));
        EXPECT_EQ(a.ReminderSet, c.set) << c.what;
        if (c.set) {
            EXPECT_EQ(a.ReminderMinutesBeforeStart, c.minutes) << c.what;
        }
    }
}

TEST_F(MappingTest, TaskObjectsBecomeItems)
{
    // The first four columns go into the object, the last four are expected in the item.
    struct Case {
        int priority;
        int erledigt;
        XDatum von;
        XDatum bis;
        int32_t importance;
        VARIANT_BOOL complete;
        DATE start;
        DATE due;
    };
    // Priority 0 is normal, 3 and -4 are low, 5 and 10 are high, so the finer steps are lost: a 5
    // written as high reads back as 10. A completion of 1 or -1 is written as VARIANT_TRUE, unlike
    // the reading side, which keeps the number. Each date is set on its own, so a missing one must
    // become PoomNoDate without touching the other.
    const Case cases[] = {
        {0, 0, {}, {}, PoomImportanceNormal, VARIANT_FALSE, PoomNoDate, PoomNoDate},
        {3, 1, Day(2024, 3, 1), {}, PoomImportanceLow, VARIANT_TRUE, Ole(2024, 3, 1), PoomNoDate},
        {-4, -1, {}, Day(2024, 3, 9), PoomImportanceLow, VARIANT_TRUE, PoomNoDate, Ole(2024, 3, 9)},
        {5, 0, Day(2024, 3, 1), Day(2024, 3, 9), PoomImportanceHigh, VARIANT_FALSE, Ole(2024, 3, 1), Ole(2024, 3, 9)},
        {10, 0, {}, {}, PoomImportanceHigh, VARIANT_FALSE, PoomNoDate, PoomNoDate},
    };
    for (const Case& c : cases) {
        OmbraAufgabe t;
        t.SetText(String("T\xE4sk \x84"));   // Windows and DOS forms of the same letter
        t.SetPrioritaet(c.priority);
        t.SetErledigt(c.erledigt);
        t.SetVon(c.von);
        t.SetBis(c.bis);
        const PoomTaskData item = Task(Write(TdppcTaskType, t));
        // Both byte forms must end as the same character in the item, whichever of the two code
        // pages the text came from.
        EXPECT_EQ(item.Subject, u"T\u00e4sk \u00e4");
        EXPECT_EQ(item.Importance, c.importance) << c.priority;
        EXPECT_EQ(item.Complete, c.complete) << c.erledigt;
        EXPECT_EQ(item.StartDate, c.start);
        EXPECT_EQ(item.DueDate, c.due);
        EXPECT_EQ(item.ReminderSet, VARIANT_FALSE);
    }

    OmbraAufgabe t;
    // The marker is cut from a task's note as well, although reading a task adds none: an object
    // may carry a note that came from an appointment.
    t.SetNotiz("call first\r\n--Further Outlook Information--\r\nPlace: x");
    t.GetErinnerung().SetValid(1);
    t.GetErinnerung().SetTyp(1);
    t.GetErinnerung().SetDatum(Day(2024, 3, 4));
    // A task's reminder is written from Zeit, where an appointment's is taken from ZeitEntered.
    // Here just Zeit is set, so using the wrong field would show.
    t.GetErinnerung().SetZeit(Time(9, 0));
    const PoomTaskData item = Task(Write(TdppcTaskType, t));
    EXPECT_EQ(item.Body, u"call first");
    EXPECT_EQ(item.ReminderSet, VARIANT_TRUE);
    EXPECT_EQ(item.ReminderTime, Ole(2024, 3, 4, 9));
}

TEST_F(MappingTest, EveryFailingCallOfGetPacketEndsItWithItsResult)
{
    // The item needs a location, a reminder and a pattern, because the mapping goes on to some of
    // the getters below just when these are set. A call that is not reached cannot fail, and its
    // case would then report a successful read.
    PoomAppointmentData a = TimedItem(Ole(2024, 3, 5, 10), Ole(2024, 3, 5, 11));
    a.Location = u"HQ";
    a.ReminderSet = VARIANT_TRUE;
    a.IsRecurring = true;
    const CEOID appointment = PoomStore::Instance().AddAppointment(a);
    PoomTaskData t;
    // Both dates and the reminder time are real values, so that their getters and the conversion
    // to system time are reached.
    t.StartDate = Ole(2024, 3, 1);
    t.DueDate = Ole(2024, 3, 2);
    t.ReminderSet = VARIANT_TRUE;
    t.ReminderTime = Ole(2024, 3, 1, 8);
    const CEOID task = PoomStore::Instance().AddTask(t);

    // Adding a getter to the mapping calls for an entry here. The item above must then also hold a
    // value that makes the mapping use it.
    const char* appointmentCalls[] = {
        "Appointment.get_IsRecurring",
        "Appointment.get_AllDayEvent",
        "Appointment.get_Duration",
        "Appointment.get_Subject",
        "Appointment.get_Body",
        "Appointment.get_Location",
        "Appointment.get_Start",
        "Appointment.get_End",
        "Application.VariantTimeToSystemTime",
        "Appointment.get_Sensitivity",
        "Appointment.get_ReminderSet",
        "Appointment.get_ReminderMinutesBeforeStart",
        "Appointment.GetRecurrencePattern",
    };
    const char* taskCalls[] = {
        "Task.get_IsRecurring",
        "Task.get_Subject",
        "Task.get_Body",
        "Task.get_Sensitivity",
        "Task.get_Importance",
        "Task.get_Complete",
        "Task.get_StartDate",
        "Task.get_DueDate",
        "Task.get_ReminderSet",
        "Task.get_ReminderTime",
        "Application.VariantTimeToSystemTime",
    };
    for (const char* call : appointmentCalls) {
        // One call at a time is armed, and the fault is cleared at the end of the round. Otherwise
        // an earlier call could stop the next read first and hide whether the call under test
        // passes its failure on.
        StandInFaults::Arm(call, E_ACCESSDENIED);
        HRESULT hr = S_OK;
        EXPECT_FALSE(Read(TdppcAppointmentType, appointment, &hr)) << call;
        EXPECT_EQ(hr, E_ACCESSDENIED) << call;
        StandInFaults::Clear();
    }
    for (const char* call : taskCalls) {
        StandInFaults::Arm(call, E_ACCESSDENIED);
        HRESULT hr = S_OK;
        EXPECT_FALSE(Read(TdppcTaskType, task, &hr)) << call;
        EXPECT_EQ(hr, E_ACCESSDENIED) << call;
        StandInFaults::Clear();
    }
    // The item cannot be fetched: "the object id names no item".
    StandInFaults::Arm("Application.GetItemFromOid", E_ACCESSDENIED);
    HRESULT hr = S_OK;
    EXPECT_FALSE(Read(TdppcAppointmentType, appointment, &hr));
    // The armed code is not passed on here: failing to fetch the item is reported as its own
    // result, unlike the failures of the getters above.
    EXPECT_EQ(hr, E_OBJECT_NOT_FOUND);
    // Inside the pattern, a value that cannot be read takes its default instead.
    StandInFaults::Arm("Pattern.get_Interval", E_ACCESSDENIED);
    // There is no Clear between the two Arm calls, so this read can succeed just because the fault
    // on GetItemFromOid no longer acts. The packet is still produced although the interval could
    // not be read.
    EXPECT_TRUE(Read(TdppcAppointmentType, appointment, &hr));
}

TEST_F(MappingTest, EveryFailingCallOfSetPacketEndsItWithItsResult)
{
    // Note, times and a valid reminder are set so that the writing passes through the setters
    // listed below, down to the minutes before the start.
    OmbraTermin t;
    t.SetText(String("x"));
    t.SetNotiz("n");
    t.SetDatum(Day(2024, 3, 5));
    t.SetVon(Time(10, 0));
    t.SetBis(Time(11, 0));
    t.GetErinnerung().SetValid(1);
    // The series serves the two calls on the recurrence pattern; a single appointment does not ask
    // for a pattern to write into.
    OmbraTerminW w;
    w.SetVon(Time(10, 0));
    w.SetBis(Time(11, 0));
    w.SetBeginW(Day(2024, 3, 5));
    OmbraAufgabe task;
    task.SetVon(Day(2024, 3, 5));
    task.GetErinnerung().SetValid(1);
    // The reminder needs a real day, since put_ReminderTime and the date conversion are among the
    // calls that must be reached.
    task.GetErinnerung().SetDatum(Day(2024, 3, 5));

    // The pointers refer to the three objects above, which must outlive the table.
    struct Case {
        const char* call;
        const char16_t* type;
        const OmbraObject* object;
    };
    // ClearRecurrencePattern appears twice because both a single appointment and a series go
    // through it: the first drops a pattern it must not have, the second then goes on to
    // GetRecurrencePattern.
    const Case cases[] = {
        {"Application.GetDefaultFolder", TdppcAppointmentType, &t},
        {"Folder.get_Items", TdppcAppointmentType, &t},
        {"Items.Add", TdppcAppointmentType, &t},
        {"Appointment.put_Subject", TdppcAppointmentType, &t},
        {"Appointment.put_Body", TdppcAppointmentType, &t},
        {"Appointment.put_AllDayEvent", TdppcAppointmentType, &t},
        {"Application.SystemTimeToVariantTime", TdppcAppointmentType, &t},
        {"Appointment.put_Start", TdppcAppointmentType, &t},
        {"Appointment.put_End", TdppcAppointmentType, &t},
        {"Appointment.ClearRecurrencePattern", TdppcAppointmentType, &t},
        {"Appointment.put_Sensitivity", TdppcAppointmentType, &t},
        {"Appointment.put_ReminderSet", TdppcAppointmentType, &t},
        {"Appointment.put_ReminderMinutesBeforeStart", TdppcAppointmentType, &t},
        {"Appointment.Save", TdppcAppointmentType, &t},
        {"Appointment.ClearRecurrencePattern", TdppcAppointmentType, &w},
        {"Appointment.GetRecurrencePattern", TdppcAppointmentType, &w},
        {"Task.put_Subject", TdppcTaskType, &task},
        {"Task.put_Body", TdppcTaskType, &task},
        {"Task.put_Sensitivity", TdppcTaskType, &task},
        {"Task.put_Importance", TdppcTaskType, &task},
        {"Task.put_Complete", TdppcTaskType, &task},
        {"Task.put_StartDate", TdppcTaskType, &task},
        {"Task.put_DueDate", TdppcTaskType, &task},
        {"Task.put_ReminderSet", TdppcTaskType, &task},
        {"Task.put_ReminderTime", TdppcTaskType, &task},
        {"Application.SystemTimeToVariantTime", TdppcTaskType, &task},
        {"Task.Save", TdppcTaskType, &task},
    };
    for (const Case& c : cases) {
        // Both kinds are counted together because the table mixes appointments and tasks. An item
        // taken from Items.Add enters the store with Save, so a failure up to and including Save
        // must leave the sum unchanged.
        const size_t before =
            PoomStore::Instance().Count(PoomKind::Appointment) + PoomStore::Instance().Count(PoomKind::Task);
        ComRef<IReplObjHandler> h = Handler(c.type);
        // Armed after the handler is made, so that the fault strikes inside SetPacket and not
        // while the handler is being set up.
        StandInFaults::Arm(c.call, E_ACCESSDENIED);
        // A start value other than 0 shows that a failed call leaves 0 behind and not whatever the
        // caller had there.
        CEOID oid = 12345;
        EXPECT_EQ(SetPacket(h.Get(), PacketOf(*c.object), true, 0, &oid), E_ACCESSDENIED) << c.call;
        EXPECT_EQ(oid, 0u) << c.call;   // the setup's id is not touched
        EXPECT_EQ(PoomStore::Instance().Count(PoomKind::Appointment) + PoomStore::Instance().Count(PoomKind::Task),
                  before)
            << c.call << ": nothing saved";
        StandInFaults::Clear();
    }

    // An item of the wrong id: "the object id names no item".
    ComRef<IReplObjHandler> h = Handler(TdppcAppointmentType);
    EXPECT_EQ(SetPacket(h.Get(), PacketOf(t), false, 0x7FFFFFFF), E_OBJECT_NOT_FOUND);
    // This id exists but names a task, and the handler is the one for appointments. It must be
    // refused like an unknown id, and the comparison below shows that the task was not changed on
    // the way.
    const CEOID aTask = PoomStore::Instance().AddTask(PoomTaskData());
    EXPECT_EQ(SetPacket(h.Get(), PacketOf(t), false, aTask), E_OBJECT_NOT_FOUND);
    EXPECT_EQ(Task(aTask), PoomTaskData());

    // Inside the pattern writing the first failure ends the writing, the item is saved all the same.
    StandInFaults::Arm("Pattern.put_PatternStartDate", E_ACCESSDENIED);
    CEOID oid = 0;
    // Unlike the failures in the table, one inside the pattern does not reach the caller:
    // SetPacket gives S_OK and a real id.
    EXPECT_EQ(SetPacket(h.Get(), PacketOf(w), true, 0, &oid), S_OK);
    const PoomAppointmentData saved = Appointment(oid);
    // The item is recurring because its pattern was already created when the writing stopped.
    EXPECT_TRUE(saved.IsRecurring);
    EXPECT_EQ(saved.Pattern.PatternStartDate, 0.0);
    // StartTime is written after PatternStartDate, so it too keeps its start value of 0 once the
    // date has failed.
    EXPECT_EQ(saved.Pattern.StartTime, 0.0);
}
