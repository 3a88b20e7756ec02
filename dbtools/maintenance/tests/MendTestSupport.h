#pragma once
// A started database on a scratch folder with the maintenance library loadable by name (the
// DLL beside the test program under Wine, the linked library registered natively), and helpers
// to fill, damage and read tables.
#include "StoreTestSupport.h"

#include "MaintenanceLibrary.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class Table;

// 1 Id LONG (key), 2 Name STRING 20, 3 Note MEMO, 4 Group INT (secondary index).
TableInfo::Definition NotesTable(long table = 60);

struct NoteRow {
    std::string name;
    std::string note;
    long group = 0;
    bool operator==(const NoteRow& o) const { return name == o.name && note == o.note && group == o.group; }
};

class MendFixture : public StoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    const MaintenanceLibrary* Library();
    TableInfo* Define(const TableInfo::Definition& d);
    // Rows of NotesTable or AccountTable (name, note empty; group = balance for accounts).
    void AddNote(long table, long id, const std::string& name, const std::string& note, long group);
    void AddAccount(long table, long id, long balance, long group);
    void DeleteRow(long table, long id);
    // A row of AllTypesTable: text and double as given, char 200, int -2, float 1.5, dates
    // 40000 and 45000, time 10:00, the memo field 10 as given, the calculated field 12 "x".
    void AddAllTypesRow(long table, long id, const std::string& text, double d, const std::string& memo);
    // Calls visit for every row of the table (through a selection).
    void ForEachRow(long table, const std::function<void(Table& row)>& visit);
    // Every row of the table by its primary key (the Id field), read through a selection.
    std::map<long, NoteRow> ReadNotes(long table);
    std::map<long, long> ReadBalances(long table);
    long CountRows(long table);
    // The indices agree with the table file ("" when they do).
    std::string Check(long table);

    std::string TablePath(long table, int version = 0, int fileset = 30, const char* extension = "dat");
    long FileRecordSize(long table);
    // Bytes of the table file (header 128 bytes, then records of FileRecordSize).
    std::string ReadFile(const std::string& path);
    void WriteFile(const std::string& path, const std::string& bytes);
    void Patch(const std::string& path, long offset, const std::string& bytes);

    // tmrepairsv through the library loaded by name, collecting its lines.
    short Repair(long table, int version = 0);
    bool SaidLine(const std::string& text) const;
    std::vector<std::string> lines;
};

std::string NoteText(long id, size_t length);
