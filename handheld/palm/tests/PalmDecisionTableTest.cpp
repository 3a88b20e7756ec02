// The handheld pass's decision tables, one case per row: the state of the desktop and of the
// handheld, the row taken, and what both sides hold afterwards.
#include "PalmDesktopPass.h"
#include "PalmLinks.h"
#include "PalmSyncTestSupport.h"

#include <functional>

namespace {

// Runs each row of the datebook decision table as one parameterised test. A RowCase names the row
// it expects and brings two functions: setup puts the desktop object and the handheld record of a
// Pair into the state under test, and check looks at both sides afterwards. Between the two, the
// test opens DatebookDB, synchronises that one record and compares the row taken. The fixture
// supplies the edits and lookups these functions use. All setups except A8 and M14 start from
// LinkedPair; those two begin with a record that has no object, so object stays 0 in their Pair.
struct Pair {
    int32_t object = 0;
    uint32_t record = 0;
};

// RowCase is the parameter type of this class and also names the class in its function types, so
// one of the two has to be declared ahead. References in a function signature need no complete
// type.
class PalmDecisionTable;

// The part of name before the first space becomes the name of the test, so it must be unique and
// hold only letters and digits. setup fills in the Pair; check receives it read-only, after the
// session has been closed.
struct RowCase {
    const char* name;
    PalmSyncRow row;
    std::function<void(PalmDecisionTable&, Pair&)> setup;
    std::function<void(PalmDecisionTable&, const Pair&)> check;
};

// GoogleTest prints a parameter through this operator; without it a failing row would be reported
// as raw bytes instead of its name.
std::ostream& operator<<(std::ostream& out, const RowCase& c)
{
    return out << c.name;
}

class PalmDecisionTable : public PalmSyncFixture, public testing::WithParamInterface<RowCase> {
public:
    // An appointment of the synchronised calendar, sent to the handheld by the desktop pass and
    // linked with its record.
    Pair LinkedPair(const char* text = "Meeting")
    {
        Pair p;
        p.object = AddAppointment(text, Day(18, 12, 2026), XTime(10, 0), XTime(11, 0));
        // The pass creates both the record and the link, so a row starts from two sides that
        // agree. The session is closed again before the row makes its edits; the test opens its
        // own later.
        DatebookDesktopPass(Open("DatebookDB"));
        Close();
        // The pass has just added the record, so it is taken from the end of the list. The check
        // below confirms that its link leads to the new object.
        p.record = Datebook().records.back().id;
        EXPECT_EQ(LinkedObject(p.record, PalmLinkDatebook), p.object);
        return p;
    }
    // The desktop edit of a linked object that does not count as a change since the link.
    void QuietEdit(int32_t id, const char* text)
    {
        EditText(id, text);
        // The refresh has to follow the edit: it brings the link up to the object's new state, so
        // the edit no longer shows as a change. Done the other way round, the object would count
        // as changed.
        RefreshLink(id, PalmLinkDatebook);
    }
    void QuietLeave(int32_t id)
    {
        LeaveCalendar(id);
        // Leaves the object out of the calendar but unchanged since the link, which is what
        // separates M7 to M9 from M6 and M10, where LeaveCalendar alone counts as a change.
        RefreshLink(id, PalmLinkDatebook);
    }
    bool RecordExists(uint32_t id) { return Datebook().Find(id) != nullptr; }
    // The record must exist, since the result of Find is dereferenced at once; the rows that call
    // this assert RecordExists first.
    uint8_t Attributes(uint32_t id) { return Datebook().Find(id)->attributes; }
    size_t ObjectCount() { return AllObjects().size(); }
    // The object other than p.object (a new one made from the record).
    int32_t Other(const Pair& p)
    {
        for (int32_t id : AllObjects())
            if (id != p.object)
                return id;
        return 0;
    }
    // Needs the id of an existing object. firstKal is the calendar that takes part in the
    // synchronisation.
    bool InCalendar(int32_t id) { return Object(id)->GetIdList().IsIdIn(firstKal); }
};

const uint8_t Del = PalmRecDeleted, Arch = PalmRecArchived;
using T = PalmDecisionTable;

const RowCase Rows[] = {
    {"D1 deleted on both sides", PalmRowD1,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.DeleteObject(p.object);
         // The text is the one already synchronised, so the deletion mark is the only difference
         // on the handheld side.
         t.EditDatebookRecord(p.record, "Meeting", Del);
     },
     [](T& t, const Pair& p) {
         EXPECT_FALSE(t.RecordExists(p.record));
         int32_t left = 0;
         EXPECT_EQ(FindExternalRef(*t.engine, PalmLinkText(T::Partner, p.record).c_str(), &left), 0);
     }},
    {"D2 deleted on the handheld, changed on the desktop", PalmRowD2,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.EditText(p.object, "Desk");
         t.EditDatebookRecord(p.record, "Meeting", Del);
     },
     [](T& t, const Pair& p) {
         // The desktop change outweighs the deletion: the record comes back with the desktop text,
         // loses its mark and keeps the same link. The assertion stops the row here if the record
         // is gone, because the next lines read it.
         ASSERT_TRUE(t.RecordExists(p.record));
         EXPECT_EQ(t.DatebookRecord(p.record).description, "Desk");
         EXPECT_EQ(t.Attributes(p.record) & Del, 0);
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebook), p.object);
     }},
    {"D3 deleted on the handheld, unchanged on the desktop", PalmRowD3,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.EditDatebookRecord(p.record, "Meeting", Del);
     },
     [](T& t, const Pair& p) {
         EXPECT_FALSE(t.RecordExists(p.record));
         // Without a desktop change the deletion goes through to the object. The link and the
         // stored fingerprint must go as well, so nothing remains of the pair.
         EXPECT_EQ(t.Object(p.object), nullptr);
         int32_t left = 0;
         EXPECT_EQ(FindExternalRef(*t.engine, PalmLinkText(T::Partner, p.record).c_str(), &left), 0);
         EXPECT_EQ(ReadFingerprint(t.Fs(), p.object, T::Partner), "");
     }},
    {"D4 deleted on the handheld, object left the calendar", PalmRowD4,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.LeaveCalendar(p.object);
         t.EditDatebookRecord(p.record, "Meeting", Del);
     },
     [](T& t, const Pair& p) {
         EXPECT_FALSE(t.RecordExists(p.record));
         // Unlike in D3 the object survives, because it had left the calendar; only the record and
         // the link between them are removed.
         EXPECT_EQ(t.TextOf(p.object), "Meeting");
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebook), 0);
     }},
    {"A1 archived, both changed alike", PalmRowA1,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.EditText(p.object, "Both");
         t.EditDatebookRecord(p.record, "Both", Arch);
     },
     [](T& t, const Pair& p) {
         EXPECT_FALSE(t.RecordExists(p.record));
         // The same object is kept and its link changes type from datebook to archived. A count of
         // 1 shows that equal changes do not produce a second copy.
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebookArchived), p.object);
         EXPECT_EQ(t.ObjectCount(), 1u);
     }},
    {"A2 archived, both changed differently", PalmRowA2,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.EditText(p.object, "Desk");
         t.EditDatebookRecord(p.record, "Hand", Arch);
     },
     [](T& t, const Pair& p) {
         ASSERT_TRUE(t.RecordExists(p.record));
         EXPECT_EQ(t.Attributes(p.record) & Arch, 0);
         // The conflict is solved by keeping both texts. The handheld version becomes a new object
         // with the archived link, while the desktop object keeps its own text and loses its link;
         // the record stays, no longer marked as archived.
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebook), 0);
         int32_t made = t.LinkedObject(p.record, PalmLinkDatebookArchived);
         EXPECT_NE(made, p.object);
         EXPECT_EQ(t.TextOf(made), "Hand");
         EXPECT_EQ(t.TextOf(p.object), "Desk");
     }},
    {"A3 archived, changed on the desktop only", PalmRowA3,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.EditText(p.object, "Desk");
         t.EditDatebookRecord(p.record, "Meeting", Arch);
     },
     [](T& t, const Pair& p) {
         ASSERT_TRUE(t.RecordExists(p.record));
         // Only the desktop text is new, so it overrules the archiving: the record takes the text,
         // drops its mark and stays linked as before.
         EXPECT_EQ(t.DatebookRecord(p.record).description, "Desk");
         EXPECT_EQ(t.Attributes(p.record) & Arch, 0);
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebook), p.object);
     }},
    {"A4 archived, desktop changed and left the calendar", PalmRowA4,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.LeaveCalendar(p.object);
         t.EditDatebookRecord(p.record, "Meeting", Arch);
     },
     [](T& t, const Pair& p) {
         EXPECT_FALSE(t.RecordExists(p.record));
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebook), 0);
         int32_t made = t.LinkedObject(p.record, PalmLinkDatebookArchived);
         EXPECT_NE(made, 0);
         // The old object is outside the calendar and is not reused; the archived version gets an
         // object of its own.
         EXPECT_NE(made, p.object);
     }},
    {"A5 archived, unchanged on the desktop", PalmRowA5,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         // The text is changed together with the mark, so the check can tell that the handheld
         // content reaches the object before its link turns into an archived one.
         t.EditDatebookRecord(p.record, "Kept", Arch);
     },
     [](T& t, const Pair& p) {
         EXPECT_FALSE(t.RecordExists(p.record));
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebookArchived), p.object);
         EXPECT_EQ(t.TextOf(p.object), "Kept");
     }},
    {"A6 archived, its object deleted on the desktop", PalmRowA6,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.DeleteObject(p.object);
         t.EditDatebookRecord(p.record, "Meeting", Arch);
     },
     [](T& t, const Pair& p) {
         EXPECT_FALSE(t.RecordExists(p.record));
         // With its object gone, the archived record is still not lost: a new object is made for
         // it. The search further down must find nothing although this new object is linked with
         // the record, so it is the link of the deleted object that has to be gone.
         int32_t made = t.LinkedObject(p.record, PalmLinkDatebookArchived);
         EXPECT_NE(made, 0);
         int32_t left = 0;
         EXPECT_EQ(FindExternalRef(*t.engine, PalmLinkText(T::Partner, p.record).c_str(), &left), 0);
     }},
    {"A7 archived, archived before", PalmRowA7,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         // Puts the pair into the state an earlier archiving leaves behind: the object exists, but
         // its link is already of the archived type.
         t.RetypeLink(p.object, PalmLinkDatebook, PalmLinkDatebookArchived);
         t.EditDatebookRecord(p.record, "Meeting", Arch);
     },
     [](T& t, const Pair& p) {
         EXPECT_FALSE(t.RecordExists(p.record));
         // Archiving the same record again must not add a second object.
         EXPECT_EQ(t.ObjectCount(), 1u);
     }},
    {"A8 archived, never synchronised", PalmRowA8,
     [](T& t, Pair& p) { p.record = t.AddDatebookRecord("Old", Day(2, 2, 2026), XTime(8, 0), XTime(9, 0), Arch); },
     [](T& t, const Pair& p) {
         EXPECT_FALSE(t.RecordExists(p.record));
         int32_t made = t.LinkedObject(p.record, PalmLinkDatebookArchived);
         EXPECT_EQ(t.TextOf(made), "Old");
     }},
    {"M1 changed alike on both sides", PalmRowM1,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.EditText(p.object, "Both");
         t.EditDatebookRecord(p.record, "Both");
     },
     [](T& t, const Pair& p) {
         EXPECT_EQ(t.ObjectCount(), 1u);
         auto o = t.Object(p.object);
         OmbraObject::ExternalRef link;
         ASSERT_TRUE(o->GetExternalRef(PalmLinkText(T::Partner, p.record).c_str(), PalmLinkDatebook, link));
         // Equal edits need no copying, but the link still has to be refreshed. Otherwise the
         // object would count as changed again in the next run.
         EXPECT_FALSE(IsChangedSinceSync(*o, link));
         EXPECT_EQ(t.DatebookRecord(p.record).description, "Both");
     }},
    {"M2 changed differently on both sides", PalmRowM2,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.EditText(p.object, "Desk");
         t.EditDatebookRecord(p.record, "Hand");
     },
     [](T& t, const Pair& p) {
         EXPECT_EQ(t.ObjectCount(), 2u);
         EXPECT_EQ(t.TextOf(p.object), "Desk");
         // The record now belongs to the new object with the handheld text. The old object is left
         // without a link, and that is why the following desktop pass sends it over as a second
         // record. Opening the database here is possible because check runs after Close.
         EXPECT_EQ(t.TextOf(t.LinkedObject(p.record, PalmLinkDatebook)), "Hand");
         // The desktop version goes to the handheld as a new record in the desktop pass.
         DatebookDesktopPass(t.Open("DatebookDB"));
         EXPECT_EQ(t.Datebook().records.size(), 2u);
         EXPECT_EQ(t.DatebookRecord(t.Datebook().records.back().id).description, "Desk");
     }},
    {"M3 changed on the handheld", PalmRowM3,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.EditDatebookRecord(p.record, "Hand");
     },
     [](T& t, const Pair& p) {
         EXPECT_EQ(t.TextOf(p.object), "Hand");
         EXPECT_EQ(t.ObjectCount(), 1u);
     }},
    {"M4 changed on the desktop", PalmRowM4,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.EditText(p.object, "Desk");
         // The record is written again with the synchronised text, so its content is unchanged and
         // the row taken has to be the one for a desktop change.
         t.EditDatebookRecord(p.record, "Meeting");
     },
     [](T& t, const Pair& p) { EXPECT_EQ(t.DatebookRecord(p.record).description, "Desk"); }},
    {"M5 unchanged", PalmRowM5, [](T& t, Pair& p) { p = t.LinkedPair(); },
     [](T& t, const Pair& p) {
         EXPECT_EQ(t.TextOf(p.object), "Meeting");
         EXPECT_EQ(t.DatebookRecord(p.record).description, "Meeting");
     }},
    {"M6 out of the calendar, changed on both sides", PalmRowM6,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         // There is no link refresh here, so leaving the calendar counts as the desktop's change.
         t.LeaveCalendar(p.object);
         t.EditDatebookRecord(p.record, "Hand");
     },
     [](T& t, const Pair& p) {
         EXPECT_EQ(t.ObjectCount(), 2u);
         EXPECT_EQ(t.TextOf(t.LinkedObject(p.record, PalmLinkDatebook)), "Hand");
     }},
    {"M7 out of the calendar, handheld changed into the object's content", PalmRowM7,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         // The object gets the text the record will have, and both desktop steps are quiet. Only
         // the handheld shows a change, and its new content already equals the object's.
         t.QuietEdit(p.object, "Both");
         t.QuietLeave(p.object);
         t.EditDatebookRecord(p.record, "Both");
     },
     [](T& t, const Pair& p) {
         // Equal content lets the object return to the calendar under its old link instead of a
         // second one being made. M8 differs only in the text and ends with two objects.
         EXPECT_TRUE(t.InCalendar(p.object));
         EXPECT_EQ(t.ObjectCount(), 1u);
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebook), p.object);
     }},
    {"M8 out of the calendar, handheld changed", PalmRowM8,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.QuietLeave(p.object);
         t.EditDatebookRecord(p.record, "Hand");
     },
     [](T& t, const Pair& p) {
         EXPECT_EQ(t.ObjectCount(), 2u);
         EXPECT_EQ(t.TextOf(t.LinkedObject(p.record, PalmLinkDatebook)), "Hand");
         EXPECT_FALSE(t.InCalendar(p.object));
     }},
    {"M9 out of the calendar, unchanged", PalmRowM9,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.QuietLeave(p.object);
     },
     [](T& t, const Pair& p) {
         // Nothing has changed on either side, so the record brings its object back into the
         // calendar.
         EXPECT_TRUE(t.InCalendar(p.object));
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebook), p.object);
     }},
    {"M10 changed out of the calendar", PalmRowM10,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.LeaveCalendar(p.object);
     },
     [](T& t, const Pair& p) {
         // Against M9 the only difference is the missing refresh: leaving now counts as a change,
         // so the record is removed and the object lives on without a link.
         EXPECT_FALSE(t.RecordExists(p.record));
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebook), 0);
         EXPECT_EQ(t.TextOf(p.object), "Meeting");
     }},
    {"M11 deleted on the desktop, changed on the handheld", PalmRowM11,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.DeleteObject(p.object);
         t.EditDatebookRecord(p.record, "Hand");
     },
     [](T& t, const Pair& p) {
         EXPECT_TRUE(t.RecordExists(p.record));
         // A change on the handheld outweighs the deletion on the desktop, and the record gets a
         // new object. In M12 the record is unchanged, and the deletion wins.
         EXPECT_EQ(t.TextOf(t.LinkedObject(p.record, PalmLinkDatebook)), "Hand");
         int32_t left = 0;
         EXPECT_EQ(FindExternalRef(*t.engine, PalmLinkText(T::Partner, p.record).c_str(), &left), 0);
     }},
    {"M12 deleted on the desktop, unchanged on the handheld", PalmRowM12,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.DeleteObject(p.object);
     },
     [](T& t, const Pair& p) {
         EXPECT_FALSE(t.RecordExists(p.record));
         EXPECT_EQ(t.ObjectCount(), 0u);
     }},
    {"M13 archived before, changed on the handheld", PalmRowM13,
     [](T& t, Pair& p) {
         p = t.LinkedPair();
         t.RetypeLink(p.object, PalmLinkDatebook, PalmLinkDatebookArchived);
         t.EditDatebookRecord(p.record, "Hand");
     },
     [](T& t, const Pair& p) {
         EXPECT_EQ(t.TextOf(p.object), "Hand");
         // The handheld text still reaches the object, but the link keeps its archived type and
         // does not turn back into a datebook link.
         EXPECT_EQ(t.LinkedObject(p.record, PalmLinkDatebookArchived), p.object);
     }},
    {"M14 new on the handheld", PalmRowM14,
     [](T& t, Pair& p) { p.record = t.AddDatebookRecord("New", Day(3, 3, 2027), XTime(8, 0), XTime(9, 0)); },
     [](T& t, const Pair& p) {
         int32_t made = t.LinkedObject(p.record, PalmLinkDatebook);
         EXPECT_EQ(t.TextOf(made), "New");
         EXPECT_TRUE(t.InCalendar(made));
         // The fingerprint is stored along with the new object, so later runs have something to
         // compare the record with.
         EXPECT_NE(ReadFingerprint(t.Fs(), made, T::Partner), "");
     }},
};

TEST_P(PalmDecisionTable, RowOfTheTable)
{
    const RowCase& c = GetParam();
    Pair p;
    c.setup(*this, p);
    // A fatal assertion inside a helper ends only that helper, so the test has to stop here itself
    // before it synchronises a half-built state.
    ASSERT_FALSE(HasFatalFailure());
    PalmSyncContext& run = Open("DatebookDB");
    EXPECT_EQ(SyncRecord(p.record), 1);
    // The row is compared as well as the outcome, since different rows can leave the same state
    // behind. The context is read before Close.
    EXPECT_EQ(run.lastRow, c.row);
    EXPECT_TRUE(run.ok);
    // Whatever the row did, each lock taken on the engine must have been released again.
    EXPECT_EQ(engine->GetLockDepth(), 0);
    Close();
    c.check(*this, p);
}

INSTANTIATE_TEST_SUITE_P(Datebook, PalmDecisionTable, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<RowCase>& info) {
                             std::string name = info.param.name;
                             // Test names may not contain spaces, so "D1 deleted on both sides"
                             // becomes "D1". A name without a space is taken whole.
                             return name.substr(0, name.find(' '));
                         });

}   // namespace
