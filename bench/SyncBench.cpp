// The synchronisation with another installation over the shared-folder and the internet
// connections: a first run that creates every object on the other side, a second run with
// nothing changed, and, beside them, storing the same objects in the other installation
// directly through its engine. Each round makes two fresh data folders per kind; the kinds
// take turns within a round. The internet kind reaches folder B through the worker's web
// server object with the client interface on a loopback port (plain HTTP). Objects:
// TIDORA_SYNC_BENCH_OBJECTS (default 5000) of all six kinds in two calendar pairs; rounds: 5.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "AddDispatcher.h"
#include "BenchFigures.h"
#include "DataBase.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "KalRechtMask.h"
#include "KalWebServer.h"
#include "LinkedCalendar.h"
#include "SyncPartnerManager.h"

namespace {

constexpr int Kinds[] = {KalObjectTermin,   KalObjectTerminW,  KalObjectAufgabe,
                         KalObjectAufgabeW, KalObjectEreignis, KalObjectEreignisW};

class QuietUi : public SyncUserInterface {
public:
    void ProgressStart(const String&, const char*) override {}
    void ProgressMessage(const char*) override {}
    void ProgressWorkload(long) override {}
    void ProgressUpdate(long) override {}
    int ShallAbort() override { return 0; }
    void ProgressEnd() override {}
    int AskLogin(const char*, String&, String&) override { return 0; }
    int AskConflict(int, const OmbraObject*, const OmbraObject*, int&, int&) override { return 0x2000; }
};

void Fail(const std::string& what)
{
    std::fprintf(stderr, "sync_bench: %s\n", what.c_str());
    std::exit(1);
}

// The objects of the bench, made by an engine in its calendars (alternately the two).
void Fill(OmbraKalender& e, int n, int32_t a, int32_t b, const char* tag)
{
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<OmbraObject> o = e.CreateObject(Kinds[i % 6]);
        o->GetIdList().ClearList();
        o->GetIdList().AddId(i % 2 ? b : a);
        std::string text = std::string(tag) + " " + std::to_string(i);
        if (auto t = dynamic_cast<OmbraTermin*>(o.get()))
            t->SetText(text.c_str());
        else if (auto ev = dynamic_cast<OmbraEreignis*>(o.get()))
            ev->SetText(text.c_str());
        else if (auto task = dynamic_cast<OmbraAufgabe*>(o.get()))
            task->SetText(text.c_str());
        std::vector<KalSaveProblem> problems;
        if (!e.SaveObjectWithAll(o->GetKalObjectType(), nullptr, o.get(), 0, 1, 1, 1, problems))
            Fail("an object is not stored");
    }
}

int32_t Team(OmbraKalender& e, int32_t office)
{
    for (OmbraBenutzer* c = e.GetBenutzer(); c; c = c->GetNext())
        if (c->GetId() != office)
            return c->GetId();
    return 0;
}

void GrantTeam(OmbraKalender& e, int32_t team)
{
    e.GetAktLogin()->SetKalRecht(team, KalRechtAll);
    e.GetAktLogin()->Save(e.GetFileSet());
}

struct KindFigures {
    const char* name;
    int kind;
    BenchFigures first, second, direct;
};

// One round of a kind on fresh folders.
void Round(KindFigures& f, int n, const std::string& root, int round)
{
    const std::string a = root + "/a" + std::to_string(round) + f.name,
                      b = root + "/b" + std::to_string(round) + f.name;
    // The other installation; the direct saves go into a calendar of its own there.
    {
        KalDataFolder folder;
        if (folder.Open(b, "BENCHREMOTE00002") != "")
            Fail("folder B");
    }
    KalDataFolder folder;
    if (folder.Open(a, "BENCHLOCAL000001") != "")
        Fail("folder A");
    OmbraKalender& e = folder.Engine();
    const int32_t office = folder.ImportKal(), team = Team(e, office);
    GrantTeam(e, team);
    Fill(e, n, office, team, "Here");
    if (!DataBase::AddLinkedFileSet(126, 30, 0, 50, 1000, 300, b.c_str()))
        Fail("attach B");
    {
        OmbraKalender other(DataBase::GetFileset(126));
        other.Login(KalDataFolder::AdminName, KalDataFolder::AdminPassword);
        const int32_t officeB = other.GetAktBenutzer()->GetId();
        GrantTeam(other, Team(other, officeB));
        OmbraBenutzer own;
        own.SetId(other.GetNextId(1));
        own.SetText("Direct");
        other.SaveBenutzer(&own);
        other.GetAktLogin()->SetKalRecht(own.GetId(), KalRechtAll);
        other.GetAktLogin()->SetRechte(KalLoginRechtWeb);
        other.GetAktLogin()->Save(other.GetFileSet());

        std::unique_ptr<KalWebServer> server;
        SyncPartnerSettings p;
        p.Name = "Bench";
        p.Kind = f.kind;
        if (f.kind == 2) {
            server = std::make_unique<KalWebServer>(nullptr, 0);
            server->port = 0;
            server->listenAddress = "127.0.0.1";
            server->tlsMode = 0;
            FileSet* set = DataBase::GetFileset(126);
            server->SetKalenderFactory([set] { return std::make_unique<OmbraKalender>(set); });
            AddDispatcher::InstallInto(*server);
            server->Start();
            for (int i = 0; i < 500 && server->GetListeningPort(0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            p.Connection = ("127.0.0.1:" + std::to_string(server->GetListeningPort(0)) + "#NN128#1024").c_str();
        } else {
            p.Connection = (b + "/").c_str();
        }
        p.UserChoice = 1;
        p.UserName = KalDataFolder::AdminName;
        p.Password = KalDataFolder::AdminPassword;
        p.DateRange = 1;
        QuietUi ui;
        SyncPartnerManager manager(&e, &ui);
        String warnings;
        // Alternating: the direct saves, the first run, the second run.
        BenchClock::time_point t0 = BenchClock::now();
        Fill(other, n, own.GetId(), own.GetId(), "Direct");
        f.direct.Add(BenchSeconds(t0));
        t0 = BenchClock::now();
        if (manager.Run(p, {}, warnings).Length() || warnings.Length())
            Fail(std::string("first run: ") + warnings.GetS());
        f.first.Add(BenchSeconds(t0));
        t0 = BenchClock::now();
        if (manager.Run(p, {}, warnings).Length())
            Fail("second run");
        f.second.Add(BenchSeconds(t0));
    }
    DataBase::RemovedLinkedFileSet(126);
    folder.Close();
    std::error_code ec;
    std::filesystem::remove_all(a, ec);
    std::filesystem::remove_all(b, ec);
    std::printf("round %d, %s: first %.3f s, second %.3f s, direct saves %.3f s\n", round + 1, f.name,
                f.first.seconds.back(), f.second.seconds.back(), f.direct.seconds.back());
    std::fflush(stdout);
}

}   // namespace

int main()
{
    KalPassword::SetIterations(1000);
    const char* env = std::getenv("TIDORA_SYNC_BENCH_OBJECTS");
    const int n = env && std::atoi(env) > 0 ? std::atoi(env) : 5000;
    const int rounds = 5;
    const std::string root =
        (std::filesystem::temp_directory_path() / ("tidora-sync-bench-" + std::to_string(getpid()))).string();
    KindFigures kinds[] = {{"share", 1, {}, {}, {}}, {"internet", 2, {}, {}, {}}};
    for (int round = 0; round < rounds; ++round)
        for (KindFigures& f : kinds)
            Round(f, n, root, round);
    std::filesystem::remove_all(root);
    std::printf("%d objects, %d rounds (min / median / max)\n", n, rounds);
    for (KindFigures& f : kinds) {
        std::printf("%s kind:\n", f.name);
        std::printf("  first run:            %.3f / %.3f / %.3f s  (%.0f objects/s at the median)\n", f.first.Min(),
                    f.first.Median(), f.first.Max(), n / f.first.Median());
        std::printf("  second run:           %.3f / %.3f / %.3f s  (%.1f %% of the first)\n", f.second.Min(),
                    f.second.Median(), f.second.Max(), 100.0 * f.second.Median() / f.first.Median());
        std::printf("  direct engine saves:  %.3f / %.3f / %.3f s  (%.0f objects/s at the median)\n", f.direct.Min(),
                    f.direct.Median(), f.direct.Max(), n / f.direct.Median());
    }
    return 0;
}
