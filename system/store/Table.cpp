/*
 * Keeps one row in memory as a record copy plus a slot for each memo field, and moves it to and
 * from the store through DataBase::TM. Field writes change the copy and SetMemo changes a slot;
 * nothing reaches the store until save, which writes changed memos first and then the record.
 * GetTable replaces the copy with stored data, while GetMemo fetches a memo on first use. Rows are
 * taken from and given back to a list of kept objects, so Make must reset whatever an earlier use
 * left behind.
 */
#include "Table.h"

#include "DataBase.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "TableInfo.h"
#include "TableZugriff.h"
#include "TransManager.h"

#include <cstring>
#include <memory>

#include "ThreadFreeList.h"

namespace {

// Rows given back through FileSet::FreeTable, kept for the thread's next rows (Table::Make):
// an import reads and writes several rows an object, and each was an object, a record and
// memo slots from the heap. A row whose record or memo texts take much memory is not kept.
constexpr size_t KeptBytes = size_t(64) << 10;

ThreadFreeList<Table>& Kept()
{
    static ThreadFreeList<Table> rows(16);
    return rows;
}

}   // namespace

// The row keeps both pointers without owning them, so the file set and the table info must outlive
// its use.
Table::Table(FileSet* fs, TableInfo* info) : m_fs(fs), m_info(info)
{
    m_record.assign(size_t(info->GetRecordLength()) + 8, 0);
    m_memos.resize(info->GetMemoPositions().size());
}

Table::~Table() = default;

// Sets every member to what the constructor would give, since a kept row still carries its last
// record, number and flags. A member added to the class needs its reset here as well. The vectors
// reuse the memory they already have where it suffices.
Table* Table::Make(FileSet* fs, TableInfo* info)
{
    std::unique_ptr<Table> kept = Kept().Take();
    if (!kept)
        return new Table(fs, info);
    Table* row = kept.release();
    row->m_fs = fs;
    row->m_info = info;
    row->m_record.assign(size_t(info->GetRecordLength()) + 8, 0);
    row->m_recno = -1;
    row->m_new = 1;
    row->m_empty = 0;
    row->m_memos.resize(info->GetMemoPositions().size());
    row->ResetMemos();
    return row;
}

// The pointer is dead for the caller afterwards, whether the row was kept or deleted.
void Table::Recycle(Table* row)
{
    if (!row)
        return;
    std::unique_ptr<Table> owned(row);
    // Capacity is counted, not size, because a cleared string can still hold its memory. A memo
    // that once grew to 100 KB puts the row over KeptBytes, and it is deleted when owned goes out
    // of scope.
    size_t bytes = row->m_record.capacity();
    for (const MemoSlot& m : row->m_memos)
        bytes += m.value.capacity();
    if (bytes <= KeptBytes)
        Kept().Give(std::move(owned));
}

void Table::Load(const char* record, long recno, int isNew)
{
    std::memcpy(m_record.data(), record, size_t(m_info->GetRecordLength()));
    Loaded(recno, isNew);
}

// Must follow every change of the whole record: it drops a pending deletion and discards the memo
// slots, unsaved values included, because they belonged to the previous contents.
void Table::Loaded(long recno, int isNew)
{
    m_recno = recno;
    m_new = isNew ? 1 : 0;
    m_empty = 0;
    ResetMemos();
}

void Table::ResetMemos()
{
    for (MemoSlot& m : m_memos) {
        m.loaded = false;
        m.changed = false;
        m.value.clear();
    }
}

// The id is compared with its short form because narrowing could hit another field: 65537 would
// become 1. An unknown id sets the error and yields an accessor at position -1.
TableZugriff Table::operator()(long fieldId)
{
    int p = m_info->FindField(short(fieldId));
    if (p < 0 || fieldId != long(short(fieldId)))
        FileManager::SetError(FileManagerError::InvalidArgument, "table " + std::to_string(m_info->GetTableNumber()) +
                                                                     " has no field " + std::to_string(fieldId));
    return TableZugriff(this, p < 0 || fieldId != long(short(fieldId)) ? -1 : p);
}

// An id that fits and names a non-memo field is encoded straight into the record; the other cases
// go through operator().
void Table::SetInteger(long fieldId, long value)
{
    const int p = fieldId == long(short(fieldId)) ? m_info->FindField(short(fieldId)) : -1;
    if (p >= 0) {
        const TableInfo::Field& f = m_info->GetField(p);
        if (!FieldType::IsMemo(f.type)) {
            FieldCodec::EncodeInteger(value, f.type, m_record.data() + f.offset, f.length);
            return;
        }
    }
    (*this)(fieldId) << value;   // a memo field takes the number's text; a missing one errs
}

TableZugriff Table::operator[](int position)
{
    if (position < 0 || position >= m_info->GetFieldCount()) {
        FileManager::SetError(FileManagerError::InvalidArgument, "table " + std::to_string(m_info->GetTableNumber()) +
                                                                     " has no field at position " +
                                                                     std::to_string(position));
        return TableZugriff(this, -1);
    }
    return TableZugriff(this, position);
}

// The record stays intact, since save still hands it to the store for the deletion.
void Table::makeempty()
{
    m_empty = 1;
}

int Table::save()
{
    TransManager* tm = DataBase::TM;
    if (!tm) {
        FileManager::SetError(FileManagerError::NotAllowed, "the database is not started");
        return FileManagerError::NotAllowed;
    }
    if (m_empty) {
        // A new row has nothing in the store to delete, so the mark is just cleared and the row
        // stays new with its data.
        if (m_new) {
            m_empty = 0;
            return 0;
        }
        // If this fails, m_empty stays set and the next save tries the deletion again. On success
        // the row turns into a new one that keeps its record bytes but loses its memo values.
        int32_t r = tm->savetable(m_info, m_record.data(), int32_t(m_recno), 1, 0, 0);
        if (r < 0)
            return FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::WriteFailed;
        m_new = 1;
        m_recno = -1;
        m_empty = 0;
        ResetMemos();
        return 0;
    }
    // Memo values and the row in one transaction. The store takes the values of the first
    // 32 memo fields of a row; a changed value of a later one is refused, not dropped.
    bool memo = false;
    // This check runs before the subtransaction opens, so a refusal has nothing to roll back.
    for (size_t m = 0; m < m_memos.size(); ++m) {
        if (!m_memos[m].changed)
            continue;
        if (m >= 32) {
            FileManager::SetError(FileManagerError::InvalidArgument,
                                  "table " + std::to_string(m_info->GetTableNumber()) +
                                      " cannot store the value of memo field " +
                                      std::to_string(m_info->GetField(m_info->GetMemoPositions()[m]).id) +
                                      " (only the first 32 memo fields of a row take values)");
            return FileManagerError::InvalidArgument;
        }
        memo = true;
    }
    if (memo)
        DataBase::beginsubtransaction(0, 0);
    // Bit m stands for memo slot m: changes in slots 0 and 2 give 5. The 32 bits are why slots
    // from 32 on are refused above, as shifting that far is undefined.
    uint32_t mask = 0;
    // The store works on a copy, so that a failed save leaves the row as it was; the copy
    // lives in this thread's scratch space (the calls below do not save rows themselves).
    static ThreadSlot<std::vector<char>> scratch;
    std::vector<char>& record = scratch.Get();
    record.assign(m_record.begin(), m_record.end());
    int rc = 0;
    const std::vector<int>& memoPositions = m_info->GetMemoPositions();
    for (size_t m = 0; m < m_memos.size() && rc == 0; ++m) {
        if (!m_memos[m].changed)
            continue;
        const int p = memoPositions[m];
        const std::string& v = m_memos[m].value;
        // The store gets the memo field's place inside the copy, so this has to happen before
        // savetable takes that copy. The first error ends the loop and also skips savetable.
        rc = tm->writememo(m_info, p, v.data(), int32_t(v.size()), record.data() + m_info->GetField(p).offset);
        mask |= 1u << m;
    }
    int32_t r = -1;
    if (rc == 0) {
        // A new row passes -1 as its record number; a result of zero or more is the number the row
        // has from then on.
        r = tm->savetable(m_info, record.data(), m_new ? -1 : int32_t(m_recno), 0, int32_t(mask), 0);
        if (r < 0)
            rc = FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::WriteFailed;
    }
    // An error aborts the memo writes together with the row. A failing end of the subtransaction
    // counts as a failed save too, so the row below is not updated.
    if (memo) {
        if (rc) {
            DataBase::TM->abortsubtransaction();
        } else {
            int e = DataBase::endsubtransaction(nullptr, 0);
            if (e != 0)
                rc = e;
        }
    }
    if (rc)
        return rc;
    // Reached only after full success, so the row and its record number change together. The memo
    // slots stay loaded and lose just their changed mark, which spares the next save from writing
    // them again.
    std::memcpy(m_record.data(), record.data(), m_record.size());
    m_recno = r;
    m_new = 0;
    for (MemoSlot& m : m_memos)
        m.changed = false;
    return 0;
}

// Tries the record number first and falls back to the primary key when the row is new or its
// record is no longer live. Finding nothing is not an error: it returns 0, and isnew() tells the
// difference.
int Table::GetTable()
{
    TransManager* tm = DataBase::TM;
    if (!tm)
        return FileManagerError::NotAllowed;
    std::vector<char> record(m_record.size(), 0);
    if (!m_new && m_recno >= 0) {
        // Starts at a nonzero value, so the record is taken as live only if the call sets the
        // status to 0.
        short status = 3;
        char* data = tm->getrecordex(m_fs ? int(m_fs->GetNumber()) : m_info->GetFileset(),
                                     int32_t(m_info->GetDataFileNumber()), int32_t(m_recno), &status);
        if (data && status == 0) {
            // Load copies the bytes, so it must come before the release.
            Load(data, m_recno, 0);
            tm->releaserecord(data);
            return 0;
        }
        if (data)
            tm->releaserecord(data);
    }
    // The key is built from the row's current field values, so this must happen before Load
    // overwrites them.
    std::vector<char> key(size_t(m_info->GetPrimaryKeyLength()) + 8, 0);
    m_info->buildindexhead(0, m_record.data(), key.data());
    int32_t recno = -1;
    int32_t found = tm->readprim(m_info, key.data(), record.data(), &recno);
    if (found < 0)
        return FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::ReadFailed;
    if (found) {
        Load(record.data(), recno, 0);
    } else {
        // With no stored row, the result is a zeroed record holding just the key fields, marked
        // new; other field values are dropped.
        std::vector<char> fresh(m_record.size(), 0);
        m_info->SetKeyFields(reinterpret_cast<const uint8_t*>(key.data()), reinterpret_cast<uint8_t*>(fresh.data()));
        Load(fresh.data(), -1, 1);
    }
    return 0;
}

// The returned pointer leads into the slot's string and lasts until that slot is set, reset or
// destroyed. On an error the caller gets an empty text, and the slot stays unloaded, so a later
// call reads again.
int Table::GetMemo(int position, const char*& data, long& length)
{
    data = "";
    length = 0;
    const int index = m_info->GetMemoIndex(position);
    if (index < 0)
        return FileManagerError::InvalidArgument;
    MemoSlot& m = m_memos[size_t(index)];
    if (!m.loaded) {
        m.value.clear();
        // A new row has no stored memo, so its value is empty without asking the store.
        if (!m_new) {
            char* bytes = nullptr;
            int32_t n = 0;
            int rc = DataBase::TM->readmemo(m_info, position, m_record.data() + m_info->GetField(position).offset,
                                            &bytes, &n);
            if (rc)
                return rc;
            m.value.assign(bytes, size_t(n));
            delete[] bytes;
        }
        m.loaded = true;
    }
    data = m.value.data();
    length = long(m.value.size());
    return 0;
}

// Changes the slot alone; the store sees the value at the next save. Null data gives an empty
// value that still counts as changed.
int Table::SetMemo(int position, const char* data, long length)
{
    const int index = m_info->GetMemoIndex(position);
    if (index < 0 || length < 0)
        return FileManagerError::InvalidArgument;
    MemoSlot& m = m_memos[size_t(index)];
    m.value.assign(data ? data : "", data ? size_t(length) : 0);
    // Without this, the next GetMemo would read the stored text over the new value.
    m.loaded = true;
    m.changed = true;
    return 0;
}
