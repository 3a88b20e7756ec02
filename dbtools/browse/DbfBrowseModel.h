#pragma once
// DbfBrowseModel: the dBASE browse window without its window: a dBASE III file read and
// written record by record through the framework's File with its FileDBASE format, shown in
// the grid as the table browse window shows a table (BrowseGrid.h).
//
// Rules:
// - A cell shows its field without blanks at its start and end; "Del" shows the deletion
//   flag ("*") as "X".
// - An edit of a record row is written at once: in column 1 the flag becomes "*" when the
//   text's second character is "X" and a blank otherwise (deleted records can be restored
//   and edited); in the field columns the text is placed as DbfFields.h says, cut at the
//   field's length. The grid keeps the typed text.
// - Leaving the new row appends it when one of its field cells holds text; an empty new row
//   appends nothing.
#include "BrowseGrid.h"
#include "DbfFields.h"
#include "File.h"
#include "FileDBASE.h"

#include <memory>
#include <string>
#include <vector>

class DbfBrowseModel {
public:
    explicit DbfBrowseModel(BrowseGrid& grid) : m_grid(&grid) {}
    ~DbfBrowseModel();
    DbfBrowseModel(const DbfBrowseModel&) = delete;
    DbfBrowseModel& operator=(const DbfBrowseModel&) = delete;

    // Opens the file for reading and writing; 0, or the framework's error code with its text
    // in error (the file is then closed).
    int Open(const std::string& path, std::string& error);
    void Close();
    // The grid the model fills (the window's, once it exists).
    void SetGrid(BrowseGrid& grid) { m_grid = &grid; }

    void Fill();
    bool IsFilled() const { return m_filled; }
    long Count() const { return m_count; }
    int NewRow() const { return int(m_count) + 1; }
    const std::vector<DbfField>& Fields() const { return m_fields; }

    int MayEdit(int column, int row) const { return column == 1 && row == NewRow() ? 0 : 1; }
    void SupplyText(int column, int row);
    int Commit(int column, int row, const std::string& text);
    void LeaveRow(int row);

private:
    bool ReadRecord(long record);
    bool WriteRecord(long record);

    BrowseGrid* m_grid;
    std::unique_ptr<FileDBASE> m_format;
    std::unique_ptr<File> m_file;
    std::vector<DbfField> m_fields;
    std::vector<char> m_record;   // record length + 10
    long m_recordLength = 0;
    long m_count = 0;
    bool m_filled = false;
};
