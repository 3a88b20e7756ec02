// The object classes: initial values, the conventions of the recurring classes, texts, notes,
// copies, comparison and the desktop's base date and time.
#include <string>

#include <gtest/gtest.h>

#include "KalObjectFactory.h"
#include "ObjectFixtures.h"

namespace {

// Takes the length from the String and does not stop at a zero byte, so a wrong length shows up in
// the comparison.
std::string Str(const String& s)
{
    return std::string(s.GetS(), static_cast<size_t>(s.Length()));
}

TEST(ObjectInitialValues, CommonDataOfEveryClass)
{
    // Relies on the type numbers forming one unbroken run from KalObjectTermin to
    // KalObjectEreignisW. A class added at the end needs this limit and the refused number below
    // adjusted.
    for (int type = KalObjectTermin; type <= KalObjectEreignisW; ++type) {
        auto o = KalObjectFactory::Create(type);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->GetKalObjectType(), type);
        EXPECT_EQ(o->IsWiederkehrend(), IsRecurringKalObjectType(type));
        // Plain classes return null for the recurrence part, so callers can use the pointer itself
        // as the test.
        EXPECT_EQ(o->GetWiederkehrend() != nullptr, IsRecurringKalObjectType(type) != 0);
        EXPECT_FALSE(o->HasNotiz());
        EXPECT_EQ(o->GetNotiz(), nullptr);
        // The only starting value here that is not 0. It equals what SetCarriedValue1(0) stores,
        // as that setter subtracts one.
        EXPECT_EQ(o->GetCarriedValue1(), -1);
        EXPECT_EQ(o->GetCarriedValue2(), 0);
        EXPECT_EQ(o->GetPrivate(), 0);
        EXPECT_FALSE(o->GetLastModifiedDate().IsValid());
        EXPECT_FALSE(o->GetLastModifiedTime().IsValid());
        const OmbraErinnerung& r = o->GetErinnerung();
        // The values are joined with OR, so the result is 0 only when every one of them is 0. The
        // same trick is used for the other groups of fields below.
        EXPECT_EQ(r.GetDatum().GetValue() | r.GetZeit().GetValue() | r.GetTyp() | r.GetParam() | r.GetMode() |
                      r.GetValid() | r.GetZeitEntered().GetValue(),
                  0u);
        EXPECT_EQ(o->GetId(), 0);
        EXPECT_EQ(o->GetIdList().GetCount(), 0);
        EXPECT_EQ(o->GetExternalRefCount(), 0);
        if (const OmbraWiederkehrend* w = o->GetWiederkehrend()) {
            EXPECT_EQ(w->GetTypW(), 0);
            EXPECT_EQ(w->GetParamW(0) | w->GetParamW(1) | w->GetParamW(2) | w->GetMaxZahlW(), 0);
            EXPECT_FALSE(w->GetBeginW().IsValid());
            EXPECT_FALSE(w->GetEndW().IsValid());
        }
    }
    EXPECT_FALSE(KalObjectFactory::Create(0));
    // These numbers are not the type bytes of the stream: there 7 begins an appointment, here it
    // is no type at all.
    EXPECT_FALSE(KalObjectFactory::Create(7));
}

TEST(ObjectInitialValues, ClassFields)
{
    OmbraTermin t;
    EXPECT_EQ(t.GetDatum().GetValue() | t.GetLastErledigtWied().GetValue(), 0u);
    EXPECT_EQ(t.GetVon().GetValue() | t.GetBis().GetValue() | t.GetGelesen() | t.GetTyp() | t.GetErledigt(), 0);
    EXPECT_EQ(t.GetText().Length(), 0);
    OmbraAufgabe a;
    EXPECT_EQ(a.GetVon().GetValue() | a.GetBis().GetValue() | a.GetLastErledigtWied().GetValue(), 0u);
    EXPECT_EQ(a.GetErledigt() | a.GetTyp() | a.GetAlarmBis() | a.GetPrioritaet(), 0);
    OmbraEreignis e;
    EXPECT_EQ(e.GetVon().GetValue() | e.GetBis().GetValue() | e.GetLastErledigtWied().GetValue(), 0u);
    EXPECT_EQ(e.GetTyp() | e.GetErledigt(), 0);
    OmbraAufgabeW aw;
    EXPECT_EQ(aw.GetVon().GetValue(), 1u);   // a recurring task starts with day number 1
    OmbraEreignisW ew;
    // Unlike the recurring task, the recurring event starts without any date.
    EXPECT_FALSE(ew.GetVon().IsValid());
}

TEST(ObjectConventions, CarriedValue1SetterStoresValueMinusOne)
{
    OmbraEreignis e;
    e.SetCarriedValue1(10);
    // The getter does not undo the subtraction: 10 goes in, 9 comes out. Writing back a value just
    // read would therefore lower it by one each time.
    EXPECT_EQ(e.GetCarriedValue1(), 9);
    e.SetCarriedValue1(INT32_MIN);   // wraps instead of overflowing
    EXPECT_EQ(e.GetCarriedValue1(), INT32_MAX);
    // The second carried value is stored as given, negative numbers included.
    e.SetCarriedValue2(-3);
    EXPECT_EQ(e.GetCarriedValue2(), -3);
}

TEST(ObjectConventions, RecurringClassesKeepTheirDatesAsDefined)
{
    OmbraEreignisW ew;
    // The calls go through a reference to the plain class, because general code holds the objects
    // that way; the rules of the recurring class must apply there too.
    OmbraEreignis& asEvent = ew;
    asEvent.SetVon(Day(2002, 5, 5));
    // A recurring event ignores a start date without any report, while the end value set below is
    // stored as the plain number 3.
    EXPECT_FALSE(ew.GetVon().IsValid());
    asEvent.SetBis(DayValue(3));
    EXPECT_EQ(ew.GetBis().GetValue(), 3u);

    OmbraAufgabeW aw;
    OmbraAufgabe& asTask = aw;
    asTask.SetVon(Day(2002, 5, 5));
    // The start of a recurring task stays at day number 1 whatever is set; its end date is stored
    // normally.
    EXPECT_EQ(aw.GetVon().GetValue(), 1u);
    asTask.SetBis(Day(2002, 5, 9));
    EXPECT_EQ(aw.GetBis(), Day(2002, 5, 9));

    OmbraTerminW tw;
    // The recurring appointment has no such exception: date and time are stored as in the plain
    // class.
    OmbraTermin& asAppointment = tw;
    asAppointment.SetDatum(Day(2002, 5, 5));
    asAppointment.SetVon(XTime(7, 0));
    EXPECT_EQ(tw.GetDatum(), Day(2002, 5, 5));
    EXPECT_EQ(tw.GetVon(), XTime(7, 0));
}

TEST(ObjectConventions, ParamWIgnoresIndexesOutsideZeroToTwo)
{
    OmbraTerminW tw;
    OmbraWiederkehrend& w = tw;
    for (int i = 0; i < 3; ++i)
        w.SetParamW(i, 10 + i);
    // Writing outside 0 to 2 does nothing, and reading there gives 0. The 99 must not turn up in a
    // neighbouring parameter.
    w.SetParamW(3, 99);
    w.SetParamW(-1, 99);
    EXPECT_EQ(w.GetParamW(0), 10);
    EXPECT_EQ(w.GetParamW(2), 12);
    EXPECT_EQ(w.GetParamW(3), 0);
    EXPECT_EQ(w.GetParamW(-1), 0);
}

TEST(ObjectConventions, ARecurringObjectIsDeletedThroughItsRecurrencePart)
{
    for (int type : {KalObjectTerminW, KalObjectAufgabeW, KalObjectEreignisW}) {
        // The recurrence part is a base of the same object, not an object of its own. Deleting
        // through it must run the destructors of the whole object, the note included, which needs
        // a virtual destructor in that base.
        std::unique_ptr<OmbraObject> o = KalObjectFactory::Create(type);
        o->SetNotiz("a note that must be freed");
        std::unique_ptr<OmbraWiederkehrend> part(o->GetWiederkehrend());
        // Ownership passes to part. Without the release both pointers would delete the same
        // object.
        o.release();
        part->SetTypW(1);
        part.reset();   // the sanitizers report a wrong delete or a leak here
    }
}

TEST(ObjectConventions, ErledigtIsStoredIn16Bits)
{
    OmbraTermin t;
    // 0x10001 has bit 16 set, which does not fit; the low 16 bits leave 1.
    t.SetErledigt(0x10001);
    EXPECT_EQ(t.GetErledigt(), 1);
    OmbraAufgabe a;
    a.SetErledigt(-1);
    // The 16 bits are signed: -1 comes back as -1 and not as 65535.
    EXPECT_EQ(a.GetErledigt(), -1);
}

TEST(ObjectTexts, SetTextSplitsIntoTwoPartsOf100)
{
    // part1 and part2 are the expected lengths of the two stored halves for a text of the given
    // length.
    struct Case {
        int length;
        int part1;
        int part2;
    };
    // The lengths sit on both sides of the borders. 100 still fits the first part and 101 puts one
    // character into the second; from 250 the last 50 are dropped without an error.
    for (const Case& c : {Case{0, 0, 0}, Case{20, 20, 0}, Case{100, 100, 0}, Case{101, 100, 1}, Case{150, 100, 50},
                          Case{200, 100, 100}, Case{250, 100, 100}}) {
        std::string text;
        // The repeating alphabet makes a wrong split visible: position 0 is A and position 100 is
        // W (100 % 26 = 22), so a second part taken from the wrong place would not match.
        for (int i = 0; i < c.length; ++i)
            text += static_cast<char>('A' + i % 26);
        OmbraAufgabe a;
        a.SetText(String(text.c_str(), static_cast<short>(c.length)));
        EXPECT_EQ(a.GetObjectText().Length1(), c.part1) << c.length;
        EXPECT_EQ(a.GetObjectText().Length2(), c.part2) << c.length;
        EXPECT_EQ(Str(a.GetText()), text.substr(0, 200)) << c.length;
    }
}

TEST(ObjectTexts, AShorterTextReplacesBothParts)
{
    OmbraEreignis e;
    e.SetText(String(std::string(150, 'x').c_str()));
    // The first text left 50 characters in the second part. They must be cleared, or the result
    // would be 20 y followed by 50 x.
    e.SetText(String(std::string(20, 'y').c_str()));
    EXPECT_EQ(Str(e.GetText()), std::string(20, 'y'));
    OmbraTermin t;
    t.SetText(String("x"));
    t.SetText(String());
    EXPECT_EQ(t.GetText().Length(), 0);
}

TEST(ObjectTexts, LinesCountTheBreaksWithTextBehindThem)
{
    // Sets the text in a task and in a recurring appointment, checks that both count alike, and
    // returns the task's count. The cases below thus test two classes with one call.
    auto lines = [](const std::string& text) {
        OmbraAufgabe task;
        task.SetText(String(text.c_str(), static_cast<short>(text.size())));
        OmbraTerminW series;
        series.SetText(String(text.c_str(), static_cast<short>(text.size())));
        EXPECT_EQ(series.GetNumberOfLines(), task.GetNumberOfLines()) << text;
        return task.GetNumberOfLines();
    };
    EXPECT_EQ(lines(""), 1);
    EXPECT_EQ(lines("one"), 1);
    // CR and LF together are one break; in the next case each of them alone is a break too.
    EXPECT_EQ(lines("one\r\ntwo"), 2);
    EXPECT_EQ(lines("one\ntwo\rthree"), 3);
    EXPECT_EQ(lines("one\n\ntwo"), 3);   // an empty line between counts
    EXPECT_EQ(lines("one\r\n"), 1);      // breaks at the end begin no line
    EXPECT_EQ(lines("one\n\r\n\n"), 1);
    // A break at the start does count, since text follows it, and the empty first line is a line
    // as well.
    EXPECT_EQ(lines("\nfirst line empty"), 2);
    EXPECT_EQ(lines("\r\n"), 1);
    // 99 characters and the CR fill the first part exactly, so the pair is split between the
    // parts. It must still count as one break: 2 lines, not 3.
    std::string spanning(99, 'x');
    spanning.append("\r\nsecond");
    EXPECT_EQ(lines(spanning), 2);                // CR ends part 1, LF begins part 2
    EXPECT_EQ(lines(std::string(150, 'x')), 1);   // long lines are not wrapped
    OmbraEreignis e;
    e.SetText(String("a\nb"));
    EXPECT_EQ(e.GetNumberOfLines(), 2);
}

TEST(ObjectNotes, AnEmptyNoteIsNone)
{
    OmbraTermin t;
    t.SetNotiz("text");
    EXPECT_TRUE(t.HasNotiz());
    EXPECT_STREQ(t.GetNotiz(), "text");
    t.SetNotiz("");
    EXPECT_FALSE(t.HasNotiz());
    // Setting an empty note removes it, and the getter gives null, not an empty string. Callers
    // must test before using the pointer.
    EXPECT_EQ(t.GetNotiz(), nullptr);
    t.SetNotiz("again");
    t.SetNotiz(static_cast<const char*>(nullptr));
    EXPECT_FALSE(t.HasNotiz());
    t.SetNotiz(String("from a String"));
    EXPECT_STREQ(t.GetNotiz(), "from a String");
    // The source lies inside the note being replaced, so SetNotiz must copy the new text before it
    // frees the old one. Five characters, "from ", are skipped.
    t.SetNotiz(t.GetNotiz() + 5);   // its own text
    EXPECT_STREQ(t.GetNotiz(), "a String");
}

TEST(ObjectCopies, GetCopyMakesTheSameClassWithTheSameContent)
{
    for (const auto& o : SampleObjects()) {
        // Called on the base class, yet the copy must be of the object's real class, which the
        // type number shows.
        const std::unique_ptr<OmbraObject> copy = o->GetCopy();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetKalObjectType(), o->GetKalObjectType());
        EXPECT_EQ(copy->Compare(*o), 0);
        EXPECT_EQ(copy->GetId(), o->GetId());
        EXPECT_EQ(copy->GetErinnerung().GetId(), o->GetErinnerung().GetId());
        // Both sides are truth values: the copy's note is null exactly when the original has none,
        // so the two must be unequal.
        ASSERT_NE(copy->GetNotiz() == nullptr, o->HasNotiz() != 0);
        if (o->HasNotiz()) {
            // A shared pointer would be freed twice and would let a change to one object reach the
            // other.
            EXPECT_NE(copy->GetNotiz(), o->GetNotiz());   // its own note
        }
        // Compare skips ids and the change stamp, so equal streams are the stricter test: every
        // stored byte has to agree.
        const int32_t size = o->GetStreamSize(0, 3);
        std::vector<unsigned char> a(static_cast<size_t>(size)), b(static_cast<size_t>(size));
        o->FillStream(a.data(), 0, 3);
        copy->FillStream(b.data(), 0, 3);
        EXPECT_EQ(a, b);
    }
}

TEST(ObjectCopies, CopyFromOfEachClassCopiesEverything)
{
    const auto desktop = MakeDesktopTermin();
    OmbraTermin t;
    // The target has a note of its own beforehand; CopyFrom must replace it, not keep it or leak
    // it.
    t.SetNotiz("will be replaced");
    t.CopyFrom(*desktop);
    EXPECT_EQ(t.Compare(*desktop), 0);
    EXPECT_EQ(t.GetId(), 4711);
    EXPECT_EQ(t.GetLinkedKalId(), 12);

    const auto standup = MakeStandup();
    OmbraTerminW tw;
    tw.CopyFrom(*standup);
    EXPECT_EQ(tw.Compare(*standup), 0);
    // Ids are checked apart from Compare, which ignores them: the recurrence's own id and the
    // object it belongs to are both copied.
    EXPECT_EQ(tw.GetIdW(), 55);
    EXPECT_EQ(tw.GetObjectIdW(), 4712);

    const auto rent = MakeRent();
    OmbraAufgabeW aw;
    aw.CopyFrom(*rent);
    EXPECT_EQ(aw.Compare(*rent), 0);
    const auto digits = MakeDigitsTask();
    OmbraAufgabe a;
    a.CopyFrom(*digits);
    EXPECT_EQ(a.Compare(*digits), 0);
    const auto birthday = MakeBirthday();
    OmbraEreignisW ew;
    ew.CopyFrom(*birthday);
    EXPECT_EQ(ew.Compare(*birthday), 0);
    const auto holidays = MakeHolidays();
    OmbraEreignis e;
    e.CopyFrom(*holidays);
    EXPECT_EQ(e.Compare(*holidays), 0);

    // The common part alone, between families: the class fields stay.
    OmbraEreignis common;
    common.SetText(String("own text"));
    // The qualified name calls the base version only, even though both objects belong to derived
    // classes.
    common.OmbraObject::CopyFrom(*desktop);
    EXPECT_EQ(common.GetId(), 4711);
    EXPECT_EQ(Str(common.GetText()), "own text");
    // An event and an appointment always differ in the four masked kinds, as their class fields
    // are not comparable. Any bit beyond these would be common data that was not copied.
    EXPECT_EQ(common.Compare(*desktop) & ~(KalChangeContent | KalChangeType | KalChangeDate | KalChangeTime), 0);

    // A recurring appointment from a plain one through the appointment's CopyFrom: the
    // recurrence part stays as it was.
    OmbraTerminW fromPlain;
    // A recurrence type of 4 is set first, so that a copy which resets the recurrence part would
    // be noticed.
    fromPlain.SetTypW(4);
    fromPlain.OmbraTermin::CopyFrom(*MakeMeeting());
    EXPECT_EQ(fromPlain.GetTypW(), 4);
    EXPECT_EQ(Str(fromPlain.GetText()), "Meeting");
}

TEST(ObjectCompare, EachChangeSetsItsBit)
{
    // change alters one thing in the desktop appointment, and bits is the complete result Compare
    // must give, not just a bit that has to be included.
    struct Case {
        const char* what;
        std::function<void(OmbraTermin&)> change;
        int32_t bits;
    };
    // Several fields share a bit: done, read and the carried value all count as type. The last
    // rows expect 0, since change stamps, ids and the order of calendars are not differences.
    const std::vector<Case> cases = {
        {"member", [](OmbraTermin& t) { t.SetMnr(1, 0); }, KalChangeMember},
        {"source", [](OmbraTermin& t) { t.SetMnr(1234, 0); }, KalChangeMember},
        {"note", [](OmbraTermin& t) { t.SetNotiz("other"); }, KalChangeNote},
        {"no note", [](OmbraTermin& t) { t.SetNotiz(""); }, KalChangeNote},
        {"text", [](OmbraTermin& t) { t.SetText(String("Other")); }, KalChangeContent},
        {"typ", [](OmbraTermin& t) { t.SetTyp(9); }, KalChangeType},
        {"done", [](OmbraTermin& t) { t.SetErledigt(1); }, KalChangeType},
        {"read", [](OmbraTermin& t) { t.SetGelesen(1); }, KalChangeType},
        {"carried", [](OmbraTermin& t) { t.SetCarriedValue2(5); }, KalChangeType},
        {"reminder", [](OmbraTermin& t) { t.GetErinnerung().SetParam(3); }, KalChangeReminder},
        {"reminder mail", [](OmbraTermin& t) { t.GetErinnerung().AddEMail("x@y"); }, KalChangeReminder},
        {"calendar", [](OmbraTermin& t) { t.GetIdList().AddId(9); }, KalChangeCalendars},
        {"confirmation", [](OmbraTermin& t) { t.GetIdList().SetAsk(3, 3, 7); }, KalChangeCalendars},
        {"date", [](OmbraTermin& t) { t.SetDatum(Day(2002, 1, 2)); }, KalChangeDate},
        {"time", [](OmbraTermin& t) { t.SetBis(XTime(12, 0)); }, KalChangeTime},
        {"state", [](OmbraTermin& t) { t.SetStatusImport(0); }, KalChangeState},
        {"refs", [](OmbraTermin& t) { t.DeleteExternalRef("1a-2b", 3); }, KalChangeExternalRefs},
        {"private", [](OmbraTermin& t) { t.SetPrivate(1); }, KalChangePrivate},
        {"stamp only",
         [](OmbraTermin& t) {
             // Date, time and sequence number of the last change are all altered, and the objects
             // still count as equal.
             t.SetLastModified(Day(2003, 1, 1), XTime(1, 0));
             t.SetSeqNoChange(99);
         },
         0},
        {"ids only", [](OmbraTermin& t) { t.SetId(1, 2); }, 0},
        {"calendar order",
         [](OmbraTermin& t) {
             // Removing calendar 3 and adding it again puts it behind calendar 5. Its mark is lost
             // on the way and has to be set again, so that only the order differs.
             t.GetIdList().RemoveId(3);
             t.GetIdList().AddId(3);
             t.GetIdList().SetAsk(3, 1, 7);
         },
         0},
    };
    const auto base = MakeDesktopTermin();
    for (const Case& c : cases) {
        // Each case starts from a fresh object, so changes do not add up from row to row.
        auto changed = MakeDesktopTermin();
        c.change(*changed);
        EXPECT_EQ(changed->Compare(*base), c.bits) << c.what;
        // The result must not depend on which of the two objects is asked.
        EXPECT_EQ(base->Compare(*changed), c.bits) << c.what;
    }
}

TEST(ObjectCompare, RecurrenceAndFamilies)
{
    const auto standup = MakeStandup();
    auto other = MakeStandup();
    other->SetMaxZahlW(3);
    EXPECT_EQ(other->Compare(*standup), KalChangeRecurrence);
    other = MakeStandup();
    other->SetIdW(1);   // ids are not compared
    EXPECT_EQ(other->Compare(*standup), 0);
    // The cast selects the Compare of the recurrence part alone, which ignores its ids as well.
    EXPECT_EQ(static_cast<const OmbraWiederkehrend&>(*other).Compare(*standup), 0);

    OmbraTermin plain;
    OmbraTerminW recurring;
    // Both objects are empty and of the same family, so the recurrence is the only difference
    // reported.
    EXPECT_EQ(plain.Compare(recurring), KalChangeRecurrence);
    EXPECT_EQ(recurring.Compare(plain), KalChangeRecurrence);

    OmbraAufgabe task;
    // Objects of different families report content, type, date and time as changed even when both
    // are empty; a recurring partner adds the recurrence bit in the next check.
    EXPECT_EQ(plain.Compare(task), KalChangeContent | KalChangeType | KalChangeDate | KalChangeTime);
    OmbraEreignisW recurringEvent;
    EXPECT_EQ(task.Compare(recurringEvent),
              KalChangeContent | KalChangeType | KalChangeDate | KalChangeTime | KalChangeRecurrence);

    auto digits = MakeDigitsTask();
    auto lessUrgent = MakeDigitsTask();
    lessUrgent->SetPrioritaet(1);
    // Priority has no bit of its own and is reported as a change of type.
    EXPECT_EQ(lessUrgent->Compare(*digits), KalChangeType);
    lessUrgent = MakeDigitsTask();
    lessUrgent->SetBis(Day(2002, 3, 9));
    EXPECT_EQ(lessUrgent->Compare(*digits), KalChangeDate);
}

TEST(ObjectBase, HasTimeAndBaseDateAndTime)
{
    const auto meeting = MakeMeeting();
    EXPECT_EQ(meeting->HasTime(), 1);
    EXPECT_EQ(meeting->GetBaseDate(), Day(2002, 1, 1));
    EXPECT_EQ(meeting->GetBaseTime(), XTime(9, 30));
    EXPECT_EQ(MakeStandup()->HasTime(), 1);
    EXPECT_EQ(MakeStandup()->GetBaseTime(), XTime(8, 0));

    const auto holidays = MakeHolidays();
    EXPECT_EQ(holidays->HasTime(), 0);
    EXPECT_EQ(holidays->GetBaseDate(), Day(2002, 12, 24));
    EXPECT_FALSE(holidays->GetBaseTime().IsValid());
    // A recurring event does not accept a start date, so the birthday has no base date either.
    EXPECT_FALSE(MakeBirthday()->GetBaseDate().IsValid());

    OmbraAufgabe task;
    // The base date of a task follows its fields: none while both dates are missing, the end date
    // when it is the only one, and the start date as soon as it is set.
    EXPECT_EQ(task.HasTime(), 0);
    EXPECT_FALSE(task.GetBaseDate().IsValid());
    task.SetBis(Day(2002, 3, 8));
    EXPECT_EQ(task.GetBaseDate(), Day(2002, 3, 8));
    task.SetVon(Day(2002, 3, 4));
    EXPECT_EQ(task.GetBaseDate(), Day(2002, 3, 4));
    // The start of a recurring task is fixed at day number 1, so the base date must come from
    // another of its fields.
    EXPECT_EQ(MakeRent()->GetBaseDate(), Day(2002, 2, 1));
}

}   // namespace
