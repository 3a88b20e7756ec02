// The reconciliation of single objects against a connection in memory: the decision table,
// the conflict choices, double, merge, references and stamps, the operation list, the report
// lines, and runs (including runs ended at every write) that converge.
#include <gtest/gtest.h>

#include "SyncFixture.h"

namespace {

using Texts = std::vector<std::string>;

String IdText(const String& prefix, int32_t id)
{
    String s(prefix);
    s.ZAdd(long(id));
    return s;
}

constexpr int32_t Base = SyncAppointments | SyncEvents | SyncTasks | SyncPrivate | SyncCreateLocal | SyncCreateRemote |
                         SyncDeleteLocal | SyncDeleteRemote;
constexpr int32_t RemoteKal = 900;
constexpr int32_t RemoteTeam = 901;

class SyncReconcileTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        pairs = {{office, RemoteKal}, {team, RemoteTeam}};
    }

    String SyncLocal(FakeRemote& remote, int32_t id, int32_t options)
    {
        std::unique_ptr<OmbraObject> local = Local(id);
        EXPECT_TRUE(local);
        String error =
            manager->SyncLocalObject(local->GetKalObjectType(), local.get(), &remote, options, pairs, warnings, 0);
        if (!error.Length() && remote.Batch)
            error = manager->ExecuteOperations(&remote, options, warnings);
        manager->ResetOperations();
        return error;
    }
    String SyncRemote(FakeRemote& remote, int32_t remoteId, int32_t options)
    {
        std::unique_ptr<OmbraObject> o = remote.Objects.at(remoteId)->GetCopy();
        String error = manager->SyncRemoteObject(o->GetKalObjectType(), o.get(), &remote, options, pairs, warnings);
        if (!error.Length() && remote.Batch)
            error = manager->ExecuteOperations(&remote, options, warnings);
        manager->ResetOperations();
        return error;
    }
    SyncCalendarPairs pairs;
    String warnings;
};

TEST_F(SyncReconcileTest, ReferencesAreReadByPrefixAndTheFirstCounts)
{
    std::unique_ptr<OmbraObject> o = SyncPartnerManager::NewObjectOfKind(KalObjectTermin);
    auto add = [&](const char* text, int kind, int seq) {
        OmbraObject::ExternalRef r;
        r.SetText(text);
        r.Kind = kind;
        r.SeqNo = seq;
        r.Datum = XDatum(1, 1, 2024);
        o->AddExternalRef(r);
    };
    add("ABC#77", 1, 1);    // another kind
    add("ABCD#88", 7, 2);   // another installation that starts alike
    add("ABC#12", 7, 3);
    add("ABC#13", 7, 4);
    SyncReference r = SyncPartnerManager::FindReference(o.get(), "ABC#");
    EXPECT_EQ(r.Id, 12);
    EXPECT_EQ(r.SeqNo, 3);
    EXPECT_EQ(SyncPartnerManager::FindReference(o.get(), "XYZ#").Id, 0);
    std::unique_ptr<OmbraObject> zero = SyncPartnerManager::NewObjectOfKind(KalObjectTermin);
    OmbraObject::ExternalRef z;
    z.SetText("ABC#0");
    z.Kind = 7;
    zero->AddExternalRef(z);
    EXPECT_EQ(SyncPartnerManager::FindReference(zero.get(), "ABC#").Id, 0);
}

TEST_F(SyncReconcileTest, TheChangeTest)
{
    struct Case {
        int seq;
        XDatum date;
        XTime time;
        int changed;
    } cases[] = {
        {5, XDatum(2, 6, 2024), XTime(10, 0), 0},   // the stamp itself
        {6, XDatum(2, 6, 2024), XTime(10, 0), 1},   // a greater number
        {4, XDatum(3, 6, 2024), XTime(9, 0), 1},    // a later day
        {5, XDatum(2, 6, 2024), XTime(10, 1), 1},   // the same day, later
        {5, XDatum(1, 6, 2024), XTime(23, 0), 0},   // an earlier day
    };
    SyncReference stamp;
    stamp.Id = 1;
    stamp.SeqNo = 5;
    stamp.Datum = XDatum(2, 6, 2024);
    stamp.Zeit = XTime(10, 0);
    for (const Case& c : cases) {
        std::unique_ptr<OmbraObject> o = SyncPartnerManager::NewObjectOfKind(KalObjectEreignis);
        o->SetSeqNoChange(c.seq);
        o->SetLastModified(c.date, c.time);
        EXPECT_EQ(SyncPartnerManager::IsChanged(o.get(), stamp), c.changed) << c.seq;
    }
}

// The decision table for an object synchronised once, then changed here, there, both or
// deleted there, under the conflict options.
TEST_F(SyncReconcileTest, TheDecisionTable)
{
    enum Remote { Found, Missing };
    enum Stamp { Plain, RemoteOlder, RemoteNewer, RemoteEqual };
    struct Case {
        const char* name;
        Remote remote;
        int localChanged;
        int remoteChanged;
        int32_t options;
        int ask;   // the conflict question's answer (with SyncConflictAsk)
        Stamp stamp;
        Texts local;   // Office afterwards
        Texts remoteAfter;
        const char* error;
    } cases[] = {
        {"unchanged", Found, 0, 0, Base | SyncConflictDouble, 0, Plain, {"Orig"}, {"Orig"}, ""},
        {"changed here", Found, 1, 0, Base | SyncConflictDouble, 0, Plain, {"Here"}, {"Here"}, ""},
        {"changed there", Found, 0, 1, Base | SyncConflictDouble, 0, Plain, {"There"}, {"There"}, ""},
        {"both, double", Found, 1, 1, Base | SyncConflictDouble, 0, Plain, {"Here", "There"}, {"Here", "There"}, ""},
        {"both, local counts", Found, 1, 1, Base | SyncConflictLocal, 0, Plain, {"Here"}, {"Here"}, ""},
        {"both, remote counts", Found, 1, 1, Base | SyncConflictRemote, 0, Plain, {"There"}, {"There"}, ""},
        {"both, ignore", Found, 1, 1, Base | SyncConflictIgnore, 0, Plain, {"Here"}, {"There"}, ""},
        {"both, last change here", Found, 1, 1, Base | SyncConflictLastChange, 0, RemoteOlder, {"Here"}, {"Here"}, ""},
        {"both, last change there",
         Found,
         1,
         1,
         Base | SyncConflictLastChange,
         0,
         RemoteNewer,
         {"There"},
         {"There"},
         ""},
        {"both, equal stamps", Found, 1, 1, Base | SyncConflictLastChange, 0, RemoteEqual, {"Here"}, {"Here"}, ""},
        {"both, asked: remote", Found, 1, 1, Base | SyncConflictAsk, 0x800, Plain, {"There"}, {"There"}, ""},
        {"both, asked: double",
         Found,
         1,
         1,
         Base | SyncConflictAsk,
         0x100,
         Plain,
         {"Here", "There"},
         {"Here", "There"},
         ""},
        {"both, asked: cancel", Found, 1, 1, Base | SyncConflictAsk, 0, Plain, {"Here"}, {"There"}, "Abort by user"},
        {"deleted there", Missing, 0, 0, Base | SyncConflictDouble, 0, Plain, {}, {}, ""},
        {"deleted there, no local deletes",
         Missing,
         0,
         0,
         (Base & ~SyncDeleteLocal) | SyncConflictDouble,
         0,
         Plain,
         {"Orig"},
         {},
         ""},
        {"deleted there, changed here, double",
         Missing,
         1,
         0,
         Base | SyncConflictDouble,
         0,
         Plain,
         {"Here"},
         {"Here"},
         ""},
        {"deleted there, changed here, local",
         Missing,
         1,
         0,
         Base | SyncConflictLocal,
         0,
         Plain,
         {"Here"},
         {"Here"},
         ""},
        {"deleted there, changed here, remote", Missing, 1, 0, Base | SyncConflictRemote, 0, Plain, {}, {}, ""},
        {"deleted there, changed here, ignore", Missing, 1, 0, Base | SyncConflictIgnore, 0, Plain, {"Here"}, {}, ""},
        {"deleted there, changed here, last change",
         Missing,
         1,
         0,
         Base | SyncConflictLastChange,
         0,
         Plain,
         {"Here"},
         {"Here"},
         ""},
        {"deleted there, changed here, last change, no creating there",
         Missing,
         1,
         0,
         (Base & ~SyncCreateRemote) | SyncConflictLastChange,
         0,
         Plain,
         {"Here"},
         {},
         ""},
        {"deleted there, changed here, asked: cancel",
         Missing,
         1,
         0,
         Base | SyncConflictAsk,
         0,
         Plain,
         {"Here"},
         {},
         "Abort by user"},
    };
    int n = 0;
    for (int batch = 0; batch < 2; ++batch) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (batch ? " (batch)" : ""));
            // A calendar pair and another installation of its own for each case.
            const int32_t calId = NewCalendar(("Case " + std::to_string(n)));
            pairs = {{calId, RemoteKal}};
            FakeRemote remote(("CASE" + std::to_string(n++)).c_str(), batch);
            ui.ConflictAnswer = c.ask;
            manager->NewPress();

            int32_t id = MakeLocal(KalObjectTermin, "Orig", calId);
            ASSERT_EQ(SyncLocal(remote, id, Base | SyncConflictDouble), "");
            ASSERT_EQ(remote.Objects.size(), 1u);
            int32_t rid = remote.Objects.begin()->first;
            ExpectPaired(remote, calId);

            if (c.localChanged)
                ChangeLocal(id, "Here");
            if (c.remote == Missing) {
                remote.Objects.clear();
            } else if (c.remoteChanged) {
                remote.Change(rid, "There");
                OmbraObject* r = remote.Objects.at(rid).get();
                std::unique_ptr<OmbraObject> l = Local(id);
                if (c.stamp == RemoteOlder)
                    r->SetLastModified(l->GetLastModifiedDate() - 1, XTime(1, 0));
                if (c.stamp == RemoteNewer)
                    r->SetLastModified(l->GetLastModifiedDate() + 1, XTime(1, 0));
                if (c.stamp == RemoteEqual) {
                    r->SetLastModified(l->GetLastModifiedDate(), l->GetLastModifiedTime());
                    r->SetSeqNoChange(l->GetSeqNoChange());
                }
            }
            EXPECT_EQ(std::string(SyncLocal(remote, id, c.options).GetS()), c.error);
            EXPECT_EQ(LocalTexts(calId), c.local);
            EXPECT_EQ(RemoteTexts(remote), c.remoteAfter);
            if (!*c.error && c.remote == Found && c.options != (Base | SyncConflictIgnore))
                ExpectPaired(remote, calId);
        }
    }
    EXPECT_EQ(warnings, String(""));
}

TEST_F(SyncReconcileTest, TheChoiceForAllConflictsIsAskedOncePerPress)
{
    FakeRemote remote("FORALL");
    int32_t a = MakeLocal(KalObjectTermin, "A");
    int32_t b = MakeLocal(KalObjectEreignis, "B");
    ASSERT_EQ(SyncLocal(remote, a, Base | SyncConflictAsk), "");
    ASSERT_EQ(SyncLocal(remote, b, Base | SyncConflictAsk), "");
    for (int32_t id : {a, b}) {
        ChangeLocal(id, "Here");
        int32_t rid = SyncPartnerManager::FindReference(Local(id).get(), "FORALL#").Id;
        remote.Change(rid, "There");
    }
    ui.ConflictAnswer = 0x800;
    ui.ForAll = 1;
    ASSERT_EQ(SyncLocal(remote, a, Base | SyncConflictAsk), "");
    ui.ConflictAnswer = 0;   // a question now would cancel
    ASSERT_EQ(SyncLocal(remote, b, Base | SyncConflictAsk), "");
    EXPECT_EQ(ui.Conflicts, 1);
    EXPECT_EQ(LocalTexts(office), (Texts{"There", "There"}));
    // A new press asks again.
    manager->NewPress();
    ChangeLocal(a, "Again");
    remote.Change(SyncPartnerManager::FindReference(Local(a).get(), "FORALL#").Id, "There again");
    EXPECT_EQ(SyncLocal(remote, a, Base | SyncConflictAsk), "Abort by user");
    EXPECT_EQ(ui.Conflicts, 2);
}

TEST_F(SyncReconcileTest, MembershipsMergeWhenNeitherSideChanged)
{
    FakeRemote remote("MERGE");
    int32_t id = MakeLocal(KalObjectAufgabe, "Task");
    ASSERT_EQ(SyncLocal(remote, id, Base), "");
    OmbraObject* r = remote.Objects.begin()->second.get();
    r->GetIdList().AddId(RemoteTeam);   // put into the other paired calendar there, stamp kept
    ASSERT_EQ(SyncLocal(remote, id, Base), "");
    EXPECT_TRUE(Local(id)->GetIdList().IsIdIn(team));
    EXPECT_TRUE(Local(id)->GetIdList().IsIdIn(office));
    ExpectPaired(remote, team);
    int writes = remote.Writes;
    ASSERT_EQ(SyncLocal(remote, id, Base), "");
    EXPECT_EQ(remote.Writes, writes);
}

TEST_F(SyncReconcileTest, ObjectsOfTheOtherSide)
{
    struct Case {
        const char* name;
        int deletedHere;
        int changedThere;
        int32_t options;
        Texts local;
        Texts remoteAfter;
    } cases[] = {
        {"new there", 0, 0, Base, {"There"}, {"There"}},
        {"new there, no local creating", 0, 0, Base & ~SyncCreateLocal, {}, {"There"}},
        {"deleted here", 1, 0, Base, {}, {}},
        {"deleted here, no remote deletes", 1, 0, Base & ~SyncDeleteRemote, {}, {"There"}},
        {"deleted here, changed there, double", 1, 1, Base | SyncConflictDouble, {"Changed"}, {"Changed"}},
        {"deleted here, changed there, local counts", 1, 1, Base | SyncConflictLocal, {}, {}},
        {"deleted here, changed there, ignore", 1, 1, Base | SyncConflictIgnore, {}, {"Changed"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t calId = NewCalendar(("Other " + std::to_string(n)));
        pairs = {{calId, RemoteKal}};
        FakeRemote remote(("OTHER" + std::to_string(n++)).c_str());
        int32_t rid = remote.Put(std::make_unique<OmbraEreignis>(), RemoteKal, "There")->GetId();
        if (c.deletedHere) {
            ASSERT_EQ(SyncRemote(remote, rid, Base), "");
            std::unique_ptr<OmbraObject> local = Engine().GetObjectById(
                SyncPartnerManager::FindReference(remote.Objects.at(rid).get(), manager->LocalPrefix()).Id);
            ASSERT_TRUE(local);
            ASSERT_EQ(Engine().DeleteObject(local.get()), 0);
            if (c.changedThere)
                remote.Change(rid, "Changed");
        }
        EXPECT_EQ(SyncRemote(remote, rid, c.options), "");
        EXPECT_EQ(LocalTexts(calId), c.local);
        EXPECT_EQ(RemoteTexts(remote), c.remoteAfter);
    }
}

// The reference of an object there that names an object here of another kind (a single object
// that became a recurring one, or a foreign reference) is no deletion here.
TEST_F(SyncReconcileTest, AReferenceToAnObjectOfAnotherKindDeletesNothing)
{
    FakeRemote remote("KINDS");
    pairs = {{office, RemoteKal}};
    int32_t event = MakeLocal(KalObjectEreignis, "Event here");
    OmbraObject* there = remote.Put(Engine().CreateObject(KalObjectTermin), RemoteKal, "Appointment there");
    OmbraObject::ExternalRef back;
    back.SetText(IdText(manager->LocalPrefix(), event));
    back.Kind = 7;
    back.SeqNo = there->GetSeqNoChange();
    back.Datum = there->GetLastModifiedDate();
    back.Zeit = there->GetLastModifiedTime();
    there->AddExternalRef(back);
    EXPECT_EQ(SyncRemote(remote, there->GetId(), Base), "");
    EXPECT_EQ(RemoteTexts(remote), (Texts{"Appointment there"}));
    EXPECT_TRUE(Local(event));
}

TEST_F(SyncReconcileTest, AnUnpairedCalendarIsNeverCopiedAndACopyWithReferencesGetsItsOwnCounterpart)
{
    FakeRemote remote("COPIES");
    pairs = {{office, RemoteKal}};
    int32_t outside = MakeLocal(KalObjectTermin, "Team only", team);
    EXPECT_EQ(SyncLocal(remote, outside, Base | SyncConflictDouble), "");
    EXPECT_TRUE(remote.Objects.empty());

    int32_t first = MakeLocal(KalObjectTermin, "First");
    ASSERT_EQ(SyncLocal(remote, first, Base), "");
    // A copy made here together with its references.
    std::unique_ptr<OmbraObject> copy = Local(first);
    copy->SetId(Engine().GetNextId(1), 0);
    SetTextOf(copy.get(), "Copy");
    ASSERT_EQ(Engine().SaveObject(copy.get()), 0);
    ASSERT_EQ(SyncLocal(remote, copy->GetId(), Base), "");
    EXPECT_EQ(RemoteTexts(remote), (Texts{"Copy", "First"}));
    ExpectPaired(remote, office);
}

TEST_F(SyncReconcileTest, TheOperationListGrowsByAHundredAndKeepsItsEntries)
{
    SyncOperationList list;
    EXPECT_EQ(list.GetCapacity(), 0);
    for (int i = 0; i < 101; ++i) {
        std::unique_ptr<OmbraObject> o = SyncPartnerManager::NewObjectOfKind(KalObjectAufgabe);
        o->SetId(i + 1, 0);
        list.Add(KalObjectAufgabe, i % 2, o.get(), i % 3 ? o.get() : nullptr, nullptr);
        EXPECT_EQ(list.GetCapacity(), i < 100 ? 100 : 200);
    }
    ASSERT_EQ(list.GetCount(), 101);
    for (int i = 0; i < 101; ++i) {
        EXPECT_EQ(list.GetObjectA(i)->GetId(), i + 1);
        EXPECT_EQ(list.GetObjectB(i) != nullptr, i % 3 != 0);
        EXPECT_EQ(list.GetOperation(i), i % 2);
        EXPECT_EQ(list.GetThird(i), nullptr);
        EXPECT_EQ(list.IsDone(i), 0);
    }
    list.SetDone(100);
    EXPECT_EQ(list.IsDone(100), 1);
}

TEST_F(SyncReconcileTest, TheSaveReportLines)
{
    std::unique_ptr<OmbraObject> task = SyncPartnerManager::NewObjectOfKind(KalObjectAufgabe);
    SetTextOf(task.get(), "Report me");
    String w;
    AppendSyncSaveReport(w, Engine(), KalObjectAufgabe, task.get(), 0,
                         {{0, office, 0}, {1, office, 0}, {3, 0, 0}, {4, team, 0}, {5, office, 0}, {9, 0, 0}}, 0);
    EXPECT_EQ(std::string(w.GetS()),
              "Errors occured during saving the following object:\r\n"
              " Task\r\n"
              " Report me\r\n"
              "Errors:\r\n"
              " The external object has been changed during the synchronisation.\r\n"
              " (The object will be ignored, but it may also happen, that the object will be doubled)\r\n"
              " Not enough rights for the following calendar:  Office\r\n"
              " Not enough rights.\r\n"
              " Not enough rihts to remove the object from the following calendar: Team\r\n"
              " No rights on private objects for calendar: Office\r\n");
    String d;
    AppendSyncSaveReport(d, Engine(), KalObjectAufgabe, task.get(), 1, {{0, office, 0}}, 1);
    EXPECT_EQ(std::string(d.GetS()),
              "Errors occured during deleting the following object:\r\n"
              " Task\r\n"
              " Report me\r\n"
              "Errors:\r\n"
              " The local object has been changed during the synchronisation.\r\n"
              " (The object will be ignored, but it may also happen, that the object will be doubled)\r\n");
}

TEST_F(SyncReconcileTest, TheConflictTexts)
{
    std::unique_ptr<OmbraObject> a = SyncPartnerManager::NewObjectOfKind(KalObjectAufgabe);
    std::unique_ptr<OmbraObject> b = SyncPartnerManager::NewObjectOfKind(KalObjectAufgabe);
    SetTextOf(a.get(), "Mine");
    SetTextOf(b.get(), "Theirs");
    b->GetIdList().AddId(4);   // calendars are not named as a difference
    String l, r, d;
    SyncConflictTexts(KalObjectAufgabe, a.get(), b.get(), l, r, d);
    EXPECT_EQ(std::string(l.GetS()), "Task\r\nMine");
    EXPECT_EQ(std::string(r.GetS()), "Task\r\nTheirs");
    EXPECT_EQ(std::string(d.GetS()), "Content");
    SyncConflictTexts(KalObjectAufgabe, nullptr, b.get(), l, r, d);
    EXPECT_EQ(std::string(l.GetS()), "Deleted");
    EXPECT_EQ(std::string(d.GetS()), "Deleted");
}

}   // namespace
