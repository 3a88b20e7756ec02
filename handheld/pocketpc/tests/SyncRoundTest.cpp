// Whole synchronisation rounds through the stand-in: Pocket Outlook items to packets and back
// to items keep every field the mapping carries; packets of the handheld's own kind come
// back byte for byte.
#include <gtest/gtest.h>

#include "OmbraAufgabe.h"
#include "OmbraEreignisW.h"
#include "OmbraTerminW.h"
#include "TdppcModule.h"
#include "TdppcTestSupport.h"

using namespace wince;

namespace {

// The class adds nothing to TdppcTest. The builders below have no state and give equal items on
// every call, so a test can call Appointments() or Tasks() again for its expected values instead
// of keeping the first list.
class SyncRoundTest : public TdppcTest {};

// Sets only the subject and the two times; all else stays at the defaults of PoomAppointmentData.
// Assigning a new Timed() to a used variable therefore also drops the reminder, body and flags of
// the item before.
PoomAppointmentData Timed(const char16_t* subject, DATE start, DATE end)
{
    PoomAppointmentData a;
    a.Subject = subject;
    a.Start = start;
    a.End = end;
    return a;
}

// A recurring appointment as the provider writes one: times on the pattern's first day.
PoomAppointmentData Series(const char16_t* subject, int y, int m, int d, int h1, int m1, int h2, int m2,
                           PoomRecurrence p)
{
    PoomAppointmentData a = Timed(subject, Ole(y, m, d, h1, m1), Ole(y, m, d, h2, m2));
    a.IsRecurring = true;
    // The rule came in by value, so filling it in here leaves the caller's copy alone.
    // PatternStartDate is midnight, while StartTime and EndTime carry the day and the time: a
    // series from 4 March at 9:00 has the pattern start 4 March 0:00 and the start time 4 March
    // 9:00.
    p.PatternStartDate = Ole(y, m, d);
    p.StartTime = a.Start;
    p.EndTime = a.End;
    a.Pattern = p;
    return a;
}

// A recurring all-day appointment as the provider writes one.
PoomAppointmentData DaySeries(const char16_t* subject, int y, int m, int d, int days, PoomRecurrence p)
{
    // A DATE counts days, so adding a whole number moves the end by that many days. The end is the
    // midnight after the last day: 28 October plus 5 gives 2 November, and the last day off is 1
    // November.
    PoomAppointmentData a = Timed(subject, Ole(y, m, d), Ole(y, m, d) + days);
    a.AllDayEvent = VARIANT_TRUE;
    a.IsRecurring = true;
    p.PatternStartDate = Ole(y, m, d);
    // The duration is in minutes, 1440 to a day; five days give 7200.
    p.Duration = days * 1440;
    // Unlike in Series(), these two times do not carry the date of the event. They count from 1
    // January 1901, and only their distance matches the length: for five days they run from 1 to 6
    // January.
    p.StartTime = Ole(1901, 1, 1);
    p.EndTime = Ole(1901, 1, 1) + days;
    a.Pattern = p;
    return a;
}

PoomRecurrence Rule(int32_t type, int32_t interval, int32_t mask, int32_t dayOfMonth, int32_t instance,
                    int32_t monthOfYear)
{
    // How the series ends is not set here. A caller that wants an end clears NoEndDate and then
    // sets either PatternEndDate or Occurrences; fields its recurrence type does not use are
    // passed as 0.
    PoomRecurrence p;
    p.RecurrenceType = type;
    p.Interval = interval;
    p.DayOfWeekMask = mask;
    p.DayOfMonth = dayOfMonth;
    p.Instance = instance;
    p.MonthOfYear = monthOfYear;
    return p;
}

std::vector<PoomAppointmentData> Appointments()
{
    // The first item must stay the only one with a location. The second round of the test skips
    // index 0 for that reason, and an item with a location at another index would fail there.
    std::vector<PoomAppointmentData> list;
    PoomAppointmentData a = Timed(u"Meeting with M\u00fcller", Ole(2024, 3, 5, 10), Ole(2024, 3, 5, 11, 30));
    a.Body = u"Agenda:\r\n1. budget\r\n2. Gr\u00f6\u00dfe";
    a.Location = u"HQ";   // goes to the desktop in the note, never back
    a.Sensitivity = PoomSensitivityPrivate;
    a.ReminderSet = VARIANT_TRUE;
    // 90 minutes is not a whole number of hours. The reminders further down are 120 minutes and
    // 20160 minutes (two weeks), so short and long lead times both make the trip.
    a.ReminderMinutesBeforeStart = 90;
    list.push_back(a);

    a = Timed(u"Late", Ole(2024, 3, 5, 22), Ole(2024, 3, 6));   // until 24:00
    a.ReminderSet = VARIANT_TRUE;
    a.ReminderMinutesBeforeStart = 120;
    list.push_back(a);

    // The end day is not part of the event: it covers 8 and 9 April.
    a = Timed(u"Conference", Ole(2024, 4, 8), Ole(2024, 4, 10));
    a.AllDayEvent = VARIANT_TRUE;
    a.ReminderSet = VARIANT_TRUE;
    a.ReminderMinutesBeforeStart = 2 * 10080;
    a.Body = u"bring slides";
    list.push_back(a);

    // A long subject, and times with seconds: a mapping that rounded to minutes would turn 0:00:30
    // or 23:59:59 into something else and fail the comparison.
    a = Timed(std::u16string(200, u'w').c_str(), Ole(2024, 1, 1, 0, 0, 30), Ole(2024, 1, 1, 23, 59, 59));
    list.push_back(a);

    PoomRecurrence p = Rule(PoomRecursDaily, 3, 0, 0, 0, 0);
    p.NoEndDate = VARIANT_FALSE;
    p.PatternEndDate = Ole(2024, 12, 31);
    list.push_back(Series(u"Every third day", 2024, 3, 4, 9, 0, 9, 15, p));
    // 0x3E is 2 + 4 + 8 + 16 + 32, the bits for Monday to Friday. The new Rule() also drops the
    // end date of the daily series, so this one runs without end.
    p = Rule(PoomRecursWeekly, 0, 0x3E, 0, 0, 0);
    list.push_back(Series(u"Working days", 2024, 3, 4, 8, 0, 8, 30, p));
    p = Rule(PoomRecursWeekly, 2, PoomMonday | PoomThursday, 0, 0, 0);
    p.NoEndDate = VARIANT_FALSE;
    // This series ends by count and not by date. With Monday and Thursday in every second week,
    // the ten dates run from Monday 4 March to Thursday 2 May 2024.
    p.Occurrences = 10;
    list.push_back(Series(u"Fortnightly", 2024, 3, 4, 14, 0, 15, 0, p));
    list.push_back(Series(u"Monthly", 2024, 3, 15, 12, 0, 13, 0, Rule(PoomRecursMonthly, 2, 0, 15, 0, 0)));
    // The first day has to satisfy the rule itself: 12 March 2024 is the second Tuesday of its
    // month. In the same way, 28 October 2024 further down is the fourth Monday of October.
    list.push_back(
        Series(u"Second Tuesday", 2024, 3, 12, 18, 0, 20, 0, Rule(PoomRecursMonthNth, 1, PoomTuesday, 0, 2, 0)));
    list.push_back(DaySeries(u"Birthday", 2024, 5, 12, 1, Rule(PoomRecursYearly, 1, 0, 12, 0, 5)));
    list.push_back(DaySeries(u"Autumn break", 2024, 10, 28, 5, Rule(PoomRecursYearNth, 1, PoomMonday, 0, 4, 10)));
    return list;
}

std::vector<PoomTaskData> Tasks()
{
    std::vector<PoomTaskData> list;
    PoomTaskData t;
    t.Subject = u"Pay rent";
    t.Body = u"Bank";
    t.Importance = PoomImportanceHigh;
    t.Complete = VARIANT_TRUE;
    t.StartDate = Ole(2024, 3, 1);
    t.DueDate = Ole(2024, 3, 5);
    t.ReminderSet = VARIANT_TRUE;
    // The reminder is on another day than the due date and has seconds, so neither can be derived
    // from the due date on the way back.
    t.ReminderTime = Ole(2024, 3, 4, 9, 0, 30);
    list.push_back(t);
    // Starting from a fresh record leaves this task without dates and without a reminder; those
    // unset values have to survive the trip as well.
    t = PoomTaskData();
    t.Subject = u"Someday";
    t.Importance = PoomImportanceLow;
    t.Sensitivity = PoomSensitivityPrivate;
    list.push_back(t);
    t = PoomTaskData();
    t.Subject = u"Due only";
    t.DueDate = Ole(2024, 6, 30);
    list.push_back(t);
    return list;
}

}   // namespace

TEST_F(SyncRoundTest, ItemsToPacketsToItemsKeepEveryCarriedField)
{
    ComRef<IReplObjHandler> appointments = Handler(TdppcAppointmentType);
    ComRef<IReplObjHandler> tasks = Handler(TdppcTaskType);
    std::vector<Bytes> appointmentPackets;
    std::vector<Bytes> taskPackets;
    for (const PoomAppointmentData& a : Appointments()) {
        Bytes packet;
        // An assertion and not an expectation, because the loops below pair packets and items by
        // index; one missing packet would shift all that follow.
        ASSERT_EQ(GetPacket(appointments.Get(), PoomStore::Instance().AddAppointment(a), packet), ReplLastPacket);
        appointmentPackets.push_back(packet);
    }
    for (const PoomTaskData& t : Tasks()) {
        Bytes packet;
        ASSERT_EQ(GetPacket(tasks.Get(), PoomStore::Instance().AddTask(t), packet), ReplLastPacket);
        taskPackets.push_back(packet);
    }

    // The handheld is emptied and receives everything back.
    PoomStore::Instance().Clear();
    const std::vector<PoomAppointmentData> expected = Appointments();
    for (size_t i = 0; i < expected.size(); ++i) {
        CEOID oid = 0;
        ASSERT_EQ(SetPacket(appointments.Get(), appointmentPackets[i], true, 0, &oid), S_OK) << i;
        PoomAppointmentData want = expected[i];
        // The location is the only field allowed to get lost. The body is still expected
        // unchanged, so the location that travelled in the note must not turn up in it afterwards.
        want.Location.clear();
        const PoomAppointmentData got = Appointment(oid);
        // The whole-record comparison at the end covers these fields too. They are compared singly
        // first so that a failure names the field.
        EXPECT_EQ(got.Subject, want.Subject) << i;
        EXPECT_EQ(got.Body, want.Body) << i;
        EXPECT_EQ(got.Start, want.Start) << i;
        EXPECT_EQ(got.End, want.End) << i;
        EXPECT_EQ(got.Pattern, want.Pattern) << i;
        EXPECT_EQ(got, want) << i;
    }
    const std::vector<PoomTaskData> expectedTasks = Tasks();
    for (size_t i = 0; i < expectedTasks.size(); ++i) {
        CEOID oid = 0;
        ASSERT_EQ(SetPacket(tasks.Get(), taskPackets[i], true, 0, &oid), S_OK) << i;
        EXPECT_EQ(Task(oid), expectedTasks[i]) << i;
    }

    // A second round gives the same packets.
    for (size_t i = 0; i < appointmentPackets.size(); ++i) {
        Bytes again;
        // Index i fits only because Oids() is expected to list the appointments in the order in
        // which the loop above wrote them.
        ASSERT_EQ(GetPacket(appointments.Get(), PoomStore::Instance().Oids(PoomKind::Appointment)[i], again),
                  ReplLastPacket);
        if (i == 0)
            continue;   // the first one lost its location, so its note is shorter now
        EXPECT_EQ(again, appointmentPackets[i]) << i;
    }
}

TEST_F(SyncRoundTest, DesktopObjectsComeBackByteForByte)
{
    std::vector<std::unique_ptr<OmbraObject>> objects;
    auto termin = std::make_unique<OmbraTermin>();
    termin->SetText(String("Dentist \x84"));   // DOS letters come back in the system code page
    termin->SetDatum(Day(2024, 3, 5));
    termin->SetVon(Time(8, 15));
    termin->SetBis(Time(9, 0));
    termin->SetNotiz("first line\r\nsecond line");
    termin->GetErinnerung().SetValid(1);
    termin->GetErinnerung().SetMode(3);
    termin->GetErinnerung().SetParam(1);
    termin->GetErinnerung().SetZeitEntered(TimeValue(1));
    objects.push_back(std::move(termin));

    auto ereignis = std::make_unique<OmbraEreignis>();
    ereignis->SetText(String(std::string(150, 'e').c_str()));
    ereignis->SetVon(Day(2024, 7, 1));
    ereignis->SetBis(Day(2024, 7, 14));
    ereignis->SetPrivate(1);
    objects.push_back(std::move(ereignis));

    for (int typ = 0; typ <= 6; ++typ) {
        auto w = std::make_unique<OmbraTerminW>();
        w->SetText(String("series"));
        w->SetVon(Time(9, 0));
        w->SetBis(Time(9, 30));
        w->SetBeginW(Day(2024, 3, 4));
        w->SetTypW(typ);
        // The row is the TypW and the columns are ParamW 0 to 2. TypW 2, for example, gets 1, 17
        // (1 | 16) and 0.
        const int params[7][3] = {{2, 0, 0}, {1, 0, 0}, {1, 1 | 16, 0}, {20, 3, 0}, {1, 2, 1}, {24, 11, 0}, {3, 6, 4}};
        for (int i = 0; i < 3; ++i)
            w->SetParamW(i, params[typ][i]);
        // Types 0, 2, 4 and 6 end on a date, type 3 after 12 times, and types 1 and 5 have no end,
        // so each way of ending a series makes the trip.
        if (typ % 2 == 0)
            w->SetEndW(Day(2025, 3, 4));
        else if (typ == 3)
            w->SetMaxZahlW(12);
        objects.push_back(std::move(w));
    }

    auto ew = std::make_unique<OmbraEreignisW>();
    ew->SetText(String("Trip"));
    // The end of a recurring event is given as the bare value 3, not as a calendar day like the
    // end of the plain event above.
    XDatum three;
    three.SetValue(3);
    ew->SetBis(three);
    ew->SetBeginW(Day(2024, 8, 2));
    ew->SetTypW(5);
    ew->SetParamW(0, 2);
    ew->SetParamW(1, 7);
    ew->GetErinnerung().SetValid(1);
    ew->GetErinnerung().SetMode(2);
    ew->GetErinnerung().SetParam(2);
    ew->GetErinnerung().SetZeitEntered(TimeValue(1));
    objects.push_back(std::move(ew));

    auto task = std::make_unique<OmbraAufgabe>();
    task->SetText(String("call back"));
    task->SetPrioritaet(10);
    task->SetErledigt(-1);
    task->SetBis(Day(2024, 3, 9));
    task->GetErinnerung().SetValid(1);
    task->GetErinnerung().SetTyp(1);
    task->GetErinnerung().SetDatum(Day(2024, 3, 8));
    task->GetErinnerung().SetZeit(Time(17, 45, 10));
    task->GetErinnerung().SetZeitEntered(Time(17, 45, 10));
    objects.push_back(std::move(task));

    ComRef<IReplObjHandler> appointments = Handler(TdppcAppointmentType);
    ComRef<IReplObjHandler> tasks = Handler(TdppcTaskType);
    for (const auto& object : objects) {
        // Only the task goes to the task handler; the single and recurring appointments and events
        // all share the appointment handler.
        IReplObjHandler* h = object->GetKalObjectType() == KalObjectAufgabe ? tasks.Get() : appointments.Get();
        const Bytes sent = PacketOf(*object);
        CEOID oid = 0;
        ASSERT_EQ(SetPacket(h, sent, true, 0, &oid), S_OK) << object->GetKalObjectType();
        Bytes back;
        ASSERT_EQ(GetPacket(h, oid, back), ReplLastPacket);
        if (object->GetKalObjectType() == KalObjectTermin) {
            // The only difference: the DOS letter 0x84 returns as the system's 0xE4.
            Bytes expected = sent;
            // This replaces the byte wherever it occurs in the packet, not just in the text. It
            // holds only while no date, length or other field of this appointment contains 0x84,
            // so take care when changing its values.
            for (auto& b : expected)
                if (b == 0x84)
                    b = 0xE4;
            EXPECT_EQ(back, expected);
        } else {
            // GetWiederkehrend() may be null for an object that does not recur; the message then
            // shows -1.
            EXPECT_EQ(back, sent) << "kind " << object->GetKalObjectType() << " TypW "
                                  << (object->GetWiederkehrend() ? object->GetWiederkehrend()->GetTypW() : -1);
        }
    }
}
