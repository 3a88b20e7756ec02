/*
 * Reads and changes database records for a browser that works with texts, taking rows either from
 * a selection or straight from a table. The layout is read once at construction, and its field
 * positions then serve to address cells in every row. Changes share one path: key texts become a
 * raw key, the row is fetched and checked, altered by a callback, saved and committed. Small scope
 * guards give back description access, rows and sub-transactions on every return, so the order in
 * which they are declared matters.
 */
#include "StoreBrowseRecords.h"

#include "DataBase.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "Select.h"
#include "Table.h"
#include "TableInfo.h"
#include "TableZugriff.h"
#include "TransManager.h"

#include <cstring>

namespace {

constexpr long FieldDictionary = 99999;
constexpr int DictionaryName = 6;

// Takes the access bracket of a description for a scope.
class AccessBracket {
public:
    explicit AccessBracket(TableInfo* info) : m_info(info)
    {
        if (m_info)
            m_info->access();
    }
    ~AccessBracket()
    {
        if (m_info)
            m_info->release();
    }
    AccessBracket(const AccessBracket&) = delete;
    AccessBracket& operator=(const AccessBracket&) = delete;

private:
    TableInfo* m_info;
};

// A row given back to its file set when the scope ends.
class HeldRow {
public:
    HeldRow(FileSet* fs, Table* row) : m_fs(fs), m_row(row) {}
    // The file set must outlive this object. A null row is allowed and is not given back, so test
    // the object before using -> or *.
    ~HeldRow()
    {
        if (m_row)
            m_fs->FreeTable(m_row);
    }
    HeldRow(const HeldRow&) = delete;
    HeldRow& operator=(const HeldRow&) = delete;
    Table* operator->() const { return m_row; }
    Table& operator*() const { return *m_row; }
    explicit operator bool() const { return m_row != nullptr; }

private:
    FileSet* m_fs;
    Table* m_row;
};

// A changing sub-transaction: committed by Commit, dropped otherwise.
class SubTransaction {
public:
    SubTransaction() : m_open(DataBase::beginsubtransaction(0) == 0) {}
    ~SubTransaction()
    {
        // Runs on each early return after a successful begin; a begin that failed leaves nothing
        // to abort.
        if (m_open && DataBase::TM)
            DataBase::TM->abortsubtransaction();
    }
    SubTransaction(const SubTransaction&) = delete;
    SubTransaction& operator=(const SubTransaction&) = delete;
    bool IsOpen() const { return m_open; }
    bool Commit()
    {
        // Cleared before the end is attempted, so the destructor does not also abort when
        // endsubtransaction reports a failure.
        m_open = false;
        return DataBase::endsubtransaction() == 0;
    }

private:
    bool m_open;
};

std::string CellText(Table& row, int position)
{
    std::string text;
    row[position] >> text;
    if (text.size() > BrowseRecords::CellRoom)
        text.resize(BrowseRecords::CellRoom);
    return text;
}

}   // namespace

bool LookUpFieldName(FileSet* fs, long table, int version, int position, std::string& name)
{
    name.clear();
    // The key is packed by hand as 4 bytes of table, 2 of version and 2 of position, in the
    // machine's byte order: table 12, version 3, position 5 puts 12 at offset 0, 3 at offset 4 and
    // 5 at offset 6.
    char key[8];
    int32_t t = int32_t(table);
    int16_t v = int16_t(version), p = int16_t(position);
    std::memcpy(key, &t, 4);
    std::memcpy(key + 4, &v, 2);
    std::memcpy(key + 6, &p, 2);
    HeldRow row(fs, fs->GetTable(FieldDictionary, key));
    // A keyed fetch can return a row that is not stored yet, so isnew also means "no entry". The
    // error is cleared because a field without a name is an ordinary case.
    if (!row || row->isnew()) {
        FileManager::ClearError();
        return false;
    }
    (*row)[DictionaryName] >> name;
    return true;
}

bool ReadTableLayout(FileSet* fs, long table, TableLayout& layout)
{
    layout = TableLayout();
    TableInfo* info = fs ? fs->GetTableInfo(table) : nullptr;
    if (!info)
        return false;
    AccessBracket bracket(info);
    layout.fileset = fs->GetNumber();
    layout.table = info->GetTableNumber();
    layout.version = info->GetVersion();
    layout.recordLength = info->GetRecordLength();
    const TableInfo::Field* fields = info->GetFields();
    // The field array ends with an id of -1. A field without a dictionary entry is still added,
    // with named false, so that indexes in layout.fields remain equal to positions in the record.
    for (int i = 0; fields[i].id != -1; ++i) {
        LayoutField f;
        f.id = fields[i].id;
        f.type = fields[i].type;
        f.length = fields[i].length;
        f.named = LookUpFieldName(fs, layout.table, layout.version, i, f.name);
        layout.fields.push_back(f);
    }
    // Index 0 is the primary key; the indexes from 1 on are the secondary ones.
    for (short id : info->GetIndexFields(0))
        layout.primary.push_back(id);
    for (int index = 1; index < info->GetIndexCount(); ++index) {
        std::vector<int16_t> ids;
        for (short id : info->GetIndexFields(index))
            ids.push_back(id);
        layout.secondary.push_back(ids);
    }
    return true;
}

// With a selection the table argument is ignored in favour of the selection's own table. m_info is
// set only once the layout has been read, so a non-null m_info also means that m_layout is filled.
StoreBrowseRecords::StoreBrowseRecords(FileSet* fs, Select* selection, long table)
    : m_fs(fs), m_selection(selection), m_table(selection ? selection->GetTableNumber() : table)
{
    if (m_selection)
        ++m_selection->usecount;
    if (m_fs && ReadTableLayout(m_fs, m_table, m_layout))
        m_info = m_fs->GetTableInfo(m_table);
    FileManager::ClearError();
}

StoreBrowseRecords::~StoreBrowseRecords()
{
    if (m_selection && --m_selection->usecount <= 0)
        delete m_selection;
}

void StoreBrowseRecords::LetGoOfSelection()
{
    if (m_selection)
        --m_selection->usecount;
    // Cleared so that the destructor does not lower the count a second time. From here on Count
    // and Read work on the whole table.
    m_selection = nullptr;
}

long StoreBrowseRecords::Count()
{
    if (m_selection)
        return m_selection->GetCount();
    if (!m_info)
        return 0;
    return m_info->GetRecordCount();
}

bool StoreBrowseRecords::Read(long row, int position, bool& deleted, std::string& text)
{
    deleted = false;
    text.clear();
    if (!m_info)
        return false;
    AccessBracket bracket(m_info);
    int gone = 0;
    // The row number counts within the selection when there is one, else within the table. The
    // bracket is declared before the row, so the row is given back before access is released.
    HeldRow record(m_fs, m_selection ? m_selection->GetTable(row, &gone) : m_fs->GetTable(m_table, row));
    if (!record) {
        FileManager::ClearError();
        return false;
    }
    // A selection reports a deleted row through gone; a row read directly from the table shows it
    // by isnew. Either way the result is true with an empty text, as it is for a position outside
    // the layout.
    deleted = m_selection ? gone != 0 : record->isnew() != 0;
    if (!deleted && position >= 0 && position < int(m_layout.fields.size()))
        text = CellText(*record, position);
    return true;
}

// Converts each text to its field's storage form and packs the results in index order without
// gaps: fields of 4 and 2 bytes land at offsets 0 and 4. The buffer starts zeroed, so key fields
// beyond the given texts stay zero. It needs m_info, which the public methods check before they
// call Change.
std::vector<char> StoreBrowseRecords::BuildKey(const std::vector<std::string>& texts) const
{
    std::vector<char> key(size_t(m_info->GetPrimaryKeyLength()) + 1, 0);
    size_t at = 0;
    const std::vector<short>& ids = m_info->GetIndexFields(0);
    for (size_t k = 0; k < ids.size() && k < texts.size(); ++k) {
        int position = m_info->FindField(ids[k]);
        if (position < 0)
            continue;
        const TableInfo::Field& f = m_info->GetField(position);
        size_t size = size_t(FieldType::StorageSize(f.type, f.length));
        if (at + size > key.size())
            break;
        DataBase::ms_transform(FieldType::String, texts[k].c_str(), long(texts[k].size() + 1), f.type, key.data() + at,
                               long(size));
        at += size;
    }
    return key;
}

BrowseRecords::Result StoreBrowseRecords::Fail()
{
    // Taking the error also removes it from the file manager. In Change this happens before the
    // guards run, so the text kept is that of the failure itself and not of the abort after it.
    std::unique_ptr<FileManagerError> error = FileManager::TakeError();
    m_error = error ? error->GetShortText() : std::string("The database refused the change.");
    return Failed;
}

BrowseRecords::Result StoreBrowseRecords::Change(const std::vector<std::string>& keyTexts, bool mustExist,
                                                 const std::function<void(Table&)>& change)
{
    AccessBracket bracket(m_info);
    std::vector<char> key = BuildKey(keyTexts);
    SubTransaction transaction;
    if (!transaction.IsOpen())
        return Fail();
    {
        // The inner block gives the row back before the commit. On an early return the row goes
        // first, then the sub-transaction is aborted, and the access bracket is released last.
        HeldRow record(m_fs, m_fs->GetTable(m_table, key.data()));
        if (!record)
            return Fail();
        // isnew tells whether the key was found: update and delete need a stored row, insert needs
        // a new one.
        if (mustExist && record->isnew())
            return NotFound;
        if (!mustExist && !record->isnew())
            return Exists;
        change(*record);
        if (record->save() != 0)
            return Fail();
    }
    return transaction.Commit() ? Done : Fail();
}

BrowseRecords::Result StoreBrowseRecords::Update(const std::vector<std::string>& key, int position,
                                                 const std::string& text, std::string& stored)
{
    if (!m_info || position < 0 || position >= int(m_layout.fields.size()))
        return NotFound;
    return Change(key, true, [&](Table& record) {
        record[position] << text;
        // Read back from the record, so the caller sees the value as the field holds it after
        // conversion. It is set before the save and therefore counts only when the result is Done.
        stored = CellText(record, position);
    });
}

BrowseRecords::Result StoreBrowseRecords::Delete(const std::vector<std::string>& key)
{
    if (!m_info)
        return NotFound;
    // Deletion is a change too: the found record is emptied and then saved like any other.
    return Change(key, true, [](Table& record) { record.makeempty(); });
}

BrowseRecords::Result StoreBrowseRecords::Insert(const std::vector<std::string>& fields,
                                                 std::vector<std::string>& stored)
{
    if (!m_info)
        return Failed;
    // The key texts follow the order of the primary index, not that of the fields: with key fields
    // at positions 2 and 0, the key is fields[2], fields[0]. A field that was not given adds an
    // empty text.
    std::vector<std::string> key;
    for (short id : m_info->GetIndexFields(0)) {
        int position = m_layout.FindField(id);
        key.push_back(position >= 0 && size_t(position) < fields.size() ? fields[size_t(position)] : std::string());
    }
    return Change(key, false, [&](Table& record) {
        stored.clear();
        for (size_t i = 0; i < m_layout.fields.size(); ++i) {
            // Fields beyond the given texts keep what the new record holds, yet are still read
            // back, so stored has one entry per layout field.
            if (i < fields.size())
                record[int(i)] << fields[i];
            stored.push_back(CellText(record, int(i)));
        }
    });
}
