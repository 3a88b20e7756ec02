// Under Wine: runs through TidoraWorker.exe itself. The worker serves the other installation's
// data folder B in program mode (/r, instance 7, its web server on free loopback ports, HTTPS
// with the test certificate); this test works on its own folder A and synchronises with it
// over HTTPS with the certificate check. B is looked at once the worker has ended.
#include <gtest/gtest.h>

#include <filesystem>

#include "DataBase.h"
#include "DesktopTest_win32.h"
#include "InternetCalendar.h"
#include "KalRechtMask.h"
#include "SyncFixture.h"

namespace {

using namespace desktop;
using Texts = std::vector<std::string>;
// Goes on both the start and the end command line, so the /e call addresses the worker started
// here.
constexpr int kInstance = 7;

std::string TestData(const std::string& relative)
{
    return WindowsPath(std::string(TIDORA_TESTDATA) + "/" + relative);
}

// The order in SetUp matters: B is filled and closed, the worker starts on it, the base fixture
// builds A and the manager, and only then is the connection tried.
class SyncInternetProgram : public SyncFixture {
protected:
    void SetUp() override
    {
        // Set here as well as in the base SetUp, which runs only after B has been created.
        KalPassword::SetIterations(1000);
        folder = TempFolder("tidora_syncnet_", "program");
        exe = folder + "\\TidoraWorker.exe";
        // The worker runs from a copy so that its qu.ini can lie beside it in the test's own
        // folder.
        ASSERT_TRUE(CopyFileA(WindowsPath(TIDORA_WORKER_EXE).c_str(), exe.c_str(), FALSE));
        dataB = folder + "\\data";
        port = FreePort();
        tlsPort = FreePort();
        {
            // This block ends b before the worker starts on the same folder.
            KalDataFolder b;
            ASSERT_EQ(b.Open(dataB, "REMOTE0000000002"), "");
            OmbraKalender& e = b.Engine();
            for (OmbraBenutzer* c = e.GetBenutzer(); c; c = c->GetNext())
                e.GetAktLogin()->SetKalRecht(c->GetId(), KalRechtAll);
            // The rights only change the login object; the Save below stores them in B's folder,
            // where the worker finds them.
            e.GetAktLogin()->SetRechte(KalLoginRechtWeb);
            ASSERT_EQ(e.GetAktLogin()->Save(e.GetFileSet()), 0);
            officeB = e.GetAktBenutzer()->GetId();
            // Relies on the six kinds having consecutive values.
            for (int kind = KalObjectTermin; kind <= KalObjectEreignisW; ++kind)
                Make(e, kind, "B " + std::to_string(kind), officeB);
            // The keys end in Platz0 to match UnserPlatz=0 in the qu.ini written below.
            const std::pair<const char*, std::string> settings[] = {
                {"TDWStartIServerPlatz0", "Ja"},
                {"TDWIServerPortPlatz0", std::to_string(port)},
                {"TDWIServerSslModePlatz0", "2"},
                {"TDWIServerSslPortPlatz0", std::to_string(tlsPort)},
                {"TDWIServerCertNamePlatz0", TestData("net/server.pem")},
                {"TDWIServerContentPathPlatz0", folder},
                {"TDWIServerListenAddressPlatz0", "127.0.0.1"},
                {"TDWLogDirPlatz0", folder + "\\Log"},
                {"TDWTrayIconPlatz0", "Nein"},
            };
            for (const auto& [key, value] : settings)
                ASSERT_EQ(e.SetSetting(key, value.c_str()), 0) << key;
        }
        ASSERT_TRUE(
            WriteText(folder + "\\qu.ini", "[Allgemein]\r\nUnserPlatz=0\r\n[Pfade]\r\nDaten=" + dataB + "\r\n"));
        ASSERT_TRUE(worker.Start("\"" + exe + "\" /" + std::to_string(kInstance) + " /r", folder));
        SyncFixture::SetUp();
        // Without rights "Team" would be left out with a reason in the warnings, which the test
        // expects to be empty.
        Engine().GetAktLogin()->SetKalRecht(team, KalRechtAll);
        ASSERT_EQ(Engine().GetAktLogin()->Save(Engine().GetFileSet()), 0);
        auto kind = std::make_unique<InternetCalendar>(nullptr);
        kind->SetTrustFile(TestData("net/ca.pem"));
        // The manager takes ownership on the next line, so this pointer is valid only until
        // manager is reset.
        connection = kind.get();
        manager->AddKind(std::move(kind));
        // Until the worker answers over HTTPS.
        String error("not started");
        // The error starts non-empty so that the loop is entered. If all 300 tries fail, the
        // pauses alone add up to 30 seconds.
        for (int i = 0; i < 300 && error.Length(); ++i) {
            error = connection->Open(Connection().c_str());
            connection->Close();
            if (error.Length())
                Sleep(100);
        }
        ASSERT_EQ(error, String("")) << "TidoraWorker.exe does not serve B";
    }
    // The worker has to end before its folder goes, because Windows does not delete a running exe.
    // The folder is not in dirs, so the base class does not remove it.
    void TearDown() override
    {
        manager.reset();
        EndWorker();
        SyncFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // The test calls this midway and TearDown calls it again; the flag turns the second call into
    // a no-op. A second process asks the worker to end, then each gets up to 30 seconds.
    void EndWorker()
    {
        if (ended)
            return;
        ended = true;
        Process end;
        if (end.Start("\"" + exe + "\" /" + std::to_string(kInstance) + " /e /x", folder))
            end.Wait(30000);
        worker.Wait(30000);
    }
    std::string Connection() const { return "127.0.0.1:" + std::to_string(tlsPort) + "#YY128#1024"; }
    SyncPartnerSettings Partner() const
    {
        SyncPartnerSettings p;
        p.Name = "Worker program";
        // Goes with the InternetCalendar registered in SetUp.
        p.Kind = 2;
        p.Connection = Connection().c_str();
        p.UserChoice = 1;
        p.UserName = KalDataFolder::AdminName;
        p.Password = KalDataFolder::AdminPassword;
        p.DateRange = 1;
        return p;
    }
    // Takes the engine as a parameter because it fills both B and A. Clearing the list first
    // leaves the object in kal alone.
    static void Make(OmbraKalender& e, int kind, const std::string& text, int32_t kal)
    {
        std::unique_ptr<OmbraObject> o = e.CreateObject(kind);
        o->GetIdList().ClearList();
        o->GetIdList().AddId(kal);
        SetTextOf(o.get(), text.c_str());
        EXPECT_EQ(e.SaveObject(o.get()), 0);
    }
    Process worker;
    bool ended = false;
    std::string folder, exe, dataB;
    int port = 0, tlsPort = 0;
    int32_t officeB = 0;
    InternetCalendar* connection = nullptr;
    String warnings;
};

TEST_F(SyncInternetProgram, TwoInstallationsKeepTheirCalendarsInStepThroughTheWorker)
{
    for (int kind = KalObjectTermin; kind <= KalObjectEreignisW; ++kind)
        Make(Engine(), kind, "A " + std::to_string(kind), office);
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_EQ(warnings, String(""));
    // Six objects made here plus six fetched from B.
    EXPECT_EQ(SortedTextsOf(Engine(), office).size(), 12u);
    std::string a = SnapshotOf(Engine(), office);
    ASSERT_EQ(manager->Run(Partner(), {}, warnings), "");
    EXPECT_EQ(SnapshotOf(Engine(), office), a) << "a second run changes nothing here";
    Texts here = SortedTextsOf(Engine(), office);

    // B's files are attached to this process next, so the worker must have let go of them.
    EndWorker();
    ASSERT_EQ(DataBase::AddLinkedFileSet(126, 30, 0, 50, 1000, 300, dataB.c_str()), 1);
    OmbraKalender engineB(DataBase::GetFileset(126));
    ASSERT_TRUE(engineB.Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword));
    EXPECT_EQ(SortedTextsOf(engineB, officeB), here);
    // A reference starts with the unique id its folder was opened with, followed by "#".
    String prefixB("REMOTE0000000002#"), prefixA("LOCAL00000000001#");
    for (auto& o : AllObjectsOf(Engine(), office)) {
        // Follows the reference from A to B and back again. As the sorted texts already match, B
        // holds no additional objects that this loop would miss.
        SyncReference ref = SyncPartnerManager::FindReference(o.get(), prefixB);
        auto c = engineB.GetObjectById(ref.Id);
        ASSERT_TRUE(c) << TextOf(o.get()).GetS();
        EXPECT_EQ(SyncPartnerManager::FindReference(c.get(), prefixA).Id, o->GetId()) << TextOf(o.get()).GetS();
        EXPECT_EQ(c->GetSeqNoChange(), o->GetSeqNoChange());
    }
    DataBase::RemovedLinkedFileSet(126);
}

}   // namespace
