// Under Wine: runs through TidoraDbServer.exe itself. The program serves the other
// installation's data folder in program mode (/r, instance 6 with its own registry key and a
// free loopback port); this test works on its own folder A and synchronises through it.
#include <gtest/gtest.h>

#include <filesystem>

#include "DataBase.h"
#include "DbRegistryStore_win32.h"
#include "DesktopTest_win32.h"
#include "NetTransManager.h"
#include "SyncFixture.h"

namespace {

using namespace desktop;
using Texts = std::vector<std::string>;
// Goes into the registry key name and into the command lines that start and end the server. All of
// them have to name the same instance.
constexpr int kInstance = 6;
// File set number under which the test's own engine reaches B. SetUp attaches it and TearDown
// removes it.
constexpr long OwnSetOfB = 126;

// Registered as a global environment, so its SetUp runs once before the first test, ahead of the
// first attempt to attach a file set over IP.
class LinkedThroughServers : public ::testing::Environment {
public:
    void SetUp() override { NetTransManager::InstallLinked(); }
};
::testing::Environment* const g_linked = ::testing::AddGlobalTestEnvironment(new LinkedThroughServers);

class SyncServerProgram : public SyncFixture {
protected:
    // The order matters: B's data, qu.ini and the registry values must be in place before the
    // program starts, and B can be attached only once the program serves it.
    void SetUp() override
    {
        KalPassword::SetIterations(1000);
        folder = TempFolder("tidora_syncdbs_", "program");
        exe = folder + "\\TidoraDbServer.exe";
        ASSERT_TRUE(CopyFileA(WindowsPath(TIDORA_DBSERVER_EXE).c_str(), exe.c_str(), FALSE));
        std::string dataB = folder + "\\data";
        {
            // The inner block ends this object's life before the server process is started on the
            // same folder. The id given here is the one that the test later looks for in the
            // references, followed by "#".
            KalDataFolder b;
            ASSERT_EQ(b.Open(dataB, "REMOTE0000000002"), "");
        }
        ASSERT_TRUE(WriteText(folder + "\\qu.ini", "[Pfade]\r\nDaten=" + dataB + "\r\n"));
        // Removes what an interrupted earlier run may have left under this instance. The result is
        // ignored, because normally there is no such key.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, DbRegistryStore::KeyName(kInstance).c_str());
        port = FreePort();
        DbRegistryStore store(kInstance);
        ASSERT_TRUE(store.Write("Port", std::to_string(port)));
        ASSERT_TRUE(store.Write("LogDir", folder + "\\Log"));
        ASSERT_TRUE(store.Write("TrayIcon", "No"));
        ASSERT_TRUE(server.Start("\"" + exe + "\" /" + std::to_string(kInstance) + " /r", folder));
        // Called only now, after the server's start. Engine(), manager and the calendars office
        // and team of side A are used from here on.
        SyncFixture::SetUp();
        int attached = 0;
        // The server needs time before it listens, so the attach is tried up to 300 times with 100
        // ms between, about 30 seconds plus the attempts themselves. Any non-zero result ends the
        // wait, but only 1 passes the check below.
        for (int i = 0;
             i < 300 && !(attached = DataBase::AddLinkedIpFileSet(OwnSetOfB, 30, "127.0.0.1", port, 100, 10)); ++i)
            Sleep(100);
        ASSERT_EQ(attached, 1) << "TidoraDbServer.exe does not serve B: " << TakeKalErrorText();
        engineB = std::make_unique<OmbraKalender>(DataBase::GetFileset(OwnSetOfB));
        ASSERT_TRUE(engineB->IsReady()) << TakeKalErrorText();
        ASSERT_TRUE(engineB->Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword));
        // Every right on both sides' second calendar, "Team", as on "Office".
        for (OmbraBenutzer* c = engineB->GetBenutzer(); c; c = c->GetNext()) {
            // The id of "Office" on B is looked up by name, as the two installations number their
            // calendars independently.
            if (c->GetText() == String("Office"))
                officeB = c->GetId();
            else
                engineB->GetAktLogin()->SetKalRecht(c->GetId(), KalRechtAll);
        }
        // Saved and not just set in memory, because the run logs in to B through a connection of
        // its own.
        ASSERT_EQ(engineB->GetAktLogin()->Save(engineB->GetFileSet()), 0);
        Engine().GetAktLogin()->SetKalRecht(team, KalRechtAll);
        ASSERT_EQ(Engine().GetAktLogin()->Save(Engine().GetFileSet()), 0);
        manager->AddKind(std::make_unique<ServerCalendar>(manager.get()));
    }
    void TearDown() override
    {
        // The manager with its connection and B's engine go first, since the engine works on the
        // file set that is removed next.
        manager.reset();
        engineB.reset();
        DataBase::RemovedLinkedFileSet(OwnSetOfB);
        SyncFixture::TearDown();
        Process end;
        // A second start of the same program with /e and /x asks the serving one to end. Each
        // process gets up to 30 seconds.
        if (end.Start("\"" + exe + "\" /" + std::to_string(kInstance) + " /e /x", folder))
            end.Wait(30000);
        server.Wait(30000);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, DbRegistryStore::KeyName(kInstance).c_str());
        std::error_code ignored;
        // Comes last, as Windows does not delete the file of a running program. The error code
        // variant keeps a leftover file from throwing out of TearDown.
        std::filesystem::remove_all(folder, ignored);
    }
    // KalChoice and Options keep their defaults. The runs get an empty pair list and are still
    // expected to bring "Office" here and "Office" there together.
    SyncPartnerSettings Partner() const
    {
        SyncPartnerSettings p;
        p.Name = "Server program";
        p.Kind = 0;
        p.Connection = ("127.0.0.1:" + std::to_string(port)).c_str();
        p.UserChoice = 1;
        p.UserName = KalDataFolder::AdminName;
        p.Password = KalDataFolder::AdminPassword;
        p.DateRange = 1;
        return p;
    }
    // Takes the engine as a parameter so that both sides are read in the same way. The objects
    // come grouped by the three searches, in the order 0, 1, 2.
    static std::vector<std::unique_ptr<OmbraObject>> All(OmbraKalender& e, int32_t kal)
    {
        std::vector<std::unique_ptr<OmbraObject>> all;
        for (int what = 0; what < 3; ++what) {
            KalSearch search(10, 0, 0);
            search.What = what;
            search.From.SetValue(10);
            search.Kals.AddId(kal);
            e.StartSearch(search);
            while (auto hit = e.WeiterSuchen(search))
                all.push_back(e.GetObjectById(hit->GetId()));
        }
        return all;
    }
    static std::string Snapshot(OmbraKalender& e, int32_t kal)
    {
        std::string s;
        // Id, change number and text of each object. Ids differ between the installations, so a
        // snapshot is compared only with an earlier one of the same side.
        for (auto& o : All(e, kal))
            s += std::to_string(o->GetId()) + ":" + std::to_string(o->GetSeqNoChange()) + ":" + TextOf(o.get()).GetS() +
                 ";";
        return s;
    }
    static Texts TextsOf(OmbraKalender& e, int32_t kal)
    {
        Texts t;
        for (auto& o : All(e, kal))
            t.push_back(TextOf(o.get()).GetS());
        // Sorting makes the texts of the two sides comparable, whatever order each engine finds
        // its objects in.
        std::sort(t.begin(), t.end());
        return t;
    }
    static void Make(OmbraKalender& e, int kind, const std::string& text, int32_t kal)
    {
        std::unique_ptr<OmbraObject> o = e.CreateObject(kind);
        // Whatever calendars a new object starts with are dropped, so that it belongs to kal
        // alone.
        o->GetIdList().ClearList();
        o->GetIdList().AddId(kal);
        SetTextOf(o.get(), text.c_str());
        EXPECT_EQ(e.SaveObject(o.get()), 0);
    }

    Process server;
    std::string folder, exe;
    int port = 0;
    std::unique_ptr<OmbraKalender> engineB;
    int32_t officeB = 0;
    String warnings;
};

TEST_F(SyncServerProgram, TwoInstallationsKeepTheirCalendarsInStepThroughTheProgram)
{
    for (int kind = KalObjectTermin; kind <= KalObjectEreignisW; ++kind) {
        // Each of the six kinds is made once per side with its own text, so a complete run leaves
        // 12 objects on both.
        Make(Engine(), kind, "A " + std::to_string(kind), office);
        Make(*engineB, kind, "B " + std::to_string(kind), officeB);
    }
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_EQ(TextsOf(Engine(), office).size(), 12u);
    EXPECT_EQ(TextsOf(Engine(), office), TextsOf(*engineB, officeB));
    String prefixB("REMOTE0000000002#");
    // Checks the objects made here as well as those brought over: each must name an existing
    // object of B that carries the same change number.
    for (auto& a : All(Engine(), office)) {
        SyncReference ref = SyncPartnerManager::FindReference(a.get(), prefixB);
        ASSERT_NE(ref.Id, 0);
        auto b = engineB->GetObjectById(ref.Id);
        ASSERT_TRUE(b);
        EXPECT_EQ(a->GetSeqNoChange(), b->GetSeqNoChange());
    }
    // Taken on both sides, so that the repeated run is caught if it writes anything back, here or
    // there.
    std::string a = Snapshot(Engine(), office), b = Snapshot(*engineB, officeB);
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_EQ(Snapshot(Engine(), office), a);
    EXPECT_EQ(Snapshot(*engineB, officeB), b);
    // A deletion there and a change here reach the other side.
    auto there = All(*engineB, officeB);
    ASSERT_EQ(engineB->DeleteObject(there[0].get()), 0);
    auto here = All(Engine(), office);
    SetTextOf(here[1].get(), "changed here");
    ASSERT_EQ(Engine().SaveObject(here[1].get()), 0);
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    // The deletion takes one of the 12 objects and the edit none. The comparison after it shows
    // that the new text arrived on B.
    EXPECT_EQ(TextsOf(Engine(), office).size(), 11u);
    EXPECT_EQ(TextsOf(Engine(), office), TextsOf(*engineB, officeB));
    // Covers all three runs, as warnings is not cleared between them.
    EXPECT_EQ(std::string(warnings.GetS()), "");
}

}   // namespace
