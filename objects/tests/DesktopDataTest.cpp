// The desktop's own data of the objects: calendar lists, external references, reminder
// e-mail addresses, ids and status.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "KalObjectFactory.h"
#include "ObjectFixtures.h"

namespace {

// Builds a reference for the tests below. The check is an EXPECT because gtest's ASSERT macros
// return without a value and cannot be used in a function that returns one.
OmbraObject::ExternalRef Ref(const char* text, int32_t kind, int32_t seq = 0)
{
    OmbraObject::ExternalRef r;
    EXPECT_EQ(r.SetText(text), 0);
    r.Kind = kind;
    r.SeqNo = seq;
    return r;
}

// ---- OmbraBenIdList

TEST(CalendarList, AddRemoveAndIndex)
{
    OmbraBenIdList list;
    // An index outside the list gives 0 and is no error. As AddId refuses 0 and negative numbers,
    // 0 can never be mistaken for a calendar.
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list.AddId(4), 0);
    EXPECT_EQ(list.AddId(2), 0);
    // Adding a listed id reports success but adds no entry, which is why the count below is 2 and
    // not 3.
    EXPECT_EQ(list.AddId(4), 0);   // not twice
    EXPECT_EQ(list.AddId(0), -1);
    EXPECT_EQ(list.AddId(-3), -1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list[0], 4);
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(list[2], 0);
    EXPECT_EQ(list[-1], 0);
    EXPECT_TRUE(list.IsIdIn(2));
    EXPECT_FALSE(list.IsIdIn(3));
    EXPECT_EQ(list.RemoveId(3), -1);
    EXPECT_EQ(list.RemoveId(4), 0);
    // Removing closes the gap: calendar 2 moves from index 1 to index 0. A loop that removes by
    // index must allow for this.
    EXPECT_EQ(list[0], 2);
    list.ClearList();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(CalendarList, ConfirmationStatesBelongToListedCalendars)
{
    OmbraBenIdList list;
    list.AddId(1);
    // The arguments are the calendar, its state and the login that set it.
    EXPECT_EQ(list.SetAsk(1, 2, 11), 0);
    EXPECT_EQ(list.SetAsk(9, 1, 11), -1);   // not in the list: nothing changes
    EXPECT_FALSE(list.IsIdIn(9));
    EXPECT_EQ(list.GetAsk(1), 2);
    EXPECT_EQ(list.GetAskLogin(1), 11);
    // An unlisted calendar answers 0, just like a listed one without a mark; only IsIdIn tells the
    // two apart.
    EXPECT_EQ(list.GetAsk(9), 0);
    EXPECT_EQ(list.GetAskLogin(9), 0);
    list.RemoveId(1);
    list.AddId(1);
    EXPECT_EQ(list.GetAsk(1), 0);   // a calendar added again starts without a mark
}

TEST(CalendarList, HasAnyAskAndHasAllAsk)
{
    // states[i] is given to calendar i + 1. any1, any3 and anyMark are the answers of HasAnyAsk
    // for 1, 3 and -1, where -1 stands for any state other than 0; all2 and all0 are those of
    // HasAllAsk.
    struct Case {
        std::vector<int32_t> states;
        int any1, any3, anyMark, all2, all0;
    };
    // HasAllAsk(2) skips unmarked calendars but needs at least one mark: {2, 0, 2} gives 1, while
    // {0, 0} and the empty list give 0, and {2, 1} fails on the 1. HasAllAsk(0) means no mark at
    // all, so the empty list gives 1.
    const std::vector<Case> cases = {
        {{}, 0, 0, 0, 0, 1},     {{0, 0}, 0, 0, 0, 0, 1}, {{2}, 0, 0, 1, 1, 0},    {{2, 0, 2}, 0, 0, 1, 1, 0},
        {{2, 1}, 1, 0, 1, 0, 0}, {{3, 2}, 0, 1, 1, 0, 0}, {{0, 1}, 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        OmbraBenIdList list;
        for (size_t i = 0; i < c.states.size(); ++i) {
            list.AddId(static_cast<int32_t>(i + 1));
            list.SetAsk(static_cast<int32_t>(i + 1), c.states[i], 5);
        }
        EXPECT_EQ(list.HasAnyAsk(1), c.any1);
        EXPECT_EQ(list.HasAnyAsk(3), c.any3);
        EXPECT_EQ(list.HasAnyAsk(-1), c.anyMark);
        // With -1 HasAllAsk answers the same as HasAnyAsk: 1 as soon as one mark exists, even
        // beside an unmarked calendar as in {0, 1}.
        EXPECT_EQ(list.HasAllAsk(-1), c.anyMark);
        EXPECT_EQ(list.HasAllAsk(2), c.all2);
        EXPECT_EQ(list.HasAllAsk(0), c.all0);
    }
}

TEST(CalendarList, ChangeIdCopyAndCompare)
{
    OmbraBenIdList a;
    a.AddId(1);
    a.AddId(2);
    a.SetAsk(2, 1, 4);
    // Renaming 2 to 7 keeps the entry's place, index 1, and its mark.
    EXPECT_EQ(a.ChangeId(2, 7), 0);
    EXPECT_EQ(a[1], 7);
    EXPECT_EQ(a.GetAsk(7), 1);
    // Refused when the old id is not listed, and below when the new id is not a valid one.
    EXPECT_EQ(a.ChangeId(3, 8), -1);
    EXPECT_EQ(a.ChangeId(1, 0), -1);
    EXPECT_EQ(a.ChangeId(1, 7), 0);   // 7 is there: the entry of 1 goes
    EXPECT_EQ(a.GetCount(), 1);
    // When two entries fall together, the one already listed under the new id keeps its own mark.
    EXPECT_EQ(a.GetAsk(7), 1);

    OmbraBenIdList b;
    b.CopyFrom(a);
    EXPECT_EQ(b.Compare(a), 0);
    b.AddId(9);
    a.AddId(9);
    EXPECT_EQ(b.Compare(a), 0);
    // Now a holds 7 (state 1, login 4) and then 9. c gets the same two entries the other way
    // round: Compare looks at the order, SameEntries does not.
    OmbraBenIdList c;
    c.AddId(9);
    c.AddId(7);
    c.SetAsk(7, 1, 4);
    EXPECT_EQ(c.Compare(a), 1);   // same entries, other order
    EXPECT_EQ(c.SameEntries(a), 1);
    // Only the login changes, from 4 to 5. That is enough to make the entries differ.
    c.SetAsk(7, 1, 5);
    EXPECT_EQ(c.SameEntries(a), 0);
}

TEST(CalendarList, LongListsCompareInAnyOrder)
{
    OmbraBenIdList a, b;
    for (int i = 1; i <= 100; ++i) {
        a.AddId(i);
        // b runs backwards, from 100 down to 1, so nearly every entry has to be found at another
        // index.
        b.AddId(101 - i);
    }
    EXPECT_EQ(a.SameEntries(b), 1);
    EXPECT_EQ(a.IsWellFormed(), 1);
    // One mark among a hundred entries must still be noticed, although all the ids agree.
    b.SetAsk(50, 2, 1);
    EXPECT_EQ(a.SameEntries(b), 0);
}

// ---- external references

TEST(ExternalRefs, TextOfAtMost255Characters)
{
    OmbraObject::ExternalRef r;
    EXPECT_EQ(r.SetText(std::string(255, 'a').c_str()), 0);
    EXPECT_EQ(r.TextLength(), 255);
    // One character too many is refused as a whole, not cut to 255; the old text stays.
    EXPECT_EQ(r.SetText(std::string(256, 'b').c_str()), -1);
    EXPECT_EQ(r.TextLength(), 255);   // unchanged
    EXPECT_EQ(r.SetText(String(std::string(256, 'b').c_str())), -1);
    EXPECT_EQ(r.SetText(static_cast<const char*>(nullptr)), -1);

    OmbraTermin t;
    OmbraObject::ExternalRef unterminated;
    // Fills the whole array, so there is no terminating zero. Adding and changing must both detect
    // this within the array and refuse, leaving the count at 0.
    std::memset(unterminated.Text, 'x', sizeof(unterminated.Text));
    EXPECT_EQ(t.AddExternalRef(unterminated), -1);
    EXPECT_EQ(t.ChangeExternalRef(unterminated), -1);
    EXPECT_EQ(t.GetExternalRefCount(), 0);
}

TEST(ExternalRefs, FindChangeAndDelete)
{
    // The set mixes kinds on purpose: ab-12 and ab-14 are of kind 3, ab-13 has the same prefix but
    // kind 4.
    OmbraTermin t;
    t.AddExternalRef(Ref("UID-A", 1, 1));
    t.AddExternalRef(Ref("ab-12", 3));
    t.AddExternalRef(Ref("ab-13", 4));
    t.AddExternalRef(Ref("INST#5", 7));
    t.AddExternalRef(Ref("ab-14", 3));

    OmbraObject::ExternalRef found;
    EXPECT_TRUE(t.GetExternalRef("ab-14", 3, found));
    EXPECT_STREQ(found.Text, "ab-14");
    // Text and kind must both match; the text alone is not enough.
    EXPECT_FALSE(t.GetExternalRef("ab-14", 4, found));
    EXPECT_TRUE(t.GetExternalRef("", 3, found));   // no text: the first of the kind
    EXPECT_STREQ(found.Text, "ab-12");
    EXPECT_TRUE(t.GetExternalRef(nullptr, 1, found));
    EXPECT_STREQ(found.Text, "UID-A");

    // Text and kind identify the entry, the sequence number does not. UID-A of kind 1 is found and
    // its number goes from 1 to 2, with the count still at 5. UID-B below has no match and is
    // added.
    EXPECT_EQ(t.ChangeExternalRef(Ref("UID-A", 1, 2)), 0);   // replaces
    EXPECT_EQ(t.GetExternalRefCount(), 5);
    EXPECT_TRUE(t.GetExternalRef("UID-A", 1, found));
    EXPECT_EQ(found.SeqNo, 2);
    EXPECT_EQ(t.ChangeExternalRef(Ref("UID-B", 1, 1)), 0);   // appends
    EXPECT_EQ(t.GetExternalRefCount(), 6);

    // Removes ab-12 and ab-14 and returns how many went: 6 - 2 = 4 remain.
    EXPECT_EQ(t.DeleteExternalRefsPrefix("ab-", 3), 2);
    EXPECT_EQ(t.GetExternalRefCount(), 4);
    EXPECT_TRUE(t.GetExternalRef("ab-13", 4, found));   // other kind stays
    EXPECT_EQ(t.DeleteExternalRef("UID-B", 1), 1);
    EXPECT_EQ(t.DeleteExternalRef("UID-B", 1), 0);

    // The order of the others is kept.
    ASSERT_TRUE(t.GetExternalRef(0, found));
    // Three are left: UID-A, ab-13 and INST#5 at 0, 1 and 2, so index 3 is the first one that
    // fails.
    EXPECT_STREQ(found.Text, "UID-A");
    ASSERT_TRUE(t.GetExternalRef(2, found));
    EXPECT_STREQ(found.Text, "INST#5");
    EXPECT_FALSE(t.GetExternalRef(3, found));
    EXPECT_FALSE(t.GetExternalRef(-1, found));
    t.ClearExtRef();
    EXPECT_EQ(t.GetExternalRefCount(), 0);
}

// ---- reminder addresses

TEST(ReminderMail, AddressesComeBackByIndexUntilTheLast)
{
    OmbraErinnerung r;
    String address("unchanged");
    EXPECT_FALSE(r.GetEMail(0, address));
    // A failed call leaves the caller's string as it was.
    EXPECT_STREQ(address.GetS(), "unchanged");
    EXPECT_EQ(r.AddEMail("a@b"), 0);
    EXPECT_EQ(r.AddEMail(String("c@d")), 0);
    // Empty text, a line break inside the address and a null pointer are all refused, and none of
    // them counts: two addresses remain.
    EXPECT_EQ(r.AddEMail(""), -1);
    EXPECT_EQ(r.AddEMail(String()), -1);
    EXPECT_EQ(r.AddEMail("x\ny"), -1);
    EXPECT_EQ(r.AddEMail(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(r.GetEMailCount(), 2);
    ASSERT_TRUE(r.GetEMail(1, address));
    EXPECT_STREQ(address.GetS(), "c@d");
    // The first index past the end returns false, so a caller can count up until the call fails.
    EXPECT_FALSE(r.GetEMail(2, address));
    EXPECT_FALSE(r.GetEMail(-1, address));
    r.DeleteAllEMails();
    EXPECT_EQ(r.GetEMailCount(), 0);
    EXPECT_FALSE(r.GetEMail(0, address));
}

// ---- ids and status

TEST(ObjectIds, ANewObjectIdGivesTheObjectNewReminderAndRecurrenceParts)
{
    auto standup = MakeStandup();
    // The fixture's parts already have ids: 31 for the reminder and 55 for the recurrence, both
    // belonging to object 4712.
    EXPECT_EQ(standup->GetErinnerung().GetId(), 31);
    EXPECT_EQ(standup->GetErinnerung().GetObjectId(), 4712);
    standup->SetId(4712, 3);   // the same id: the parts stay
    EXPECT_EQ(standup->GetLinkedKalId(), 3);
    EXPECT_EQ(standup->GetErinnerung().GetId(), 31);
    EXPECT_EQ(standup->GetIdW(), 55);

    // With a different id both parts lose their own ids, which go to 0, and take 9000 as the
    // object they belong to. If they kept 31 and 55, two objects would claim the same parts.
    standup->SetId(9000, 0);
    EXPECT_EQ(standup->GetId(), 9000);
    EXPECT_EQ(standup->GetErinnerung().GetId(), 0);
    EXPECT_EQ(standup->GetErinnerung().GetObjectId(), 9000);
    EXPECT_EQ(standup->GetIdW(), 0);
    EXPECT_EQ(standup->GetObjectIdW(), 9000);

    // The same rule for the other two recurring classes, reached through the base class as general
    // code would do it.
    for (int type : {KalObjectAufgabeW, KalObjectEreignisW}) {
        auto o = KalObjectFactory::Create(type);
        o->GetWiederkehrend()->SetIdW(8);
        o->SetId(5, 0);
        EXPECT_EQ(o->GetWiederkehrend()->GetIdW(), 0);
        EXPECT_EQ(o->GetWiederkehrend()->GetObjectIdW(), 5);
    }
}

TEST(ObjectStatus, ClearStatusDropsConfirmationsAndImportState)
{
    auto t = MakeDesktopTermin();
    t->ClearStatus();
    const OmbraBenIdList& list = t->GetIdList();
    // Both calendars stay in their order; only their states and logins are cleared.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list[0], 3);
    EXPECT_EQ(list.GetAsk(3), 0);
    EXPECT_EQ(list.GetAskLogin(3), 0);
    EXPECT_EQ(list.HasAnyAsk(-1), 0);
    EXPECT_EQ(t->GetStatusImport(), 0);
    EXPECT_EQ(t->GetExternalRefCount(), 2);   // references are ClearExtRef's business
    EXPECT_EQ(t->GetMnr(), 1234);
}

TEST(ObjectStatus, SummaryMarksTravelButAreNotCompared)
{
    auto t = MakeDesktopTermin();
    EXPECT_EQ(t->GetSummaryMarks(), KalSummaryOpen | KalSummaryAccepted);

    // A calendar view keeps one calendar and the marks of the others.
    auto view = std::unique_ptr<OmbraObject>(t->GetCopy());
    // Once calendar 5 is removed, the list no longer tells its state. The summary marks are set
    // separately to keep that knowledge.
    view->GetIdList().RemoveId(5);
    view->SetSummaryMarks(KalSummaryDenied | 0x100);   // bits beyond the three are dropped
    EXPECT_EQ(view->GetSummaryMarks(), KalSummaryDenied);

    // Size, write and read have to use the same pair of arguments, here 0 and 3; the buffer is
    // exactly as long as GetStreamSize announces.
    std::vector<uint8_t> bytes(static_cast<size_t>(view->GetStreamSize(0, 3)));
    view->FillStream(bytes.data(), 0, 3);
    OmbraTermin back;
    const unsigned char* cursor = bytes.data();
    int32_t remaining = static_cast<int32_t>(bytes.size());
    ASSERT_EQ(back.ReadFromStream(cursor, remaining, 0, 3), 1);
    EXPECT_EQ(back.GetSummaryMarks(), KalSummaryDenied);

    // view still has its denied mark, back now has none, and Compare must report no difference.
    back.SetSummaryMarks(0);
    EXPECT_EQ(back.Compare(*view), 0);
}

}   // namespace
