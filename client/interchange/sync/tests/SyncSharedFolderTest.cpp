// Runs between two installations in one process: this one on data folder A, the other one's
// database files in folder B reached through the shared-folder connection, while B's own
// engine (attached on its own) changes its objects.
#include <gtest/gtest.h>

#include "DataBase.h"
#include "SyncFixture.h"

namespace {

using Texts = std::vector<std::string>;
// The connections draw their file-set numbers from 101 to 125, as TheConnectionsOpenAndLogIn
// checks, so 126 can't collide with a set that a run attaches for the same folder.
constexpr long OwnSetOfB = 126;   // B's own engine, outside the numbers of the connections
// Fill makes one object per entry on each side, so two calendars brought into step hold 2 x 6 = 12
// objects. The 12u in the tests depends on the length of this list.
constexpr int Kinds[] = {KalObjectTermin,   KalObjectTerminW,  KalObjectAufgabe,
                         KalObjectAufgabeW, KalObjectEreignis, KalObjectEreignisW};

// A connection that ends the run right after its n-th save or delete, as a killed program.
class DyingFolder : public SharedFolderCalendar {
public:
    using SharedFolderCalendar::SharedFolderCalendar;
    // The base class saves first and the error is put in its place afterwards, so the object is
    // already stored on the other side when the run hears of a failure. Writes is raised before
    // the comparison and starts at 1, so a DieAt of 0 never fires.
    String SaveObject(int kind, OmbraObject* stored, OmbraObject* neu, int& ok, String& warnings) override
    {
        String e = SharedFolderCalendar::SaveObject(kind, stored, neu, ok, warnings);
        return ++Writes == DieAt ? String("killed") : e;
    }
    // Deletes share the counter with saves: with DieAt = 3, two saves followed by a delete end the
    // run after that delete.
    String DeleteObject(int kind, OmbraObject* stored, int& ok, String& warnings) override
    {
        String e = SharedFolderCalendar::DeleteObject(kind, stored, ok, warnings);
        return ++Writes == DieAt ? String("killed") : e;
    }
    // Counts on over several runs until a test sets it back to 0, and counts calls even if the
    // base class reported an error.
    int Writes = 0;
    int DieAt = 0;
};

// Gives each test two filled installations: Engine() on folder A from SyncFixture, and engineB on
// folder B. The run reaches folder B through the connection, while engineB makes changes there and
// reads the results back.
class SyncSharedFolderTest : public SyncFixture {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);
        folderB = NewFolder("b");
        {
            // The block ends the life of this object before the same files are attached again
            // below. The id given here is what GetUniqueId of the connection returns and what the
            // references in ExpectPaired begin with.
            KalDataFolder b;
            ASSERT_EQ(b.Open(folderB, "REMOTE0000000002"), "");
        }
        SyncFixture::SetUp();
        ASSERT_EQ(DataBase::AddLinkedFileSet(OwnSetOfB, 30, 0, 50, 1000, 300, folderB.c_str()), 1);
        engineB = std::make_unique<OmbraKalender>(DataBase::GetFileset(OwnSetOfB));
        ASSERT_TRUE(engineB->IsReady());
        ASSERT_TRUE(engineB->Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword));
        // Any calendar not called "Office" lands in teamB, and a later one would overwrite an
        // earlier one. This relies on a new folder holding just one calendar besides Office.
        for (OmbraBenutzer* c = engineB->GetBenutzer(); c; c = c->GetNext())
            (c->GetText() == String("Office") ? officeB : teamB) = c->GetId();
        GrantAll(Engine(), team);
        GrantAll(*engineB, teamB);
        // The raw pointer has to be taken before the move, as the manager owns the object from
        // then on. It lets the tests set DieAt and read Writes on the very connection that the
        // runs use.
        auto kind = std::make_unique<DyingFolder>(nullptr);
        connection = kind.get();
        manager->AddKind(std::move(kind));
    }
    // Users go before what they use: the manager takes the connection with it, engineB lets go of
    // its file set before that set is removed, and the base fixture comes last. After the first
    // step the pointer in connection is dangling.
    void TearDown() override
    {
        manager.reset();
        engineB.reset();
        DataBase::RemovedLinkedFileSet(OwnSetOfB);
        SyncFixture::TearDown();
    }
    // The rights are saved as well as set, because the connection logs in to folder B by itself
    // and knows nothing of what engineB holds in memory. A failed assertion in here leaves just
    // this helper, not the calling test.
    static void GrantAll(OmbraKalender& e, int32_t kal)
    {
        e.GetAktLogin()->SetKalRecht(kal, KalRechtAll);
        ASSERT_EQ(e.GetAktLogin()->Save(e.GetFileSet()), 0);
    }
    // The default of 511 sets the nine lowest option bits; a test switches one off by masking it,
    // as in 511 & ~SyncPrivate.
    SyncPartnerSettings Partner(int32_t options = 511)
    {
        SyncPartnerSettings p;
        p.Name = "Share";
        p.Kind = 1;
        p.Connection = (folderB + "/").c_str();
        p.UserChoice = 1;
        p.UserName = KalDataFolder::AdminName;
        p.Password = KalDataFolder::AdminPassword;
        // With 0 the calendars are matched by name, so Office goes with Office and a test needs no
        // pairs. The value 1 takes the stored pairs instead.
        p.KalChoice = 0;
        p.Options = options;
        // With 1 there is no limit by date: entries of 2020 and 2040 both pass. The value 2 makes
        // StartDatum and EndDatum count.
        p.DateRange = 1;
        return p;
    }
    // Puts the object in exactly one calendar by clearing the id list before adding kal. A failed
    // save is reported but doesn't stop the test, and the id is returned all the same.
    static int32_t Make(OmbraKalender& e, int kind, const char* text, int32_t kal, int priv = 0, XDatum day = XDatum())
    {
        std::unique_ptr<OmbraObject> o = e.CreateObject(kind);
        o->GetIdList().ClearList();
        o->GetIdList().AddId(kal);
        SetTextOf(o.get(), text);
        o->SetPrivate(priv);
        if (day.IsValid()) {
            // A day given for a kind that isn't an OmbraTermin is dropped without notice.
            if (auto t = dynamic_cast<OmbraTermin*>(o.get()))
                t->SetDatum(day);
        }
        EXPECT_EQ(e.SaveObject(o.get()), 0);
        return o->GetId();
    }
    static void Change(OmbraKalender& e, int32_t id, const char* text) { ChangeText(e, id, text); }
    static std::vector<std::unique_ptr<OmbraObject>> All(OmbraKalender& e, int32_t kal) { return AllObjectsOf(e, kal); }
    static Texts TextsOf(OmbraKalender& e, int32_t kal) { return SortedTextsOf(e, kal); }
    static std::string Snapshot(OmbraKalender& e, int32_t kal) { return SnapshotOf(e, kal); }
    // Each object once per side, cross-referenced by type-7 references with equal stamps.
    void ExpectPaired(int32_t kalA, int32_t kalB)
    {
        // A reference is found by the unique id of the other installation plus "#", so objects of
        // A are searched with the prefix of B and the other way round.
        String prefixB("REMOTE0000000002#"), prefixA("LOCAL00000000001#");
        auto here = All(Engine(), kalA);
        auto there = All(*engineB, kalB);
        // The loop walks the objects of A alone, so a surplus object in B would show up just here.
        EXPECT_EQ(here.size(), there.size());
        for (auto& a : here) {
            SyncReference ref = SyncPartnerManager::FindReference(a.get(), prefixB);
            ASSERT_NE(ref.Id, 0) << TextOf(a.get()).GetS();
            EXPECT_FALSE(ref.IsPending());
            std::unique_ptr<OmbraObject> b = engineB->GetObjectById(ref.Id);
            ASSERT_TRUE(b) << TextOf(a.get()).GetS();
            // The way back must lead to the same object. This also rules out two objects of A
            // sharing one partner, since the reference found in the partner names a single id.
            EXPECT_EQ(SyncPartnerManager::FindReference(b.get(), prefixA).Id, a->GetId());
            EXPECT_EQ(TextOf(a.get()), TextOf(b.get()));
            EXPECT_EQ(a->GetPrivate(), b->GetPrivate());
            EXPECT_EQ(a->GetSeqNoChange(), b->GetSeqNoChange());
            EXPECT_EQ(a->GetLastModifiedDate(), b->GetLastModifiedDate());
            EXPECT_EQ(a->GetLastModifiedTime().GetValue(), b->GetLastModifiedTime().GetValue());
            // Each reference keeps the change number of its counterpart. If both objects stand at
            // 5, both references must say 5 too; a differing number would mean that one side has
            // moved on since the last run.
            EXPECT_EQ(ref.SeqNo, b->GetSeqNoChange());
            EXPECT_EQ(SyncPartnerManager::FindReference(b.get(), prefixA).SeqNo, a->GetSeqNoChange());
        }
    }
    // Side, tag and kind go into each text, so all twelve are distinct and a lost or doubled
    // object can't hide in the sorted lists.
    void Fill(int32_t kalA, int32_t kalB, const std::string& tag)
    {
        for (int kind : Kinds) {
            Make(Engine(), kind, ("A " + tag + std::to_string(kind)).c_str(), kalA);
            Make(*engineB, kind, ("B " + tag + std::to_string(kind)).c_str(), kalB);
        }
    }

    std::string folderB;
    std::unique_ptr<OmbraKalender> engineB;
    int32_t officeB = 0, teamB = 0;
    // Owned by the manager, and valid until TearDown resets it.
    DyingFolder* connection = nullptr;
    String warnings;
};

TEST_F(SyncSharedFolderTest, TwoInstallationsKeepTheirCalendarsInStep)
{
    Fill(office, officeB, "");
    // The private entries go to Team, so the twelve in Office stay a plain count of the kinds.
    Make(Engine(), KalObjectTermin, "A private", team, 1);
    Make(*engineB, KalObjectAufgabe, "B private", teamB, 1);
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_EQ(warnings, String(""));
    EXPECT_EQ(TextsOf(Engine(), office), TextsOf(*engineB, officeB));
    EXPECT_EQ(TextsOf(Engine(), office).size(), 12u);
    EXPECT_EQ(TextsOf(Engine(), team), (Texts{"A private", "B private"}));
    ExpectPaired(office, officeB);
    ExpectPaired(team, teamB);
    // The connection was closed and its file set detached.
    EXPECT_EQ(connection->GetEngine(), nullptr);

    // A second run without changes must leave both sides as they are. Otherwise the writes of one
    // run would look like new changes to the next, and the two sides would never settle.
    std::string a = Snapshot(Engine(), office) + Snapshot(Engine(), team);
    std::string b = Snapshot(*engineB, officeB) + Snapshot(*engineB, teamB);
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_EQ(Snapshot(Engine(), office) + Snapshot(Engine(), team), a);
    EXPECT_EQ(Snapshot(*engineB, officeB) + Snapshot(*engineB, teamB), b);

    // Changes and deletions of every kind on either side.
    auto here = All(Engine(), office);
    // Both lists are taken before anything changes, so the indexes below refer to the state after
    // the last run.
    auto there = All(*engineB, officeB);
    // Of twelve objects, 0, 3, 6 and 9 are changed here, 1, 4, 7 and 10 deleted, and the rest left
    // alone.
    for (size_t i = 0; i < here.size(); ++i) {
        int kind = here[i]->GetKalObjectType();
        if (i % 3 == 0)
            Change(Engine(), here[i]->GetId(), ("changed here " + std::to_string(kind)).c_str());
        if (i % 3 == 1) {
            ASSERT_EQ(Engine().DeleteObject(here[i].get()), 0);
        }
    }
    // There, 2, 6 and 10 are changed and 3, 7 and 11 deleted. If both lists have the same order, 6
    // is changed on both sides, 7 deleted on both, 3 changed here but deleted there, and 10 the
    // reverse.
    for (size_t i = 0; i < there.size(); ++i) {
        int kind = there[i]->GetKalObjectType();
        if (i % 4 == 2)
            Change(*engineB, there[i]->GetId(), ("changed there " + std::to_string(kind)).c_str());
        if (i % 4 == 3 && engineB->GetObjectById(there[i]->GetId())) {
            ASSERT_EQ(engineB->DeleteObject(there[i].get()), 0);
        }
    }
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    // Which side wins a conflict is left open; the test asks just that both sides agree on the
    // outcome.
    EXPECT_EQ(TextsOf(Engine(), office), TextsOf(*engineB, officeB));
    ExpectPaired(office, officeB);
    a = Snapshot(Engine(), office);
    b = Snapshot(*engineB, officeB);
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_EQ(Snapshot(Engine(), office), a);
    EXPECT_EQ(Snapshot(*engineB, officeB), b);
    EXPECT_EQ(warnings, String(""));
}

TEST_F(SyncSharedFolderTest, AStoredPartnerRunsWithThePairsOfItsTable)
{
    std::string keyFile = NewFolder("key");
    UseSecretKeyFile(keyFile);
    SyncPartnerSettings p = Partner();
    // The id is set by hand because SavePairs and the run below find the partner by it.
    p.Id = Engine().GetNextId(1);
    p.KalChoice = 1;
    ASSERT_EQ(manager->SavePartner(p), "");
    ASSERT_EQ(manager->SavePairs(p.Id, {{office, teamB}}), "");   // Office here goes with Team there
    Make(Engine(), KalObjectEreignis, "to Team", office);
    Make(*engineB, KalObjectEreignis, "from Team", teamB);
    // Matching by name would bring this entry into Office here. That it stays alone shows that the
    // stored pair was used.
    Make(*engineB, KalObjectEreignis, "Office there", officeB);
    // This overload gets just the id, so settings, password and pairs all have to come from what
    // was stored.
    ASSERT_EQ(manager->Run(p.Id, warnings), "");
    EXPECT_EQ(TextsOf(Engine(), office), (Texts{"from Team", "to Team"}));
    EXPECT_EQ(TextsOf(*engineB, teamB), (Texts{"from Team", "to Team"}));
    EXPECT_EQ(TextsOf(*engineB, officeB), (Texts{"Office there"}));
    ExpectPaired(office, teamB);
}

TEST_F(SyncSharedFolderTest, PrivateEntriesAndDateRanges)
{
    Make(Engine(), KalObjectTermin, "private here", office, 1);
    Make(Engine(), KalObjectTermin, "open here", office);
    // One day before and one after the range of the first run, so that each end of the range is
    // tested by itself.
    Make(Engine(), KalObjectTermin, "long ago", office, 0, XDatum(1, 2, 2020));
    Make(Engine(), KalObjectTermin, "far ahead", office, 0, XDatum(1, 2, 2040));
    // Without private entries, within 2021 to 2039.
    SyncPartnerSettings p = Partner(511 & ~SyncPrivate);
    p.DateRange = 2;
    p.StartDatum = XDatum(1, 1, 2021).GetValue();
    p.EndDatum = XDatum(31, 12, 2039).GetValue();
    ASSERT_EQ(manager->Run(p, {}, warnings), "");
    EXPECT_EQ(TextsOf(*engineB, officeB), (Texts{"open here"}));
    // What the first run left out must still go across once the limits are lifted, so being
    // filtered must not count as being synchronized.
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_EQ(TextsOf(*engineB, officeB), (Texts{"far ahead", "long ago", "open here", "private here"}));
    ExpectPaired(office, officeB);
}

TEST_F(SyncSharedFolderTest, CalendarsWithoutRightsAreLeftOutWithTheirReasons)
{
    OmbraBenutzer closedA, closedB;
    closedA.SetId(Engine().GetNextId(1));
    closedA.SetText("Closed");
    ASSERT_EQ(Engine().SaveBenutzer(&closedA), 0);
    closedB.SetId(engineB->GetNextId(1));
    closedB.SetText("Closed");
    ASSERT_EQ(engineB->SaveBenutzer(&closedB), 0);
    // These rights stay in memory, which is enough because the run works with this same Engine().
    // Those of B have to be saved, as the connection reads them from the files.
    Engine().GetAktLogin()->SetKalRecht(closedA.GetId(), 0x1 | 0x8 | 0x2 | 0x10 | 0x4 | 0x20 | 0x400 | 0x800);
    engineB->GetAktLogin()->SetKalRecht(closedB.GetId(), 0x1 | 0x8 | 0x400);
    ASSERT_EQ(engineB->GetAktLogin()->Save(engineB->GetFileSet()), 0);
    Make(Engine(), KalObjectTermin, "closed", closedA.GetId());
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    // The text is compared byte for byte, line ends included, with the reason of this side before
    // that of the other. A change to the wording in the program has to be repeated here.
    EXPECT_EQ(
        std::string(warnings.GetS()),
        "The following calendar will not be synchronized because of this reason: Closed\r\n"
        " You need private rights for tasks in the selected calendar to perform a private-tasl-sychronisation!\r\n"
        "Not enough user rights on the following remote calendars for the following objects:Closed\n"
        " Events,Tasks,Private events,Private tasks\r\n");
    // A calendar lacking some of the rights is left out as a whole; even its open entry isn't
    // carried over.
    EXPECT_EQ(TextsOf(*engineB, closedB.GetId()), Texts{});
}

TEST_F(SyncSharedFolderTest, TheConnectionsOpenAndLogIn)
{
    EXPECT_EQ(connection->Open((folderB + "/nothing/").c_str()),
              "Couldn't find the Tidora database-files in the specified directory!");
    EXPECT_EQ(connection->GetEngine(), nullptr);
    // After a failed Open there is no engine, and Login must answer with the same text as for a
    // wrong password.
    EXPECT_EQ(connection->Login("admin", "x", 0), "Invalid user on remote Tidora!");
    ASSERT_EQ(connection->Open((folderB + "/").c_str()), "");
    EXPECT_EQ(connection->GetUniqueId(), "REMOTE0000000002");
    EXPECT_EQ(connection->Login(KalDataFolder::AdminName, "wrong", 0), "Invalid user on remote Tidora!");
    // Null for name and password is an ordinary failed login, and the connection stays open for
    // the next try.
    EXPECT_EQ(connection->Login(nullptr, nullptr, 0), "Invalid user on remote Tidora!");
    EXPECT_EQ(connection->Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword, 0), "");
    connection->Close();
    EXPECT_EQ(connection->GetUniqueId(), "");
    ServerCalendar server(manager.get());
    EXPECT_EQ(server.Open("no colon"), "Can't connect!");
    EXPECT_EQ(server.Open("127.0.0.1:1970"), "Can't connect!");   // no network client in this program
    // The numbers of the linked file sets go round from 101 to 125.
    SyncPartnerManager numbers(&Engine(), &ui);
    // 101 to 125 are 25 numbers, at indexes 0 to 24, so index 25 is the first to start again. A
    // manager of its own keeps this count apart from that of the fixture.
    std::vector<int> seen;
    for (int i = 0; i < 27; ++i)
        seen.push_back(numbers.NextLinkedFileSet());
    EXPECT_EQ(seen.front(), 101);
    EXPECT_EQ(seen[24], 125);
    EXPECT_EQ(seen[25], 101);
}

// Needs no fixture, since these functions work on strings alone.
TEST(SyncConnectionTexts, ThePagesTexts)
{
    // The first colon divides, so "a:b:c" gives "a" and "b:c". Without a colon the port becomes
    // 1970, but a colon with nothing behind it leaves the port empty. Ports are cut after ten
    // characters.
    struct Split {
        const char* field;
        const char* address;
        const char* port;
    } splits[] = {
        {"", "", "1970"},
        {"server.example", "server.example", "1970"},
        {"10.0.0.5:2000", "10.0.0.5", "2000"},
        {"10.0.0.5:", "10.0.0.5", ""},
        {"a:b:c", "a", "b:c"},
        {"host:12345678901234", "host", "1234567890"},
    };
    for (const Split& c : splits) {
        std::string address, port;
        SplitServerConnection(c.field, address, port);
        EXPECT_EQ(address, c.address) << c.field;
        EXPECT_EQ(port, c.port) << c.field;
    }
    std::string address, port;
    // Addresses are cut to 99 characters, here and when the string is put together again below.
    SplitServerConnection(std::string(120, 'x').c_str(), address, port);
    EXPECT_EQ(address, std::string(99, 'x'));
    // The colon is written even for an empty port. Without it, splitting the string again would
    // yield 1970 instead of the empty port.
    EXPECT_EQ(ServerConnectionString("10.0.0.5", ""), "10.0.0.5:");
    EXPECT_EQ(ServerConnectionString(std::string(120, 'h'), "123456789012"), std::string(99, 'h') + ":1234567890");
    // The first table adds a closing backslash unless there is one already, or the text is empty
    // or a bare drive. The second cuts at the last backslash or colon and drops that character
    // too, which is why "E:x.qdb" leaves "E".
    struct Pair {
        const char* in;
        const char* out;
    } folders[] = {{"D:\\Data", "D:\\Data\\"}, {"D:\\Data\\", "D:\\Data\\"}, {"D:", "D:"}, {"", ""}},
      picked[] = {{"E:\\Data\\x.qdb", "E:\\Data"}, {"E:\\x.qdb", "E:"}, {"x.qdb", ""}, {"E:x.qdb", "E"}};
    for (const Pair& c : folders)
        EXPECT_EQ(CompleteShareFolder(c.in), c.out) << c.in;
    for (const Pair& c : picked)
        EXPECT_EQ(FolderOfPickedFile(c.in), c.out) << c.in;
    // The folder is cut to 299 characters before the backslash is added, which makes 300 at most.
    EXPECT_EQ(CompleteShareFolder(std::string(320, 'f')), std::string(299, 'f') + "\\");
}

// A run ended right after each write on the other side, then run again: both sides converge
// with every object once, paired, and the next run changes nothing.
TEST_F(SyncSharedFolderTest, ARunEndedAtAnyWriteConverges)
{
    // Number of writes an undisturbed run makes on the other side, measured in round 0; it sets
    // how many rounds follow.
    int clean = 0;
    // Round 0 runs through, then round n ends after write n. If clean were 12, there would be 13
    // rounds, the last one ending right after the final write.
    for (int death = 0; death == 0 || death <= clean; ++death) {
        SCOPED_TRACE("ended after write " + std::to_string(death));
        // The same new name on both sides lets the match by name pair the two calendars. Those of
        // earlier rounds are in step by then and add no writes, so the count from round 0 holds
        // for the later ones.
        std::string name = "Killed " + std::to_string(death);
        int32_t kalA = NewCalendar(name);
        OmbraBenutzer calB;
        calB.SetId(engineB->GetNextId(1));
        calB.SetText(name.c_str());
        ASSERT_EQ(engineB->SaveBenutzer(&calB), 0);
        GrantAll(*engineB, calB.GetId());
        Fill(kalA, calB.GetId(), std::to_string(death) + " ");
        // Retries and check runs of the round before have counted on, so without this reset DieAt
        // would miss its write.
        connection->Writes = 0;
        connection->DieAt = death;
        String error = manager->Run(Partner(), {}, warnings);
        if (death == 0) {
            ASSERT_EQ(error, "");
            clean = connection->Writes;
            // Six objects have to be created in B, and B's own six need their references to A, so
            // six writes or fewer would mean that part of the work was not counted.
            ASSERT_GT(clean, 6);
        } else {
            ASSERT_EQ(error, "killed");
            connection->DieAt = 0;
            ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
        }
        // An object that had reached B just before the end must be recognized by the repeated run;
        // copying it again would give more than twelve.
        EXPECT_EQ(TextsOf(Engine(), kalA).size(), 12u);
        EXPECT_EQ(TextsOf(Engine(), kalA), TextsOf(*engineB, calB.GetId()));
        ExpectPaired(kalA, calB.GetId());
        std::string a = Snapshot(Engine(), kalA), b = Snapshot(*engineB, calB.GetId());
        ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
        EXPECT_EQ(Snapshot(Engine(), kalA), a);
        EXPECT_EQ(Snapshot(*engineB, calB.GetId()), b);
    }
    EXPECT_EQ(warnings, String(""));
}

}   // namespace
