// The repair of a table (tmrepairsv), reached by name: every sound record survives the ways a
// table file gets damaged, and the repaired table reads through its indices.
#include "MendTestSupport.h"

#include "DataBase.h"
#include "DynamicLibrary.h"
#include "PlatformFile.h"
#include "StoreFormat.h"

#include <cstdio>
#include <functional>
#include <set>

namespace {

class TableRepairTest : public MendFixture {
protected:
    static constexpr long Accounts = 50;
    static constexpr long Notes = 60;

    // 100 accounts 1..100 in records 0..99, balance id * 10.
    void HundredAccounts()
    {
        Define(AccountTable(Accounts));
        for (long id = 1; id <= 100; ++id)
            AddAccount(Accounts, id, id * 10, id % 7);
        Restart();
        Stop();
    }
};

TEST_F(TableRepairTest, UndamagedTableChangesNoRecord)
{
    Define(NotesTable(Notes));
    for (long id = 1; id <= 120; ++id)
        AddNote(Notes, id, "name" + std::to_string(id), NoteText(id, size_t(id * 13 % 700)), id % 5);
    auto before = ReadNotes(Notes);
    ASSERT_EQ(before.size(), 120u);
    EXPECT_EQ(Repair(Notes), 1);
    EXPECT_TRUE(SaidLine("...Repair done"));
    EXPECT_FALSE(SaidLine("...Restarting repair"));
    EXPECT_EQ(ReadNotes(Notes), before);
    EXPECT_EQ(Check(Notes), "");
    EXPECT_FALSE(PlatformFile::Exists(TablePath(Notes, 0, 97)));   // nothing was bad: no backup
    EXPECT_FALSE(PlatformFile::Exists(TablePath(Notes, 0, 99)));   // the repair file took the table's place
}

// One case per way a table file gets damaged: what is done to the file, and the accounts that
// can no longer be sound (every other one must come back with its balance).
struct Damage {
    const char* name;
    std::function<void(TableRepairTest*, const std::string& path)> damage;
    std::set<long> lost;
    const char* line;   // a line the repair reports, or null
};

}   // namespace

TEST_F(TableRepairTest, EverySoundRecordSurvivesEachKindOfDamage)
{
    const long R = 11;   // status byte + id, balance, group
    auto at = [R](long r) { return long(StoreFormat::DataHeaderSize) + r * R; };
    std::vector<Damage> cases = {
        {"file cut inside the last record",
         [&](TableRepairTest*, const std::string& p) {
             std::string b = ReadFile(p);
             WriteFile(p, b.substr(0, size_t(at(99) + 5)));
         },
         {100},
         "-> Found records: 99"},
        {"a page of zeros over records 10..19",
         [&](TableRepairTest*, const std::string& p) { Patch(p, at(10), std::string(size_t(10 * R), '\0')); },
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0},
         "->Record 11 can't be found in the index => Delete!"},
        {"garbage bytes over records 30..34",
         [&](TableRepairTest*, const std::string& p) {
             std::string junk;
             for (long i = 0; i < 5 * R; ++i)
                 junk += char(0x5A ^ (i * 31));
             Patch(p, at(30), junk);
         },
         {31, 32, 33, 34, 35},
         nullptr},
        {"lock marks left by a dead process",
         [&](TableRepairTest*, const std::string& p) {
             Patch(p, at(5), "\x80");
             Patch(p, at(6), "\x02");
         },
         {},
         "->Locked record 5"},
        {"a damaged header", [&](TableRepairTest*, const std::string& p) { Patch(p, 0, "XXXXXXXX"); }, {}, nullptr},
        {"duplicate primary keys",
         [&](TableRepairTest*, const std::string& p) {
             Patch(p, at(50) + 1, std::string("\x29\0\0\0", 4));   // record 50 (id 51) takes id 41
         },
         {51},
         "->Record 50 can't be found in the index => Delete!"},
        {"a missing index",
         [&](TableRepairTest*, const std::string&) { PlatformFile::Remove(TablePath(Accounts, 0, 30, "ix1")); },
         {},
         nullptr},
        {"a foreign index",
         [&](TableRepairTest*, const std::string&) { WriteFile(TablePath(Accounts, 0, 30, "ix2"), "not an index"); },
         {},
         nullptr},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveFolder(dir);
        dir = ScratchFolder("damage");
        Start();
        HundredAccounts();
        c.damage(this, TablePath(Accounts));
        Start();
        EXPECT_EQ(Repair(Accounts), 1) << TakeErrorText();
        if (c.line) {
            EXPECT_TRUE(SaidLine(c.line)) << c.line;
        }
        auto rows = ReadBalances(Accounts);
        for (long id = 1; id <= 100; ++id)
            if (!c.lost.count(id)) {
                ASSERT_TRUE(rows.count(id)) << "account " << id;
                EXPECT_EQ(rows[id], id * 10) << "account " << id;
            }
        EXPECT_EQ(Check(Accounts), "");
        // A second repair finds nothing more to mend.
        EXPECT_EQ(Repair(Accounts), 1);
        EXPECT_FALSE(SaidLine("...Restarting repair"));
        EXPECT_EQ(ReadBalances(Accounts), rows);
        Stop();
    }
    Start();
}

TEST_F(TableRepairTest, DuplicateKeysKeepTheFirstRecordAndRestartOnce)
{
    HundredAccounts();
    const long R = 11;
    Patch(TablePath(Accounts), long(StoreFormat::DataHeaderSize) + 50 * R + 1, std::string("\x29\0\0\0", 4));
    Start();
    EXPECT_EQ(Repair(Accounts), 1);
    EXPECT_TRUE(SaidLine("...Restarting repair"));
    EXPECT_TRUE(SaidLine("->Deleted record 50"));   // the second run drops it
    auto rows = ReadBalances(Accounts);
    EXPECT_EQ(rows.size(), 99u);
    EXPECT_EQ(rows[41], 410);   // record 40, the first with that key
    EXPECT_EQ(rows.count(51), 0u);
}

TEST_F(TableRepairTest, BackupStaysOnlyWhenMostRecordsWereBad)
{
    struct Case {
        long rows, deleted;
        bool backup;
    } cases[] = {{100, 51, true}, {100, 50, false}, {10, 9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.deleted) + " deleted");
        RemoveFolder(dir);
        dir = ScratchFolder("backup");
        Start();
        Define(AccountTable(Accounts));
        for (long id = 1; id <= c.rows; ++id)
            AddAccount(Accounts, id, id, 0);
        Restart();
        Stop();
        // Deleted records as a dead process may leave them: marked, not yet in the free list.
        for (long r = 0; r < c.deleted; ++r)
            Patch(TablePath(Accounts), long(StoreFormat::DataHeaderSize) + r * 11, "\x01");
        Start();
        EXPECT_EQ(Repair(Accounts), 1);
        EXPECT_EQ(PlatformFile::Exists(TablePath(Accounts, 0, 97)), c.backup);
        EXPECT_EQ(ReadBalances(Accounts).size(), size_t(c.rows - c.deleted));
        if (c.backup) {   // the backup is the old table file
            EXPECT_EQ(ReadFile(TablePath(Accounts, 0, 97)).size(), size_t(StoreFormat::DataHeaderSize + c.rows * 11));
        }
        Stop();
    }
    Start();
}

TEST_F(TableRepairTest, MissingTableFileIsMadeEmpty)
{
    Define(AccountTable(Accounts));
    AddAccount(Accounts, 1, 1, 1);
    Restart();
    Stop();
    PlatformFile::Remove(TablePath(Accounts));
    Start();
    EXPECT_EQ(Repair(Accounts), 1);
    EXPECT_TRUE(SaidLine("-> File doesn't exist, will be created!"));
    EXPECT_TRUE(SaidLine("-> Found records: 0"));
    EXPECT_TRUE(ReadBalances(Accounts).empty());
    AddAccount(Accounts, 2, 20, 1);
    EXPECT_EQ(ReadBalances(Accounts).size(), 1u);
}

TEST_F(TableRepairTest, BrokenMemoChainsAreEmptiedAndTheRowKept)
{
    Define(NotesTable(Notes));
    for (long id = 1; id <= 30; ++id)
        AddNote(Notes, id, "n" + std::to_string(id), NoteText(id, 600), id);
    auto before = ReadNotes(Notes);
    const long R = FileRecordSize(Notes);
    Restart();
    Stop();
    // Find the continuation records of two rows' notes in the file: every continuation record
    // carries the mark 1 after its status byte.
    std::string file = ReadFile(TablePath(Notes));
    std::vector<long> continuations;
    for (long r = 0; long(StoreFormat::DataHeaderSize) + (r + 1) * R <= long(file.size()); ++r) {
        const char* rec = file.data() + StoreFormat::DataHeaderSize + r * R;
        if (rec[1] == 1 && rec[2] == 0)
            continuations.push_back(r);
    }
    ASSERT_GE(continuations.size(), 4u);
    // A chain that leads into a continuation record of another field, and one that runs in a
    // circle.
    Patch(TablePath(Notes), long(StoreFormat::DataHeaderSize) + continuations[0] * R + 3, std::string("\x07\0", 2));
    long self = continuations[2];
    std::string loop = {char(self), char(self >> 8), char(self >> 16), char(self >> 24)};
    Patch(TablePath(Notes), long(StoreFormat::DataHeaderSize) + continuations[2] * R + 5, loop);
    Start();
    EXPECT_EQ(Repair(Notes), 1);
    int memoLines = 0;
    for (const std::string& l : lines)
        memoLines += l.rfind("->Error in memofeld record ", 0) == 0;
    EXPECT_GE(memoLines, 1);
    auto after = ReadNotes(Notes);
    ASSERT_EQ(after.size(), 30u);   // every row stays
    int emptied = 0;
    for (const auto& [id, row] : after) {
        EXPECT_EQ(row.name, before[id].name);
        EXPECT_EQ(row.group, before[id].group);
        if (row.note.empty())
            ++emptied;
        else
            EXPECT_EQ(row.note, before[id].note) << id;
    }
    EXPECT_GE(emptied, 1);
    EXPECT_LE(emptied, 2);
    EXPECT_EQ(Check(Notes), "");
}

TEST_F(TableRepairTest, TheClientsRepairCallReachesTheLibrary)
{
    Define(AccountTable(Accounts));
    for (long id = 1; id <= 20; ++id)
        AddAccount(Accounts, id, id, 0);
    Restart();
    Stop();
    Patch(TablePath(Accounts), long(StoreFormat::DataHeaderSize) + 3 * 11, "\x40");   // a lock mark
    Start();
    // As the calendar window's repair command calls it: the table's repair value, no callback.
    EXPECT_EQ(DataBase::repair(30, Accounts, fs->GetTableInfo(Accounts)->GetRepairInfo(), nullptr, nullptr), 1)
        << TakeErrorText();
    EXPECT_EQ(ReadBalances(Accounts).size(), 20u);
    EXPECT_EQ(Check(Accounts), "");
}

TEST_F(TableRepairTest, MissingLibraryIsAClearError)
{
    MaintenanceLibrary library;
    EXPECT_FALSE(MaintenanceLibrary::Load("nosuchmend.dll", library));
    EXPECT_EQ(TakeErrorText(), "the maintenance library nosuchmend.dll cannot be loaded");
}

// A table of several of the repair's write buffers: the buffers are written behind the copy,
// and a write that fails half-way gives the repair up with the table as it was.
TEST_F(TableRepairTest, ALargeTableRepairsWholeAndAFailedWriteLeavesItAsItWas)
{
    Define(NotesTable(Notes));
    const long rows = 3000;
    for (long id = 1; id <= rows; ++id)
        AddNote(Notes, id, "n" + std::to_string(id), NoteText(id, size_t(500 + id % 500)), id % 9);
    auto before = ReadNotes(Notes);
    ASSERT_EQ(before.size(), size_t(rows));
    Restart();
    Stop();
    const std::string table = ReadFile(TablePath(Notes));
    ASSERT_GT(table.size(), 2u << 20);   // more than two of the repair's buffers

#ifndef _WIN32
    // The write fault reaches the library only where it shares this program's store (under
    // Windows the library is a DLL with a copy of its own).
    static std::string failing;
    const std::string repairPath = TablePath(Notes, 0, 99);
    failing = repairPath.substr(repairPath.find_last_of("/\\") + 1);
    PlatformFile::SetWriteFault([](const std::string& path, uint64_t offset, size_t&) {
        const bool repairFile = path.find("fs099") != std::string::npos && path.size() >= failing.size() &&
                                path.compare(path.size() - failing.size(), failing.size(), failing) == 0;
        return repairFile && offset > (1u << 20) ? 1 : 0;
    });
    Start();
    EXPECT_EQ(Repair(Notes), 0);
    PlatformFile::SetWriteFault(nullptr);
    Stop();
    EXPECT_TRUE(ReadFile(TablePath(Notes)) == table) << "the table file changed";
#endif

    Start();
    lines.clear();
    EXPECT_EQ(Repair(Notes), 1);
    EXPECT_TRUE(ReadNotes(Notes) == before) << "the rows differ after the repair";
    EXPECT_EQ(Check(Notes), "");
}
