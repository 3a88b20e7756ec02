#pragma once
// Table: one row of a table, as FileSet::GetTable, FileSet::GetTable by record number and
// Select::GetTable hand it out. The row holds a copy of the record; its fields are read
// and written through TableZugriff (operator() by field id, operator[] by position); save
// stores the row (a new row by its primary key), makeempty followed by save deletes it.
#include <cstdint>
#include <string>
#include <vector>

class FileSet;
class TableInfo;
class TableZugriff;

class Table {
public:
    Table(FileSet* fs, TableInfo* info);
    ~Table();
    // A new row as the constructor makes it, from the rows this thread gave back (Recycle)
    // when it has one; FileSet and Select make their rows so.
    static Table* Make(FileSet* fs, TableInfo* info);
    // Takes a row back for Make (FileSet::FreeTable), or deletes it.
    static void Recycle(Table* row);
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    TableZugriff operator()(long fieldId);
    // Writes the integer into the field of that id, as (*this)(fieldId) << value does (one call
    // instead of three for the many integer fields a row is filled with).
    void SetInteger(long fieldId, long value);
    TableZugriff operator[](int position);

    // 0 when stored (or deleted, after makeempty); otherwise an error code, the error in the
    // slot, and the row unchanged.
    int save();
    // Marks the row for deletion by the next save.
    void makeempty();
    int isempty() const { return m_empty; }
    // Nonzero for a row that is not stored (a new row, or the row of a deleted record).
    int isnew() const { return m_new; }
    // Reads the row's current data anew (by its record number, or by its key when new); 0.
    int GetTable();

    long GetRecordNumber() const { return m_recno; }
    TableInfo* GetTableInfo() const { return m_info; }
    FileSet* GetFileSet() const { return m_fs; }
    char* GetRecord() { return m_record.data(); }
    const char* GetRecord() const { return m_record.data(); }

    // Memo values of a field position: loaded when first read.
    int GetMemo(int position, const char*& data, long& length);
    int SetMemo(int position, const char* data, long length);

    // For FileSet and Select: the row as read.
    void Load(const char* record, long recno, int isNew);
    // For FileSet: the row's record was filled in place (GetRecord; a new row's record holds
    // zeros but for what the caller put there).
    void Loaded(long recno, int isNew);

private:
    struct MemoSlot {
        bool loaded = false;
        bool changed = false;
        std::string value;
    };
    FileSet* m_fs;
    TableInfo* m_info;
    std::vector<char> m_record;
    long m_recno = -1;
    int m_new = 1;
    int m_empty = 0;
    void ResetMemos();
    std::vector<MemoSlot> m_memos;   // by memo index (TableInfo::GetMemoIndex)
};
