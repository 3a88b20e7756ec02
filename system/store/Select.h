#pragma once
// Select: the rows that FileSet::SelectTables found, as record numbers in their order. A row
// is read when it is asked for (GetTable), so it shows the data as they are then. The
// selection is deleted by its owner; usecount counts further users (a browse window raises it
// and deletes the selection when it lowers it from 1).
//
// Stream (getstreamsize/writestream, read back by the constructor from a stream): "SE",
// version 1, i32 table, u8 table version, i32 row count, then the record numbers as i32.
#include <cstdint>
#include <vector>

class FileSet;
class Table;
class TableInfo;

class Select {
public:
    Select(FileSet* fs, TableInfo* info, std::vector<int32_t> records);
    // From a stream; a stream that does not read gives an empty selection (IsValid 0).
    Select(FileSet* fs, const char* stream, long length);
    ~Select();
    Select(const Select&) = delete;
    Select& operator=(const Select&) = delete;

    long GetCount() const { return long(m_records.size()); }
    // The row at that index (0 ..), or none outside. deleted (when given) tells that the
    // record no longer holds a row; the row is then new and empty.
    Table* GetTable(long index, int* deleted = nullptr);
    long GetRecordNumber(long index) const;
    long GetTableNumber() const;
    TableInfo* GetTableInfo() const { return m_info; }
    int IsValid() const { return m_valid; }

    long getstreamsize() const;
    void writestream(char* out) const;

    long count = 0;      // the row count (as GetCount)
    long position = 0;   // a position for the user of the selection
    long usecount = 0;

private:
    FileSet* m_fs;
    TableInfo* m_info;
    std::vector<int32_t> m_records;
    int m_valid = 1;
};
