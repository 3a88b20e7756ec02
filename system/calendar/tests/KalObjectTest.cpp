// Calendar objects in the calendar data: every part stored and read back in one transaction,
// the change sequence number and stamp, conflicts between engine objects, deletion, external
// references, and the rights that a checked save applies.
#include "KalTestSupport.h"

#include "KalObjectDb.h"
#include "KalRows.h"
#include "KalSchema.h"
#include "TransManager.h"

#include <atomic>
#include <thread>

namespace {

class KalObjectTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        k = Engine();
        ASSERT_EQ(k->Login("admin", AdminPassword), 1);
        second = AddCalendar(*k, "Second");
    }
    long Rows(long table, long objectId)
    {
        TBed cond(1, TBed::Equal, objectId);
        KalSelect sel(fs, table, &cond);
        return sel.Count();
    }
    // Gives the object every part: two calendars with marks, references, a reminder, a note.
    void Dress(OmbraObject& o)
    {
        o.GetIdList().AddId(second);
        o.GetIdList().SetAsk(second, 1, adminId);
        OmbraObject::ExternalRef ref;
        ref.SetText(("uid-" + std::to_string(o.GetId())).c_str());
        ref.Kind = 1;
        ref.Datum = Day(3, 3, 2026);
        ref.Zeit = XTime(10, 11, 12);
        ref.SeqNo = 4;
        o.AddExternalRef(ref);
        ref.SetText("outlook-entry");
        ref.Kind = 2;
        o.AddExternalRef(ref);
        o.GetErinnerung().SetDatum(Day(1, 3, 2026));
        o.GetErinnerung().SetZeit(XTime(8, 30));
        o.GetErinnerung().SetTyp(2);
        o.GetErinnerung().SetValid(1);
        o.GetErinnerung().AddEMail("a@example.org");
        o.GetErinnerung().AddEMail("b@example.org");
        o.SetNotiz(std::string(3000, 'n').c_str());
        o.SetPrivate(1);
        o.SetMnr(7, 8);
        o.SetCarriedValue1(-5);
        o.SetCarriedValue2(99);
        o.SetStatusImport(1);
    }
    std::unique_ptr<OmbraKalender> k;
    int32_t second = 0;
};

TEST_F(KalObjectTest, EveryKindKeepsAllItsPartsThroughSaveAndLoad)
{
    k->SetDatum(Day(2, 3, 2026));
    for (int32_t kind = KalObjectTermin; kind <= KalObjectAufgabeW; ++kind) {
        std::unique_ptr<OmbraObject> o = k->CreateObject(kind);
        ASSERT_NE(o, nullptr);
        Dress(*o);
        if (OmbraWiederkehrend* w = o->GetWiederkehrend()) {
            w->SetTypW(2);
            w->SetParamW(0, 2);
            w->SetParamW(1, 1 | 4);
            w->SetEndW(Day(30, 6, 2026));
        }
        ASSERT_EQ(k->SaveObject(o.get()), 0) << kind << TakeErrorText();
        int32_t gotKind = 0;
        auto loaded = Engine()->GetObjectById(o->GetId(), &gotKind);
        ASSERT_NE(loaded, nullptr) << kind;
        EXPECT_EQ(gotKind, kind);
        KalObjectDb::AlignInstance(*loaded, *o);
        EXPECT_EQ(loaded->Compare(*o), 0) << "kind " << kind;
        EXPECT_EQ(loaded->GetIdList().Compare(o->GetIdList()), 0);
        EXPECT_EQ(loaded->GetIdList().GetAskLogin(second), adminId);
        EXPECT_EQ(loaded->GetSeqNoChange(), o->GetSeqNoChange());
        EXPECT_TRUE(loaded->GetLastModifiedDate().IsValid());
        EXPECT_EQ(loaded->GetNotizLength(), 3000);
        EXPECT_EQ(loaded->GetErinnerung().GetEMailCount(), 2);
        EXPECT_EQ(loaded->GetCarriedValue1(), o->GetCarriedValue1());
        // Load through the object class itself; a class of another family is refused.
        std::unique_ptr<OmbraObject> same = k->CreateObject(kind);
        EXPECT_EQ(same->Load(fs, o->GetId()), 0);
        KalObjectDb::AlignInstance(*same, *o);
        EXPECT_EQ(same->Compare(*o), 0);
        OmbraTermin wrongFamily;
        if (KalSchema::ObjectTableOf(kind) != KalTable::Appointment) {
            EXPECT_NE(wrongFamily.Load(fs, o->GetId()), 0);
            TakeErrorText();
        }
    }
}

TEST_F(KalObjectTest, TheChangeSequenceNumberRisesByTwoOnEveryChangeOfContent)
{
    auto t = k->CreateTermin();
    ASSERT_EQ(k->SaveObject(t.get()), 0);
    const int32_t seq0 = t->GetSeqNoChange();
    EXPECT_TRUE(t->GetLastModifiedDate().IsValid());

    t->SetText("changed");
    ASSERT_EQ(k->SaveObject(t.get()), 0);
    EXPECT_EQ(t->GetSeqNoChange(), seq0 + 2);

    // Only references or the import state: no new number.
    OmbraObject::ExternalRef ref;
    ref.SetText("x");
    ref.Kind = 7;
    t->AddExternalRef(ref);
    t->SetStatusImport(1);
    ASSERT_EQ(k->SaveObject(t.get()), 0);
    EXPECT_EQ(t->GetSeqNoChange(), seq0 + 2);

    // A number the caller set (a synchronisation) is stored as it is.
    t->SetText("from the other side");
    t->SetSeqNoChange(41);
    ASSERT_EQ(k->SaveObject(t.get()), 0);
    EXPECT_EQ(k->GetObjectById(t->GetId())->GetSeqNoChange(), 41);
    // The plain Save of the class keeps everything as given.
    t->SetText("plain");
    ASSERT_EQ(t->Save(fs), 0);
    EXPECT_EQ(k->GetObjectById(t->GetId())->GetSeqNoChange(), 41);
}

TEST_F(KalObjectTest, DeleteRemovesEveryPartAndLeavesTheReferencesBehind)
{
    auto e = k->CreateEreignis();
    Dress(*e);
    ASSERT_EQ(k->SaveObject(e.get()), 0);
    const int32_t id = e->GetId();
    EXPECT_EQ(Rows(KalTable::ObjectCalendar, id), 2);
    EXPECT_EQ(Rows(KalTable::ObjectRef, id), 2);
    EXPECT_EQ(Rows(KalTable::Reminder, id), 1);
    int32_t kind = 0;
    auto found = k->GetObjectByExtRef(("uid-" + std::to_string(id)).c_str(), 1, &kind);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetId(), id);
    EXPECT_EQ(kind, KalObjectEreignis);
    EXPECT_EQ(k->GetObjectByExtRef("outlook-entry", 1), nullptr);   // the kind counts
    EXPECT_EQ(k->GetObjectByExtRef("uid-", 1), nullptr);            // the whole text counts

    ASSERT_EQ(k->DeleteEreignis(e.get()), 0);
    EXPECT_EQ(k->GetObjectById(id), nullptr);
    EXPECT_EQ(Rows(KalTable::Event, id), 0);
    EXPECT_EQ(Rows(KalTable::ObjectCalendar, id), 0);
    EXPECT_EQ(Rows(KalTable::ObjectRef, id), 0);
    EXPECT_EQ(Rows(KalTable::Reminder, id), 0);
    EXPECT_EQ(Rows(KalTable::ExternalRef, id), 2);
    EXPECT_EQ(k->GetObjectByExtRef("outlook-entry", 2), nullptr);
    // Deleting again is no error.
    EXPECT_EQ(k->DeleteEreignis(e.get()), 0);
}

TEST_F(KalObjectTest, ANewObjectSavedOverPartsLeftUnderItsIdTakesThemOver)
{
    // Parts without their object row (as a damaged or half-copied folder may hold them).
    auto old = k->CreateTermin();
    Dress(*old);
    ASSERT_EQ(k->SaveObject(old.get()), 0);
    const int32_t id = old->GetId();
    {
        KalKey key;
        key.Long(id);
        KalRow row = KalRow::ByKey(fs, KalTable::Appointment, key.Data());
        ASSERT_TRUE(row && !row.IsNew());
        ASSERT_EQ(row.Delete(), 0);
    }
    ASSERT_EQ(k->GetObjectById(id), nullptr);
    // A new object under that id is stored over them, not beside them.
    OmbraEreignis e;
    e.SetId(id, 0);
    e.SetVon(Day(4, 4, 2026));
    e.SetBis(Day(5, 4, 2026));
    e.GetIdList().AddId(firstKal);
    OmbraObject::ExternalRef ref;
    ref.SetText("uid-new");
    ref.Kind = 1;
    e.AddExternalRef(ref);
    e.GetErinnerung().SetDatum(Day(3, 4, 2026));
    e.GetErinnerung().SetValid(1);
    ASSERT_EQ(k->SaveObject(&e), 0) << TakeErrorText();
    int32_t kind = 0;
    auto loaded = Engine()->GetObjectById(id, &kind);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(kind, KalObjectEreignis);
    EXPECT_EQ(loaded->Compare(e), 0);
    EXPECT_EQ(loaded->GetIdList().GetCount(), 1);
    EXPECT_EQ(loaded->GetIdList()[0], firstKal);
    EXPECT_EQ(loaded->GetExternalRefCount(), 1);
    EXPECT_EQ(k->GetObjectByExtRef("uid-new", 1)->GetId(), id);
    EXPECT_EQ(k->GetObjectByExtRef(("uid-" + std::to_string(id)).c_str(), 1), nullptr);
    EXPECT_EQ(Rows(KalTable::Reminder, id), 1);
}

TEST_F(KalObjectTest, AnObjectThatChangesFamilyLeavesItsOldTable)
{
    auto t = k->CreateTermin();
    Dress(*t);
    ASSERT_EQ(k->SaveObject(t.get()), 0);
    OmbraEreignis e;
    e.SetId(t->GetId(), 0);
    e.SetVon(Day(1, 1, 2026));
    e.SetBis(Day(1, 1, 2026));
    e.GetIdList().AddId(firstKal);
    ASSERT_EQ(k->SaveObject(&e), 0);
    int32_t kind = 0;
    auto loaded = k->GetObjectById(t->GetId(), &kind);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(kind, KalObjectEreignis);
    EXPECT_EQ(Rows(KalTable::Appointment, t->GetId()), 0);
    EXPECT_EQ(Rows(KalTable::ObjectCalendar, t->GetId()), 1);
    EXPECT_EQ(Rows(KalTable::Reminder, t->GetId()), 0);
}

TEST_F(KalObjectTest, ASaveIsPartOfTheCallersTransactionAndDropsWithIt)
{
    auto t = k->CreateTermin();
    Dress(*t);
    ASSERT_EQ(k->LockTables(0), 0);
    ASSERT_EQ(k->SaveObject(t.get()), 0);
    EXPECT_NE(k->GetObjectById(t->GetId()), nullptr);   // the transaction sees its own work
    DataBase::TM->abortsubtransaction();
    EXPECT_EQ(k->UnLockTables(), 0);   // nothing left to end
    EXPECT_EQ(k->GetObjectById(t->GetId()), nullptr);
    EXPECT_EQ(Rows(KalTable::ObjectCalendar, t->GetId()), 0);
    EXPECT_EQ(Rows(KalTable::Reminder, t->GetId()), 0);
    // With the lock ended normally, both saves are stored together.
    auto a = k->CreateAufgabe();
    ASSERT_EQ(k->LockTables(0), 0);
    ASSERT_EQ(k->SaveObject(t.get()), 0);
    ASSERT_EQ(k->SaveObject(a.get()), 0);
    ASSERT_EQ(k->UnLockTables(), 0);
    EXPECT_NE(Engine()->GetObjectById(t->GetId()), nullptr);
    EXPECT_NE(Engine()->GetObjectById(a->GetId()), nullptr);
}

// Inside one transaction of the caller the ids come from blocks of the counter; whatever the
// transaction's end, no id is handed out twice and a few ids leave no gap.
TEST_F(KalObjectTest, IdsTakenInsideOneTransactionAreHandedOutOnceWhetherItCommitsOrNot)
{
    auto takeIn = [&](int n, bool commit) {
        std::vector<int32_t> ids;
        EXPECT_EQ(k->LockTables(0), 0);
        for (int i = 0; i < n; ++i)
            ids.push_back(k->GetNextId(1));
        if (!commit)
            DataBase::TM->abortsubtransaction();
        EXPECT_EQ(k->UnLockTables(), 0);
        for (size_t i = 1; i < ids.size(); ++i)
            EXPECT_EQ(ids[i], ids[i - 1] + 1) << i;   // one after the other within the transaction
        return ids;
    };
    // A few ids: the counter moves by as many.
    std::vector<int32_t> few = takeIn(5, true);
    EXPECT_EQ(k->GetNextId(1), few.back() + 1);
    // Many ids: the counter is past all of them, with fewer left untaken than were taken.
    std::vector<int32_t> many = takeIn(1000, true);
    const int32_t after = k->GetNextId(1);
    EXPECT_GT(after, many.back());
    EXPECT_LT(after - many.back() - 1, 1000);
    // A transaction that drops its work takes its ids back; the next one does not go on with
    // the dropped one's block but starts from the counter, one id at a time.
    std::vector<int32_t> dropped = takeIn(300, false);
    EXPECT_EQ(dropped.front(), after + 1);
    std::vector<int32_t> next = takeIn(300, true);
    EXPECT_EQ(next.front(), dropped.front());
    EXPECT_GT(k->GetNextId(1), next.back());
    // Another engine outside any transaction meanwhile takes the next number of the counter.
    std::vector<int32_t> mine = takeIn(20, true);
    EXPECT_GT(Engine()->GetNextId(1), mine.back());
}

// A new object's first save does not look for a stored row; any save or delete in between,
// through this engine, another one, a copy or the object's own save, makes the next save look
// again.
TEST_F(KalObjectTest, ANewObjectSavedAgainKeepsOnlyItsLastCalendarsWhoeverSavedItFirst)
{
    auto other = Engine();
    ASSERT_EQ(other->Login("admin", AdminPassword), 1);
    enum FirstSave { Same, Other, Copy, OwnSave, Deleted };
    for (FirstSave first : {Same, Other, Copy, OwnSave, Deleted}) {
        SCOPED_TRACE(int(first));
        ASSERT_EQ(k->LockTables(0), 0);
        auto t = k->CreateTermin();
        Dress(*t);
        ASSERT_EQ(t->GetIdList().GetCount(), 2);
        if (first == Same) {
            ASSERT_EQ(k->SaveObject(t.get()), 0);
        } else if (first == Other) {
            ASSERT_EQ(other->SaveObject(t.get()), 0);
        } else if (first == Copy) {
            ASSERT_EQ(k->SaveObject(t->GetCopy().get()), 0);
        } else if (first == OwnSave) {
            ASSERT_EQ(t->Save(fs), 0);   // the object's own save, past the engine
        } else {
            ASSERT_EQ(k->SaveObject(t->GetCopy().get()), 0);
            ASSERT_EQ(other->DeleteObject(t.get()), 0);
        }
        t->GetIdList().RemoveId(second);
        ASSERT_EQ(k->SaveObject(t.get()), 0);
        ASSERT_EQ(k->UnLockTables(), 0);
        EXPECT_EQ(Rows(KalTable::ObjectCalendar, t->GetId()), 1);
        auto loaded = other->GetObjectById(t->GetId());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetIdList().GetCount(), 1);
        EXPECT_FALSE(loaded->GetIdList().IsIdIn(second));
    }
}

TEST_F(KalObjectTest, TheSecondOfTwoSavesFromTheSameCopySeesTheFirst)
{
    auto t = k->CreateTermin();
    ASSERT_EQ(k->SaveObject(t.get()), 0);
    auto other = Engine();
    ASSERT_EQ(other->Login("admin", AdminPassword), 1);
    auto copyA = k->GetObjectById(t->GetId());
    auto copyB = other->GetObjectById(t->GetId());
    auto neuA = copyA->GetCopy();
    auto neuB = copyB->GetCopy();
    static_cast<OmbraTermin&>(*neuA).SetText("A's change");
    static_cast<OmbraTermin&>(*neuB).SetText("B's change");
    std::vector<KalSaveProblem> problems;
    EXPECT_EQ(k->SaveObjectWithAll(KalObjectTermin, copyA.get(), neuA.get(), 1, 1, 1, 1, problems), 1);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(other->SaveObjectWithAll(KalObjectTermin, copyB.get(), neuB.get(), 1, 1, 1, 1, problems), 0);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].code, KalSaveProblem::Changed);
    EXPECT_STREQ(static_cast<OmbraTermin&>(*other->GetObjectById(t->GetId())).GetText().GetS(), "A's change");
    EXPECT_EQ(other->TerminChanged(static_cast<OmbraTermin*>(copyB.get())) & KalChangeContent, KalChangeContent);
    // Without the conflict test the save goes through (the caller's choice).
    problems.clear();
    EXPECT_EQ(other->SaveObjectWithAll(KalObjectTermin, copyB.get(), neuB.get(), 0, 1, 1, 1, problems), 1);
    // A delete from a stale copy is a conflict too; from an object deleted meanwhile it has
    // nothing left to do.
    EXPECT_EQ(k->SaveObjectWithAll(KalObjectTermin, copyA.get(), nullptr, 1, 1, 1, 1, problems), 0);
    ASSERT_EQ(problems.size(), 1u);
    problems.clear();
    auto fresh = k->GetObjectById(t->GetId());
    EXPECT_EQ(k->SaveObjectWithAll(KalObjectTermin, fresh.get(), nullptr, 1, 1, 1, 1, problems), 1);
    EXPECT_EQ(k->GetObjectById(t->GetId()), nullptr);
    EXPECT_EQ(other->SaveObjectWithAll(KalObjectTermin, copyB.get(), nullptr, 1, 1, 1, 1, problems), 1);
    EXPECT_EQ(other->SaveObjectWithAll(KalObjectTermin, copyB.get(), neuB.get(), 1, 1, 1, 1, problems), 0);
    EXPECT_TRUE(problems.size() == 1 && problems[0].code == KalSaveProblem::Changed);
    // Checking only (store 0) stores nothing.
    problems.clear();
    auto n = k->CreateTermin();
    EXPECT_EQ(k->SaveObjectWithAll(KalObjectTermin, nullptr, n.get(), 0, 0, 0, 0, problems), 1);
    EXPECT_EQ(k->GetObjectById(n->GetId()), nullptr);
}

TEST_F(KalObjectTest, ACheckedSaveTakesEveryKindAndRefusesOthers)
{
    for (int32_t kind = KalObjectTermin; kind <= KalObjectEreignisW; ++kind) {
        auto object = k->CreateObject(kind);
        ASSERT_NE(object, nullptr) << kind;
        std::vector<KalSaveProblem> problems;
        EXPECT_EQ(k->SaveObjectWithAll(kind, nullptr, object.get(), 1, 1, 1, 0, problems), 1) << kind;
        EXPECT_TRUE(problems.empty()) << kind;
        EXPECT_NE(k->GetObjectById(object->GetId()), nullptr) << kind;
    }
    auto t = k->CreateTermin();
    std::vector<KalSaveProblem> problems;
    EXPECT_EQ(k->SaveObjectWithAll(0, nullptr, t.get(), 0, 0, 1, 0, problems), 0);
    EXPECT_EQ(k->SaveObjectWithAll(KalObjectEreignisW + 1, nullptr, t.get(), 0, 0, 1, 0, problems), 0);
}

TEST_F(KalObjectTest, EngineObjectsInThreadsLoseNoUpdate)
{
    auto t = k->CreateAufgabe();
    t->SetPrioritaet(0);
    ASSERT_EQ(k->SaveObject(t.get()), 0);
    const int32_t id = t->GetId();
    const int threads = 3, rounds = 15;
    std::atomic<int> conflicts{0}, failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&] {
            DataBase::ThreadStart();
            OmbraKalender mine(fs);
            if (mine.Login("admin", AdminPassword) != 1)
                ++failures;
            for (int done = 0, tries = 0; done < rounds && tries < 1000; ++tries) {
                auto stored = mine.GetObjectById(id);
                if (!stored) {
                    ++failures;
                    break;
                }
                auto neu = stored->GetCopy();
                auto& a = static_cast<OmbraAufgabe&>(*neu);
                a.SetPrioritaet(a.GetPrioritaet() + 1);
                std::vector<KalSaveProblem> problems;
                if (mine.SaveObjectWithAll(KalObjectAufgabe, stored.get(), neu.get(), 1, 1, 1, 0, problems) == 1) {
                    ++done;
                } else if (problems.size() == 1 && problems[0].code == KalSaveProblem::Changed) {
                    ++conflicts;
                } else {
                    FileManager::ClearError();
                }
            }
            DataBase::ThreadEnd();
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(failures, 0);
    auto final = k->GetObjectById(id);
    ASSERT_NE(final, nullptr);
    EXPECT_EQ(static_cast<OmbraAufgabe&>(*final).GetPrioritaet(), threads * rounds);
    EXPECT_EQ(final->GetSeqNoChange(), t->GetSeqNoChange() + 2 * threads * rounds);
}

// The rights of a checked save, for a login that is no administrator.
TEST_F(KalObjectTest, ACheckedSaveReportsEveryRightThatIsMissing)
{
    int32_t own = firstKal, view = AddCalendar(*k, "View"), ask = AddCalendar(*k, "Ask"),
            none = AddCalendar(*k, "None");
    const int32_t change = KalRechtViewTermin | KalRechtChangeTermin;
    int32_t user = AddLogin("user", "u",
                            {{own, change},
                             {second, change | KalRechtPrivateTermin},
                             {view, KalRechtViewTermin},
                             {ask, KalRechtViewTermin | KalRechtAskTermin}});
    auto u = Engine();
    ASSERT_EQ(u->Login("user", "u"), 1);

    struct Case {
        const char* what;
        std::vector<int32_t> before;                      // empty: a new object
        std::vector<std::pair<int32_t, int32_t>> after;   // calendar, mark (-1: no new copy)
        int priv;
        std::vector<std::pair<int32_t, int32_t>> problems;   // code, calendar
    };
    const std::vector<Case> cases = {
        {"new in own calendar", {}, {{own, 0}}, 0, {}},
        {"new in a view-only calendar", {}, {{view, 0}}, 0, {{1, view}}},
        {"new in an ask calendar without mark", {}, {{ask, 0}}, 0, {{2, ask}}},
        {"new in an ask calendar with mark", {}, {{ask, 1}}, 0, {}},
        {"new in a calendar without rights", {}, {{none, 1}}, 0, {{1, none}}},
        {"private without the private bit", {}, {{own, 0}}, 1, {{5, own}}},
        {"private with the private bit", {}, {{second, 0}}, 1, {}},
        {"change in a view-only calendar", {view}, {{view, 0}}, 0, {{1, view}}},
        {"entering a calendar from one not seen", {none}, {{none, 0}, {own, 0}}, 0, {{1, none}, {3, none}}},
        {"leaving a view-only calendar", {view, own}, {{own, 0}}, 0, {{4, view}}},
        {"delete from own calendar", {own}, {{-1, 0}}, 0, {}},
        {"delete from a view-only calendar", {own, view}, {{-1, 0}}, 0, {{4, view}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<OmbraTermin> stored;
        if (!c.before.empty()) {
            stored = k->CreateTermin();
            stored->GetIdList().ClearList();
            for (int32_t kal : c.before)
                stored->GetIdList().AddId(kal);
            stored->SetPrivate(c.priv);
            ASSERT_EQ(k->SaveObject(stored.get()), 0);
        }
        std::unique_ptr<OmbraObject> neu;
        if (c.after[0].first != -1) {
            neu = stored ? stored->GetCopy() : u->CreateTermin();
            auto& t = static_cast<OmbraTermin&>(*neu);
            t.GetIdList().ClearList();
            for (auto [kal, mark] : c.after) {
                t.GetIdList().AddId(kal);
                if (mark)
                    t.GetIdList().SetAsk(kal, mark, user);
            }
            t.SetPrivate(c.priv);
            t.SetText("edited");
        }
        std::vector<KalSaveProblem> problems;
        int result = u->SaveObjectWithAll(KalObjectTermin, stored.get(), neu.get(), 1, 1, 1, 1, problems);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const auto& p : problems)
            got.push_back({p.code, p.kalId});
        EXPECT_EQ(got, c.problems) << c.what;
        EXPECT_EQ(result, c.problems.empty() ? 1 : 0) << c.what;
    }
}

TEST_F(KalObjectTest, MarksOfTheLoginKeepTheirRulesInACalendarItMayNotChange)
{
    int32_t ask = AddCalendar(*k, "Ask"), mine = AddCalendar(*k, "Mine");
    int32_t user =
        AddLogin("asker", "p",
                 {{ask, KalRechtViewTermin | KalRechtAskTermin}, {mine, KalRechtViewTermin | KalRechtChangeTermin}});
    auto u = Engine();
    ASSERT_EQ(u->Login("asker", "p"), 1);
    auto t = k->CreateTermin();
    t->GetIdList().ClearList();
    t->GetIdList().AddId(ask);
    t->GetIdList().AddId(mine);
    t->GetIdList().SetAsk(ask, 2, user);   // accepted by this login
    ASSERT_EQ(k->SaveObject(t.get()), 0);

    struct Case {
        int32_t mark;
        int32_t login;
        int changeText;
        int ok;
    } cases[] = {
        {1, user, 1, 1},   // an accepted mark set back to open
        {0, 0, 0, 1},      // or to none
        {3, user, 0, 0},   // denying an accepted mark is a change it may not make
        {2, user, 0, 1},   // nothing changed in its calendar, only elsewhere
        {2, user, 1, 0},   // the object's content changed
    };
    for (const auto& c : cases) {
        auto stored = k->GetObjectById(t->GetId());
        auto neu = stored->GetCopy();
        neu->GetIdList().SetAsk(ask, c.mark, c.login);
        if (c.changeText)
            static_cast<OmbraTermin&>(*neu).SetText("new text");
        else
            neu->GetIdList().SetAsk(mine, 1, user);
        std::vector<KalSaveProblem> problems;
        EXPECT_EQ(u->SaveObjectWithAll(KalObjectTermin, stored.get(), neu.get(), 1, 1, 0, 0, problems), c.ok)
            << c.mark << " " << c.changeText;
    }
    // No login: refused.
    auto nobody = Engine();
    std::vector<KalSaveProblem> problems;
    EXPECT_EQ(nobody->SaveObjectWithAll(KalObjectTermin, nullptr, t.get(), 0, 1, 1, 0, problems), 0);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].code, KalSaveProblem::NoRightsOriginal);
}

}   // namespace
