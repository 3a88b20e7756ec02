// Runs between two installations through the other installation's database server: this
// program works on data folder A; folder B is served by a database server in a child process
// (this program again, running DbServerHost.Serve) on a loopback port. The connection attaches
// B's calendar data through that server, and B's own engine (attached through the same server
// under a number of its own) changes B's objects between the runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "DataBase.h"
#include "DbServedFolder.h"
#include "DbStatsClient.h"
#include "NetTransManager.h"
#include "ServerCalendarPage.h"
#include "SyncFixture.h"
#include "TestProcess.h"

namespace {

using Texts = std::vector<std::string>;
constexpr long OwnSetOfB = 126;   // B's own engine, outside the numbers of the connections
constexpr int Kinds[] = {KalObjectTermin,   KalObjectTerminW,  KalObjectAufgabe,
                         KalObjectAufgabeW, KalObjectEreignis, KalObjectEreignisW};
const char* const ChildFolder = "TIDORA_SYNC_CHILD_FOLDER";
const char* const ChildPort = "TIDORA_SYNC_CHILD_PORT";
const char* const ChildMarker = "TIDORA_SYNC_CHILD_MARKER";

// Every program of this test attaches other installations' sets through their servers; the
// server's own process does not.
class LinkedThroughServers : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!DbServedFolder::IsServerProcess())
            NetTransManager::InstallLinked();
    }
};
::testing::Environment* const g_linked = ::testing::AddGlobalTestEnvironment(new LinkedThroughServers);

// A server connection that ends the run at its n-th save or delete: right after it, or
// (DieBefore) in its place, so that the other side never receives it.
class DyingServer : public ServerCalendar {
public:
    using ServerCalendar::ServerCalendar;
    String SaveObject(int kind, OmbraObject* stored, OmbraObject* neu, int& ok, String& warnings) override
    {
        if (OnWrite && Writes + 1 == DieAt && !DieBefore)
            return ++Writes, OnWrite(), ServerCalendar::SaveObject(kind, stored, neu, ok, warnings);
        if (DieBefore && Writes + 1 == DieAt)
            return ++Writes, String("killed");
        if (LandFirstAt && Writes + 1 == LandFirstAt) {
            // The same write of an earlier run, carried out there only now.
            std::unique_ptr<OmbraObject> earlier = neu->GetCopy();
            int landed = 0;
            String ignored;
            ServerCalendar::SaveObject(kind, stored, earlier.get(), landed, ignored);
        }
        String e = ServerCalendar::SaveObject(kind, stored, neu, ok, warnings);
        return ++Writes == DieAt ? String("killed") : e;
    }
    String DeleteObject(int kind, OmbraObject* stored, int& ok, String& warnings) override
    {
        if (OnWrite && Writes + 1 == DieAt && !DieBefore)
            return ++Writes, OnWrite(), ServerCalendar::DeleteObject(kind, stored, ok, warnings);
        if (DieBefore && Writes + 1 == DieAt)
            return ++Writes, String("killed");
        String e = ServerCalendar::DeleteObject(kind, stored, ok, warnings);
        return ++Writes == DieAt ? String("killed") : e;
    }
    int Writes = 0;
    int DieAt = 0;
    int DieBefore = 0;
    int LandFirstAt = 0;   // the n-th save is carried out there once before the run's own
    std::function<void()> OnWrite;   // when set, called before the DieAt-th write, which then goes ahead
    std::function<void()> OnLogin;   // when set, called before the login there
    String Login(const char* name, const char* password, int stored) override
    {
        if (OnLogin)
            OnLogin();
        return ServerCalendar::Login(name, password, stored);
    }
};

SyncPartnerSettings ServerPartner(int port)
{
    SyncPartnerSettings p;
    p.Name = "Server";
    p.Kind = 0;
    p.Connection = ("127.0.0.1:" + std::to_string(port)).c_str();
    p.UserChoice = 1;
    p.UserName = KalDataFolder::AdminName;
    p.Password = KalDataFolder::AdminPassword;
    p.KalChoice = 0;
    p.Options = 511;
    p.DateRange = 1;
    return p;
}

class SyncServerTest : public SyncFixture {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);
        folderB = NewFolder("b");
        std::filesystem::create_directories(folderB);
        port = server.Start(folderB);
        ASSERT_NE(port, 0) << "the database server of B did not start";
        SyncFixture::SetUp();
        // B's calendar data, made through its server: "Office" and "Team".
        ASSERT_EQ(DataBase::AddLinkedIpFileSet(OwnSetOfB, 30, "127.0.0.1", port, 100, 10), 1) << TakeKalErrorText();
        FileSet* setB = DataBase::GetFileset(OwnSetOfB);
        ASSERT_EQ(OmbraKalender::CreateDatabase(setB, KalDataFolder::AdminName, KalDataFolder::AdminPassword, "Office",
                                                nullptr, nullptr),
                  0)
            << TakeKalErrorText();
        engineB = std::make_unique<OmbraKalender>(setB);
        ASSERT_TRUE(engineB->IsReady()) << TakeKalErrorText();
        OmbraBenutzer second;
        second.SetId(engineB->GetNextId(1));
        second.SetText("Team");
        ASSERT_EQ(engineB->SaveBenutzer(&second), 0);
        ASSERT_EQ(engineB->SetSetting("KalUniqueId", "REMOTE0000000002"), 0);
        engineB = std::make_unique<OmbraKalender>(setB);
        ASSERT_TRUE(engineB->Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword));
        for (OmbraBenutzer* c = engineB->GetBenutzer(); c; c = c->GetNext())
            (c->GetText() == String("Office") ? officeB : teamB) = c->GetId();
        GrantAll(Engine(), team);
        GrantAll(*engineB, teamB);
        auto kind = std::make_unique<DyingServer>(nullptr);
        connection = kind.get();
        manager->AddKind(std::move(kind));
    }
    void TearDown() override
    {
        manager.reset();
        engineB.reset();
        DataBase::RemovedLinkedFileSet(OwnSetOfB);
        // The server ends before its folder is removed.
        server.Stop();
        SyncFixture::TearDown();
    }
    static void GrantAll(OmbraKalender& e, int32_t kal)
    {
        e.GetAktLogin()->SetKalRecht(kal, KalRechtAll);
        ASSERT_EQ(e.GetAktLogin()->Save(e.GetFileSet()), 0);
    }
    SyncPartnerSettings Partner() const { return ServerPartner(port); }
    static int32_t Make(OmbraKalender& e, int kind, const char* text, int32_t kal, int priv = 0)
    {
        std::unique_ptr<OmbraObject> o = e.CreateObject(kind);
        o->GetIdList().ClearList();
        o->GetIdList().AddId(kal);
        SetTextOf(o.get(), text);
        o->SetPrivate(priv);
        EXPECT_EQ(e.SaveObject(o.get()), 0) << TakeKalErrorText();
        return o->GetId();
    }
    static void Change(OmbraKalender& e, int32_t id, const char* text) { ChangeText(e, id, text); }
    static std::vector<std::unique_ptr<OmbraObject>> All(OmbraKalender& e, int32_t kal) { return AllObjectsOf(e, kal); }
    static Texts TextsOf(OmbraKalender& e, int32_t kal) { return SortedTextsOf(e, kal); }
    static std::string Snapshot(OmbraKalender& e, int32_t kal) { return SnapshotOf(e, kal); }
    // Each object once per side, cross-referenced by type-7 references with equal stamps.
    void ExpectPaired(int32_t kalA, int32_t kalB)
    {
        String prefixB("REMOTE0000000002#"), prefixA("LOCAL00000000001#");
        auto here = All(Engine(), kalA);
        auto there = All(*engineB, kalB);
        EXPECT_EQ(here.size(), there.size());
        std::set<int32_t> counterparts;
        for (auto& a : here) {
            SyncReference ref = SyncPartnerManager::FindReference(a.get(), prefixB);
            ASSERT_NE(ref.Id, 0) << TextOf(a.get()).GetS();
            EXPECT_FALSE(ref.IsPending());
            EXPECT_TRUE(counterparts.insert(ref.Id).second) << "two objects name one counterpart";
            std::unique_ptr<OmbraObject> b = engineB->GetObjectById(ref.Id);
            ASSERT_TRUE(b) << TextOf(a.get()).GetS();
            EXPECT_EQ(SyncPartnerManager::FindReference(b.get(), prefixA).Id, a->GetId());
            EXPECT_EQ(TextOf(a.get()), TextOf(b.get()));
            EXPECT_EQ(a->GetKalObjectType(), b->GetKalObjectType());
            EXPECT_EQ(a->GetPrivate(), b->GetPrivate());
            EXPECT_EQ(a->GetSeqNoChange(), b->GetSeqNoChange());
            EXPECT_EQ(a->GetLastModifiedDate(), b->GetLastModifiedDate());
            EXPECT_EQ(a->GetLastModifiedTime().GetValue(), b->GetLastModifiedTime().GetValue());
            EXPECT_EQ(ref.SeqNo, b->GetSeqNoChange()) << TextOf(a.get()).GetS();
            EXPECT_EQ(SyncPartnerManager::FindReference(b.get(), prefixA).SeqNo, a->GetSeqNoChange())
                << TextOf(a.get()).GetS();
        }
    }
    void Fill(int32_t kalA, int32_t kalB, const std::string& tag)
    {
        for (int kind : Kinds) {
            Make(Engine(), kind, ("A " + tag + std::to_string(kind)).c_str(), kalA);
            Make(*engineB, kind, ("B " + tag + std::to_string(kind)).c_str(), kalB);
        }
    }
    // A calendar of that name on both sides, with every right.
    std::pair<int32_t, int32_t> NewPair(const std::string& name)
    {
        int32_t kalA = NewCalendar(name);
        OmbraBenutzer calB;
        calB.SetId(engineB->GetNextId(1));
        calB.SetText(name.c_str());
        EXPECT_EQ(engineB->SaveBenutzer(&calB), 0);
        GrantAll(*engineB, calB.GetId());
        return {kalA, calB.GetId()};
    }
    // Both sides equal and paired, and one more run changes nothing on either side.
    void ExpectConverged(int32_t kalA, int32_t kalB, size_t count)
    {
        EXPECT_EQ(TextsOf(Engine(), kalA).size(), count);
        EXPECT_EQ(TextsOf(Engine(), kalA), TextsOf(*engineB, kalB));
        ExpectPaired(kalA, kalB);
        std::string a = Snapshot(Engine(), kalA), b = Snapshot(*engineB, kalB);
        connection->DieAt = 0;
        ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
        EXPECT_EQ(Snapshot(Engine(), kalA), a);
        EXPECT_EQ(Snapshot(*engineB, kalB), b);
    }

    DbServedFolder server;
    int port = 0;
    std::string folderB;
    std::unique_ptr<OmbraKalender> engineB;
    int32_t officeB = 0, teamB = 0;
    DyingServer* connection = nullptr;
    String warnings;
};

TEST_F(SyncServerTest, TwoInstallationsKeepTheirCalendarsInStepThroughTheServer)
{
    Fill(office, officeB, "");
    Make(Engine(), KalObjectTermin, "A private", team, 1);
    Make(*engineB, KalObjectAufgabe, "B private", teamB, 1);
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_STREQ(warnings.GetS(), "");
    EXPECT_EQ(TextsOf(Engine(), team), (Texts{"A private", "B private"}));
    ExpectPaired(team, teamB);
    ExpectConverged(office, officeB, 12);
    // The connection was closed and its file set detached.
    EXPECT_EQ(connection->GetEngine(), nullptr);

    // Changes and deletions of every kind on either side.
    auto here = All(Engine(), office);
    auto there = All(*engineB, officeB);
    for (size_t i = 0; i < here.size(); ++i) {
        int kind = here[i]->GetKalObjectType();
        if (i % 3 == 0)
            Change(Engine(), here[i]->GetId(), ("changed here " + std::to_string(kind)).c_str());
        if (i % 3 == 1) {
            ASSERT_EQ(Engine().DeleteObject(here[i].get()), 0);
        }
    }
    std::set<int> changedThere, deletedThere;
    for (size_t i = 0; i < there.size(); ++i) {
        int kind = there[i]->GetKalObjectType();
        if (i % 4 == 2) {
            Change(*engineB, there[i]->GetId(), ("changed there " + std::to_string(kind)).c_str());
            changedThere.insert(kind);
        }
        if (i % 4 == 3 && engineB->GetObjectById(there[i]->GetId())) {
            ASSERT_EQ(engineB->DeleteObject(there[i].get()), 0);
            deletedThere.insert(kind);
        }
    }
    EXPECT_GE(changedThere.size() + deletedThere.size(), 4u);
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    Texts after = TextsOf(Engine(), office);
    EXPECT_EQ(after, TextsOf(*engineB, officeB));
    EXPECT_LT(after.size(), 12u);
    for (int kind : changedThere)
        EXPECT_NE(std::find(after.begin(), after.end(), "changed there " + std::to_string(kind)), after.end());
    ExpectConverged(office, officeB, after.size());
    EXPECT_STREQ(warnings.GetS(), "");
}

TEST_F(SyncServerTest, TheServerConnectionAndItsPage)
{
    EXPECT_EQ(connection->Open("no colon"), "Can't connect!");
    EXPECT_EQ(connection->Open("127.0.0.1:"), "Can't connect!");   // port 0
    EXPECT_EQ(connection->Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword, 0),
              "Invalid user on remote Tidora!");
    ASSERT_EQ(connection->Open(Partner().Connection.GetS()), "");
    EXPECT_EQ(connection->GetUniqueId(), "REMOTE0000000002");
    EXPECT_EQ(connection->Login(KalDataFolder::AdminName, "wrong", 0), "Invalid user on remote Tidora!");
    EXPECT_EQ(connection->Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword, 0), "");
    Texts names;
    for (OmbraBenutzer* c = connection->GetFirstBenutzer(); c; c = c->GetNext())
        names.push_back(c->GetText().GetS());
    EXPECT_EQ(names, (Texts{"Office", "Team"}));
    connection->Close();
    EXPECT_EQ(connection->GetUniqueId(), "");
    EXPECT_EQ(connection->GetFirstBenutzer(), nullptr);

    // Page 189: load.
    struct LoadCase {
        const char* field6;
        const char* address;
        const char* port;
    } loads[] = {{"", "", "1970"},
                 {"server.example:2001", "server.example", "2001"},
                 {"10.0.0.7", "10.0.0.7", "1970"},
                 {"host:", "host", ""},
                 {"a:b:c", "a", "b:c"}};
    for (const LoadCase& c : loads) {
        std::string address, portText;
        ServerPageLoad(c.field6, address, portText);
        EXPECT_EQ(address, c.address) << c.field6;
        EXPECT_EQ(portText, c.port) << c.field6;
    }
    std::string longAddress(150, 'x'), address, portText;
    ServerPageLoad((longAddress + ":123456789012345").c_str(), address, portText);
    EXPECT_EQ(address.size(), 99u);
    EXPECT_EQ(portText, "1234567890");

    // Page 189: store. A refused connection shows the note and leaves the fields alone.
    String field6("old"), field11("old id");
    std::vector<std::string> notes;
    auto note = [&](const char* text, const char* caption) { notes.push_back(std::string(caption) + ": " + text); };
    EXPECT_EQ(ServerPageStore(*connection, "127.0.0.1", "", field6, field11, note), 0);
    EXPECT_EQ(notes, (Texts{"Note: Couldn't connect to the server!"}));
    EXPECT_EQ(field6, String("old"));
    EXPECT_EQ(field11, String("old id"));
    EXPECT_EQ(connection->GetEngine(), nullptr);
    ASSERT_EQ(ServerPageStore(*connection, "127.0.0.1", std::to_string(port), field6, field11, note), 1);
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(field6, Partner().Connection);
    EXPECT_EQ(field11, String("REMOTE0000000002"));
    // The connection stays open for the wizard's calendars page.
    EXPECT_NE(connection->GetFirstBenutzer(), nullptr);
    connection->Close();
}

// "Use the current user" logs in with the password typed at this session's login; the stored
// password record is never what reaches the other installation.
TEST_F(SyncServerTest, TheCurrentUserLogsInWithTheSessionPassword)
{
    Make(Engine(), KalObjectTermin, "by the current user", office);
    SyncPartnerSettings p = Partner();
    p.UserChoice = 0;
    p.UserName = "";
    p.Password = "";
    manager->SetSessionPassword(KalDataFolder::AdminPassword);
    ASSERT_EQ(manager->Run(p, {}, warnings), "");
    EXPECT_EQ(TextsOf(*engineB, officeB), (Texts{"by the current user"}));
    EXPECT_EQ(ui.LoginQuestions, 0);
    // A wrong session password is refused there.
    manager->SetSessionPassword("not the password");
    EXPECT_EQ(manager->Run(p, {}, warnings), "Invalid user on remote Tidora!");
}

// A run ended right after a write on the other side (every second one; every one with
// TIDORA_SYNC_EVERY_WRITE=1), then run again: both sides converge with every object once,
// paired, and the next run changes nothing.
TEST_F(SyncServerTest, ARunEndedAtAnyWriteConverges)
{
    int clean = 0;
    const int step = EnvOr("TIDORA_SYNC_EVERY_WRITE") == "1" ? 1 : 2;
    for (int death = 0; death == 0 || death <= clean; death += death == 0 ? 1 : step) {
        SCOPED_TRACE("ended after write " + std::to_string(death));
        auto [kalA, kalB] = NewPair("Ended " + std::to_string(death));
        Fill(kalA, kalB, std::to_string(death) + " ");
        connection->Writes = 0;
        connection->DieAt = death;
        String error = manager->Run(Partner(), {}, warnings);
        if (death == 0) {
            ASSERT_EQ(error, "");
            clean = connection->Writes;
            ASSERT_GT(clean, 6);
        } else {
            ASSERT_EQ(error, "killed");
            connection->DieAt = 0;
            ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
        }
        ExpectConverged(kalA, kalB, 12);
    }
    EXPECT_STREQ(warnings.GetS(), "");
}

// Calendars paired by a first run, then changed on both sides (texts, a deletion on each side)
// and filled with new objects; the next run ends at its n-th write on the other side, before it
// or right after it, for every n; a run to the end then converges. Between the local save of a
// remote change and the write of the back reference, or between the write of a local change
// there and the update of the local reference, the pair's stamps disagree: the recovery takes
// them up without a false conflict (no doubled objects) and writes the reference that is behind.
TEST_F(SyncServerTest, ARunEndedBeforeOrAfterAnyWriteOfChangesConverges)
{
    // Every third write in each form (a few under Windows, where a run takes twenty times longer;
    // with TIDORA_SYNC_EVERY_WRITE=1 every one).
#ifdef _WIN32
    const int sample = 20;
#else
    const int sample = 3;
#endif
    const int step = EnvOr("TIDORA_SYNC_EVERY_WRITE") == "1" ? 1 : sample;
    for (int before : {1, 0}) {
        int clean = 0;
        for (int death = 0; death == 0 || death <= clean; death += death == 0 ? 2 - before : step) {
            SCOPED_TRACE(std::string(before ? "ended before write " : "ended after write ") + std::to_string(death));
            std::string tag = std::to_string(before) + "." + std::to_string(death) + " ";
            auto [kalA, kalB] = NewPair("Changed " + tag);
            Fill(kalA, kalB, tag);
            connection->DieAt = 0;
            ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
            auto idOf = [&](OmbraKalender& e, int32_t kal, const std::string& text) {
                for (auto& o : All(e, kal))
                    if (TextOf(o.get()).GetS() == text)
                        return o->GetId();
                ADD_FAILURE() << "no object " << text;
                return int32_t(0);
            };
            auto name = [&](const char* side, int kind) { return side + (" " + tag) + std::to_string(kind); };
            // Changes of objects made on either side, here and there, and a deletion on each side.
            Texts changed;
            for (auto [side, kind, here] :
                 {std::tuple{"A", Kinds[0], 1}, std::tuple{"A", Kinds[2], 1}, std::tuple{"B", Kinds[4], 1},
                  std::tuple{"B", Kinds[1], 0}, std::tuple{"B", Kinds[3], 0}, std::tuple{"A", Kinds[5], 0}}) {
                std::string text = (here ? "here " : "there ") + name(side, kind);
                Change(here ? Engine() : *engineB,
                       idOf(here ? Engine() : *engineB, here ? kalA : kalB, name(side, kind)), text.c_str());
                changed.push_back(text);
            }
            std::unique_ptr<OmbraObject> gone = Engine().GetObjectById(idOf(Engine(), kalA, name("A", Kinds[1])));
            ASSERT_TRUE(gone);
            ASSERT_EQ(Engine().DeleteObject(gone.get()), 0);
            gone = engineB->GetObjectById(idOf(*engineB, kalB, name("B", Kinds[2])));
            ASSERT_TRUE(gone);
            ASSERT_EQ(engineB->DeleteObject(gone.get()), 0);
            Fill(kalA, kalB, "new " + tag);
            connection->Writes = 0;
            connection->DieAt = death;
            connection->DieBefore = before;
            String error = manager->Run(Partner(), {}, warnings);
            connection->DieBefore = 0;
            if (death == 0) {
                ASSERT_EQ(error, "");
                clean = connection->Writes;
                ASSERT_GT(clean, 12);
            } else {
                ASSERT_EQ(error, "killed");
                connection->DieAt = 0;
                ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
            }
            Texts texts = TextsOf(Engine(), kalA);
            for (const std::string& text : changed)
                EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
            ExpectConverged(kalA, kalB, 22);
        }
    }
    EXPECT_STREQ(warnings.GetS(), "");
}

// The server kind fetches the counterparts of the local scan together: a local object copied
// with its references (both objects name one counterpart there) still gets a counterpart of its
// own, and each side holds every object once, paired.
TEST_F(SyncServerTest, ACopyWithItsReferencesGetsACounterpartOfItsOwn)
{
    auto [kalA, kalB] = NewPair("Copies");
    Fill(kalA, kalB, "copies ");
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    std::unique_ptr<OmbraObject> original;
    for (auto& o : All(Engine(), kalA))
        if (TextOf(o.get()).GetS() == "A copies " + std::to_string(Kinds[0]))
            original = std::move(o);
    ASSERT_TRUE(original);
    std::unique_ptr<OmbraObject> copy = original->GetCopy();
    std::unique_ptr<OmbraObject> fresh = Engine().CreateObject(Kinds[0]);
    copy->SetId(fresh->GetId(), 0);
    SetTextOf(copy.get(), "the copy");
    ASSERT_EQ(Engine().SaveObject(copy.get()), 0) << TakeKalErrorText();
    ASSERT_EQ(SyncPartnerManager::FindReference(copy.get(), String("REMOTE0000000002#")).Id,
              SyncPartnerManager::FindReference(original.get(), String("REMOTE0000000002#")).Id);
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_STREQ(warnings.GetS(), "");
    Texts there = TextsOf(*engineB, kalB);
    EXPECT_NE(std::find(there.begin(), there.end(), "the copy"), there.end());
    ExpectConverged(kalA, kalB, 13);
}

// A write of a run that died is carried out by the server after the next run has read the
// object and before it writes it (the next run started while the server still worked through
// what the dead run had sent): the next run's write is refused as a change made meanwhile, with
// the warning, and leaves the local reference as it was; the run after it takes the pair up
// without a conflict (no doubled object) and both sides converge.
TEST_F(SyncServerTest, AWriteOfADeadRunThatLandsDuringTheNextRunIsTakenUpByTheRunAfter)
{
    auto [kalA, kalB] = NewPair("Landing");
    Fill(kalA, kalB, "landing ");
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    ASSERT_STREQ(warnings.GetS(), "");
    int32_t id = 0;
    for (auto& o : All(Engine(), kalA))
        if (TextOf(o.get()).GetS() == "A landing " + std::to_string(Kinds[2]))
            id = o->GetId();
    ASSERT_NE(id, 0);
    Change(Engine(), id, "changed here, landing late");
    connection->Writes = 0;
    connection->LandFirstAt = 1;
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    connection->LandFirstAt = 0;
    EXPECT_NE(std::string(warnings.GetS()).find(" The external object has been changed during the synchronisation."),
              std::string::npos)
        << warnings.GetS();
    // What the killed runs left once: the counterpart carries the change, the local reference
    // is one write behind it.
    {
        std::unique_ptr<OmbraObject> here = Engine().GetObjectById(id);
        ASSERT_TRUE(here);
        SyncReference ref = SyncPartnerManager::FindReference(here.get(), String("REMOTE0000000002#"));
        std::unique_ptr<OmbraObject> there = engineB->GetObjectById(ref.Id);
        ASSERT_TRUE(there);
        EXPECT_EQ(TextOf(there.get()), String("changed here, landing late"));
        EXPECT_NE(ref.SeqNo, there->GetSeqNoChange());
    }
    warnings.Clear();
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_STREQ(warnings.GetS(), "");
    Texts texts = TextsOf(Engine(), kalA);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "changed here, landing late"), texts.end());
    ExpectConverged(kalA, kalB, 12);
    EXPECT_STREQ(warnings.GetS(), "");
}

// B's database server ends while a run works through it: before one of the run's writes there
// (the write then meets a closed connection), or at a moment of the run (reads, saves, commits).
// The run ends with an error and without a crash; once the server is back the next run converges.
TEST_F(SyncServerTest, ARunWhoseServerEndsStopsWithAnErrorAndTheNextConverges)
{
    // The server ends as a crash would (natively). Under Wine a server process ended by
    // TerminateProcess may leave its clients' connections open in the emulation's own server, so
    // that a client waits for an answer for ever (seen in about one run of three under load):
    // there the server is stopped, which ends its sessions' connections itself.
    auto endAtOnce = [&] {
#ifdef _WIN32
        server.Stop();
#else
        server.Kill();
#endif
    };
    auto restart = [&] {
        engineB.reset();
        DataBase::RemovedLinkedFileSet(OwnSetOfB);
        server.Stop();
        port = server.Start(folderB);
        ASSERT_NE(port, 0);
        ASSERT_EQ(DataBase::AddLinkedIpFileSet(OwnSetOfB, 30, "127.0.0.1", port, 100, 10), 1) << TakeKalErrorText();
        engineB = std::make_unique<OmbraKalender>(DataBase::GetFileset(OwnSetOfB));
        ASSERT_TRUE(engineB->Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword));
    };
    // A whole run first, for the number of its writes and its length.
    auto [kalA, kalB] = NewPair("Whole");
    Fill(kalA, kalB, "whole ");
    connection->Writes = 0;
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    long long length =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    const int writes = connection->Writes;
    ASSERT_GT(writes, 6);
    struct Moment {
        int write;     // stopped before this write there, or
        int percent;   // after this share of a whole run's length, or before the login (both 0)
    };
    std::vector<Moment> moments = {{0, 0}};
#ifdef _WIN32
    // Under Windows a run takes many times longer: a few moments.
    const int writeStep = writes, percents[] = {60, 90};
#else
    const int writeStep = 4, percents[] = {5, 40, 55, 65, 75, 85, 95};
#endif
    for (int w = 1; w <= writes; w += writeStep)
        moments.push_back({w, 0});
    for (int percent : percents)
        moments.push_back({0, percent});
    int n = 0;
    for (const Moment& m : moments) {
        SCOPED_TRACE("server ended " + (m.write     ? "before write " + std::to_string(m.write)
                                        : m.percent ? "at " + std::to_string(m.percent) + "% of a run"
                                                    : std::string("before the login")));
        std::string tag = "ended " + std::to_string(n++) + " ";
        auto [a, b] = NewPair(tag);
        Fill(a, b, tag);
        connection->Writes = 0;
        connection->DieAt = m.write;
        connection->OnWrite = [&] { server.Stop(); };
        if (!m.write && !m.percent)
            connection->OnLogin = [&] { endAtOnce(); };
        std::thread stopper;
        if (m.percent)
            stopper = std::thread([&, delay = int(length * m.percent / 100)] {
                SleepMs(std::max(delay, 1));
                endAtOnce();
            });
        String error = manager->Run(Partner(), {}, warnings);
        if (stopper.joinable())
            stopper.join();
        // The run's own failure texts; a moment after the run's end leaves it whole.
        std::set<std::string> texts = {"Can't connect!", "The object could not be read from the other Tidora.",
                                       "The object could not be stored in the other Tidora."};
        // A timed end may also land in the login's reads, which on a slow machine can read as a
        // refused login; the end just before the login above checks the connection's text.
        if (m.percent) {
            texts.insert("");
            texts.insert("Invalid user on remote Tidora!");
        }
        EXPECT_TRUE(texts.count(error.GetS())) << error.GetS();
        connection->OnWrite = nullptr;
        connection->OnLogin = nullptr;
        connection->DieAt = 0;
        // With the server still gone: the next run cannot connect, and B's engine reads nothing.
        EXPECT_EQ(manager->Run(Partner(), {}, warnings), String("Can't connect!"));
        EXPECT_EQ(TextsOf(*engineB, b), Texts());
        EXPECT_FALSE(engineB->GetObjectById(1));
        restart();
        warnings.Clear();
        ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
        ExpectConverged(a, b, 12);
    }
}

// The run in a child process (this program again, running SyncServerChild.Run on folder A),
// killed at a random moment; the next run here converges, every pair of calendars with each
// object once. TIDORA_SYNC_KILL_ROUNDS sets the number of killed runs (3 by default; 20 and
// more by hand).
TEST_F(SyncServerTest, AKilledRunConverges)
{
#ifdef _WIN32
    // Under Windows (Wine) a child ended by TerminateProcess sometimes leaves the next run
    // waiting for many minutes: there this form runs by hand.
    if (EnvOr("TIDORA_SYNC_KILL_ROUNDS").empty())
        GTEST_SKIP() << "under Windows set TIDORA_SYNC_KILL_ROUNDS to run";
#endif
    int rounds = std::max(1, std::atoi(EnvOr("TIDORA_SYNC_KILL_ROUNDS", "3").c_str()));
    std::mt19937 random(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string marker = folderA + ".started";
    long long longest = 0;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<size_t> counts;   // objects of each pair
    int killedWhileRunning = 0;
    for (int round = 0; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto [kalA, kalB] = NewPair("Killed " + std::to_string(round));
        Fill(kalA, kalB, std::to_string(round) + " ");
        // Changes and a deletion of what the previous round paired, each of another pair of
        // objects (so that none of them is a conflict).
        if (round > 0) {
            auto before = pairs.back();
            auto find = [](OmbraKalender& e, int32_t kal, const std::string& text) {
                for (auto& o : All(e, kal))
                    if (TextOf(o.get()).GetS() == text)
                        return std::move(o);
                return std::unique_ptr<OmbraObject>();
            };
            std::string last = std::to_string(round - 1) + " ";
            auto here = find(Engine(), before.first, "A " + last + std::to_string(Kinds[0]));
            auto there = find(*engineB, before.second, "B " + last + std::to_string(Kinds[1]));
            auto gone = find(*engineB, before.second, "A " + last + std::to_string(Kinds[2]));
            ASSERT_TRUE(here && there && gone);
            Change(Engine(), here->GetId(), ("again here " + std::to_string(round)).c_str());
            Change(*engineB, there->GetId(), ("again there " + std::to_string(round)).c_str());
            ASSERT_EQ(engineB->DeleteObject(gone.get()), 0);
            --counts.back();
        }
        pairs.push_back({kalA, kalB});
        counts.push_back(12);
        // The sessions the server serves from now on are the child's (their ids grow).
        DbStatsClient stats;
        ASSERT_EQ(stats.Connect("127.0.0.1", port), DbStatsClient::Ok);
        std::vector<DbClientStat> clients;
        std::vector<DbTransactionStat> transactions;
        ASSERT_EQ(stats.Refresh(clients, transactions), DbStatsClient::Ok);
        int32_t before = 0;
        for (const DbClientStat& c : clients)
            before = std::max(before, c.clientId);
        std::remove(marker.c_str());
        TestProcess child = TestProcess::Start(
            "SyncServerChild.Run", {{ChildFolder, folderA}, {ChildPort, std::to_string(port)}, {ChildMarker, marker}});
        ASSERT_TRUE(child.Started());
        auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 3000 && child.Running() && !std::ifstream(marker); ++i)
            SleepMs(5);
        if (round == 0) {
            // A whole run, to learn how long one takes.
            ASSERT_EQ(child.Wait(), 0);
            longest = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                          .count();
        } else {
            SleepMs(int(random() % uint32_t(std::max<long long>(longest, 10))));
            killedWhileRunning += child.Running() ? 1 : 0;
            child.Kill();
            child.Wait();
        }
        // What the killed run had sent when it died (a commit among it) the server still carries
        // out: the next run starts once the server has ended the child's sessions, so that no
        // write of the killed run lands in the middle of it (which would be another user's
        // change, refused with a warning and taken up by the run after).
        for (int i = 0;; ++i) {
            ASSERT_EQ(stats.Refresh(clients, transactions), DbStatsClient::Ok);
            int childSessions = 0;
            for (const DbClientStat& c : clients)
                childSessions += c.clientId > before ? 1 : 0;
            if (!childSessions)
                break;
            ASSERT_LT(i, 9000) << "the server still serves the killed run";   // beyond a lock time-out
            SleepMs(10);
        }
        stats.Close();
        ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
        for (size_t i = 0; i < pairs.size(); ++i) {
            auto [a, b] = pairs[i];
            EXPECT_EQ(TextsOf(Engine(), a).size(), counts[i]) << "pair " << i;
            EXPECT_EQ(TextsOf(Engine(), a), TextsOf(*engineB, b));
            ExpectPaired(a, b);
        }
        ExpectConverged(kalA, kalB, 12);
    }
    EXPECT_STREQ(warnings.GetS(), "");
    std::printf("a whole run took %lld ms; %d of %d runs were killed while running\n", longest, killedWhileRunning,
                rounds);
}

}   // namespace

// The child of AKilledRunConverges: one run on folder A against B's server.
TEST(SyncServerChild, Run)
{
    std::string folder = EnvOr(ChildFolder);
    if (folder.empty())
        GTEST_SKIP() << "runs only as the child of AKilledRunConverges";
    KalPassword::SetIterations(1000);
    KalDataFolder data;
    ASSERT_EQ(data.Open(folder), "");
    ScriptedUi ui;
    SyncPartnerManager manager(&data.Engine(), &ui);
    manager.AddKind(std::make_unique<ServerCalendar>(&manager));
    {
        std::ofstream(EnvOr(ChildMarker)) << "started\n";
    }
    String warnings;
    ASSERT_EQ(manager.Run(ServerPartner(std::atoi(EnvOr(ChildPort).c_str())), {}, warnings), "");
}

TEST(DbServerHost, Serve)
{
    if (!DbServedFolder::IsServerProcess())
        GTEST_SKIP() << "runs only as the server of folder B";
    DbServedFolder::ServeFolderOfThisProcess();
}
