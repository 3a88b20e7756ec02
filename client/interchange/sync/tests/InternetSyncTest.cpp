// Runs between two installations over the internet kind: this program works on data folder A;
// folder B is served by the worker's web server object with the client interface (plain HTTP
// and HTTPS with the test root, the certificate check on) on loopback ports, while B's own
// engine changes its objects between the runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <random>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "AddDispatcher.h"
#include "DataBase.h"
#include "InternetCalendar.h"
#include "KalRechtMask.h"
#include "KalWebServer.h"
#include "SyncFixture.h"

namespace {

using Texts = std::vector<std::string>;
constexpr long OwnSetOfB = 126;   // the worker's data: B's file set 30, outside the connections' numbers
constexpr int Kinds[] = {KalObjectTermin,   KalObjectTerminW,  KalObjectAufgabe,
                         KalObjectAufgabeW, KalObjectEreignis, KalObjectEreignisW};

std::string TestData(const std::string& relative)
{
    std::string root = TIDORA_TESTDATA;
#ifdef _WIN32
    if (!root.empty() && root[0] == '/')
        root = "Z:" + root;
#endif
    return root + "/" + relative;
}

class InternetSyncTest : public SyncFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        KalPassword::SetIterations(1000);
        folderB = NewFolder("b");
        {
            KalDataFolder b;
            ASSERT_EQ(b.Open(folderB, "REMOTE0000000002"), "");
        }
        SyncFixture::SetUp();
        ASSERT_EQ(DataBase::AddLinkedFileSet(OwnSetOfB, 30, 0, 50, 1000, 300, folderB.c_str()), 1);
        engineB = std::make_unique<OmbraKalender>(DataBase::GetFileset(OwnSetOfB));
        ASSERT_TRUE(engineB->IsReady());
        ASSERT_TRUE(engineB->Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword));
        for (OmbraBenutzer* c = engineB->GetBenutzer(); c; c = c->GetNext())
            (c->GetText() == String("Office") ? officeB : teamB) = c->GetId();
        GrantAll(Engine(), team);
        GrantAll(*engineB, teamB);
        engineB->GetAktLogin()->SetRechte(KalLoginRechtWeb);
        ASSERT_EQ(engineB->GetAktLogin()->Save(engineB->GetFileSet()), 0);
        StartWorker("net/server.pem");
        auto kind = std::make_unique<InternetCalendar>(nullptr);
        kind->SetTrustFile(TestData("net/ca.pem"));
        connection = kind.get();
        manager->AddKind(std::move(kind));
    }
    void TearDown() override
    {
        manager.reset();
        server.reset();
        engineB.reset();
        DataBase::RemovedLinkedFileSet(OwnSetOfB);
        SyncFixture::TearDown();
    }
    void StartWorker(const char* certificate)
    {
        server.reset();
        server = std::make_unique<KalWebServer>(nullptr, 0);
        server->port = 0;
        server->tlsPort = 0;
        server->listenAddress = "127.0.0.1";
        server->tlsMode = 2;
        server->certificateName = TestData(certificate);
        FileSet* set = DataBase::GetFileset(OwnSetOfB);
        server->SetKalenderFactory([set] { return std::make_unique<OmbraKalender>(set); });
        AddDispatcher::InstallInto(*server);
        server->Start();
        for (int i = 0; i < 500 && (server->GetListeningPort(0) == 0 || server->GetListeningPort(1) == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(server->GetListeningPort(0), 0);
        ASSERT_GT(server->GetListeningPort(1), 0);
    }
    static void GrantAll(OmbraKalender& e, int32_t kal)
    {
        e.GetAktLogin()->SetKalRecht(kal, KalRechtAll);
        ASSERT_EQ(e.GetAktLogin()->Save(e.GetFileSet()), 0);
    }
    // Plain HTTP (chosen on the page) or TLS with the certificate check.
    SyncPartnerSettings Partner(bool tls, const char* letters = nullptr)
    {
        SyncPartnerSettings p;
        p.Name = "Internet";
        p.Kind = 2;
        std::string port = std::to_string(server->GetListeningPort(tls ? 1 : 0));
        p.Connection = ("127.0.0.1:" + port + "#" + (letters ? letters : tls ? "YY" : "NN") + "128#1024").c_str();
        p.UserChoice = 1;
        p.UserName = KalDataFolder::AdminName;
        p.Password = KalDataFolder::AdminPassword;
        p.KalChoice = 0;
        p.Options = 511;
        p.DateRange = 1;
        return p;
    }
    static int32_t Make(OmbraKalender& e, int kind, const char* text, int32_t kal, int priv = 0)
    {
        std::unique_ptr<OmbraObject> o = e.CreateObject(kind);
        o->GetIdList().ClearList();
        o->GetIdList().AddId(kal);
        SetTextOf(o.get(), text);
        o->SetPrivate(priv);
        EXPECT_EQ(e.SaveObject(o.get()), 0);
        return o->GetId();
    }
    // Each object once per side, cross-referenced by type-7 references with equal stamps.
    void ExpectPaired(int32_t kalA, int32_t kalB)
    {
        String prefixB("REMOTE0000000002#"), prefixA("LOCAL00000000001#");
        auto here = AllObjectsOf(Engine(), kalA);
        auto there = AllObjectsOf(*engineB, kalB);
        EXPECT_EQ(here.size(), there.size());
        for (auto& a : here) {
            SyncReference ref = SyncPartnerManager::FindReference(a.get(), prefixB);
            ASSERT_NE(ref.Id, 0) << TextOf(a.get()).GetS();
            EXPECT_FALSE(ref.IsPending());
            std::unique_ptr<OmbraObject> b = engineB->GetObjectById(ref.Id);
            ASSERT_TRUE(b) << TextOf(a.get()).GetS();
            SyncReference back = SyncPartnerManager::FindReference(b.get(), prefixA);
            EXPECT_EQ(back.Id, a->GetId());
            EXPECT_EQ(TextOf(a.get()), TextOf(b.get()));
            EXPECT_EQ(a->GetPrivate(), b->GetPrivate());
            EXPECT_EQ(a->GetSeqNoChange(), b->GetSeqNoChange()) << TextOf(a.get()).GetS();
            EXPECT_EQ(a->GetLastModifiedDate(), b->GetLastModifiedDate());
            EXPECT_EQ(a->GetLastModifiedTime().GetValue(), b->GetLastModifiedTime().GetValue());
            EXPECT_EQ(ref.SeqNo, b->GetSeqNoChange()) << TextOf(a.get()).GetS();
            // A counterpart that the worker stored anew (given an id by the worker) starts at change
            // number 0 there, and the local object takes that stamp; its back reference keeps the
            // number the local object had when it was sent (never a smaller one).
            EXPECT_GE(back.SeqNo, a->GetSeqNoChange()) << TextOf(a.get()).GetS();
            EXPECT_EQ(back.Datum, a->GetLastModifiedDate());
            EXPECT_EQ(back.Zeit.GetValue(), a->GetLastModifiedTime().GetValue());
        }
    }
    std::string Snapshots()
    {
        return SnapshotOf(Engine(), office) + SnapshotOf(Engine(), team) + "|" + SnapshotOf(*engineB, officeB) +
               SnapshotOf(*engineB, teamB);
    }

    std::string folderB;
    std::unique_ptr<OmbraKalender> engineB;
    std::unique_ptr<KalWebServer> server;
    int32_t officeB = 0, teamB = 0;
    InternetCalendar* connection = nullptr;
    String warnings;
};

TEST_P(InternetSyncTest, TwoInstallationsKeepTheirCalendarsInStep)
{
    const bool tls = GetParam();
    for (int kind : Kinds) {
        Make(Engine(), kind, ("A " + std::to_string(kind)).c_str(), office);
        Make(*engineB, kind, ("B " + std::to_string(kind)).c_str(), officeB);
    }
    Make(Engine(), KalObjectTermin, "A private", team, 1);
    Make(*engineB, KalObjectAufgabe, "B private", teamB, 1);
    ASSERT_EQ(manager->Run(Partner(tls), {}, warnings), "");
    EXPECT_EQ(warnings, String(""));
    EXPECT_EQ(SortedTextsOf(Engine(), office), SortedTextsOf(*engineB, officeB));
    EXPECT_EQ(SortedTextsOf(Engine(), office).size(), 12u);
    EXPECT_EQ(SortedTextsOf(*engineB, teamB), (Texts{"A private", "B private"}));
    ExpectPaired(office, officeB);
    ExpectPaired(team, teamB);
    EXPECT_FALSE(connection->IsOpen());

    std::string before = Snapshots();
    ASSERT_EQ(manager->Run(Partner(tls), {}, warnings), "");
    EXPECT_EQ(Snapshots(), before) << "a second run changes nothing";

    // Changes and deletions of every kind on either side.
    auto here = AllObjectsOf(Engine(), office);
    auto there = AllObjectsOf(*engineB, officeB);
    for (size_t i = 0; i < here.size(); ++i) {
        int kind = here[i]->GetKalObjectType();
        if (i % 3 == 0)
            ChangeText(Engine(), here[i]->GetId(), ("changed here " + std::to_string(kind)).c_str());
        if (i % 3 == 1) {
            ASSERT_EQ(Engine().DeleteObject(here[i].get()), 0);
        }
    }
    for (size_t i = 0; i < there.size(); ++i) {
        int kind = there[i]->GetKalObjectType();
        if (i % 4 == 2)
            ChangeText(*engineB, there[i]->GetId(), ("changed there " + std::to_string(kind)).c_str());
        if (i % 4 == 3 && engineB->GetObjectById(there[i]->GetId())) {
            ASSERT_EQ(engineB->DeleteObject(there[i].get()), 0);
        }
    }
    ASSERT_EQ(manager->Run(Partner(tls), {}, warnings), "");
    EXPECT_EQ(SortedTextsOf(Engine(), office), SortedTextsOf(*engineB, officeB));
    EXPECT_LT(SortedTextsOf(Engine(), office).size(), 12u);
    ExpectPaired(office, officeB);
    before = Snapshots();
    ASSERT_EQ(manager->Run(Partner(tls), {}, warnings), "");
    EXPECT_EQ(Snapshots(), before);
    EXPECT_EQ(warnings, String(""));
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, InternetSyncTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Https" : "Http"; });

using InternetSecurityTest = InternetSyncTest;

// A certificate that names another host, one that no trusted root signed, a TLS connection
// without the check and a connection string that never chose plain HTTP: nothing is sent.
TEST_F(InternetSecurityTest, NoPasswordLeavesWithoutACheckedCertificate)
{
    Make(Engine(), KalObjectTermin, "stays here", office);
    struct Case {
        const char* certificate;
        const char* letters;
        const char* error;
    };
    const Case cases[] = {
        {"net/other.pem", "YY", "Certificate or security error!"},
        {"net/selfsigned.pem", "YY", "Certificate or security error!"},
        {"net/selfsigned.pem", "YN", LoginNeedsTlsText},
    };
    for (const Case& c : cases) {
        StartWorker(c.certificate);
        EXPECT_EQ(std::string(manager->Run(Partner(true, c.letters), {}, warnings).GetS()), c.error) << c.certificate;
    }
    SyncPartnerSettings old = Partner(false);
    old.Connection = ("127.0.0.1:" + std::to_string(server->GetListeningPort(0))).c_str();
    EXPECT_EQ(std::string(manager->Run(old, {}, warnings).GetS()), LoginNeedsTlsText);
    EXPECT_TRUE(SortedTextsOf(*engineB, officeB).empty());

    // A wrong password over a good connection.
    StartWorker("net/server.pem");
    SyncPartnerSettings wrong = Partner(true);
    wrong.Password = "not the password";
    EXPECT_EQ(std::string(manager->Run(wrong, {}, warnings).GetS()), "Invalid username/password combination!");
    ASSERT_EQ(manager->Run(Partner(true), {}, warnings), "");
    EXPECT_EQ(SortedTextsOf(*engineB, officeB), (Texts{"stays here"}));
}

// The internet kind whose connection ends at its n-th request, before the request goes or
// after it went (the worker then carries it out while nobody waits for the answer), as a
// program killed there or a connection lost there would leave it. EndAtUrl instead ends it at
// the first request whose head names that address; EndDelayMs waits that long before ending
// after a request (so that the worker has begun it).
class EndingInternet : public InternetCalendar {
public:
    EndingInternet(int endAt, int before, const char* endAtUrl = nullptr)
        : InternetCalendar(nullptr), EndAt(endAt), Before(before), EndAtUrl(endAtUrl ? endAtUrl : "")
    {
    }
    int EndAt;
    int Before;
    std::string EndAtUrl;
    int EndDelayMs = 0;
    int Requests = 0;
    int HasEnded = 0;

protected:
    int SocketWrite(const void* data, size_t length) override
    {
        const char* p = static_cast<const char*>(data);
        const std::string start(p, std::min<size_t>(length, 64));
        const bool head = start.rfind("GET ", 0) == 0 || start.rfind("PUT ", 0) == 0 || start.rfind("POST ", 0) == 0;
        if (head && !HasEnded) {
            ++Requests;
            if (Requests == EndAt || (!EndAtUrl.empty() && start.find(EndAtUrl) != std::string::npos)) {
                HasEnded = 1;
                if (Before) {
                    SocketClose();
                    return 7;
                }
                m_endAtAnswer = true;
            }
        }
        return InternetCalendar::SocketWrite(data, length);
    }
    int SocketRead(unsigned char* buffer, int size, int& received, int timeoutSeconds) override
    {
        if (m_endAtAnswer) {
            m_endAtAnswer = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(EndDelayMs));
            SocketClose();
            return 7;
        }
        return InternetCalendar::SocketRead(buffer, size, received, timeoutSeconds);
    }

private:
    bool m_endAtAnswer = false;
};

class InternetEndedRunTest : public InternetSyncTest {
protected:
    // A run whose connection ends as the connection given says (its count of requests, and
    // whether it ended, into the counters given); the kind the other runs use comes back after.
    String RunEnding(std::unique_ptr<EndingInternet> ending, int* requests = nullptr, int* ended = nullptr)
    {
        EndingInternet* used = ending.get();
        manager->AddKind(std::move(ending));
        String error = manager->Run(Partner(false), {}, warnings);
        if (requests)
            *requests = used->Requests;
        if (ended)
            *ended = used->HasEnded;
        auto kind = std::make_unique<InternetCalendar>(nullptr);
        connection = kind.get();
        manager->AddKind(std::move(kind));
        return error;
    }
    int32_t IdOf(OmbraKalender& e, int32_t kal, const std::string& text)
    {
        for (auto& o : AllObjectsOf(e, kal))
            if (TextOf(o.get()).GetS() == text)
                return o->GetId();
        ADD_FAILURE() << "no object " << text;
        return 0;
    }
    // After a run to its end: both sides hold the expected texts once, paired.
    void ExpectConverged(Texts expected)
    {
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SortedTextsOf(Engine(), office), expected);
        EXPECT_EQ(SortedTextsOf(*engineB, officeB), expected);
        ExpectPaired(office, officeB);
        EXPECT_EQ(std::string(warnings.GetS()).find("Errors occured"), std::string::npos) << warnings.GetS();
    }
};

// Each round adds objects on both sides, changes one made here and one made there, and deletes
// one on each side; its run ends at its n-th request (before it or after it, every n of a run),
// and the run after it converges: nothing doubled, nothing lost, each change on both sides.
TEST_F(InternetEndedRunTest, ARunEndedBeforeOrAfterAnyRequestConverges)
{
    Texts expected;
    int round = 0;
    auto prepare = [&] {
        if (round > 0) {
            const std::string last = std::to_string(round - 1) + ".";
            for (auto [e, kal, from] : {std::tuple{&Engine(), office, "A " + last + "0"},
                                        std::tuple{engineB.get(), officeB, "B " + last + "0"}}) {
                ChangeText(*e, IdOf(*e, kal, from), (from + " changed").c_str());
                *std::find(expected.begin(), expected.end(), from) = from + " changed";
            }
            for (auto [e, kal, gone] : {std::tuple{&Engine(), office, "B " + last + "1"},
                                        std::tuple{engineB.get(), officeB, "A " + last + "1"}}) {
                std::unique_ptr<OmbraObject> o = e->GetObjectById(IdOf(*e, kal, gone));
                ASSERT_TRUE(o) << gone;
                ASSERT_EQ(e->DeleteObject(o.get()), 0);
                expected.erase(std::find(expected.begin(), expected.end(), gone));
            }
        }
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(round) + "." + std::to_string(i);
            Make(Engine(), Kinds[(round + i) % 6], ("A " + n).c_str(), office);
            Make(*engineB, Kinds[(round + i + 3) % 6], ("B " + n).c_str(), officeB);
            expected.push_back("A " + n);
            expected.push_back("B " + n);
        }
        ++round;
    };
    // The requests of a run to its end.
    prepare();
    int requests = 0;
    ASSERT_EQ(RunEnding(std::make_unique<EndingInternet>(0, 0), &requests), "");
    ASSERT_GT(requests, 8);
    ExpectConverged(expected);
    for (int before : {1, 0}) {
        for (int n = 1; n <= requests; ++n) {
            SCOPED_TRACE(std::string(before ? "ended before request " : "ended after request ") + std::to_string(n));
            prepare();
            RunEnding(std::make_unique<EndingInternet>(n, before));
            warnings.Clear();
            ASSERT_EQ(manager->Run(Partner(false), {}, warnings), "");
            ExpectConverged(expected);
            if (HasFailure())
                return;
        }
    }
    std::string settled = Snapshots();
    ASSERT_EQ(manager->Run(Partner(false), {}, warnings), "");
    EXPECT_EQ(Snapshots(), settled);
}

// A batch whose client has gone (ended after the worker began the batch) may still be running
// on the worker while the next run starts: here the worker's first save of it waits for a
// transaction on B held by another thread until the next run has begun. The next run pairs
// every counterpart that batch stores and creates none again.
TEST_F(InternetEndedRunTest, ABatchStillRunningWhenTheNextRunStartsIsPairedOnce)
{
    Texts expected;
    for (int kind : Kinds) {
        std::string a = "A " + std::to_string(kind), b = "B " + std::to_string(kind);
        Make(Engine(), kind, a.c_str(), office);
        Make(*engineB, kind, b.c_str(), officeB);
        expected.push_back(a);
        expected.push_back(b);
    }
    expected.push_back("held there");
    std::promise<void> held, release;
    std::thread holder([&] {
        DataBase::ThreadStart();
        {
            OmbraKalender other(DataBase::GetFileset(OwnSetOfB));
            other.Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword);
            other.LockTables(0);
            Make(other, KalObjectTermin, "held there", officeB);
            held.set_value();
            release.get_future().wait();
            other.UnLockTables();
        }
        DataBase::ThreadEnd();
    });
    held.get_future().wait();
    auto ending = std::make_unique<EndingInternet>(0, 0, "/tidoramultioperation");
    ending->EndDelayMs = 200;
    int ended = 0;
    EXPECT_NE(RunEnding(std::move(ending), nullptr, &ended), "");
    EXPECT_TRUE(ended);
    std::thread timer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        release.set_value();
    });
    warnings.Clear();
    EXPECT_EQ(manager->Run(Partner(false), {}, warnings), "");
    timer.join();
    holder.join();
    // The object stored under the held transaction comes over with the run after.
    ASSERT_EQ(manager->Run(Partner(false), {}, warnings), "");
    ExpectConverged(expected);
}

#ifndef _WIN32
// Runs in a child process killed at random moments, folder B served by a worker in a child
// process of its own, then a run to the end: both sides converge, every object once per side
// and paired, and the next run changes nothing. Four killed runs by default; TIDORA_SYNC_KILLS
// sets another number (the long form, by hand). A run that ends before its kill is no failure
// (its successor has more to do); the long form expects some runs killed midway.
// TIDORA_SYNC_DUMP=1 prints both sides' objects with their references and each kill's outcome.
class InternetKilledRunTest : public ::testing::Test {
protected:
    void SetUp() override { KalPassword::SetIterations(1000); }
    void TearDown() override
    {
        if (worker > 0) {
            kill(worker, SIGKILL);
            waitpid(worker, nullptr, 0);
        }
        KalPassword::SetIterations(KalPassword::DefaultIterations);
        std::error_code ec;
        for (auto& d : {a, b})
            std::filesystem::remove_all(d, ec);
    }
    // The worker on folder B in a child process; its plain port.
    int StartWorkerProcess()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return 0;
        worker = fork();
        if (worker == 0) {
            close(fds[0]);
            KalDataFolder data;
            if (!data.Open(b, "REMOTE0000000002").empty())
                _exit(3);
            KalWebServer server(nullptr, 0);
            server.port = 0;
            server.listenAddress = "127.0.0.1";
            server.tlsMode = 0;
            FileSet* set = data.Engine().GetFileSet();
            server.SetKalenderFactory([set] { return std::make_unique<OmbraKalender>(set); });
            AddDispatcher::InstallInto(server);
            server.Start();
            int port = 0;
            for (int i = 0; i < 500 && (port = server.GetListeningPort(0)) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (write(fds[1], &port, sizeof port) != sizeof port)
                _exit(4);
            for (;;)
                pause();
        }
        close(fds[1]);
        int port = 0;
        if (read(fds[0], &port, sizeof port) != sizeof port)
            port = 0;
        close(fds[0]);
        return port;
    }
    // A run to its end (or to its death) in this process.
    String RunOnce(bool check = false, std::string* hereOut = nullptr, std::string* thereOut = nullptr,
                   Texts* here = nullptr, Texts* there = nullptr)
    {
        KalDataFolder data;
        EXPECT_EQ(data.Open(a, "LOCAL00000000001"), "");
        ScriptedUi ui;
        SyncPartnerManager manager(&data.Engine(), &ui);
        SyncPartnerSettings p;
        p.Name = "Killed";
        p.Kind = 2;
        p.Connection = ("127.0.0.1:" + std::to_string(port) + "#NN128#1024").c_str();
        p.UserChoice = 1;
        p.UserName = KalDataFolder::AdminName;
        p.Password = KalDataFolder::AdminPassword;
        p.DateRange = 1;
        String warnings;
        String error = manager.Run(p, {}, warnings);
        EXPECT_EQ(std::string(warnings.GetS()).find("Errors occured"), std::string::npos) << warnings.GetS();
        if (!check)
            return error;
        int32_t officeA = data.Engine().GetAktBenutzer()->GetId();
        EXPECT_EQ(DataBase::AddLinkedFileSet(127, 30, 0, 50, 1000, 300, b.c_str()), 1);
        {
            OmbraKalender other(DataBase::GetFileset(127));
            other.Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword);
            int32_t officeB = other.GetAktBenutzer()->GetId();
            *hereOut = SnapshotOf(data.Engine(), officeA);
            *thereOut = SnapshotOf(other, officeB);
            *here = SortedTextsOf(data.Engine(), officeA);
            *there = SortedTextsOf(other, officeB);
            if (std::getenv("TIDORA_SYNC_DUMP")) {
                auto dump = [](OmbraKalender& e, int32_t kal, const char* side) {
                    for (auto& o : AllObjectsOf(e, kal)) {
                        std::printf("%s %d seq=%d %ld/%ld '%s'", side, o->GetId(), o->GetSeqNoChange(),
                                    long(o->GetLastModifiedDate().GetValue()), long(o->GetLastModifiedTime().GetValue()),
                                    TextOf(o.get()).GetS());
                        OmbraObject::ExternalRef r;
                        for (int i = 0; o->GetExternalRef(i, r); ++i)
                            std::printf(" [%s k%d seq=%d %ld/%ld]", r.Text, int(r.Kind), r.SeqNo, long(r.Datum.GetValue()),
                                        long(r.Zeit.GetValue()));
                        std::printf("\n");
                    }
                };
                dump(data.Engine(), officeA, "A");
                dump(other, officeB, "B");
            }
            // Every object here names its counterpart, which names it back.
            String prefixB("REMOTE0000000002#"), prefixA("LOCAL00000000001#");
            for (auto& o : AllObjectsOf(data.Engine(), officeA)) {
                SyncReference ref = SyncPartnerManager::FindReference(o.get(), prefixB);
                auto c = other.GetObjectById(ref.Id);
                EXPECT_TRUE(c) << TextOf(o.get()).GetS();
                if (c) {
                    EXPECT_EQ(SyncPartnerManager::FindReference(c.get(), prefixA).Id, o->GetId());
                    EXPECT_EQ(c->GetSeqNoChange(), o->GetSeqNoChange()) << TextOf(o.get()).GetS();
                }
            }
        }
        DataBase::RemovedLinkedFileSet(127);
        return error;
    }
    std::string a, b;
    pid_t worker = 0;
    int port = 0;
};

TEST_F(InternetKilledRunTest, ARunKilledAtRandomMomentsConverges)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string base =
        (std::filesystem::temp_directory_path() / ("tidora-sync-netkill-" + std::to_string(now))).string();
    a = base + "-a";
    b = base + "-b";
    {
        KalDataFolder data;
        ASSERT_EQ(data.Open(b, "REMOTE0000000002"), "");
        data.Engine().GetAktLogin()->SetRechte(KalLoginRechtWeb);
        ASSERT_EQ(data.Engine().GetAktLogin()->Save(data.Engine().GetFileSet()), 0);
    }
    {
        KalDataFolder data;
        ASSERT_EQ(data.Open(a, "LOCAL00000000001"), "");
    }
    port = StartWorkerProcess();
    ASSERT_GT(port, 0);
    Texts expected;
    auto add = [&](int round, int count) {
        for (const auto& [folder, unique, tag] :
             {std::tuple{b, "REMOTE0000000002", "B"}, std::tuple{a, "LOCAL00000000001", "A"}}) {
            KalDataFolder data;
            ASSERT_EQ(data.Open(folder, unique), "");
            for (int i = 0; i < count; ++i) {
                std::unique_ptr<OmbraObject> o = data.Engine().CreateObject(Kinds[i % 6]);
                std::string text = std::string(tag) + " " + std::to_string(round) + "." + std::to_string(i);
                SetTextOf(o.get(), text.c_str());
                ASSERT_EQ(data.Engine().SaveObject(o.get()), 0);
                expected.push_back(text);
            }
        }
    };
    const char* env = std::getenv("TIDORA_SYNC_KILLS");
    const int kills = env && std::atoi(env) > 0 ? std::atoi(env) : 4;
    std::mt19937 random{unsigned(now)};
    int killedMidway = 0;
    int longest = 300;   // milliseconds
    for (int k = 0; k < kills; ++k) {
        add(k, 24);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            String error = RunOnce();
            _exit(error.Length() ? 2 : 0);
        }
        usleep(useconds_t(std::uniform_int_distribution<int>(10, longest)(random)) * 1000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        killedMidway += WIFSIGNALED(status) ? 1 : 0;
        if (std::getenv("TIDORA_SYNC_DUMP"))
            std::fprintf(stderr, "---- kill %d of child %d: %s\n", k, int(child), WIFSIGNALED(status) ? "killed" : "ended");
        // A run that ended before its kill: the next kills come sooner.
        if (!WIFSIGNALED(status) && longest > 40)
            longest /= 2;
    }
    if (env) {
        EXPECT_GT(killedMidway, 0);
    }
    std::printf("%d of %d runs killed before their end\n", killedMidway, kills);
    std::sort(expected.begin(), expected.end());
    std::string here, there;
    Texts hereTexts, thereTexts;
    ASSERT_EQ(RunOnce(true, &here, &there, &hereTexts, &thereTexts), "");
    EXPECT_EQ(hereTexts, expected);
    EXPECT_EQ(thereTexts, expected);
    std::string here2, there2;
    Texts t1, t2;
    ASSERT_EQ(RunOnce(true, &here2, &there2, &t1, &t2), "");
    EXPECT_EQ(here2, here);
    EXPECT_EQ(there2, there);
}
#endif

}   // namespace
