#pragma once
// TableBrowseModel: the table browse window without its window: it fills the grid, gives
// cells their texts when the grid shows them (one record read per cell, never the whole
// table), and turns the grid's edits into changes of the records.
//
// Rules (the window's answers to the grid follow them):
// - Column 1 of the new row cannot be edited, nor the store's memo mark field (id 32767);
//   every other cell can (MayEdit).
// - An edit of a record row finds the record by the primary key that the row's cells show.
//   A row marked deleted is refused ("Deleted records cant be changed!"). A key that finds no
//   record (the record went, or a key text was cut for the cell) is refused with a note; the
//   edit never makes a new record. In column 1 only "X" deletes the record; any other text
//   changes nothing. A field edit stores the text and shows the field as stored.
// - Leaving the new row saves it unless every field cell is empty; a record with the same
//   primary key is refused ("Another entry with the same primary exists! Record has not been
//   written!") and the typed texts stay. A saved row becomes a record row and a new row
//   labelled "New" follows it.
// Commit answers 1 when the grid shall keep the typed text, 0 when this model set the cell
// itself or refused.
#include "BrowseGrid.h"
#include "BrowseRecords.h"

#include <string>

class TableBrowseModel {
public:
    TableBrowseModel(BrowseRecords& records, BrowseGrid& grid) : m_records(records), m_grid(grid) {}

    // Headers, widths and extents; the record count is read anew ("Refresh").
    void Fill();
    bool IsFilled() const { return m_filled; }
    long Count() const { return m_count; }
    int NewRow() const { return int(m_count) + 1; }

    static constexpr int16_t MemoMarkId = 32767;
    int MayEdit(int column, int row) const;
    // Gives the cell the text it shows.
    void SupplyText(int column, int row);
    int Commit(int column, int row, const std::string& text);
    // The cursor leaves row for another row.
    void LeaveRow(int row);

    // The header of a field's column and its width in pixels.
    static std::string HeaderText(const LayoutField& field);
    static int ColumnWidth(const LayoutField& field, const std::string& header);

private:
    std::vector<std::string> KeyTexts(int row);
    void SaveNewRow();

    BrowseRecords& m_records;
    BrowseGrid& m_grid;
    long m_count = 0;
    bool m_filled = false;
};

namespace browsetext {
constexpr char NoteCaption[] = "Note";
constexpr char DeletedRecord[] = "Deleted records cant be changed!";
constexpr char DuplicateKey[] = "Another entry with the same primary exists! Record has not been written!";
constexpr char RecordNotFound[] =
    "No record has the primary key that this row shows (it was deleted, or a key field is too long for its cell). "
    "Nothing has been changed.";
constexpr char MissingName[] = "??Name??";
}   // namespace browsetext
