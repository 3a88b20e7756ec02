// iCalendar import throughput and memory.
//
// Rounds (the default): the generated calendar of 100,000 events of the parse benchmark
// (IcsBenchCalendar.h: time zones, UTC and local times, all-day events, recurrence rules,
// alarms, attendees, folded descriptions) imported into the calendar engine's store on a fresh
// data folder, in two ways that alternate (A B, then B A, ...) for --rounds rounds (at least
// 5):
//   one transaction   KalImportVCal over KalImportEngineKalender inside one LockTables(0) of
//                     the caller: the fastest the store allows, one commit at the end;
//   batched           KalBatchedImport, as the client imports: a commit every 500 ms (or
//                     20,000 components, whichever comes first).
// Both read ahead on a second thread, as the reader does for an input of this size. Beside
// them, in the same rounds, the reader alone on the same bytes (every object built, nothing
// stored: the parse rate). With --per-object a fourth side lets every object's save be a
// transaction of its own (the client's import before batches; slow: about a minute a round).
// The store's set-up and removal are not timed. Printed: seconds and events per second of each
// side (min / median / max) and the ratio batched / one transaction per round (goal: at least
// 0.7).
//
// Memory (--million[=N], N events, default 1,000,000): the same shape of events written to a
// file in a temporary folder (streamed, never whole in memory), then imported from the file by
// a child process per way (fork: each starts small and measures only itself), alternating for
// --memory-rounds rounds (default 1: a round is minutes). Printed: the peak resident memory of
// each child (getrusage ru_maxrss) and its rate (goal: at most 200 MB). The reader's limits
// are raised for this file (its defaults end at 256 MB and 1,000,000 components).
// --only=batched|one|parse runs that way alone, once (for a profile); with --million,
// --only=batched measures the batched way alone.
// --generate=FILE [--events=N] only writes the file. --batch-objects=N and --batch-ms=N set the
// batches of the batched way (else KalBatchedImport's defaults).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "DataBase.h"
#include "FileManager.h"
#include "IcsBenchCalendar.h"
#include "KalBatchedImport.h"
#include "KalImportEngineKalender.h"
#include "KalImportVCal.h"
#include "KalPassword.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"

namespace {

using ics_bench::Calendar;
using ics_bench::CountingReader;
using ics_bench::EventCount;

// The adapter, counting the objects the engine stored.
class CountingEngine : public KalImportEngineKalender {
public:
    using KalImportEngineKalender::KalImportEngineKalender;
    size_t saved = 0;
    int SaveObject(KalObjectType kind, OmbraObject& object) override
    {
        const int result = KalImportEngineKalender::SaveObject(kind, object);
        saved += result ? 1 : 0;
        return result;
    }
};

// A started database on a fresh data folder with the calendar data (one login, one calendar).
class Store {
public:
    explicit Store(const std::string& folder) : m_folder(folder)
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder, ec);
        m_fm = std::make_unique<FileManager>();
        for (int kind = 0; kind < 3; ++kind)
            FileManager::enterpfad(kind, folder.c_str());
        m_mv = std::make_unique<MemVerwalt>(2000000, 4000000, 8000000);
        m_db = std::make_unique<DataBase>();
        // The store's page cache: its default unless TIDORA_BENCH_CACHE_MB says otherwise (to see
        // what the cache adds to the peak memory).
        if (const char* mb = std::getenv("TIDORA_BENCH_CACHE_MB"))
            DataBase::SetCacheSize(std::atol(mb) << 20);
        DataBase::UseTransManager = 0;
        FileSet* fs = DataBase::InitTM(1, 1) == 0 ? DataBase::GetFileset(30) : nullptr;
        if (!fs || OmbraKalender::CreateDatabase(fs, "admin", "Bench-Admin-1", "Office", nullptr, &m_kal) != 0)
            return;
        m_engine = std::make_unique<OmbraKalender>(fs);
        if (!m_engine->IsReady() || !m_engine->Login("admin", "Bench-Admin-1"))
            m_engine.reset();
    }
    ~Store()
    {
        m_engine.reset();
        m_db.reset();
        m_mv.reset();
        m_fm.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    OmbraKalender* Engine() const { return m_engine.get(); }
    int32_t Calendar() const { return m_kal; }

private:
    std::string m_folder;
    std::unique_ptr<FileManager> m_fm;
    std::unique_ptr<MemVerwalt> m_mv;
    std::unique_ptr<DataBase> m_db;
    std::unique_ptr<OmbraKalender> m_engine;
    int32_t m_kal = 0;
};

enum class Way { Parse, OneTransaction, Batched, PerObject };

// The batches of the batched way: 0 keeps KalBatchedImport's defaults.
size_t g_batchObjects = 0;
long g_batchMs = 0;

const char* WayName(Way way)
{
    switch (way) {
    case Way::Parse: return "parse (reader alone)";
    case Way::OneTransaction: return "one transaction";
    case Way::Batched: return "batched";
    case Way::PerObject: return "per object";
    }
    return "";
}

std::string Folder()
{
    return (std::filesystem::temp_directory_path() / ("tidora_ical_import_bench_" + std::to_string(getpid()))).string();
}

// Raises the reader's limits for the million-event file.
void Unlimited(KalImportVCal& reader)
{
    reader.limits.maxFileBytes = ~uint64_t(0);
    reader.limits.maxComponents = ~uint32_t(0);
}

// One import of the way on a fresh store: the seconds, or a negative value on a failure.
// path: import that file (else the 100,000-event calendar in memory); events: how many it holds.
double ImportOnce(Way way, const std::string& folder, const char* path, size_t events)
{
    if (way == Way::Parse) {
        const std::string& text = Calendar();
        const BenchClock::time_point start = BenchClock::now();
        CountingReader reader;
        String result = reader.ImportData(text.data(), text.size());
        const double seconds = BenchSeconds(start);
        return result.Length() || reader.built != EventCount ? -1 : seconds;
    }
    auto store = std::make_unique<Store>(folder);
    if (!store->Engine()) {
        std::fprintf(stderr, "the calendar store does not start\n");
        return -1;
    }
    CountingEngine engine(*store->Engine());
    String result;
    size_t batches = 0;
    const BenchClock::time_point start = BenchClock::now();
    auto run = [&](KalImportVCal& reader) {
        Unlimited(reader);
        if (path) {
            result = reader.ImportFile(path);
        } else {
            const std::string& text = Calendar();
            result = reader.ImportData(text.data(), text.size());
        }
    };
    if (way == Way::Batched) {
        KalBatchedImport reader(engine, *store->Engine(), store->Calendar());
        if (g_batchObjects)
            reader.batchObjects = g_batchObjects;
        if (g_batchMs)
            reader.batchTime = std::chrono::milliseconds(g_batchMs);
        run(reader);
        batches = reader.batchesCommitted;
    } else {
        KalImportVCal reader(&engine, store->Calendar());
        if (way == Way::OneTransaction)
            store->Engine()->LockTables(0);
        run(reader);
        if (way == Way::OneTransaction && store->Engine()->UnLockTables() != 0)
            result = String("the commit failed");
    }
    const double seconds = BenchSeconds(start);
    if (way == Way::Batched && std::getenv("TIDORA_BENCH_VERBOSE"))
        std::printf("(%zu batches) ", batches);
    if (result.Length() || engine.saved != events) {
        std::fprintf(stderr, "%s: %s (%zu of %zu stored)\n", WayName(way), result.Length() ? result.GetS() : "",
                     engine.saved, events);
        return -1;
    }
    return seconds;
}

void PrintFigures(const char* name, const BenchFigures& f, size_t events)
{
    std::printf("  %-22s %8.3f / %8.3f / %8.3f s   %9.0f / %9.0f / %9.0f events/s\n", name, f.Min(), f.Median(),
                f.Max(), double(events) / f.Max(), double(events) / f.Median(), double(events) / f.Min());
}

int Rounds(int rounds, bool perObject, const std::string& only)
{
    KalPassword::SetIterations(1000);   // the store's set-up is not measured
    const std::string folder = Folder();
    std::printf("%zu events, %zu bytes (%.1f bytes per event), %d rounds, the order alternating\n", EventCount,
                Calendar().size(), double(Calendar().size()) / double(EventCount), rounds);
    std::vector<Way> ways = {Way::OneTransaction, Way::Batched, Way::Parse};
    if (perObject)
        ways.push_back(Way::PerObject);
    if (!only.empty()) {
        // One way alone (for a profile): no ratio.
        const Way way = only == "batched" ? Way::Batched : only == "one" ? Way::OneTransaction : Way::Parse;
        BenchFigures f;
        const double s = ImportOnce(way, folder, nullptr, EventCount);
        if (s < 0)
            return 1;
        f.Add(s);
        PrintFigures(WayName(way), f, EventCount);
        return 0;
    }
    std::vector<BenchFigures> figures(ways.size());
    BenchFigures ratio;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> round(ways.size());
        for (size_t k = 0; k < ways.size(); ++k) {
            const size_t w = r % 2 ? ways.size() - 1 - k : k;
            round[w] = ImportOnce(ways[w], folder, nullptr, EventCount);
            if (round[w] < 0)
                return 1;
            figures[w].Add(round[w]);
        }
        // Batched rate / one-transaction rate.
        ratio.Add(round[0] / round[1]);
        std::printf("round %d:", r + 1);
        for (size_t w = 0; w < ways.size(); ++w)
            std::printf("  %s %.3f s", WayName(ways[w]), round[w]);
        std::printf("\n");
    }
    std::printf("min / median / max:\n");
    for (size_t w = 0; w < ways.size(); ++w)
        PrintFigures(WayName(ways[w]), figures[w], EventCount);
    std::printf("  batched / one transaction (rate): %.2f / %.2f / %.2f (goal: at least 0.7)\n", ratio.Min(),
                ratio.Median(), ratio.Max());
    return 0;
}

// Writes the calendar of that many events to the file: 0, or 1 on a failure.
int Generate(const std::string& path, size_t events)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 1;
    std::string chunk = ics_bench::CalendarHead();
    bool ok = true;
    for (size_t n = 0; n < events && ok; ++n) {
        ics_bench::AppendEvent(chunk, n);
        if (chunk.size() >= (1u << 20) || n + 1 == events) {
            ok = std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
            chunk.clear();
        }
    }
    chunk += "END:VCALENDAR\r\n";
    ok = ok && std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
    return std::fclose(out) == 0 && ok ? 0 : 1;
}

struct ChildFigures {
    double seconds = -1;
    long maxRssKb = 0;
};

// The way's import of the file in a child process of its own.
ChildFigures ImportInChild(Way way, const std::string& path, size_t events)
{
    ChildFigures figures;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return figures;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        KalPassword::SetIterations(1000);
        ChildFigures mine;
        mine.seconds = ImportOnce(way, Folder(), path.c_str(), events);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        mine.maxRssKb = usage.ru_maxrss;
        const ssize_t written = write(pipeEnds[1], &mine, sizeof mine);
        _exit(written == ssize_t(sizeof mine) ? 0 : 1);
    }
    close(pipeEnds[1]);
    if (child > 0) {
        if (read(pipeEnds[0], &figures, sizeof figures) != ssize_t(sizeof figures))
            figures = ChildFigures();
        int status = 0;
        waitpid(child, &status, 0);
    }
    close(pipeEnds[0]);
    return figures;
}

int Memory(size_t events, int rounds, const std::string& only)
{
    const std::string dir = Folder() + "_file";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path = dir + "/million.ics";
    const BenchClock::time_point start = BenchClock::now();
    if (Generate(path, events) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%zu events written to a file of %.0f MB in %.1f s; %d rounds, the order alternating\n", events,
                double(std::filesystem::file_size(path, ec)) / 1e6, BenchSeconds(start), rounds);
    const Way ways[2] = {Way::Batched, Way::OneTransaction};
    const int wayCount = only == "batched" ? 1 : 2;
    std::vector<long> peaks[2];
    BenchFigures seconds[2];
    int failed = 0;
    for (int r = 0; r < rounds && !failed; ++r) {
        for (int k = 0; k < wayCount; ++k) {
            const int w = r % 2 && wayCount == 2 ? 1 - k : k;
            ChildFigures f = ImportInChild(ways[w], path, events);
            if (f.seconds < 0) {
                std::fprintf(stderr, "%s: the import failed\n", WayName(ways[w]));
                failed = 1;
                break;
            }
            peaks[w].push_back(f.maxRssKb);
            seconds[w].Add(f.seconds);
            std::printf("round %d: %-16s %7.1f s  %9.0f events/s  peak memory %6.1f MB\n", r + 1, WayName(ways[w]),
                        f.seconds, double(events) / f.seconds, double(f.maxRssKb) / 1024.0);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(dir, ec);
    if (failed)
        return 1;
    for (int w = 0; w < wayCount; ++w) {
        BenchFigures mb;
        for (long kb : peaks[w])
            mb.Add(double(kb) / 1024.0);
        std::printf("  %-16s peak memory %.1f / %.1f / %.1f MB (goal: at most 200), %.0f events/s (median)\n",
                    WayName(ways[w]), mb.Min(), mb.Median(), mb.Max(), double(events) / seconds[w].Median());
    }
    return 0;
}

const char* Option(const char* arg, const char* name)
{
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0)
        return nullptr;
    return arg[n] == '=' ? arg + n + 1 : arg[n] == 0 ? "" : nullptr;
}

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    int memoryRounds = 1;
    bool perObject = false;
    size_t events = 1000000;
    bool million = false;
    std::string generate;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const char* v = nullptr;
        if ((v = Option(argv[i], "--rounds")) && *v) {
            rounds = std::max(5, std::atoi(v));
        } else if ((v = Option(argv[i], "--memory-rounds")) && *v) {
            memoryRounds = std::max(1, std::atoi(v));
        } else if ((v = Option(argv[i], "--batch-objects")) && *v) {
            g_batchObjects = size_t(std::atoll(v));
        } else if ((v = Option(argv[i], "--batch-ms")) && *v) {
            g_batchMs = std::atol(v);
        } else if ((v = Option(argv[i], "--only")) && *v) {
            only = v;
        } else if (Option(argv[i], "--per-object")) {
            perObject = true;
        } else if ((v = Option(argv[i], "--million"))) {
            million = true;
            if (*v)
                events = size_t(std::atoll(v));
        } else if ((v = Option(argv[i], "--events")) && *v) {
            events = size_t(std::atoll(v));
        } else if ((v = Option(argv[i], "--generate")) && *v) {
            generate = v;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--rounds=N] [--per-object] | --million[=N] [--memory-rounds=N] | "
                         "--generate=FILE [--events=N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!generate.empty())
        return Generate(generate, events);
    if (million)
        return Memory(events, memoryRounds, only);
    return Rounds(rounds, perObject, only);
}
