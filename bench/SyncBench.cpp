// The synchronisation with another installation over the shared-folder, the database-server
// and the internet connections: a first run that creates every object on the other side, a
// second run with nothing changed, and, beside them, storing the same objects in the other
// installation directly through its engine (reached the way the kind reaches it). Each round
// makes two fresh data folders per kind; the kinds take turns within a round. The server kind
// reaches folder B through a database server in a child process (this program again, told by
// TIDORA_SYNC_BENCH_SERVE) on a loopback port; the internet kind through the worker's web
// server object with the client interface on a loopback port (plain HTTP). Objects:
// TIDORA_SYNC_BENCH_OBJECTS (default 5000) of all six kinds in two calendar pairs; rounds:
// TIDORA_SYNC_BENCH_ROUNDS (default 5).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "AddDispatcher.h"
#include "BenchFigures.h"
#include "DataBase.h"
#include "DbFolderHost.h"
#include "KalDataFolder.h"
#include "KalPassword.h"
#include "KalRechtMask.h"
#include "KalWebServer.h"
#include "LinkedCalendar.h"
#include "NetTransManager.h"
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

const char* const ServeVariable = "TIDORA_SYNC_BENCH_SERVE";

// The child: serves the data folder named by TIDORA_SYNC_BENCH_SERVE on a free loopback port,
// writes the port into "<folder>.port" and serves until "<folder>.port.stop" appears or the
// bench that started it is gone.
int ServeFolder(const std::string& dir)
{
    const pid_t parent = getppid();
    return ServeDataFolder(dir, dir + ".port", [parent] { return getppid() == parent; });
}

// The database server of folder B in a child process, for one round of the server kind.
class ServedFolder {
public:
    int Start(const std::string& dir)
    {
        m_dir = dir;
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return 0;
        self[n] = 0;
        m_pid = fork();
        if (m_pid == 0) {
            setenv(ServeVariable, dir.c_str(), 1);
            execl(self, self, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_pid < 0)
            return 0;
        int port = 0;
        for (int i = 0; i < 3000 && port == 0; ++i) {
            std::ifstream in(dir + ".port");
            if (!(in >> port)) {
                port = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return port;
    }
    void Stop()
    {
        if (m_pid <= 0)
            return;
        {
            std::ofstream(m_dir + ".port.stop") << "stop\n";
        }
        int status = 0;
        for (int i = 0; i < 1000 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = 0;
        std::remove((m_dir + ".port").c_str());
        std::remove((m_dir + ".port.stop").c_str());
    }
    ~ServedFolder() { Stop(); }

private:
    std::string m_dir;
    pid_t m_pid = 0;
};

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
    ServedFolder served;
    int port = 0;
    if (f.kind == 0) {
        port = served.Start(b);
        if (!port)
            Fail("the database server of B did not start");
        if (!DataBase::AddLinkedIpFileSet(126, 30, "127.0.0.1", port, 100, 10))
            Fail("attach B through its server");
    } else if (!DataBase::AddLinkedFileSet(126, 30, 0, 50, 1000, 300, b.c_str())) {
        Fail("attach B");
    }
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
        } else if (f.kind == 0) {
            p.Connection = ("127.0.0.1:" + std::to_string(port)).c_str();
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
    served.Stop();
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
    if (const char* dir = std::getenv(ServeVariable))
        return ServeFolder(dir);
    // The server kind attaches B through its server.
    NetTransManager::InstallLinked();
    KalPassword::SetIterations(1000);
    const char* env = std::getenv("TIDORA_SYNC_BENCH_OBJECTS");
    const int n = env && std::atoi(env) > 0 ? std::atoi(env) : 5000;
    const char* roundsText = std::getenv("TIDORA_SYNC_BENCH_ROUNDS");
    const int rounds = roundsText && std::atoi(roundsText) > 0 ? std::atoi(roundsText) : 5;
    const std::string root =
        (std::filesystem::temp_directory_path() / ("tidora-sync-bench-" + std::to_string(getpid()))).string();
    KindFigures kinds[] = {{"share", 1, {}, {}, {}}, {"server", 0, {}, {}, {}}, {"internet", 2, {}, {}, {}}};
    // TIDORA_SYNC_BENCH_KINDS: the kinds to measure, by name (e.g. "server,share"); all unless set.
    const char* only = std::getenv("TIDORA_SYNC_BENCH_KINDS");
    auto measured = [only](const KindFigures& f) { return !only || std::strstr(only, f.name) != nullptr; };
    for (int round = 0; round < rounds; ++round)
        for (KindFigures& f : kinds)
            if (measured(f))
                Round(f, n, root, round);
    std::filesystem::remove_all(root);
    std::printf("%d objects, %d rounds (min / median / max)\n", n, rounds);
    for (KindFigures& f : kinds) {
        if (!measured(f))
            continue;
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
