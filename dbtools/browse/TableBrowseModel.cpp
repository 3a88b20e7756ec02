/*
 * Keeps a grid in step with the records of a table. Fill lays out the columns and counts the
 * records; after that SupplyText reads single cells on request, Commit turns an edit into an
 * update or a deletion, and LeaveRow saves the new row. Grid row r shows record r - 1 and grid
 * column c shows field c - 2, because row 0 holds the headers, column 0 the row number and column
 * 1 the deletion mark. m_count decides which row is the new one, so it has to change together with
 * the grid's extents.
 */
#include "TableBrowseModel.h"

#include "TableListing.h"

using namespace browsegrid;

std::string TableBrowseModel::HeaderText(const LayoutField& field)
{
    // The browse window tells the two dates apart: the 32-bit one is "DATEF".
    const char* type = field.type == 95 ? "DATEF" : FieldTypeName(field.type);
    return std::to_string(field.id) + " / " + type + "\n" +
           (field.named ? field.name : std::string(browsetext::MissingName));
}

int TableBrowseModel::ColumnWidth(const LayoutField& field, const std::string& header)
{
    int width = 80;
    switch (field.type) {
    case 90: width = 10 * field.length; break;
    case 91: width = 30; break;
    case 92: width = 60; break;
    case 95: width = 150; break;
    case 99:
    case 100:
    case 101: width = 200; break;
    default: width = 80; break;
    }
    // The size counts both header lines and the line break: "3 / STRING", a break and "City" are
    // 15 characters, so 150 pixels, which beats the 100 of a string field of length 10.
    int byHeader = 10 * int(header.size());
    return byHeader > width ? byHeader : width;
}

void TableBrowseModel::Fill()
{
    // While this is false LeaveRow saves nothing, so a row change reported during the filling
    // cannot insert a half-built new row.
    m_filled = false;
    const TableLayout& layout = m_records.Layout();
    int columns = int(layout.fields.size()) + 2;
    m_grid.SetMaxExtents(columns, 100);
    m_grid.SetHeader(1, 1);
    m_grid.DropRowsFrom(1);   // texts of an earlier filling are asked for again
    m_grid.SetExtents(columns, 1);
    m_grid.SetText(1, 0, "Del");
    m_grid.SetColumnWidth(0, NumberColumnWidth);
    m_grid.SetColumnWidth(1, MarkColumnWidth);
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        std::string header = HeaderText(layout.fields[i]);
        m_grid.SetText(int(i) + 2, 0, header);
        m_grid.SetColumnWidth(int(i) + 2, ColumnWidth(layout.fields[i], header));
    }
    m_count = m_records.Count();
    // A negative count is taken as an empty table, which leaves the header row and the new row.
    if (m_count < 0)
        m_count = 0;
    // Header row, records and new row: 5 records give 7 rows, 0 to 6, and NewRow() is 6.
    m_grid.SetExtents(columns, int(m_count) + 2);
    m_grid.SetCursor(1, 1);
    m_filled = true;
}

int TableBrowseModel::MayEdit(int column, int row) const
{
    if (column == 1 && row == NewRow())
        return 0;
    // The memo mark is the store's own (a record with it set would read as a piece of a memo).
    const TableLayout& layout = m_records.Layout();
    // The test for column >= 2 comes first, because column - 2 would otherwise be negative and
    // become a huge size_t.
    if (column >= 2 && size_t(column - 2) < layout.fields.size() && layout.fields[size_t(column - 2)].id == MemoMarkId)
        return 0;
    return 1;
}

void TableBrowseModel::SupplyText(int column, int row)
{
    // Fill has already set the header texts, so only the corner cell gets an answer here.
    if (row == 0) {
        if (column == 0)
            m_grid.SetText(0, 0, std::string());
        return;
    }
    bool newRow = row == NewRow();
    if (column == 0) {
        m_grid.SetText(column, row, newRow ? std::string(NewRowLabel) : std::to_string(row));
        return;
    }
    if (newRow) {
        m_grid.SetText(column, row, column == 1 ? std::string(PresentMark) : std::string());
        return;
    }
    bool deleted = false;
    std::string text;
    // Grid row 1 is record 0. Column 1 passes -1 as the field because it needs just the deleted
    // flag. When the read fails, the cell is given no text.
    if (!m_records.Read(row - 1, column >= 2 ? column - 2 : -1, deleted, text))
        return;
    if (column == 1)
        m_grid.SetText(column, row, deleted ? DeletedMark : PresentMark);
    else
        m_grid.SetText(column, row, deleted ? std::string() : text);
}

// Takes the key from the row's cells in the order of layout.primary. An id that the layout does
// not list gives an empty text, so the result keeps one entry per key field.
std::vector<std::string> TableBrowseModel::KeyTexts(int row)
{
    const TableLayout& layout = m_records.Layout();
    std::vector<std::string> key;
    for (int16_t id : layout.primary) {
        int position = layout.FindField(id);
        key.push_back(position < 0 ? std::string() : m_grid.GetText(position + 2, row));
    }
    return key;
}

int TableBrowseModel::Commit(int column, int row, const std::string& text)
{
    // Cells of the new row stay in the grid alone until LeaveRow saves them together as one
    // record.
    if (row == NewRow())
        return 1;
    if (row < 1 || column < 1)
        return 0;
    // This judges by the mark that the grid shows. A record that has gone since then is met by the
    // NotFound answer below.
    if (MarksDeleted(m_grid.GetText(1, row))) {
        m_grid.Message(browsetext::DeletedRecord, browsetext::NoteCaption);
        return 0;
    }
    std::vector<std::string> key = KeyTexts(row);
    BrowseRecords::Result result;
    if (column == 1) {
        // One leading \x01 is dropped before the comparison, so "\x01X" deletes just as "X" does.
        std::string mark = !text.empty() && text[0] == '\x01' ? text.substr(1) : text;
        if (mark != "X")
            return 0;
        result = m_records.Delete(key);
        if (result == BrowseRecords::Done)
            m_grid.SetText(1, row, DeletedMark);
    } else {
        std::string stored;
        result = m_records.Update(key, column - 2, text, stored);
        if (result == BrowseRecords::Done)
            m_grid.SetText(column, row, stored);
    }
    if (result == BrowseRecords::NotFound)
        m_grid.Message(browsetext::RecordNotFound, browsetext::NoteCaption);
    else if (result == BrowseRecords::Failed)
        m_grid.Message(m_records.LastError(), browsetext::NoteCaption);
    return 0;
}

void TableBrowseModel::LeaveRow(int row)
{
    if (row == NewRow() && m_filled)
        SaveNewRow();
}

void TableBrowseModel::SaveNewRow()
{
    const TableLayout& layout = m_records.Layout();
    int newRow = NewRow();
    std::vector<std::string> fields;
    bool any = false;
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        fields.push_back(m_grid.GetText(int(i) + 2, newRow));
        any = any || !fields.back().empty();
    }
    if (!any)
        return;
    std::vector<std::string> stored;
    BrowseRecords::Result result = m_records.Insert(fields, stored);
    // Returning before m_count or the extents change keeps this row the new row, so it can be
    // corrected and is tried again when the cursor next leaves it.
    if (result == BrowseRecords::Exists) {
        m_grid.Message(browsetext::DuplicateKey, browsetext::NoteCaption);
        return;
    }
    if (result != BrowseRecords::Done) {
        m_grid.Message(m_records.LastError(), browsetext::NoteCaption);
        return;
    }
    for (size_t i = 0; i < stored.size(); ++i)
        m_grid.SetText(int(i) + 2, newRow, stored[i]);
    // m_count still has its old value in these lines. With 5 records the saved row is 6: the
    // extent becomes 8, row 6 gets its number and mark, and row 7 gets the label of the new row.
    m_grid.SetExtents(-1, int(m_count) + 3);
    m_grid.SetText(0, int(m_count) + 1, std::to_string(m_count + 1));
    m_grid.SetText(1, int(m_count) + 1, PresentMark);
    m_grid.SetText(0, int(m_count) + 2, NewRowLabel);
    ++m_count;
    // The cursor moves only after m_count has grown. The saved row is then no longer NewRow(), so
    // a LeaveRow for it does not insert the record twice.
    m_grid.SetCursor(2, int(m_count) + 1);
}
