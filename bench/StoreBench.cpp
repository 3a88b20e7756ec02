// The data store against SQLite (WAL mode, synchronous=FULL: both force every commit to the
// disk before they report it; both with a 256 MB page cache, both on memory the process touched
// once before the runs), the same work on both, in one run, in alternating rounds (the side that
// goes first changes every round; TIDORA_BENCH_ROUNDS, at least 5):
//   a  20,000 inserts in one transaction (a fresh table each round)
//   b  200 single-insert committed transactions (the sides in turns of 10 inside a round)
//   c  20,000 random reads by primary key inside one reading transaction; c2: each read its own
//      transaction
//   d  10 selections of 1% of 100,000 rows by an indexed field (rows read)
//   e  4 selections of the same by a field without an index
//   f  mixed, as the calendar engine works: 4 threads, each 500 transactions in turn of
//      reading 5 rows by key (a reading transaction), changing a row read by key, or inserting
//      2 rows (changing transactions, one commit each); about 60 / 25 / 15 of 100
// Each workload prints min / median / max of the rate of each side and of the ratio (store
// over SQLite) over the rounds. The rows are: id (key), k (indexed), u, and a name of up to 16
// characters; 100,000 of them are loaded into table 80 / t before the rounds.
#include "DataBase.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "MemVerwalt.h"
#include "Select.h"
#include "TBed.h"
#include "Table.h"
#include "TableZugriff.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include "BenchFigures.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr long Rows = 100000;
constexpr long BulkRows = 20000;
constexpr long SingleCommits = 200;
constexpr long Reads = 20000;
constexpr int IndexedSelections = 10;
constexpr int ScanSelections = 4;
constexpr int MixedThreads = 4;
constexpr int MixedPerThread = 500;
constexpr int MaxRounds = 20;
int g_rounds = 5;

using Clock = std::chrono::steady_clock;

struct Data {
    std::vector<long> k, u, readOrder;
    Data()
    {
        std::mt19937 random(7);
        k.resize(Rows + SingleCommits + 1);
        u.resize(Rows + SingleCommits + 1);
        for (size_t i = 0; i < k.size(); ++i) {
            k[i] = long(random() % Rows);
            u[i] = long(random() % Rows);
        }
        readOrder.resize(size_t(Reads) * 5);
        for (long& r : readOrder)
            r = long(random() % Rows) + 1;
    }
};

Data& D()
{
    static Data d;
    return d;
}

std::string g_folder;
std::map<std::string, std::pair<double, double>> g_results;   // row -> (ours, sqlite) operations/s

// ------------------------------------------------------------------------------------------
// Our store

struct Store {
    FileManager fm;
    MemVerwalt mv{2000000, 4000000, 8000000};
    DataBase db;
    FileSet* fs = nullptr;
    Store()
    {
        std::string dir = g_folder + "/store";
        FileManager::enterpfad(0, dir.c_str());
        DataBase::SetCacheSize(256L << 20);
        DataBase::InitTM(1, 1);
        fs = DataBase::GetFileset(30);
        TableInfo::Definition d;
        d.table = 80;
        d.fields = {{1, FieldType::Long, 4, "Id"},
                    {2, FieldType::Long, 4, "K"},
                    {3, FieldType::Long, 4, "U"},
                    {4, FieldType::String, 16, "Name"}};
        d.primary = {1};
        d.secondary = {{2}};
        for (long table = 80; table <= 81 + MaxRounds; ++table) {
            d.table = table;
            fs->DefineTable(d);
        }
    }
    void Insert(long id, long table = 80)
    {
        Table* t = fs->GetTable(table, &id);
        (*t)(2) << D().k[size_t(id) % D().k.size()];
        (*t)(3) << D().u[size_t(id) % D().u.size()];
        char name[48];
        std::snprintf(name, sizeof name, "name %ld", id);
        (*t)(4) << name;
        if (t->save() != 0)
            std::abort();
        fs->FreeTable(t);
    }
};

Store& S()
{
    static Store s;
    return s;
}

// ------------------------------------------------------------------------------------------
// SQLite

struct Lite {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::vector<sqlite3_stmt*> inserts;
    sqlite3_stmt* byId = nullptr;
    Lite()
    {
        std::string path = g_folder + "/sqlite.db";
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            std::abort();
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        // The same page cache as the store's (256 MB; a negative size is in KiB).
        Exec("PRAGMA cache_size=-262144");
        for (int n = 0; n <= 1 + MaxRounds; ++n) {
            std::string t = n == 0 ? "t" : "t" + std::to_string(n);
            Exec(("CREATE TABLE " + t + "(id INTEGER PRIMARY KEY, k INTEGER, u INTEGER, name TEXT)").c_str());
            Exec(("CREATE INDEX " + t + "k ON " + t + "(k)").c_str());
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, ("INSERT INTO " + t + "(id, k, u, name) VALUES (?, ?, ?, ?)").c_str(), -1, &st,
                               nullptr);
            inserts.push_back(st);
        }
        insert = inserts[0];
        sqlite3_prepare_v2(db, "SELECT k, u, name FROM t WHERE id = ?", -1, &byId, nullptr);
    }
    void Exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", err);
            std::abort();
        }
    }
    void Insert(long id, int round = 0)
    {
        sqlite3_stmt* insert = inserts[size_t(round)];
        char name[48];
        std::snprintf(name, sizeof name, "name %ld", id);
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_int64(insert, 2, D().k[size_t(id) % D().k.size()]);
        sqlite3_bind_int64(insert, 3, D().u[size_t(id) % D().u.size()]);
        sqlite3_bind_text(insert, 4, name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
    }
};

Lite& L()
{
    static Lite l;
    return l;
}

template <class F>
double Time(F f)
{
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One workload: each round runs both sides, the first one changing every round.
struct Figures {
    std::string row;
    BenchFigures ours, lite, ratio;   // operations per second; store over SQLite
    double total = 0;                 // seconds of both sides in all rounds

    // A round: operations done by each side, the store in a seconds, SQLite in b.
    void AddRound(double operations, double a, double b)
    {
        total += a + b;
        ours.Add(operations / a);
        lite.Add(operations / b);
        ratio.Add(b / a);
    }
};
std::vector<Figures> g_figures;

// The workload's figures, to the benchmark's counters and the table printed at the end.
void Report(benchmark::State& state, Figures&& f)
{
    state.SetIterationTime(f.total);
    state.counters["store_per_s"] = f.ours.Median();
    state.counters["sqlite_per_s"] = f.lite.Median();
    state.counters["ratio"] = f.ratio.Median();
    g_figures.push_back(std::move(f));
}

template <class Ours, class Lite>
void Rounds(benchmark::State& state, const std::string& row, double operations, Ours ours, Lite lite)
{
    for (auto _ : state) {
        Figures f;
        f.row = row;
        for (int round = 0; round < g_rounds; ++round) {
            double a = 0, b = 0;
            if (round % 2 == 0) {
                a = Time([&] { ours(round); });
                b = Time([&] { lite(round); });
            } else {
                b = Time([&] { lite(round); });
                a = Time([&] { ours(round); });
            }
            f.AddRound(operations, a, b);
        }
        Report(state, std::move(f));
    }
}

// a: a fresh table each round (round 0 fills table 80 / t's first BulkRows ids; the load
// before the rounds brings the others).
void BulkInserts(benchmark::State& state)
{
    Rounds(
        state, "a 20,000 inserts, one transaction", BulkRows,
        [](int round) {
            DataBase::beginsubtransaction(0);
            for (long id = 1; id <= BulkRows; ++id)
                S().Insert(id, 81 + round);
            if (DataBase::endsubtransaction() != 0)
                std::abort();
        },
        [](int round) {
            L().Exec("BEGIN");
            for (long id = 1; id <= BulkRows; ++id)
                L().Insert(id, 1 + round);
            L().Exec("COMMIT");
        });
}

// b: inside a round the sides take turns in blocks of 10 commits (the disk's speed wanders within
// a fraction of a second), each round's times summed per side.
void CommitEach(benchmark::State& state)
{
    constexpr long Block = 10;
    for (auto _ : state) {
        Figures f;
        f.row = "b 200 single-insert transactions";
        for (int round = 0; round < g_rounds; ++round) {
            double a = 0, b = 0;
            const long base = Rows + 1 + round * SingleCommits;
            for (long from = 0; from < SingleCommits; from += Block) {
                auto ours = [&] {
                    a += Time([&] {
                        for (long i = from; i < from + Block; ++i)
                            S().Insert(base + i);
                    });
                };
                auto lite = [&] {
                    b += Time([&] {
                        for (long i = from; i < from + Block; ++i)
                            L().Insert(base + i);
                    });
                };
                if ((round + from / Block) % 2 == 0) {
                    ours();
                    lite();
                } else {
                    lite();
                    ours();
                }
            }
            f.AddRound(SingleCommits, a, b);
        }
        Report(state, std::move(f));
    }
}

// c
long StoreRead(long id)
{
    Table* t = S().fs->GetTable(80, &id);
    long k = 0;
    (*t)(2) >> k;
    char name[48];
    (*t)(4).get(name, sizeof name);
    S().fs->FreeTable(t);
    return k + name[0];
}
long LiteRead(sqlite3_stmt* s, long id)
{
    sqlite3_bind_int64(s, 1, id);
    long k = 0;
    if (sqlite3_step(s) == SQLITE_ROW) {
        k = long(sqlite3_column_int64(s, 0));
        const unsigned char* name = sqlite3_column_text(s, 2);
        k += name ? name[0] : 0;
    }
    sqlite3_reset(s);
    return k;
}
long LiteRead(long id)
{
    return LiteRead(L().byId, id);
}
const long* ReadsOfRound(int round)
{
    return D().readOrder.data() + size_t(round % 5) * Reads;
}
void ReadsOneTransaction(benchmark::State& state)
{
    long sum = 0;
    Rounds(
        state, "c 20,000 reads by primary key", Reads,
        [&](int round) {
            DataBase::beginsubtransaction(1);
            const long* ids = ReadsOfRound(round);
            for (long i = 0; i < Reads; ++i)
                sum += StoreRead(ids[i]);
            DataBase::endsubtransaction();
        },
        [&](int round) {
            L().Exec("BEGIN");
            const long* ids = ReadsOfRound(round);
            for (long i = 0; i < Reads; ++i)
                sum += LiteRead(ids[i]);
            L().Exec("COMMIT");
        });
    benchmark::DoNotOptimize(sum);
}
void ReadsEach(benchmark::State& state)
{
    long sum = 0;
    Rounds(
        state, "c2 the reads, each its own transaction", Reads,
        [&](int round) {
            const long* ids = ReadsOfRound(round + 1);
            for (long i = 0; i < Reads; ++i)
                sum += StoreRead(ids[i]);
        },
        [&](int round) {
            const long* ids = ReadsOfRound(round + 1);
            for (long i = 0; i < Reads; ++i)
                sum += LiteRead(ids[i]);
        });
    benchmark::DoNotOptimize(sum);
}

// d and e: rows with the field below 1000 of 100,000: 1%.
long StoreSelect(long field)
{
    // One reading transaction, as the SQL statement is one.
    DataBase::beginsubtransaction(1);
    TBed cond(field, TBed::Less, 1000L);
    Select* s = S().fs->SelectTables(80, &cond);
    long n = 0;
    for (long i = 0; i < s->GetCount(); ++i) {
        Table* t = s->GetTable(i);
        long id = 0;
        (*t)(1) >> id;
        char name[48];
        (*t)(4).get(name, sizeof name);
        n += id > 0;
        S().fs->FreeTable(t);
    }
    delete s;
    DataBase::endsubtransaction();
    return n;
}
long LiteSelect(const char* sql)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(L().db, sql, -1, &s, nullptr);
    long n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        n += sqlite3_column_int64(s, 0) > 0;
        benchmark::DoNotOptimize(sqlite3_column_text(s, 1));
    }
    sqlite3_finalize(s);
    return n;
}
long g_storeRows = 0, g_liteRows = 0;
void Indexed(benchmark::State& state)
{
    Rounds(
        state, "d selection of 1% by an indexed field", IndexedSelections,
        [](int) {
            for (int i = 0; i < IndexedSelections; ++i)
                g_storeRows = StoreSelect(2);
        },
        [](int) {
            for (int i = 0; i < IndexedSelections; ++i)
                g_liteRows = LiteSelect("SELECT id, name FROM t WHERE k < 1000");
        });
}
void Scan(benchmark::State& state)
{
    Rounds(
        state, "e selection of 1% by a field without index", ScanSelections,
        [](int) {
            for (int i = 0; i < ScanSelections; ++i)
                g_storeRows = StoreSelect(3);
        },
        [](int) {
            for (int i = 0; i < ScanSelections; ++i)
                g_liteRows = LiteSelect("SELECT id, name FROM t WHERE u < 1000");
        });
}

// f: the threads of both sides draw the same sequence of kinds and keys.
enum class MixedKind { Read, Update, Insert };
struct MixedStep {
    MixedKind kind;
    long ids[5];
};
std::vector<MixedStep> MixedSteps(int thread, int round)
{
    std::mt19937 random(unsigned(1000 * round + thread + 1));
    std::vector<MixedStep> steps(MixedPerThread);
    for (MixedStep& s : steps) {
        unsigned r = random() % 100;
        s.kind = r < 60 ? MixedKind::Read : r < 85 ? MixedKind::Update : MixedKind::Insert;
        for (long& id : s.ids)
            id = long(random() % Rows) + 1;
    }
    return steps;
}
std::atomic<long> g_storeNextId{20000000}, g_liteNextId{20000000};

void StoreMixedThread(const std::vector<MixedStep>& steps)
{
    DataBase::ThreadStart();
    FileSet* fs = S().fs;
    long sum = 0;
    for (const MixedStep& s : steps) {
        if (s.kind == MixedKind::Read) {
            DataBase::beginsubtransaction(1);
            for (long id : s.ids)
                sum += StoreRead(id);
            DataBase::endsubtransaction();
        } else if (s.kind == MixedKind::Update) {
            DataBase::beginsubtransaction(0);
            long id = s.ids[0];
            Table* t = fs->GetTable(80, &id);
            long u = 0;
            (*t)(3) >> u;
            (*t)(3) << u + 1;
            if (t->save() != 0)
                std::abort();
            fs->FreeTable(t);
            if (DataBase::endsubtransaction() != 0)
                std::abort();
        } else {
            DataBase::beginsubtransaction(0);
            long first = g_storeNextId.fetch_add(2);
            S().Insert(first);
            S().Insert(first + 1);
            if (DataBase::endsubtransaction() != 0)
                std::abort();
        }
    }
    benchmark::DoNotOptimize(sum);
    DataBase::ThreadEnd();
}

struct LiteConnection {
    sqlite3* db = nullptr;
    sqlite3_stmt *byId = nullptr, *update = nullptr, *insert = nullptr;
    LiteConnection()
    {
        std::string path = g_folder + "/sqlite.db";
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            std::abort();
        sqlite3_busy_timeout(db, 60000);
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA cache_size=-262144");
        sqlite3_prepare_v2(db, "SELECT k, u, name FROM t WHERE id = ?", -1, &byId, nullptr);
        sqlite3_prepare_v2(db, "UPDATE t SET u = u + 1 WHERE id = ?", -1, &update, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO t(id, k, u, name) VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    }
    ~LiteConnection()
    {
        sqlite3_finalize(byId);
        sqlite3_finalize(update);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    void Exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s\n", err);
            std::abort();
        }
    }
    void Insert(long id)
    {
        char name[48];
        std::snprintf(name, sizeof name, "name %ld", id);
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_int64(insert, 2, D().k[size_t(id) % D().k.size()]);
        sqlite3_bind_int64(insert, 3, D().u[size_t(id) % D().u.size()]);
        sqlite3_bind_text(insert, 4, name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
    }
};
std::vector<std::unique_ptr<LiteConnection>> g_liteConnections;

void LiteMixedThread(LiteConnection& c, const std::vector<MixedStep>& steps)
{
    long sum = 0;
    for (const MixedStep& s : steps) {
        if (s.kind == MixedKind::Read) {
            c.Exec("BEGIN");
            for (long id : s.ids)
                sum += LiteRead(c.byId, id);
            c.Exec("COMMIT");
        } else if (s.kind == MixedKind::Update) {
            c.Exec("BEGIN IMMEDIATE");
            sqlite3_bind_int64(c.update, 1, s.ids[0]);
            if (sqlite3_step(c.update) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(c.update);
            c.Exec("COMMIT");
        } else {
            c.Exec("BEGIN IMMEDIATE");
            long first = g_liteNextId.fetch_add(2);
            c.Insert(first);
            c.Insert(first + 1);
            c.Exec("COMMIT");
        }
    }
    benchmark::DoNotOptimize(sum);
}

void Mixed(benchmark::State& state)
{
    while (g_liteConnections.size() < size_t(MixedThreads))
        g_liteConnections.push_back(std::make_unique<LiteConnection>());
    std::vector<std::vector<std::vector<MixedStep>>> steps(static_cast<size_t>(g_rounds));
    for (int round = 0; round < g_rounds; ++round)
        for (int t = 0; t < MixedThreads; ++t)
            steps[size_t(round)].push_back(MixedSteps(t, round));
    Rounds(
        state, "f mixed, 4 threads (transactions)", double(MixedThreads * MixedPerThread),
        [&](int round) {
            std::vector<std::thread> threads;
            for (int t = 0; t < MixedThreads; ++t)
                threads.emplace_back([&, t] { StoreMixedThread(steps[size_t(round)][size_t(t)]); });
            for (std::thread& t : threads)
                t.join();
        },
        [&](int round) {
            std::vector<std::thread> threads;
            for (int t = 0; t < MixedThreads; ++t)
                threads.emplace_back(
                    [&, t] { LiteMixedThread(*g_liteConnections[size_t(t)], steps[size_t(round)][size_t(t)]); });
            for (std::thread& t : threads)
                t.join();
        });
}

// The rows that c to f read: table 80 / t with ids 1..Rows (not timed).
void Load()
{
    DataBase::beginsubtransaction(0);
    for (long id = 1; id <= Rows; ++id)
        S().Insert(id);
    if (DataBase::endsubtransaction() != 0)
        std::abort();
    L().Exec("BEGIN");
    for (long id = 1; id <= Rows; ++id)
        L().Insert(id);
    L().Exec("COMMIT");
}

}   // namespace

int main(int argc, char** argv)
{
    g_folder = (std::filesystem::temp_directory_path() / ("tidora_store_bench_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(g_folder);
    std::filesystem::create_directories(g_folder + "/store");
    // This machine pays heavily for the first touch of memory (tens of microseconds a page
    // under virtualisation). Both engines get memory that was touched once already: the
    // process keeps what it frees and touches 256 MB before the runs.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    {
        std::vector<char*> warm;
        for (int i = 0; i < 4096; ++i) {
            warm.push_back(static_cast<char*>(std::malloc(65536)));
            std::memset(warm.back(), 1, 65536);
        }
        for (char* p : warm)
            std::free(p);
    }
    if (const char* r = std::getenv("TIDORA_BENCH_ROUNDS"))
        g_rounds = std::clamp(std::atoi(r), 5, MaxRounds);
    D();
    S();
    L();
    Load();
    auto add = [](const char* name, void (*f)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, f)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    add("a/bulk_inserts", BulkInserts);
    add("b/single_insert_commits", CommitEach);
    add("c/reads_one_transaction", ReadsOneTransaction);
    add("c2/reads_each_own", ReadsEach);
    add("d/select_indexed", Indexed);
    add("e/select_scan", Scan);
    add("f/mixed_threads", Mixed);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1;
    std::printf("\n%d rounds, the side going first alternating; operations per second min / median / max\n", g_rounds);
    std::printf("%-42s %26s %26s %20s\n", "work (same on both)", "store", "SQLite", "ratio store/SQLite");
    for (const Figures& f : g_figures) {
        char a[64], b[64], c[64];
        std::snprintf(a, sizeof a, "%.0f / %.0f / %.0f", f.ours.Min(), f.ours.Median(), f.ours.Max());
        std::snprintf(b, sizeof b, "%.0f / %.0f / %.0f", f.lite.Min(), f.lite.Median(), f.lite.Max());
        std::snprintf(c, sizeof c, "%.2f / %.2f / %.2f", f.ratio.Min(), f.ratio.Median(), f.ratio.Max());
        std::printf("%-42s %26s %26s %20s\n", f.row.c_str(), a, b, c);
    }
    std::printf("(d, e: selections per second, each reading its %ld / %ld rows; f: transactions per second of all "
                "threads; SQLite WAL, synchronous=FULL, cache_size 256 MB; load average %.2f %.2f %.2f)\n",
                g_storeRows, g_liteRows, load[0], load[1], load[2]);
    g_liteConnections.clear();
    sqlite3_close(L().db);
    std::filesystem::remove_all(g_folder);
    return 0;
}
