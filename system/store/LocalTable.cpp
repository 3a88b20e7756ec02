/*
 * Stores the rows of one table in a file of fixed-size records and its indexes in one B+-tree file
 * apiece. A file record is a flag byte followed by the row, and a memo value lies in a chain of
 * further records of the same file, which the row names by a 12-byte descriptor. Save and Delete
 * bring record, chains and trees into step inside the caller's transaction, while Select uses a
 * tree to narrow the rows and then tests the whole condition on them. The table file is the
 * authority: marks in the file headers tell Prepare whether the indexes can be used, and it
 * rebuilds them from a scan when they cannot. Errors come back as positive codes, except from
 * FindPrimary and Delete, which return 1 or 0 for their result and the negated code on failure.
 */
#include "LocalTable.h"

#include "Crc32.h"
#include "FieldTypes.h"
#include "FileManager.h"
#include "FileSet.h"
#include "IndexEntrySort.h"
#include "IndexTree.h"
#include "StoreAccess.h"
#include "StoreFolder.h"
#include "TBed.h"
#include "TableInfo.h"
#include "ThreadFreeList.h"
#include "ThreadSlot.h"
#include "Transaction.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace StoreFormat;

namespace {
// Records the error and hands the same code back, so that a caller can do both in its return
// statement. A function that reports errors as negative values has to negate the code itself.
int Fail(int code, const std::string& text)
{
    FileManager::SetError(code, text);
    return code;
}
// Ends a memo chain, and stands as the first record in the descriptor of an empty memo value.
constexpr int32_t NoRecord = -1;
}   // namespace

// The table file has kind 0 and index i has kind i + 1, under the same fileset, table number and
// version. indexFiles and trees run in parallel, and MarkIndicesBuilt gets back from a file to its
// tree by kind - 1, so this numbering must stay as it is.
LocalTable::LocalTable(TableInfo* info_, StoreFolder* folder_, int storageFileset) : info(info_), folder(folder_)
{
    m_recordSize = uint32_t(info->GetFileRecordSize());
    FileIdentity id;
    id.fileset = uint16_t(storageFileset);
    id.table = int32_t(info->GetTableNumber());
    id.version = uint8_t(info->GetVersion());
    id.kind = 0;
    data = folder->GetFile(id, m_recordSize);
    for (int i = 0; i < info->GetIndexCount(); ++i) {
        id.kind = uint8_t(i + 1);
        StoreFile* f = folder->GetFile(id, PageSize);
        indexFiles.push_back(f);
        trees.push_back(std::make_unique<IndexTree>(f, uint32_t(info->GetIndexKeyLength(i))));
    }
}

LocalTable::~LocalTable() = default;

// Bit 0 of the flag byte marks a deleted record and is tested first, so a freed piece of a memo
// chain counts as deleted. In a table with memo fields the first two bytes of the row tell rows
// (0) from continuation records, in which WriteMemo puts 1.
int LocalTable::Status(const uint8_t* fileRecord) const
{
    if (fileRecord[0] & 1)
        return Deleted;
    if (info->HasMemo() && (fileRecord[1] | fileRecord[2]))
        return Continuation;
    return Live;
}

int LocalTable::RecordCount(Transaction* tx, uint32_t& count)
{
    return StoreAccess::RecordCount(tx, data, count);
}

// Returns 0 for deleted and continuation records too, so a caller has to look at status before it
// uses the row. record must have room for GetRecordLength() bytes; the flag byte is not handed
// over.
int LocalTable::ReadRecord(Transaction* tx, int32_t recno, uint8_t* record, int& status)
{
    if (recno < 0)
        return Fail(FileManagerError::OutOfRange, "negative record number");
    // The file record is longer than the row, so it is read into this buffer first. FindPrimary
    // keeps a buffer of its own, because its row must outlast the call to this method.
    static ThreadSlot<std::vector<uint8_t>> scratch;
    std::vector<uint8_t>& buf = scratch.Get();
    buf.resize(m_recordSize);
    int rc = StoreAccess::ReadRecord(tx, data, uint32_t(recno), buf.data());
    if (rc)
        return rc;
    status = Status(buf.data());
    std::memcpy(record, buf.data() + 1, size_t(info->GetRecordLength()));
    return 0;
}

// Returns 1 with recno set, 0 when no row has the key, or a negated error code. An index hit is
// believed only after the row itself has been read and its key compared.
int LocalTable::FindPrimary(Transaction* tx, const uint8_t* rawKey, int32_t& recno)
{
    int k = info->GetIndexKeyLength(0);
    uint8_t norm[1024];
    info->NormalizedKeyFromRaw(0, rawKey, norm);
    int32_t r = -1;
    // The prefix is as long as the whole primary key, so a match here means equality and not just
    // a common beginning.
    int found = trees[0]->FindFirst(tx, norm, uint32_t(k), r);
    if (found < 0)
        return found;
    if (found == 0)
        return 0;
    // The row must be there and carry the key, or the index is damaged.
    static ThreadSlot<std::vector<uint8_t>> scratch;
    std::vector<uint8_t>& rec = scratch.Get();
    rec.resize(size_t(info->GetRecordLength()) + 1);
    int status;
    int rc = ReadRecord(tx, r, rec.data(), status);
    if (rc == FileManagerError::OutOfRange || (rc == 0 && status != Live)) {
        FileManager::SetError(FileManagerError::Damaged, "the primary index of table " +
                                                             std::to_string(info->GetTableNumber()) +
                                                             " names a record that is not there");
        return -FileManagerError::Damaged;
    }
    if (rc)
        return -rc;
    uint8_t again[1024];
    // The key is computed afresh from the row, which finds an entry whose record number now
    // belongs to a row with another key.
    info->NormalizedKeyFromRecord(0, rec.data(), again);
    if (std::memcmp(again, norm, size_t(k)) != 0) {
        FileManager::SetError(FileManagerError::Damaged, "the primary index of table " +
                                                             std::to_string(info->GetTableNumber()) +
                                                             " does not agree with the table file");
        return -FileManagerError::Damaged;
    }
    recno = r;
    return 1;
}

// Stores a row: over record recno, or with recno below 0 over the row that has the same primary
// key, or else as a new one. Bit m of memoMask says that the caller has put a new descriptor for
// the m-th memo field into record; the other descriptors are filled in here, so record is changed.
// stored gets the record number.
int LocalTable::Save(Transaction* tx, uint8_t* record, int32_t recno, uint32_t memoMask, int32_t& stored)
{
    const int nIndex = info->GetIndexCount();
    const long L = info->GetRecordLength();
    if (info->HasMemo()) {
        // These two bytes are the mark that Status() reads. Anything but 0 would make the row look
        // like a piece of a memo chain.
        record[0] = 0;
        record[1] = 0;
    }
    // Scratch space of this thread: the new keys one after the other, the old record, the
    // record as the file holds it.
    struct SaveScratch {
        std::vector<uint8_t> keyBytes, oldRecord, fileRecord, before;
    };
    static ThreadSlot<SaveScratch> scratch;
    SaveScratch& s = scratch.Get();
    std::vector<uint8_t>& keyBytes = s.keyBytes;
    std::vector<uint8_t>& oldRecord = s.oldRecord;
    std::vector<uint8_t>& fileRecord = s.fileRecord;
    std::vector<uint8_t>& before = s.before;
    size_t keyTotal = 0;
    for (int i = 0; i < nIndex; ++i)
        keyTotal += size_t(info->GetIndexKeyLength(i));
    keyBytes.resize(keyTotal);
    // Room for the primary key and the most secondary ones a table may have; the index count must
    // not go beyond that.
    size_t keyAt[1 + TableInfo::MaxSecondary];
    // Key lengths of 4, 10 and 6 give the offsets 0, 4 and 14. The step adds the length of key i
    // before it moves i on, so the order of its two parts matters.
    for (int i = 0, at = 0; i < nIndex; at += info->GetIndexKeyLength(i), ++i) {
        keyAt[i] = size_t(at);
        info->NormalizedKeyFromRecord(i, record, keyBytes.data() + at);
    }
    auto key = [&](int i) { return keyBytes.data() + keyAt[i]; };
    auto keyLength = [&](int i) { return uint32_t(info->GetIndexKeyLength(i)); };
    int rc;
    // A row that has this primary key already is replaced, so that saving without a record number
    // does not make a second one.
    if (recno < 0) {
        int32_t r;
        int found = trees[0]->FindFirst(tx, key(0), keyLength(0), r);
        if (found < 0)
            return -found;
        if (found)
            recno = r;
    }
    oldRecord.resize(size_t(L) + 1);
    uint8_t* old = oldRecord.data();
    if (recno >= 0) {
        int status;
        rc = ReadRecord(tx, recno, old, status);
        if (rc == FileManagerError::OutOfRange || (rc == 0 && status != Live)) {
            FileManager::ClearError();
            // The row went away meanwhile: it is stored anew under its key.
            int32_t r;
            // Another row may have taken the primary key since, and then that one is overwritten.
            // With none found, recno becomes -1 and the code below makes a new record.
            int found = trees[0]->FindFirst(tx, key(0), keyLength(0), r);
            if (found < 0)
                return -found;
            recno = found ? r : -1;
            if (recno >= 0 && (rc = ReadRecord(tx, recno, old, status)) != 0)
                return rc;
        } else if (rc) {
            return rc;
        }
    }
    // The zeros make the flag byte that of a live record and clear whatever the record has beyond
    // the row.
    fileRecord.assign(m_recordSize, 0);
    if (recno >= 0) {
        // Another row with the new primary key?
        before.resize(keyLength(0));
        info->NormalizedKeyFromRecord(0, old, before.data());
        // Only a changed primary key can collide with another row. This comes before memo chains
        // and index entries are touched, so a duplicate is turned down with nothing changed by
        // this call. Secondary keys need no such test: their entries differ by record number.
        if (std::memcmp(before.data(), key(0), keyLength(0)) != 0) {
            int32_t r;
            int found = trees[0]->FindFirst(tx, key(0), keyLength(0), r);
            if (found < 0)
                return -found;
            if (found && r != recno)
                return Fail(FileManagerError::DuplicateKey,
                            "another row of table " + std::to_string(info->GetTableNumber()) + " has this primary key");
        }
        // Memo values: what the caller did not bring stays; a replaced chain is freed.
        const std::vector<int>& memoPositions = info->GetMemoPositions();
        for (int m = 0; m < int(memoPositions.size()); ++m) {
            const int p = memoPositions[size_t(m)];
            const TableInfo::Field& f = info->GetField(p);
            // The mask has 32 bits, so a memo field after the 32nd counts as not brought and keeps
            // its stored value. The test of m also keeps the shift within the width of the mask.
            bool brought = m < 32 && (memoMask & (1u << m));
            if (!brought) {
                // The 12 bytes are the whole descriptor: first record, checksum and length. With
                // them the row goes on naming its old chain.
                std::memcpy(record + f.offset, old + f.offset, 12);
            } else if (std::memcmp(record + f.offset, old + f.offset, 4) != 0) {
                // The first four bytes name the first record of the chain. If the old value starts
                // at record 7 and the new one at 12, the chain from 7 is freed; if both start at
                // 7, the chain is still in use and must stay.
                if ((rc = FreeMemo(tx, p, old + f.offset)) != 0)
                    return rc;
            }
        }
        for (int i = 0; i < nIndex; ++i) {
            before.resize(keyLength(i));
            info->NormalizedKeyFromRecord(i, old, before.data());
            // An entry consists of key and record number, and the number stays the same here, so
            // an index whose key has not changed needs no work.
            if (std::memcmp(before.data(), key(i), keyLength(i)) == 0)
                continue;
            rc = trees[size_t(i)]->Remove(tx, before.data(), recno);
            // 1 means that the old entry was not there, which is accepted: the insert that follows
            // puts in the right one.
            if (rc < 0 || rc > 1)
                return rc;
            if ((rc = trees[size_t(i)]->Insert(tx, key(i), recno)) != 0)
                return rc;
        }
        std::memcpy(fileRecord.data() + 1, record, size_t(L));
        if ((rc = StoreAccess::WriteRecord(tx, data, uint32_t(recno), fileRecord.data())) != 0)
            return rc;
        stored = recno;
    } else {
        const std::vector<int>& memoPositions = info->GetMemoPositions();
        for (int m = 0; m < int(memoPositions.size()); ++m) {
            const int p = memoPositions[size_t(m)];
            bool brought = m < 32 && (memoMask & (1u << m));
            // A new row has no earlier value to keep, so a memo field that was not brought gets
            // the descriptor of an empty value: -1, 0, 0.
            if (!brought) {
                uint8_t* d = record + info->GetField(p).offset;
                Put32(d, uint32_t(NoRecord));
                Put32(d + 4, 0);
                Put32(d + 8, 0);
            }
        }
        std::memcpy(fileRecord.data() + 1, record, size_t(L));
        uint32_t r;
        // The record has to come first, because the index entries carry its number.
        if ((rc = StoreAccess::NewRecord(tx, data, r, fileRecord.data())) != 0)
            return rc;
        for (int i = 0; i < nIndex; ++i)
            if ((rc = trees[size_t(i)]->Insert(tx, key(i), int32_t(r))) != 0)
                return rc;
        stored = int32_t(r);
    }
    // For tables from this number on, a change also sets schemaChanged in the transaction's entry
    // for the folder. Delete does the same.
    if (info->GetTableNumber() >= 99996)
        if (FolderTx* f = tx->Find(folder))
            f->schemaChanged = 1;
    return MarkIndicesBuilt(tx);
}

// Sets the marks that NeedsRebuild looks for in the headers of the table file and of its indexes.
// Save and Delete call it last, when the trees agree with the record. The list of marked tables in
// the transaction spares later changes in the same transaction the reading of all these headers.
int LocalTable::MarkIndicesBuilt(Transaction* tx)
{
    FolderTx* ftx = tx->Find(folder);
    if (ftx)
        for (const void* m : ftx->marked)
            if (m == this)
                return 0;
    FileHeader h;
    int rc = StoreAccess::Header(tx, data, h);
    if (rc)
        return rc;
    if (h.indexMarker != 2) {
        FileHeader* w;
        if ((rc = StoreAccess::HeaderForWrite(tx, data, w)) != 0)
            return rc;
        w->indexMarker = 2;
    }
    for (StoreFile* f : indexFiles) {
        if ((rc = StoreAccess::Header(tx, f, h)) != 0)
            return rc;
        // A header that has the mark already is not opened for writing. Key length and page layout
        // go in together with the mark, since NeedsRebuild compares all three.
        if (h.indexMarker != 2) {
            FileHeader* w;
            if ((rc = StoreAccess::HeaderForWrite(tx, f, w)) != 0)
                return rc;
            w->indexMarker = 2;
            w->keyLength = uint32_t(trees[size_t(f->id.kind - 1)]->KeyLength());
            w->pageLayout = IndexTree::PageLayout;
        }
    }
    // Looked up again because the transaction may have had no entry for this folder when the
    // method began.
    if ((ftx = tx->Find(folder)) != nullptr)
        ftx->marked.push_back(this);
    return 0;
}

// Returns 1 when the row was deleted, 0 when there is no live row under this number, or a negated
// error code. The row is copied first, since its bytes give the index keys and the memo
// descriptors of what has to be removed with it.
int LocalTable::Delete(Transaction* tx, int32_t recno)
{
    const long L = info->GetRecordLength();
    std::vector<uint8_t> old(size_t(L) + 1);
    int status;
    int rc = ReadRecord(tx, recno, old.data(), status);
    if (rc == FileManagerError::OutOfRange) {
        // A number beyond the file just means that there is nothing to delete, so the error that
        // ReadRecord left must not stay behind.
        FileManager::ClearError();
        return 0;
    }
    if (rc)
        return -rc;
    if (status != Live)
        return 0;
    for (int i = 0; i < info->GetIndexCount(); ++i) {
        std::vector<uint8_t> key(size_t(info->GetIndexKeyLength(i)));
        // The keys come from the stored row and not from the caller, so they are those under which
        // the row was entered. An entry that is missing (1) does not stop the deletion.
        info->NormalizedKeyFromRecord(i, old.data(), key.data());
        rc = trees[size_t(i)]->Remove(tx, key.data(), recno);
        if (rc < 0 || rc > 1)
            return -rc;
    }
    // The chains go while their descriptors are at hand; once the row is freed, nothing names
    // these records any more.
    for (int p = 0; p < info->GetFieldCount(); ++p)
        if (info->GetMemoIndex(p) >= 0)
            if ((rc = FreeMemo(tx, p, old.data() + info->GetField(p).offset)) != 0)
                return -rc;
    if ((rc = StoreAccess::FreeRecord(tx, data, uint32_t(recno))) != 0)
        return -rc;
    if (info->GetTableNumber() >= 99996)
        if (FolderTx* f = tx->Find(folder))
            f->schemaChanged = 1;
    rc = MarkIndicesBuilt(tx);
    return rc ? -rc : 1;
}

// ---------------------------------------------------------------------------------------------
// Memo values

int LocalTable::ReadMemo(Transaction* tx, int position, const uint8_t* d, std::string& out)
{
    out.clear();
    // A descriptor holds three 32-bit values: the first record of the chain, the CRC-32 of the
    // whole value, and its length in bytes.
    int32_t first = int32_t(Get32(d));
    uint32_t crc = Get32(d + 4);
    int32_t length = int32_t(Get32(d + 8));
    std::string where = "memo field " + std::to_string(info->GetField(position).id) + " of table " +
                        std::to_string(info->GetTableNumber());
    // Besides the -1 that WriteMemo sets, a first record of 0 with length 0 counts as empty, so a
    // descriptor of all zeros reads as an empty value.
    if (length == 0 && (first == NoRecord || first == 0))
        return 0;
    // Nine bytes of a chain record are taken: the flag byte, two for the mark, two for the field
    // position and four for the next record. In a record shorter than that the subtraction wraps
    // around, which is why the record size is tested as well.
    const uint32_t capacity = m_recordSize - 9;
    // The upper limit is 64 MiB. It is checked before the length is used to reserve memory, so a
    // damaged descriptor cannot ask for more.
    if (length < 0 || length > (64 << 20) || first < 0 || capacity == 0 || m_recordSize < 10)
        return Fail(FileManagerError::Damaged, "damaged " + where);
    uint32_t count;
    int rc = StoreAccess::RecordCount(tx, data, count);
    if (rc)
        return rc;
    out.reserve(size_t(length));
    std::vector<uint8_t> rec(m_recordSize);
    int32_t r = first;
    // Rounded up: records of 100 bytes hold 91 bytes of a value, so 200 bytes need (200 + 90) / 91
    // = 3 records. The loop takes no more steps than that, and so a chain that runs in a circle
    // ends as an error.
    uint32_t steps = 0, need = (uint32_t(length) + capacity - 1) / capacity;
    while (int32_t(out.size()) < length) {
        if (r < 0 || uint32_t(r) >= count || ++steps > need)
            return Fail(FileManagerError::Damaged, "broken chain of " + where);
        if ((rc = StoreAccess::ReadRecord(tx, data, uint32_t(r), rec.data())) != 0)
            return rc;
        // A record of the chain must be in use, carry the mark 1 and name the same field. This
        // catches a link into a row, a freed record or the value of another field.
        if ((rec[0] & 1) || Get16(rec.data() + 1) != 1 || Get16(rec.data() + 3) != uint16_t(position))
            return Fail(FileManagerError::Damaged, "broken chain of " + where);
        uint32_t take = std::min<uint32_t>(capacity, uint32_t(length) - uint32_t(out.size()));
        out.append(reinterpret_cast<const char*>(rec.data() + 9), take);
        r = int32_t(Get32(rec.data() + 5));
    }
    // The checksum covers the joined value, so it also finds a wrong piece whose record looks
    // right. out is emptied so that the bad text does not reach the caller.
    if (Crc32(out.data(), out.size()) != crc) {
        out.clear();
        return Fail(FileManagerError::Damaged, "the value of " + where + " fails its checksum");
    }
    return 0;
}

// Cuts the value into records of the table file and writes the descriptor to d. Storing the row
// that contains d is left to the caller, as is freeing an earlier chain.
int LocalTable::WriteMemo(Transaction* tx, int position, const char* value, int32_t length, uint8_t* d)
{
    if (length < 0 || length > (64 << 20))
        return Fail(FileManagerError::InvalidArgument, "memo value too long");
    // Null is stored as an empty value, whatever length says. An empty value takes no record.
    if (length == 0 || !value) {
        Put32(d, uint32_t(NoRecord));
        Put32(d + 4, 0);
        Put32(d + 8, 0);
        return 0;
    }
    const uint32_t capacity = m_recordSize - 9;
    if (m_recordSize < 10)
        return Fail(FileManagerError::InvalidArgument, "the table's records are too short for memo values");
    uint32_t n = (uint32_t(length) + capacity - 1) / capacity;
    std::vector<uint32_t> records(n);
    int rc;
    // All the records are taken before the first is written, because each one but the last holds
    // the number of its successor. In this way each is filled in one go.
    for (uint32_t i = 0; i < n; ++i)
        if ((rc = StoreAccess::NewRecord(tx, data, records[i])) != 0)
            return rc;
    std::vector<uint8_t> rec(m_recordSize);
    for (uint32_t i = 0; i < n; ++i) {
        std::fill(rec.begin(), rec.end(), 0);
        Put16(rec.data() + 1, 1);
        Put16(rec.data() + 3, uint16_t(position));
        Put32(rec.data() + 5, i + 1 < n ? records[i + 1] : uint32_t(NoRecord));
        // With 91 bytes to a record and a value of 200 bytes, the third record starts at 182 and
        // takes the remaining 18.
        uint32_t at = i * capacity;
        uint32_t take = std::min<uint32_t>(capacity, uint32_t(length) - at);
        std::memcpy(rec.data() + 9, value + at, take);
        if ((rc = StoreAccess::WriteRecord(tx, data, records[i], rec.data())) != 0)
            return rc;
    }
    // d is filled after the whole chain has been written, so on an error it does not name a chain
    // that is only half there.
    Put32(d, records[0]);
    Put32(d + 4, Crc32(value, size_t(length)));
    Put32(d + 8, uint32_t(length));
    return 0;
}

// Frees the chain that d names and leaves d as it is. An empty descriptor is no error. Unlike
// ReadMemo, this ends quietly when the chain breaks off, so a damaged memo does not prevent its
// row from being changed or deleted.
int LocalTable::FreeMemo(Transaction* tx, int position, const uint8_t* d)
{
    int32_t r = int32_t(Get32(d));
    int32_t length = int32_t(Get32(d + 8));
    if (r < 0 || length <= 0)
        return 0;
    uint32_t count;
    int rc = StoreAccess::RecordCount(tx, data, count);
    if (rc)
        return rc;
    const uint32_t capacity = m_recordSize - 9;
    uint32_t need = (uint32_t(length) + capacity - 1) / capacity;
    std::vector<uint8_t> rec(m_recordSize);
    // Three limits end the walk: the end mark, a number beyond the file, and the count of records
    // that the length calls for. The last one also stops a chain that runs in a circle.
    for (uint32_t steps = 0; r >= 0 && uint32_t(r) < count && steps < need; ++steps) {
        if ((rc = StoreAccess::ReadRecord(tx, data, uint32_t(r), rec.data())) != 0)
            return rc;
        // A chain that leads elsewhere is not followed further (what it names is not ours).
        if ((rec[0] & 1) || Get16(rec.data() + 1) != 1 || Get16(rec.data() + 3) != uint16_t(position))
            break;
        int32_t next = int32_t(Get32(rec.data() + 5));
        if ((rc = StoreAccess::FreeRecord(tx, data, uint32_t(r))) != 0)
            return rc;
        r = next;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Scans and selections

int LocalTable::ScanAll(Transaction* tx, const std::function<bool(int32_t, const uint8_t*, int)>& visit)
{
    // Visits the records in file order with their status, deleted and continuation records
    // included. Stopping early by returning false still gives 0, so a visitor that fails has to
    // report it in another way. The count is read once, and records added during the scan are not
    // visited. The row pointer leads into the current page or the straddle buffer, so what is to
    // outlast the visit must be copied.
    FileHeader h;
    int rc = StoreAccess::Header(tx, data, h);
    if (rc)
        return rc;
    const uint32_t R = m_recordSize;
    std::vector<uint8_t> straddle(R);
    uint64_t offset = data->headerSize;
    PagePtr keep;
    const uint8_t* page = nullptr;
    // No page has been read yet; the value differs from any page the first record can lie on, so
    // that page is fetched.
    uint32_t pageNo = UINT32_MAX;
    for (uint32_t r = 0; r < h.count; ++r, offset += R) {
        uint32_t p = uint32_t(offset / PageSize);
        uint32_t at = uint32_t(offset % PageSize);
        const uint8_t* rec;
        if (p != pageNo) {
            if ((rc = StoreAccess::PageRead(tx, data, p, page, keep)) != 0)
                return rc;
            pageNo = p;
        }
        if (at + R <= PageSize) {
            rec = page + at;
        } else {
            // A record across pages is put together from them; the last one stays the current
            // page, so that every page is read once.
            uint32_t done = 0;
            // With 4096-byte pages a 100-byte record at file offset 8150 begins at 4054 of page 1:
            // 42 bytes come from there and 58 from the start of page 2. The loop also serves
            // records that are longer than a page.
            while (done < R) {
                uint32_t take = std::min<uint32_t>(R - done, PageSize - at);
                std::memcpy(straddle.data() + done, page + at, take);
                done += take;
                at = 0;
                if (done < R) {
                    if ((rc = StoreAccess::PageRead(tx, data, ++pageNo, page, keep)) != 0)
                        return rc;
                }
            }
            rec = straddle.data();
        }
        if (!visit(int32_t(r), rec + 1, Status(rec)))
            break;
    }
    return 0;
}

namespace {

// What MemoOf needs to find a memo value, passed through the plain pointer that TBed::Matches
// hands on. record is the row under test and has to stay in place during the call.
struct MemoContext {
    LocalTable* table;
    Transaction* tx;
    const uint8_t* record;
};

// Called by a condition that needs the text of a memo field, so chains are read for such
// conditions only. The callback can return nothing but text; a failed read therefore clears its
// error and does not end the select.
std::string MemoOf(void* context, int position)
{
    auto* c = static_cast<MemoContext*>(context);
    std::string value;
    if (c->table->ReadMemo(c->tx, position, c->record + c->table->info->GetField(position).offset, value) != 0)
        FileManager::ClearError();
    return value;
}

// Scratch space of the selects of one thread, kept from one select to the next. A select
// made from inside another one's row filter takes a second one, so none serves two at once.
struct SelectScratch {
    std::vector<const TBed*> parts;
    std::vector<uint8_t> raw, norm, prefix, low, high, bestLow, bestHigh, record;
    std::vector<int32_t> candidates;
};

// Takes the scratch space when made and gives it back when destroyed, so that each of the many
// returns in Select hands it back. It cannot be copied, as two leases would return the same space.
class SelectScratchLease {
public:
    SelectScratchLease() : m_scratch(Free().Take())
    {
        if (!m_scratch)
            m_scratch = std::make_unique<SelectScratch>();
    }
    ~SelectScratchLease()
    {
        // A select of very many rows does not leave its list with the thread.
        constexpr size_t MostKept = 1 << 16;
        // Swapping with an empty vector releases the memory, which clear() would keep. The limit
        // of 65536 numbers comes to 256 KiB.
        if (m_scratch->candidates.capacity() > MostKept)
            std::vector<int32_t>().swap(m_scratch->candidates);
        Free().Give(std::move(m_scratch));
    }
    SelectScratchLease(const SelectScratchLease&) = delete;
    SelectScratchLease& operator=(const SelectScratchLease&) = delete;
    SelectScratch& operator*() { return *m_scratch; }

private:
    // Selections nest only as deep as row filters call selections.
    static ThreadFreeList<SelectScratch>& Free()
    {
        static ThreadFreeList<SelectScratch> kept(8);
        return kept;
    }
    std::unique_ptr<SelectScratch> m_scratch;
};

// Collects the comparisons that must all hold for a row to match. Under any join but And a part
// need not hold on its own, so that whole branch is left out: (A and (B or C)) and D gives A and
// D. The result serves to choose an index; the full condition is tested later.
void Conjuncts(const TBed* c, std::vector<const TBed*>& out)
{
    if (!c)
        return;
    if (c->IsJoin()) {
        if (c->GetJoin() == TBed::And) {
            Conjuncts(c->Left(), out);
            Conjuncts(c->Right(), out);
        }
        return;
    }
    out.push_back(c);
}

}   // namespace

// Works in three stages: choose an index from the condition, test the candidate rows, then sort
// and cut the list. The index merely narrows the rows, so a bound that is too wide costs time but
// not correctness, while one that is too narrow would lose rows. out gets record numbers; a limit
// of 0 or less means no limit.
int LocalTable::Select(Transaction* tx, const TBed* condition, const RowFilter& filter, const std::vector<short>& order,
                       bool descending, long limit, std::vector<int32_t>& out, bool* usedIndex)
{
    out.clear();
    if (usedIndex)
        *usedIndex = false;
    if (condition && !condition->IsValid())
        return Fail(FileManagerError::InvalidArgument, "invalid condition");
    // Choice of an index: the most leading key fields fixed by "equal", then one bounded.
    SelectScratchLease lease;
    SelectScratch& scratch = *lease;
    std::vector<const TBed*>& parts = scratch.parts;
    parts.clear();
    Conjuncts(condition, parts);
    // A field fixed by Equal scores 4, a BeginsWith 2, and one end of a range 1. Two fixed fields
    // and a range with both ends make 4 + 4 + 1 + 1 = 10. If the score stays 0, the whole table is
    // scanned.
    int best = -1, bestScore = 0;
    std::vector<uint8_t>& bestLow = scratch.bestLow;
    std::vector<uint8_t>& bestHigh = scratch.bestHigh;
    bestLow.clear();
    bestHigh.clear();
    bool bestLowInc = true, bestHighInc = true, bestHasLow = false, bestHasHigh = false;
    // One pair of buffers for the values of every field looked at (no field is longer than
    // the record; each value is written whole before it is read).
    std::vector<uint8_t>& raw = scratch.raw;
    std::vector<uint8_t>& norm = scratch.norm;
    // norm is always resized together with raw, so testing one of them is enough.
    if (!parts.empty() && raw.size() < size_t(info->GetRecordLength()) + 8) {
        raw.resize(size_t(info->GetRecordLength()) + 8);
        norm.resize(size_t(info->GetRecordLength()) + 8);
    }
    std::vector<uint8_t>& prefix = scratch.prefix;
    std::vector<uint8_t>& low = scratch.low;
    std::vector<uint8_t>& high = scratch.high;
    for (int i = 0; i < info->GetIndexCount() && !parts.empty(); ++i) {
        const std::vector<short>& fields = info->GetIndexFields(i);
        // An index that cannot score more than the best so far even with every field fixed
        // and a range on top is not looked at.
        if (int(fields.size()) * 4 + 2 <= bestScore)
            continue;
        prefix.clear();
        int score = 0;
        size_t k = 0;
        // Entries sort by their first field, then by the second and so on, so only an unbroken run
        // of fixed leading fields narrows the scan. A value that cannot be encoded for the field's
        // type is not used here and is left to the full test.
        for (; k < fields.size(); ++k) {
            const TableInfo::Field& f = info->GetField(info->FindField(fields[k]));
            const TBed* eq = nullptr;
            for (const TBed* c : parts)
                if (c->GetField() == f.id && c->GetOp() == TBed::Equal &&
                    c->EncodeValue(f.type, f.length, raw.data()) == 0) {
                    eq = c;
                    break;
                }
            if (!eq)
                break;
            FieldCodec::NormalizeKey(f.type, f.length, raw.data(), norm.data());
            prefix.insert(prefix.end(), norm.begin(), norm.begin() + f.length);
            score += 4;
        }
        // With nothing but fixed fields both bounds are this prefix. Scan compares over the length
        // of a bound, so it returns exactly the entries that begin with it.
        low = prefix;
        high = prefix;
        bool hasLow = !prefix.empty(), hasHigh = !prefix.empty(), lowInc = true, highInc = true;
        if (k < fields.size()) {
            const TableInfo::Field& f = info->GetField(info->FindField(fields[k]));
            for (const TBed* c : parts) {
                if (c->GetField() != f.id)
                    continue;
                int op = c->GetOp();
                if (op == TBed::BeginsWith && f.type == FieldType::String && c->GetValueKind() == TBed::Text) {
                    // Text longer than the field is cut to the field's length, and text with a
                    // zero byte in it is not used as a bound. In both cases the full condition
                    // decides.
                    size_t n = std::min(c->GetText().size(), size_t(f.length));
                    const char* text = c->GetText().data();
                    if (std::find(text, text + n, '\0') != text + n)
                        continue;
                    // This replaces bounds found earlier for the field. Low and high are the same
                    // prefix, so both ends are settled and the loop can stop.
                    low = prefix;
                    low.insert(low.end(), text, text + n);
                    high = low;
                    hasLow = hasHigh = true;
                    lowInc = highInc = true;
                    score += 2;
                    break;
                }
                if (op != TBed::Less && op != TBed::LessEqual && op != TBed::Greater && op != TBed::GreaterEqual)
                    continue;
                // Ranges over strings are not turned into bounds; such a comparison is tested on
                // the rows.
                if (f.type == FieldType::String || c->EncodeValue(f.type, f.length, raw.data()) != 0)
                    continue;
                FieldCodec::NormalizeKey(f.type, f.length, raw.data(), norm.data());
                if (op == TBed::Less || op == TBed::LessEqual) {
                    // A bound longer than the prefix has been set already, and the first one
                    // stays. For x < 10 and x < 5 the scan runs up to 10 and the full test drops
                    // the rest.
                    if (hasHigh && high.size() > prefix.size())
                        continue;
                    // The other end keeps the prefix: a = 3 and b < 7 scans from the first entry
                    // with a = 3 up to, but without, a = 3, b = 7.
                    high = prefix;
                    high.insert(high.end(), norm.begin(), norm.begin() + f.length);
                    highInc = op == TBed::LessEqual;
                    hasHigh = true;
                } else {
                    if (hasLow && low.size() > prefix.size())
                        continue;
                    low = prefix;
                    low.insert(low.end(), norm.begin(), norm.begin() + f.length);
                    lowInc = op == TBed::GreaterEqual;
                    hasLow = true;
                }
                score += 1;
            }
        }
        // On equal scores the earlier index stays. Swapping is possible because low and high are
        // filled anew from the prefix for the next index.
        if (score > bestScore) {
            best = i;
            bestScore = score;
            bestLow.swap(low);
            bestHigh.swap(high);
            bestLowInc = lowInc;
            bestHighInc = highInc;
            bestHasLow = hasLow;
            bestHasHigh = hasHigh;
        }
    }

    const long L = info->GetRecordLength();
    std::vector<int> orderPositions;
    for (short id : order) {
        // Unknown fields and memo fields are dropped from the order. If none is left, the sort key
        // length is 0 and the rows stay in the order in which they were found.
        int p = info->FindField(id);
        if (p >= 0 && !FieldType::IsMemo(info->GetField(p).type))
            orderPositions.push_back(p);
    }
    size_t sortKeyLength = 0;
    for (int p : orderPositions)
        sortKeyLength += size_t(info->GetField(p).length);
    struct Hit {
        int32_t recno;
        std::vector<uint8_t> key;
    };
    std::vector<Hit> hits;
    // Tests one live row. The caller's filter runs after the condition and therefore sees matching
    // rows only. The sort key is the normalized values set end to end, so comparing bytes compares
    // the fields in turn.
    auto consider = [&](int32_t recno, const uint8_t* record) {
        if (condition) {
            MemoContext mc{this, tx, record};
            if (!condition->Matches(*info, record, MemoOf, &mc))
                return;
        }
        if (filter && !filter(record, recno))
            return;
        Hit h;
        h.recno = recno;
        if (sortKeyLength) {
            h.key.resize(sortKeyLength);
            size_t at = 0;
            for (int p : orderPositions) {
                const TableInfo::Field& f = info->GetField(p);
                FieldCodec::NormalizeKey(f.type, f.length, record + f.offset, h.key.data() + at);
                at += size_t(f.length);
            }
        }
        hits.push_back(std::move(h));
    };
    int rc = 0;
    if (best >= 0) {
        if (usedIndex)
            *usedIndex = true;
        std::vector<int32_t>& candidates = scratch.candidates;
        candidates.clear();
        IndexTree::Bound lo, hi;
        if (bestHasLow)
            lo = {bestLow.data(), uint32_t(bestLow.size()), bestLowInc};
        if (bestHasHigh)
            hi = {bestHigh.data(), uint32_t(bestHigh.size()), bestHighInc};
        // The record numbers are collected first and the rows read afterwards. The caller's filter
        // thus runs when the scan is over, and not from inside visit, where the tree must not
        // change.
        rc = trees[size_t(best)]->Scan(tx, lo, hi, [&](const uint8_t*, int32_t r) {
            candidates.push_back(r);
            return true;
        });
        if (rc)
            return rc;
        std::vector<uint8_t>& record = scratch.record;
        if (record.size() < size_t(L) + 1)
            record.resize(size_t(L) + 1);
        record[size_t(L)] = 0;
        for (int32_t r : candidates) {
            int status;
            if ((rc = ReadRecord(tx, r, record.data(), status)) != 0)
                return rc;
            // Save and Delete keep the entries in step with the live rows, so an entry that leads
            // to any other record means a damaged index. The table scan below simply skips such
            // records.
            if (status != Live)
                return Fail(FileManagerError::Damaged, "an index of table " + std::to_string(info->GetTableNumber()) +
                                                           " names a record that is not there");
            consider(r, record.data());
        }
    } else {
        rc = ScanAll(tx, [&](int32_t r, const uint8_t* record, int status) {
            if (status == Live)
                consider(r, record);
            return true;
        });
        if (rc)
            return rc;
    }
    // A stable sort leaves rows with equal keys as they were found: by record number after a table
    // scan, in entry order after an index scan.
    if (sortKeyLength)
        std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.key < b.key; });
    // Reversing the whole list also turns around rows with equal keys. It has to come before the
    // cut: keys 1, 2, 3 with limit 2 give 3, 2. The limit shortens the result, not the reading,
    // since all rows are found by then.
    if (descending)
        std::reverse(hits.begin(), hits.end());
    size_t n = hits.size();
    if (limit > 0 && size_t(limit) < n)
        n = size_t(limit);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(hits[i].recno);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Index upkeep

int LocalTable::NeedsRebuild(Transaction* tx, bool& need)
{
    // Looks at file headers only and reads no index entries; CheckIndices is the one that compares
    // contents.
    need = false;
    FileHeader h;
    int rc = StoreAccess::Header(tx, data, h);
    if (rc)
        return rc;
    // An older layout of the table file itself is an error and not a reason to rebuild, because
    // the indexes are built from that file.
    if (h.oldLayout)
        return Fail(FileManagerError::Damaged, "the table file " + data->path + " still holds an older layout");
    bool empty = h.count == 0;
    if (!empty && h.indexMarker != 2)
        need = true;
    for (size_t i = 0; i < indexFiles.size() && !need; ++i) {
        FileHeader ih;
        rc = StoreAccess::Header(tx, indexFiles[i], ih);
        if (rc) {
            // A damaged or foreign index is rebuilt; the table file is the truth.
            FileManager::ClearError();
            need = true;
            break;
        }
        // Without records the marks do not matter, but an index that still has a root would hold
        // entries for rows that do not exist.
        if (empty) {
            if (ih.root != 0)
                need = true;
            continue;
        }
        // An index without a root is right when the table's records are all deleted, so it counts
        // as missing only while there are live rows.
        if (ih.indexMarker != 2 || ih.keyLength != trees[i]->KeyLength() || ih.pageLayout != IndexTree::PageLayout ||
            (ih.root == 0 && h.live > 0))
            need = true;
    }
    return 0;
}

// Fills the table from an older version's file, provided this version has no table file yet. It
// writes rows and memo chains but no index entries; converted tells Prepare that the indexes have
// to be built.
int LocalTable::ConvertFromOlder(Transaction* tx, bool& converted)
{
    converted = false;
    if (data->Exists())
        return 0;
    FileSet* fs = info->GetFileSet();
    if (!fs)
        return 0;
    // The newest older version that has a table file, going down from the predecessor.
    int start = info->GetPredecessor();
    if (start < 0)
        return 0;
    TableInfo* older = nullptr;
    // Version numbers go round from 0 to 9. For version 2 with predecessor 1 the order is 1, 0, 9,
    // 8 and on to 3, and the walk ends at 2, the table's own version.
    for (int step = 0, v = start; step < 10; ++step, v = v == 0 ? 9 : v - 1) {
        if (v == info->GetVersion())
            break;
        TableInfo* candidate = fs->GetTableInfoV(info->GetTableNumber(), v);
        if (!candidate)
            continue;
        FileIdentity id = data->id;
        id.version = uint8_t(v);
        if (PlatformFile::Exists(folder->PathOf(id))) {
            older = candidate;
            break;
        }
    }
    if (!older)
        return 0;
    // Opened with the older TableInfo, so that offsets, types and record size are those of the old
    // file.
    LocalTable old(older, folder, data->id.fileset);
    std::vector<uint8_t> record(size_t(info->GetRecordLength()) + 1);
    int rc = old.ScanAll(tx, [&](int32_t, const uint8_t* src, int status) {
        if (status != Live)
            return true;
        // The buffer is used for all rows. A field that the older version lacks stays zero, which
        // in a memo field reads as an empty value.
        std::fill(record.begin(), record.end(), 0);
        for (int p = 0; p < info->GetFieldCount(); ++p) {
            const TableInfo::Field& to = info->GetField(p);
            if (to.id == TableInfo::MemoMarkId)
                continue;
            int q = older->FindField(to.id);
            if (q < 0)
                continue;
            const TableInfo::Field& from = older->GetField(q);
            // A memo value lies in a chain of the old file, so its descriptor cannot be copied.
            // The value goes through text and, if the new field is a memo too, gets a new chain in
            // this table.
            if (FieldType::IsMemo(from.type) || FieldType::IsMemo(to.type)) {
                std::string value;
                if (FieldType::IsMemo(from.type)) {
                    // An unreadable memo does not stop the conversion. Its error has to be
                    // cleared, or the check after the scan would take it for a failure of the
                    // whole.
                    if (old.ReadMemo(tx, q, src + from.offset, value) != 0)
                        FileManager::ClearError();
                } else {
                    value =
                        FieldCodec::ToText(from.type, FieldCodec::Decode(from.type, src + from.offset, from.length));
                }
                if (FieldType::IsMemo(to.type)) {
                    if (WriteMemo(tx, p, value.data(), int32_t(value.size()), record.data() + to.offset) != 0)
                        return false;
                } else {
                    FieldValue v;
                    v.kind = FieldValue::Text;
                    v.s = value;
                    FieldCodec::Encode(v, to.type, record.data() + to.offset, to.length);
                }
                continue;
            }
            FieldCodec::Transform(from.type, src + from.offset, from.length, to.type, record.data() + to.offset,
                                  to.length);
        }
        uint32_t r;
        if (StoreAccess::NewRecord(tx, data, r) != 0)
            return false;
        std::vector<uint8_t> fileRecord(m_recordSize, 0);
        std::memcpy(fileRecord.data() + 1, record.data(), size_t(info->GetRecordLength()));
        return StoreAccess::WriteRecord(tx, data, r, fileRecord.data()) == 0;
    });
    if (rc)
        return rc;
    // The visitor can only return false when it fails, and ScanAll answers that with 0. The
    // recorded error is what tells a broken-off conversion from a complete one.
    if (FileManager::HasError())
        return FileManager::ep->GetCode();
    converted = true;
    return 0;
}

int LocalTable::RebuildIndices(Transaction* tx)
{
    return Rebuild(tx, -1);
}

// Rebuilds one index by its number, where 0 is the primary one. The mark in the table file is left
// alone, since it speaks for all the indexes.
int LocalTable::RebuildIndex(Transaction* tx, int index)
{
    if (index < 0 || size_t(index) >= trees.size())
        return Fail(FileManagerError::InvalidArgument,
                    "table " + std::to_string(info->GetTableNumber()) + " has no index " + std::to_string(index));
    return Rebuild(tx, index);
}

// One pass over the table gathers the entries of all chosen indexes, which are then sorted and
// loaded in bulk. A negative value of only chooses every index. The entries of all live rows are
// in memory at once.
int LocalTable::Rebuild(Transaction* tx, int only)
{
    int rc;
    auto chosen = [only](size_t i) { return only < 0 || size_t(only) == i; };
    std::vector<std::vector<uint8_t>> entries(trees.size());
    rc = ScanAll(tx, [&](int32_t r, const uint8_t* record, int status) {
        if (status != Live)
            return true;
        for (size_t i = 0; i < trees.size(); ++i) {
            if (!chosen(i))
                continue;
            uint32_t k = trees[i]->KeyLength();
            size_t at = entries[i].size();
            // Room for one whole entry: the key and 4 bytes of record number. EncodeRecno writes
            // the number big-endian, so that sorting by bytes puts equal keys in record order.
            entries[i].resize(at + k + 4);
            info->NormalizedKeyFromRecord(int(i), record, entries[i].data() + at);
            IndexTree::EncodeRecno(r, entries[i].data() + at + k);
        }
        return true;
    });
    if (rc)
        return rc;
    std::vector<std::vector<uint8_t>*> arrays(trees.size(), nullptr);
    std::vector<uint32_t> sizes(trees.size(), 0);
    for (size_t i = 0; i < trees.size(); ++i)
        if (chosen(i)) {
            arrays[i] = &entries[i];
            sizes[i] = trees[i]->EntrySize();
        }
    IndexEntrySort::SortAll(arrays, sizes);
    for (size_t i = 0; i < trees.size(); ++i) {
        if (!chosen(i))
            continue;
        if ((rc = LoadIndex(tx, i, entries[i])) != 0)
            return rc;
        // Gives the memory back at once, so that it is not held while the next index is loaded.
        std::vector<uint8_t>().swap(entries[i]);
    }
    return only >= 0 ? 0 : MarkTableIndexed(tx);
}

// Loads entries that the caller has sorted, one array per index. All arrays are checked before the
// first tree is emptied, so bad input leaves every index as it was.
int LocalTable::LoadIndices(Transaction* tx, const std::vector<std::vector<uint8_t>>& sorted)
{
    if (sorted.size() != trees.size())
        return Fail(FileManagerError::InvalidArgument, "table " + std::to_string(info->GetTableNumber()) + " has " +
                                                           std::to_string(trees.size()) + " indices");
    for (size_t i = 0; i < trees.size(); ++i) {
        const uint32_t e = trees[i]->EntrySize();
        const std::vector<uint8_t>& v = sorted[i];
        // The array must consist of whole entries in strictly ascending order, so a repeated entry
        // is refused too. With entries of 12 bytes, 30 bytes fail at once; an empty array passes
        // and makes an empty index.
        bool ordered = v.size() % e == 0;
        for (size_t at = e; ordered && at < v.size(); at += e)
            ordered = std::memcmp(v.data() + at - e, v.data() + at, e) < 0;
        if (!ordered)
            return Fail(FileManagerError::Damaged, "the entries for index " + std::to_string(i) + " of table " +
                                                       std::to_string(info->GetTableNumber()) + " are not in order");
    }
    int rc;
    for (size_t i = 0; i < trees.size(); ++i)
        if ((rc = LoadIndex(tx, i, sorted[i])) != 0)
            return rc;
    return MarkTableIndexed(tx);
}

// Called after all the trees have been loaded. An error on the way there leaves the table file's
// mark as it was.
int LocalTable::MarkTableIndexed(Transaction* tx)
{
    FileHeader* w;
    int rc = StoreAccess::HeaderForWrite(tx, data, w);
    if (rc == 0)
        w->indexMarker = 2;
    return rc;
}

// BulkLoad needs an empty tree, hence the Clear before it. The header is marked once the load has
// succeeded, and live gets the number of entries: 1200 bytes of 12-byte entries make 100.
int LocalTable::LoadIndex(Transaction* tx, size_t i, const std::vector<uint8_t>& sorted)
{
    int rc;
    if ((rc = trees[i]->Clear(tx)) != 0 || (rc = trees[i]->BulkLoad(tx, sorted)) != 0)
        return rc;
    FileHeader* w;
    if ((rc = StoreAccess::HeaderForWrite(tx, indexFiles[i], w)) != 0)
        return rc;
    w->indexMarker = 2;
    w->keyLength = trees[i]->KeyLength();
    w->live = uint32_t(sorted.size() / trees[i]->EntrySize());
    return 0;
}

// Computes from the table file what each index should hold and compares that with what it does
// hold. why describes the first index that is damaged or differs, and stays empty when an error
// has another cause.
int LocalTable::CheckIndices(Transaction* tx, std::string& why)
{
    why.clear();
    std::vector<std::vector<uint8_t>> expected(trees.size());
    int rc = ScanAll(tx, [&](int32_t r, const uint8_t* record, int status) {
        if (status != Live)
            return true;
        for (size_t i = 0; i < trees.size(); ++i) {
            uint32_t k = trees[i]->KeyLength();
            size_t at = expected[i].size();
            expected[i].resize(at + k + 4);
            info->NormalizedKeyFromRecord(int(i), record, expected[i].data() + at);
            IndexTree::EncodeRecno(r, expected[i].data() + at + k);
        }
        return true;
    });
    if (rc)
        return rc;
    for (size_t i = 0; i < trees.size(); ++i) {
        uint64_t count = 0;
        // The structure is checked first, so that the comparison reads a tree whose pages are
        // known to be in order.
        if ((rc = trees[i]->Check(tx, count)) != 0) {
            why = "index " + std::to_string(i) + " is damaged";
            return rc;
        }
        uint32_t e = trees[i]->EntrySize();
        std::vector<std::vector<uint8_t>> want;
        for (size_t at = 0; at < expected[i].size(); at += e)
            want.emplace_back(expected[i].begin() + long(at), expected[i].begin() + long(at + e));
        // Vectors of bytes compare like memcmp, which is the order of the tree, so the two lists
        // can be compared position by position.
        std::sort(want.begin(), want.end());
        std::vector<std::vector<uint8_t>> have;
        // Two open bounds cover the whole tree. visit gets whole entries, so the record numbers
        // are compared as well as the keys.
        rc = trees[i]->Scan(tx, IndexTree::Bound(), IndexTree::Bound(), [&](const uint8_t* entry, int32_t) {
            have.emplace_back(entry, entry + e);
            return true;
        });
        if (rc)
            return rc;
        if (have != want) {
            why = "index " + std::to_string(i) + " has " + std::to_string(have.size()) + " entries, the table file " +
                  std::to_string(want.size()) + " rows, or they differ";
            return Fail(FileManagerError::Damaged, why);
        }
    }
    return 0;
}

// Brings the table into a usable state: converted from an older version where needed, and with
// indexes that fit. The result is remembered with the file epoch, so further calls cost little
// until the epoch changes.
int LocalTable::Prepare(Transaction* tx)
{
    // Under the transaction's lock the folder's file epoch is current.
    FolderTx* entered;
    int enter = StoreAccess::Enter(tx, folder, false, entered);
    if (enter)
        return enter;
    if (verified && verifiedEpoch == folder->FileEpoch())
        return 0;
    bool need = false;
    int rc = NeedsRebuild(tx, need);
    if (rc)
        return rc;
    bool convert = !data->Exists() && info->GetPredecessor() >= 0;
    uint32_t epoch = folder->FileEpoch();
    if (!need && !convert) {
        verifiedEpoch = epoch;
        verified = true;
        return 0;
    }
    FolderTx* ftx = tx->Find(folder);
    // A transaction that holds the write lock does the work itself, and the result is committed or
    // dropped with it. Otherwise an internal transaction does the work and commits it here.
    bool inside = ftx && ftx->holdsWrite;
    // Conversion goes first, because it supplies the rows that the indexes are built from. The
    // need is then tested again, as another transaction may have done the work between the first
    // test and this one; in that case there is nothing left to do.
    auto work = [&](Transaction* t) -> int {
        bool again = false;
        bool converted = false;
        int r = ConvertFromOlder(t, converted);
        if (r)
            return r;
        if ((r = NeedsRebuild(t, again)) != 0)
            return r;
        if (!again && !converted)
            return 0;
        // An index whose header cannot be read is not ours to keep: it goes, and is built anew.
        for (StoreFile* f : indexFiles) {
            StoreFormat::FileHeader h;
            if (f->CommittedHeader(h) != 0) {
                FileManager::ClearError();
                if ((r = folder->DiscardFile(t, f)) != 0)
                    return r;
            }
        }
        return RebuildIndices(t);
    };
    if (inside) {
        rc = work(tx);
    } else {
        // The internal transaction is a separate one, so the caller's read lock is given back
        // first and cannot stand in its way. Clearing holdsRead keeps the lock from being released
        // a second time.
        if (ftx && ftx->holdsRead) {
            folder->ReleaseRead(tx);
            ftx->holdsRead = 0;
        }
        Transaction internal;
        internal.kind = Transaction::Change;
        rc = work(&internal);
        FolderTx* f = internal.Find(folder);
        // Nothing is committed when the work has failed, but the locks are given back in either
        // case.
        if (rc == 0 && f)
            rc = folder->Commit(&internal, *f);
        if (f && f->holdsWrite)
            folder->ReleaseWrite(&internal);
        if (f && f->holdsRead)
            folder->ReleaseRead(&internal);
        internal.state = Transaction::Ended;
    }
    // The epoch is read afresh, since it may have moved on during the work. After an error nothing
    // is noted, so the next call checks again.
    if (rc == 0) {
        verifiedEpoch = folder->FileEpoch();
        verified = true;
    }
    return rc;
}
