// The synchronisation with another installation over the shared-folder connection: a first run
// that creates every object on the other side, a second run with nothing changed, and, beside
// them, storing the same objects in the other installation directly through its engine. Each
// round makes two fresh data folders. Objects: TIDORA_SYNC_BENCH_OBJECTS (default 5000) of all
// six kinds in two calendar pairs; rounds: 5.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchFigures.h"
#include "DataBase.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "LinkedCalendar.h"
#include "SyncPartnerManager.h"

namespace {

constexpr int Kinds[] = {KalObjectTermin, KalObjectTerminW, KalObjectAufgabe,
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

} // namespace

int main()
{
    KalPassword::SetIterations(1000);
    const char* env = std::getenv("TIDORA_SYNC_BENCH_OBJECTS");
    const int n = env && std::atoi(env) > 0 ? std::atoi(env) : 5000;
    const int rounds = 5;
    const std::string root = (std::filesystem::temp_directory_path() / ("tidora-sync-bench-" + std::to_string(getpid()))).string();
    BenchFigures first, second, direct;
    for (int round = 0; round < rounds; ++round) {
        const std::string a = root + "/a" + std::to_string(round), b = root + "/b" + std::to_string(round);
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
            other.GetAktLogin()->Save(other.GetFileSet());

            QuietUi ui;
            SyncPartnerManager manager(&e, &ui);
            manager.AddKind(std::make_unique<SharedFolderCalendar>(nullptr));
            SyncPartnerSettings p;
            p.Name = "Bench";
            p.Kind = 1;
            p.Connection = (b + "/").c_str();
            p.UserChoice = 1;
            p.UserName = KalDataFolder::AdminName;
            p.Password = KalDataFolder::AdminPassword;
            p.DateRange = 1;
            String warnings;
            // Alternating: the direct saves, the first run, the second run.
            BenchClock::time_point t0 = BenchClock::now();
            Fill(other, n, own.GetId(), own.GetId(), "Direct");
            direct.Add(BenchSeconds(t0));
            t0 = BenchClock::now();
            if (manager.Run(p, {}, warnings).Length() || warnings.Length())
                Fail(std::string("first run: ") + warnings.GetS());
            first.Add(BenchSeconds(t0));
            t0 = BenchClock::now();
            if (manager.Run(p, {}, warnings).Length())
                Fail("second run");
            second.Add(BenchSeconds(t0));
        }
        DataBase::RemovedLinkedFileSet(126);
        folder.Close();
        std::error_code ec;
        std::filesystem::remove_all(a, ec);
        std::filesystem::remove_all(b, ec);
        std::printf("round %d: first %.3f s, second %.3f s, direct saves %.3f s\n", round + 1, first.seconds.back(),
                    second.seconds.back(), direct.seconds.back());
    }
    std::filesystem::remove_all(root);
    std::printf("%d objects, %d rounds (min / median / max)\n", n, rounds);
    std::printf("first run:            %.3f / %.3f / %.3f s  (%.0f objects/s at the median)\n", first.Min(),
                first.Median(), first.Max(), n / first.Median());
    std::printf("second run:           %.3f / %.3f / %.3f s  (%.1f %% of the first)\n", second.Min(), second.Median(),
                second.Max(), 100.0 * second.Median() / first.Median());
    std::printf("direct engine saves:  %.3f / %.3f / %.3f s  (%.0f objects/s at the median)\n", direct.Min(),
                direct.Median(), direct.Max(), n / direct.Median());
    return 0;
}
