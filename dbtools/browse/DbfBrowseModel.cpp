/*
 * Fills a grid from a dBASE file and writes edits back, one record at a time. Open builds the
 * format, the file and the field list, and Fill then sizes the grid; SupplyText, Commit and
 * LeaveRow answer the grid's events. Grid row r shows record r - 1, below a header row and above
 * one empty row for appending. Reads and writes share one record buffer, so its content is valid
 * only until the next read.
 */
#include "DbfBrowseModel.h"

#include "FileManager.h"

#include <cstring>

using namespace browsegrid;

DbfBrowseModel::~DbfBrowseModel()
{
    Close();
}

int DbfBrowseModel::Open(const std::string& path, std::string& error)
{
    Close();
    // Drops an error left by earlier work, which would otherwise be taken for a failure of this
    // open.
    FileManager::ClearError();
    m_format = std::make_unique<FileDBASE>(path.c_str());
    m_file = std::make_unique<File>(m_format.get());
    int rc = m_file->open(2, 1, 1);
    // The open call can return 0 and still leave an error object behind; its code then counts as
    // the result.
    if (rc == 0 && FileManager::ep)
        rc = FileManager::ep->GetCode();
    if (rc != 0) {
        std::unique_ptr<FileManagerError> e = FileManager::TakeError();
        error = e ? e->GetShortText() : "The dBASE file cannot be opened: " + path;
        Close();
        return rc;
    }
    m_fields = DbfFieldsFromDescriptors(m_format->fields);
    m_recordLength = m_format->recordlength;
    m_record.assign(size_t(m_recordLength) + 10, ' ');
    return 0;
}

void DbfBrowseModel::Close()
{
    if (m_file && m_file->IsOpen())
        m_file->close();
    // The file holds a pointer to the format, so it has to go first.
    m_file.reset();
    m_format.reset();
}

void DbfBrowseModel::Fill()
{
    m_count = m_file ? m_file->GetRecordCount() : 0;
    // Stays false until the end, so that LeaveRow ignores events raised while the grid is being
    // set up.
    m_filled = false;
    // Two columns precede the fields, for number and deletion mark. Three fields and 10 records
    // give 5 columns and 12 rows, with row 11 as the new row.
    int columns = int(m_fields.size()) + 2;
    m_grid->SetMaxExtents(columns, int(m_count) + 2);
    m_grid->SetHeader(1, 1);
    m_grid->SetExtents(columns, int(m_count) + 2);
    m_grid->SetText(1, 0, "Del");
    m_grid->SetColumnWidth(0, NumberColumnWidth);
    m_grid->SetColumnWidth(1, MarkColumnWidth);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_grid->SetText(int(i) + 2, 0, DbfHeaderText(m_fields[i]));
        m_grid->SetColumnWidth(int(i) + 2, DbfColumnWidth(m_fields[i]));
    }
    m_grid->SetCursor(1, 1);
    m_filled = true;
}

bool DbfBrowseModel::ReadRecord(long record)
{
    if (!m_file || record < 0 || record >= m_count)
        return false;
    std::memset(m_record.data(), 0, size_t(m_recordLength));
    (*m_file)[0] = 2;
    (*m_file)[1] = record;
    *m_file >> m_record.data();
    if (FileManager::ep) {
        FileManager::ClearError();
        return false;
    }
    return true;
}

// Has no range check, because LeaveRow appends by writing at index m_count. Callers must have made
// sure that a file is open.
bool DbfBrowseModel::WriteRecord(long record)
{
    (*m_file)[0] = 2;
    (*m_file)[1] = record;
    *m_file << m_record.data();
    if (FileManager::ep) {
        std::unique_ptr<FileManagerError> e = FileManager::TakeError();
        m_grid->Message(e ? e->GetShortText() : std::string("The record could not be written."), "Note");
        return false;
    }
    return true;
}

void DbfBrowseModel::SupplyText(int column, int row)
{
    if (row == 0) {
        if (column == 0)
            m_grid->SetText(0, 0, std::string());
        return;
    }
    bool newRow = row == NewRow();
    if (column == 0) {
        m_grid->SetText(0, row, newRow ? std::string(NewRowLabel) : std::to_string(row));
        return;
    }
    if (newRow) {
        m_grid->SetText(column, row, column == 1 ? std::string(PresentMark) : std::string());
        return;
    }
    // Each cell reads its record anew, so it shows the file's current state; after a failed read
    // the cell is left alone.
    if (!ReadRecord(row - 1))
        return;
    if (column == 1)
        m_grid->SetText(1, row, m_record[0] == '*' ? DeletedMark : PresentMark);
    else if (size_t(column - 2) < m_fields.size())
        m_grid->SetText(column, row, DbfCellText(m_record.data(), m_fields[size_t(column - 2)]));
}

int DbfBrowseModel::Commit(int column, int row, const std::string& text)
{
    // Nothing is written for the new row yet; its texts stay in the grid until LeaveRow collects
    // them.
    if (row == NewRow())
        return 1;
    // The record is read first, so writing it back changes one field and keeps the others.
    if (row < 1 || column < 1 || !ReadRecord(row - 1))
        return 0;
    if (column == 1)
        m_record[0] = MarksDeleted(text) ? '*' : ' ';
    else if (size_t(column - 2) < m_fields.size())
        PlaceDbfText(m_record.data(), m_fields[size_t(column - 2)], text);
    else
        return 0;
    return WriteRecord(row - 1) ? 1 : 0;
}

void DbfBrowseModel::LeaveRow(int row)
{
    if (row != NewRow() || !m_filled || !m_file)
        return;
    // Only field cells count: a deletion mark alone appends nothing.
    bool any = false;
    for (size_t i = 0; i < m_fields.size(); ++i)
        any = any || !TrimBlanks(m_grid->GetText(int(i) + 2, row)).empty();
    if (!any)
        return;
    std::memset(m_record.data(), ' ', size_t(m_recordLength));
    if (MarksDeleted(m_grid->GetText(1, row)))
        m_record[0] = '*';
    for (size_t i = 0; i < m_fields.size(); ++i)
        PlaceDbfText(m_record.data(), m_fields[i], m_grid->GetText(int(i) + 2, row));
    // On failure the count and the grid stay as they are, and the typed row is kept.
    if (!WriteRecord(m_count))
        return;
    // With 10 records, the row becomes record number 11, the grid grows to 13 rows, and the cursor
    // moves to the new empty row 12.
    m_grid->SetExtents(-1, int(m_count) + 3);
    m_grid->SetText(0, int(m_count) + 1, std::to_string(m_count + 1));
    m_grid->SetText(1, int(m_count) + 1, PresentMark);
    m_grid->SetText(0, int(m_count) + 2, NewRowLabel);
    ++m_count;
    m_grid->SetCursor(2, int(m_count) + 1);
}
