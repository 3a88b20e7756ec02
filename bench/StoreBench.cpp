// The data store against SQLite (WAL mode, synchronous=FULL: both force every commit to the
// disk before they report it; both with a 256 MB page cache), the same work on both, in one
// run:
//   a  100,000 inserts in one transaction
//   b  2,000 single-insert committed transactions
//   c  100,000 random reads by primary key (inside one reading transaction; c2: each read its
//      own transaction)
//   d  a selection of 1% of 100,000 rows by an indexed field (rows read)
//   e  the same by a field without an index
// Each row is timed by Google Benchmark (one iteration, manual time); the table with the
// rates and the ratios is printed at the end. The rows are: id (key), k (indexed), u, and a
// name of up to 16 characters.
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

#include <algorithm>
#include <chrono>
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
constexpr long SingleCommits = 2000;
constexpr long Reads = 100000;
constexpr int IndexedSelections = 50;
constexpr int ScanSelections = 20;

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
        readOrder.resize(Reads);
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
        d.fields = {{1, FieldType::Long, 4, "Id"}, {2, FieldType::Long, 4, "K"}, {3, FieldType::Long, 4, "U"},
                    {4, FieldType::String, 16, "Name"}};
        d.primary = {1};
        d.secondary = {{2}};
        for (long table : {80L, 81L, 82L}) {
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
        for (std::string t : {"t", "t1", "t2"}) {
            Exec(("CREATE TABLE " + t + "(id INTEGER PRIMARY KEY, k INTEGER, u INTEGER, name TEXT)").c_str());
            Exec(("CREATE INDEX " + t + "k ON " + t + "(k)").c_str());
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, ("INSERT INTO " + t + "(id, k, u, name) VALUES (?, ?, ?, ?)").c_str(), -1, &st, nullptr);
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

void Report(benchmark::State& state, double seconds, double operations, const std::string& row, bool ours)
{
    state.SetIterationTime(seconds);
    state.counters["ops_per_s"] = operations / seconds;
    auto& r = g_results[row];
    (ours ? r.first : r.second) = operations / seconds;
}

template <class F>
double Time(F f)
{
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// a: three rounds into three fresh tables, the engines in turns; the best round of each counts
// (this machine is shared and its speed wanders).
void BulkInserts(benchmark::State& state)
{
    for (auto _ : state) {
        double ours = 1e9, lite = 1e9;
        for (int round = 0; round < 3; ++round) {
            auto store = [&] {
                ours = std::min(ours, Time([&] {
                    DataBase::beginsubtransaction(0);
                    for (long id = 1; id <= Rows; ++id)
                        S().Insert(id, 80 + round);
                    if (DataBase::endsubtransaction() != 0)
                        std::abort();
                }));
            };
            auto sqlite = [&] {
                lite = std::min(lite, Time([&] {
                    L().Exec("BEGIN");
                    for (long id = 1; id <= Rows; ++id)
                        L().Insert(id, round);
                    L().Exec("COMMIT");
                }));
            };
            if (round % 2 == 0) {
                store();
                sqlite();
            } else {
                sqlite();
                store();
            }
        }
        state.SetIterationTime(ours + lite);
        state.counters["store_rows_per_s"] = Rows / ours;
        state.counters["sqlite_rows_per_s"] = Rows / lite;
        g_results["a 100,000 inserts, one transaction"] = {Rows / ours, Rows / lite};
    }
}

// b: the two engines take turns in blocks, so that both meet the same disk.
void CommitEach(benchmark::State& state)
{
    for (auto _ : state) {
        double ours = 0, lite = 0;
        const long block = 10;   // small blocks: both meet the same disk, whose speed wanders
        for (long from = 0; from < SingleCommits; from += block) {
            ours += Time([&] {
                for (long i = from; i < from + block; ++i)
                    S().Insert(Rows + 1 + i);
            });
            lite += Time([&] {
                for (long i = from; i < from + block; ++i)
                    L().Insert(Rows + 1 + i);
            });
        }
        state.SetIterationTime(ours + lite);
        state.counters["store_commits_per_s"] = SingleCommits / ours;
        state.counters["sqlite_commits_per_s"] = SingleCommits / lite;
        g_results["b 2,000 single-insert transactions"] = {SingleCommits / ours, SingleCommits / lite};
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
long LiteRead(long id)
{
    sqlite3_stmt* s = L().byId;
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
void StoreReads(benchmark::State& state)
{
    for (auto _ : state) {
        long sum = 0;
        double s = Time([&] {
            DataBase::beginsubtransaction(1);
            for (long id : D().readOrder)
                sum += StoreRead(id);
            DataBase::endsubtransaction();
        });
        benchmark::DoNotOptimize(sum);
        Report(state, s, Reads, "c 100,000 reads by primary key", true);
    }
}
void LiteReads(benchmark::State& state)
{
    for (auto _ : state) {
        long sum = 0;
        double s = Time([&] {
            L().Exec("BEGIN");
            for (long id : D().readOrder)
                sum += LiteRead(id);
            L().Exec("COMMIT");
        });
        benchmark::DoNotOptimize(sum);
        Report(state, s, Reads, "c 100,000 reads by primary key", false);
    }
}
void StoreReadsEach(benchmark::State& state)
{
    for (auto _ : state) {
        long sum = 0;
        double s = Time([&] {
            for (long id : D().readOrder)
                sum += StoreRead(id);
        });
        benchmark::DoNotOptimize(sum);
        Report(state, s, Reads, "c2 the reads, each its own transaction", true);
    }
}
void LiteReadsEach(benchmark::State& state)
{
    for (auto _ : state) {
        long sum = 0;
        double s = Time([&] {
            for (long id : D().readOrder)
                sum += LiteRead(id);
        });
        benchmark::DoNotOptimize(sum);
        Report(state, s, Reads, "c2 the reads, each its own transaction", false);
    }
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
void StoreIndexed(benchmark::State& state)
{
    for (auto _ : state) {
        double s = Time([] {
            for (int i = 0; i < IndexedSelections; ++i)
                g_storeRows = StoreSelect(2);
        });
        Report(state, s, IndexedSelections, "d selection of 1% by an indexed field", true);
        state.counters["rows"] = double(g_storeRows);
    }
}
void LiteIndexed(benchmark::State& state)
{
    for (auto _ : state) {
        double s = Time([] {
            for (int i = 0; i < IndexedSelections; ++i)
                g_liteRows = LiteSelect("SELECT id, name FROM t WHERE k < 1000");
        });
        Report(state, s, IndexedSelections, "d selection of 1% by an indexed field", false);
        state.counters["rows"] = double(g_liteRows);
    }
}
void StoreScan(benchmark::State& state)
{
    for (auto _ : state) {
        double s = Time([] {
            for (int i = 0; i < ScanSelections; ++i)
                g_storeRows = StoreSelect(3);
        });
        Report(state, s, ScanSelections, "e selection of 1% by a field without index", true);
        state.counters["rows"] = double(g_storeRows);
    }
}
void LiteScan(benchmark::State& state)
{
    for (auto _ : state) {
        double s = Time([] {
            for (int i = 0; i < ScanSelections; ++i)
                g_liteRows = LiteSelect("SELECT id, name FROM t WHERE u < 1000");
        });
        Report(state, s, ScanSelections, "e selection of 1% by a field without index", false);
        state.counters["rows"] = double(g_liteRows);
    }
}

} // namespace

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
    D();
    S();
    L();
    auto add = [](const char* name, void (*f)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, f)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    add("a/bulk_inserts_best_of_3", BulkInserts);
    add("b/single_insert_commits", CommitEach);
    add("c/store_reads_one_transaction", StoreReads);
    add("c/sqlite_reads_one_transaction", LiteReads);
    add("c2/store_reads_each_own", StoreReadsEach);
    add("c2/sqlite_reads_each_own", LiteReadsEach);
    add("d/store_select_indexed", StoreIndexed);
    add("d/sqlite_select_indexed", LiteIndexed);
    add("e/store_select_scan", StoreScan);
    add("e/sqlite_select_scan", LiteScan);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-46s %14s %14s %8s\n", "work (same on both)", "store ops/s", "SQLite ops/s", "ratio");
    for (const auto& r : g_results)
        std::printf("%-46s %14.0f %14.0f %8.2f\n", r.first.c_str(), r.second.first, r.second.second,
                    r.second.second > 0 ? r.second.first / r.second.second : 0.0);
    std::printf("(d, e: selections per second, each reading its %ld / %ld rows; SQLite WAL, synchronous=FULL)\n",
                g_storeRows, g_liteRows);
    sqlite3_close(L().db);
    std::filesystem::remove_all(g_folder);
    return 0;
}
