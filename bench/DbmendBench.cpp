// The maintenance library's repair and index rebuild on a table of 1,000,000 rows with memo
// values (about 320 MB), each beside its reference in the same run, alternating, 5 rounds:
//   repair (tmrepair: copy of every sound record with its memo chains into a repair file,
//   forced to the disk, put in place, indices built, duplicate check) against cp of the same
//   table and index files followed by sync of the copies (the same durability);
//   the index rebuild (the table's primary and secondary index) against SQLite's CREATE INDEX
//   on the same keys of a table holding the same rows (WAL, synchronous=FULL, a cache as large
//   as the store's).
// Rates are bytes of the table file per second; min / median / max over the rounds.
// DBMEND_BENCH_ROWS=<n> sets the rows (default 1,000,000), DBMEND_BENCH_ROUNDS the rounds.
#include "DataBase.h"
#include "DbMendExports.h"
#include "DirectTable.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "MaintenanceLibrary.h"
#include "MemVerwalt.h"
#include "StoreFormat.h"
#include "TransManager.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The paths further down spell this number and file set 30 by hand (fs030/t00080v0), so a change
// here needs the same change there.
constexpr long BenchTableNumber = 80;
constexpr int NameLength = 60;

// Key field 1 becomes the primary index and field 4 the secondary one; SQLite's indices p and s
// repeat these two keys. The field numbers given here are what FindField is asked for when the
// records are filled.
TableInfo::Definition BenchTable()
{
    TableInfo::Definition d;
    d.table = BenchTableNumber;
    d.name = "Bench";
    d.fields = {{1, FieldType::Long, 4, "Id"},
                {2, FieldType::String, NameLength, "Name"},
                {3, FieldType::Memo, 12, "Note"},
                {4, FieldType::Int, 2, "Group"}};
    d.primary = {1};
    d.secondary = {{4}};
    return d;
}

// Gives 40 characters for ids of up to eight digits. The buffer holds NameLength characters plus
// the terminator, so the result can't outgrow the field it is copied into.
std::string NameOf(long id)
{
    char text[NameLength + 1];
    std::snprintf(text, sizeof text, "customer %08ld of the benchmark table", id);
    return text;
}

// The length runs from 100 to 200 characters and depends on the id alone, so both databases get
// identical notes. Id 1 gives 101 characters starting "bip": offsets 1, 8 and 15 from 'a'.
std::string NoteOf(long id)
{
    std::string s;
    size_t n = size_t(100 + id % 101);
    for (size_t i = 0; i < n; ++i)
        s += char('a' + (id + long(i) * 7) % 26);
    return s;
}

// Values run from 0 to 999, which fits the two-byte field. With 1,000,000 rows each group occurs
// 1000 times, so the secondary key has many duplicates.
short GroupOf(long id)
{
    return short(id % 1000);
}

// Measures elapsed time, not processor time, so waiting for the disk and for the child processes
// of Run counts too.
double Seconds(const std::function<void()>& work)
{
    auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// A nonzero shell status ends the program, so a failed copy can't enter the figures as a fast one.
void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

struct Figures {
    std::vector<double> seconds;
    // Needs at least one time. Sorting works on a copy, which leaves the times in round order.
    void Print(const char* name, double bytes) const
    {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        // Decimal megabytes: 320,000,000 bytes in 2 s give 160 MB/s.
        auto rate = [bytes](double t) { return bytes / t / 1e6; };
        std::printf("%-34s %8.0f %8.0f %8.0f MB/s   (%.2f / %.2f / %.2f s)\n", name, rate(s.back()),
                    rate(s[s.size() / 2]), rate(s.front()), s.front(), s[s.size() / 2], s.back());
    }
    // Takes the element at size / 2: the third of five times, and the larger of the two middle
    // ones for an even count. Needs at least one time.
    double Median() const
    {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

void Exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, err ? err : "");
        std::exit(1);
    }
}

}   // namespace

int main()
{
    const long rows = std::atol(std::getenv("DBMEND_BENCH_ROWS") ? std::getenv("DBMEND_BENCH_ROWS") : "1000000");
    const int rounds = std::atoi(std::getenv("DBMEND_BENCH_ROUNDS") ? std::getenv("DBMEND_BENCH_ROUNDS") : "5");
    // The process id keeps simultaneous runs apart; a leftover folder of the same name is cleared
    // before use.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("tidora_dbmend_bench_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/data");
    std::filesystem::create_directories(folder + "/copy");

    DbMend::RegisterBuiltin();
    FileManager fm;
    FileManager::enterpfad(0, (folder + "/data").c_str());
    MemVerwalt mv(2000000, 4000000, 8000000);
    DataBase db;
    DataBase::UseTransManager = 1;
    if (DataBase::InitTM(1, 1) != 0)
        return 1;
    FileSet* fs = DataBase::GetFileset(30);
    TableInfo* info = fs ? fs->DefineTable(BenchTable()) : nullptr;
    if (!info)
        return 1;
    const MaintenanceLibrary* library = MaintenanceLibrary::Get();
    if (!library)
        return 1;

    // The table file, written directly (the store's own import would take minutes here).
    const long size = info->GetFileRecordSize();
    {
        DirectTableFile table(30, BenchTableNumber, 0, size);
        if (table.file().create() != 0 || table.file().open(2, 1, 1) != 0)
            return 1;
        RecordAppender out(table.file());
        std::vector<uint8_t> rec(static_cast<size_t>(size));
        const TableInfo::Field* f = info->GetFields();
        // FindField yields a position in the GetFields array, not the field number, hence its use
        // as an index into f.
        int memoPosition = info->FindField(3);
        for (long id = 1; id <= rows; ++id) {
            // The buffer serves every row, so zeroing it removes the previous row's values and
            // pads the name behind its last character.
            std::fill(rec.begin(), rec.end(), 0);
            // Field offsets count from the second byte; the record's leading byte stays zero.
            uint8_t* data = rec.data() + 1;
            // Narrowed first because the field has four bytes while a long may have eight.
            int32_t key = int32_t(id);
            std::memcpy(data + f[info->FindField(1)].offset, &key, 4);
            std::string name = NameOf(id);
            std::memcpy(data + f[info->FindField(2)].offset, name.data(), name.size());
            short group = GroupOf(id);
            std::memcpy(data + f[info->FindField(4)].offset, &group, 2);
            // The memo goes first: Write is handed the address of the memo field inside rec, so
            // that field must be settled before Append takes the record.
            if (MemoChain::Write(out, size, memoPosition, NoteOf(id), data + f[memoPosition].offset) != 0 ||
                out.Append(rec.data()) != 0)
                return 1;
        }
        out.Flush();
    }
    // The rows were appended without touching an index, so both are built here. The sizes printed
    // below and the first cp need the index files.
    if (DataBase::TM->rebuildindices(30, BenchTableNumber, 0) != 1)
        return 1;
    const std::string dataFile = folder + "/data/fs030/t00080v0.dat";
    // Taken once and used for all four rates, including the index builds, so those compare with
    // each other but don't tell how many index bytes were written.
    const double bytes = double(std::filesystem::file_size(dataFile));
    std::printf("table of %ld rows: %.0f MB in its table file (%ld-byte records), indices %.0f + %.0f MB\n", rows,
                bytes / 1e6, size, double(std::filesystem::file_size(folder + "/data/fs030/t00080v0.ix1")) / 1e6,
                double(std::filesystem::file_size(folder + "/data/fs030/t00080v0.ix2")) / 1e6);

    // SQLite with the same rows.
    sqlite3* lite = nullptr;
    sqlite3_open((folder + "/lite.db").c_str(), &lite);
    Exec(lite, "PRAGMA journal_mode=WAL");
    Exec(lite, "PRAGMA synchronous=FULL");
    // A negative value counts KiB: 8000 KiB are 8,192,000 bytes, close to the 8,000,000 given to
    // MemVerwalt.
    Exec(lite, "PRAGMA cache_size=-8000");
    // The id is a plain column on purpose of the comparison: as INTEGER PRIMARY KEY it would be
    // the rowid itself, and the table would already be ordered by it.
    Exec(lite, "CREATE TABLE t (id INTEGER, name TEXT, note TEXT, grp INTEGER)");
    // One transaction for all rows; otherwise each insert would commit, and sync, on its own.
    Exec(lite, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(lite, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    for (long id = 1; id <= rows; ++id) {
        std::string name = NameOf(id), note = NoteOf(id);
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_text(insert, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, note.c_str(), int(note.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, GroupOf(id));
        sqlite3_step(insert);
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(lite, "COMMIT");
    // Moves the loaded rows from the log into the database file, so the first timed index build
    // doesn't start with them still in the log.
    Exec(lite, "PRAGMA wal_checkpoint(TRUNCATE)");

    Figures repair, copy, rebuild, createIndex;
    const std::string files = folder + "/data/fs030/t00080v0.dat " + folder + "/data/fs030/t00080v0.ix1 " + folder +
                              "/data/fs030/t00080v0.ix2";
    for (int round = 0; round < rounds; ++round) {
        repair.seconds.push_back(Seconds([&] {
            if (library->tmrepair(DataBase::TM, 30, BenchTableNumber, 0, 0, nullptr, nullptr) != 1)
                std::exit(1);
        }));
        // The sync is inside the timed command, and runs only if cp succeeded; without it the time
        // could cover little more than filling the page cache.
        copy.seconds.push_back(
            Seconds([&] { Run("cp " + files + " " + folder + "/copy/ && sync " + folder + "/copy/*"); }));
        rebuild.seconds.push_back(Seconds([&] {
            if (DataBase::TM->rebuildindices(30, BenchTableNumber, 0) != 1)
                std::exit(1);
        }));
        createIndex.seconds.push_back(Seconds([&] {
            Exec(lite, "CREATE UNIQUE INDEX p ON t(id)");
            Exec(lite, "CREATE INDEX s ON t(grp)");
        }));
        // Dropping and checkpointing stay outside the timing, and let the next round build both
        // indices anew with an emptied log.
        Exec(lite, "DROP INDEX p");
        Exec(lite, "DROP INDEX s");
        Exec(lite, "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::printf(
        "\n%d rounds, alternating; rate of the table file's bytes   max / median / min   (min / median / max time)\n",
        rounds);
    repair.Print("repair (tmrepair)", bytes);
    copy.Print("cp + sync of table and indices", bytes);
    // Rates are inverse to times, so the copy's time stands on top: 2 s for the copy and 4 s for
    // the repair give 50%.
    std::printf("  repair at %.0f%% of the copy's rate (goal: at least 50%%)\n\n",
                100.0 * copy.Median() / repair.Median());
    rebuild.Print("index rebuild (primary, secondary)", bytes);
    createIndex.Print("SQLite CREATE INDEX (same keys)", bytes);
    // Again the reference's time is divided by the store's: 3 s against 1.5 s prints 2.00x, and a
    // value above 1 meets the goal.
    std::printf("  rebuild %.2fx as fast as SQLite (goal: faster)\n", createIndex.Median() / rebuild.Median());
    sqlite3_close(lite);
    std::filesystem::remove_all(folder);
    return 0;
}
