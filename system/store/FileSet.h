#pragma once
// FileSet: one numbered file set of the database (file set 30 holds the calendar data). Its
// tables are described in its reserved tables:
//   99996 table directory:   0 table (LONG, key), 1 current version (INT), 2 name (STRING 30),
//                            3 flags (LONG)
//   99997 version directory: 0 table, 1 version (key), 2 predecessor (INT, -1 none),
//                            3 record length (LONG), 4 field count (INT), 5 flags (LONG)
//   99998 index directory:   0 table, 1 version, 2 index (0 primary), 3 position (key),
//                            4 field id (INT)
//   99999 field dictionary:  0 table (LONG), 1 version (INT), 2 position (INT) (key),
//                            3 id, 4 type, 5 length (INT), 6 name (STRING 30), 7 offset (LONG)
// Tables are defined in code with DefineTable (which writes these rows); a program that
// meets a table defined by another process reads the rows anew.
//
// Rows: GetTable by primary key gives the row with that key, or a new empty row that already
// carries the key (saving it stores the row under that key); GetTable by record number gives
// the row of that record, an empty new row for a deleted record, none beyond the end. Every
// row taken is given back with FreeTable. SelectTables gives the rows that meet a condition
// (see TBed), read through an index when the condition fixes the leading fields of one.
//
// Locks: the file set's own lock guards the descriptions held in memory (the table infos, the
// current versions, the lists) and is held only for work in memory: nothing done under it
// calls the transaction manager or waits for a lock of the data folder. A reload reads the
// rows first, in a reading sub-transaction of its own (or in the caller's transaction), and
// only then takes the lock to put what it read in place; a definition writes its rows without
// it. So the order is always the data folder's locks (writer lock, reader lock) first, the
// file set's lock last, and a thread that holds the writer lock gets its table infos while
// another thread waits for that lock in a reload or a definition.
#include "CheckedMutex.h"
#include "MemVerwalt.h"
#include "TableInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Select;
class Table;
class TBed;
class StoreFolder;
class Ausdruck;
class EvalContext;

class FileSet {
public:
    FileSet(long number, long storageNumber, StoreFolder* folder);
    ~FileSet();
    FileSet(const FileSet&) = delete;
    FileSet& operator=(const FileSet&) = delete;

    long GetNumber() const { return m_number; }
    // A number that no other file set object of this process had or will have (for caches of
    // callers that must not outlive the file set they were made for).
    uint64_t GetInstance() const { return m_instance; }
    // The number under which the file set lives in its data folder (a linked file set's own).
    long GetStorageNumber() const { return m_storage; }
    StoreFolder* GetFolder() const { return m_folder; }

    TableInfo* GetTableInfo(long table);
    TableInfo* GetTableInfoV(long table, int version);
    // Nonzero when the file set describes that version of the table.
    int getidxinfo(long table, int version);
    std::vector<long> GetTableNumbers();

    // a: at most this many rows (0: all); b: 1 for the reverse order; values, n: the ids of
    // the fields to order by (n of them; none: the order of the index used, or record order).
    Select* SelectTables(long table, TBed* condition, short a = 0, short b = 0, const long* values = nullptr,
                         short n = 0);
    // With an expression of the script engine: a row is taken when the filter installed with
    // SetExpressionFilter answers nonzero for it.
    Select* SelectTables(long table, Ausdruck* expression, EvalContext* context, short a = 0, short b = 0,
                         const long* values = nullptr, short n = 0);
    using ExpressionFilter = int (*)(Ausdruck* expression, EvalContext* context, TableInfo* info, const char* record);
    static void SetExpressionFilter(ExpressionFilter filter);

    Table* GetTable(long table, const void* key);
    // A new row that carries the key, without looking for a stored row of that key: for a
    // caller that found, in the transaction it still holds, that there is none. Saving it
    // stores the row under the key (a row that has the key by then is updated, as with any
    // new row). Given back with FreeTable.
    Table* NewTable(long table, const void* key);
    Table* GetTable(long table, long recno);
    void FreeTable(Table* row);

    // Defines a table version (and makes it the table's current version). The same layout
    // again is no error; another layout under an existing version is. Null on failure.
    TableInfo* DefineTable(const TableInfo::Definition& def);
    // Reads the table descriptions anew (called by itself when another program changed them).
    int ReloadSchema();

    // The three location texts of the file set's description (kept for the programs that set
    // them; the files' place comes from the data folder).
    void SetLocation(int index, const char* text);
    const char* GetLocation(int index) const;

    // The lists handed to the database server's clients (rebuilt by ReloadSchema):
    //   verlist: 6 bytes per table version: i32 table, u8 version, u8 1 when current
    //   idxlist: 20 bytes per index field: i32 table, u8 version, u8 index, u8 position,
    //            u8 0, i16 field id, i16 type, i16 length, i16 offset in the key, i32 key length
    //   reclist: 10 bytes per table version: i32 table, u8 version, u8 flags (bit 0 memo),
    //            i32 record length
    MemObject verlist;
    long verzahl = 0;
    MemObject idxlist;
    long idxzahl = 0;
    MemObject reclist;
    long reczahl = 0;

    static std::vector<TableInfo::Definition> ReservedTables();

private:
    TableInfo* Find(long table, int version);
    TableInfo* CurrentLocked(long table);
    TableInfo* KeyedTableInfo(long table, const void* key, const char* call);
    TableInfo* Add(const TableInfo::Definition& def);
    // Reads the descriptions' rows (without the file set's lock) and puts them in place.
    int LoadSchema();
    void BuildLists();
    bool SchemaStaleLocked();
    int WriteDefinition(const TableInfo::Definition& def);

    long m_number;
    uint64_t m_instance;
    long m_storage;
    StoreFolder* m_folder;
    CheckedRecursiveMutex m_lock;
    std::map<std::pair<long, int>, std::unique_ptr<TableInfo>> m_infos;
    std::map<long, int> m_current;
    // GetTableInfo's answers by table number, until the tables described change (Add,
    // BuildLists).
    std::vector<TableInfo*> m_currentByNumber;
    // The data folder's schema counter when the descriptions in place were read (none yet:
    // UINT64_MAX).
    uint64_t m_schemaSeen = UINT64_MAX;
    // Reloads by the order they began; only the newest one that ends sets the current
    // versions, so that a reload that read older rows never puts them back over newer ones.
    uint64_t m_loadsBegun = 0;
    uint64_t m_loadPlaced = 0;
    std::string m_locations[3];
};
