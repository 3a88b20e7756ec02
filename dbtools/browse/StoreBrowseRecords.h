#pragma once
// The database side of the inspection library, in the program that loads it: a table's
// layout with the names from the field dictionary, and BrowseRecords over a file set's table
// or a selection.
//
// StoreBrowseRecords holds a use of the selection it was given (Select::usecount, raised by
// the constructor) and deletes the selection when it lets go of the last use.
#include "BrowseRecords.h"

#include <functional>
#include <string>

class FileSet;
class Table;
class Select;
class TableInfo;

// The layout of the table's current version; names from table 99999 (key: table, version,
// field position). false when the file set does not describe the table.
bool ReadTableLayout(FileSet* fs, long table, TableLayout& layout);
// The field's name in the file set's field dictionary; false when it has no row.
bool LookUpFieldName(FileSet* fs, long table, int version, int position, std::string& name);

class StoreBrowseRecords : public BrowseRecords {
public:
    // With a selection, its table and rows; else every record of the table.
    StoreBrowseRecords(FileSet* fs, Select* selection, long table);
    ~StoreBrowseRecords() override;
    StoreBrowseRecords(const StoreBrowseRecords&) = delete;
    StoreBrowseRecords& operator=(const StoreBrowseRecords&) = delete;

    // false when the table is not described.
    bool IsValid() const { return m_info != nullptr; }
    // Gives the selection's use back without deleting it (the caller keeps it: no window
    // was made).
    void LetGoOfSelection();

    const TableLayout& Layout() const override { return m_layout; }
    long Count() override;
    bool Read(long row, int position, bool& deleted, std::string& text) override;
    Result Update(const std::vector<std::string>& key, int position, const std::string& text,
                  std::string& stored) override;
    Result Delete(const std::vector<std::string>& key) override;
    Result Insert(const std::vector<std::string>& fields, std::vector<std::string>& stored) override;
    std::string LastError() const override { return m_error; }

private:
    // The raw primary key from the key fields' texts.
    std::vector<char> BuildKey(const std::vector<std::string>& texts) const;
    Result Fail();
    // Finds the record of the key (which must exist, or must not) and saves it after change,
    // in one changing sub-transaction.
    Result Change(const std::vector<std::string>& key, bool mustExist, const std::function<void(Table&)>& change);

    FileSet* m_fs;
    Select* m_selection;
    long m_table;
    TableInfo* m_info = nullptr;
    TableLayout m_layout;
    std::string m_error;
};
