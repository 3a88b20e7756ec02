// SichArchive: storing database tables.
#include "SichArchive.h"

#include "SichCallback.h"
#include "SichSpool.h"
#include "SichTableFileInfo.h"
#include "SichTexts.h"

#include "DataBase.h"
#include "File.h"
#include "FileManager.h"
#include "FileSet.h"
#include "Select.h"
#include "Table.h"
#include "TableInfo.h"
#include "TableZugriff.h"
#include "TransManager.h"

#include <algorithm>
#include <cstring>

using SichTexts::Format;

namespace {

// The table whose rows list a file set's tables, with the table number in column 0.
const long TableDirectory = 99996;

// These numbers are left out when a whole file set is listed; a table named directly through
// AddTable is not tested.
bool IsReservedTable(long t)
{
    return t == 0 || (t >= 99996 && t <= 99999);
}

// The record size of a table entry: the record length, at least 4, and the status byte.
int32_t RecordSizeOf(const TableInfo* info)
{
    // A length of 2 gives 5 bytes, a length of 30 gives 31.
    long l = info->GetRecordLength();
    return int32_t((l < 4 ? 4 : l) + 1);
}

// Ends the reading transaction however the snapshot leaves.
struct ReadingTransaction {
    // Set only after a successful begin, so that a failed one is not followed by an end.
    bool open = false;
    int Begin()
    {
        int rc = DataBase::beginsubtransaction(1);
        open = rc == 0;
        return rc;
    }
    ~ReadingTransaction()
    {
        if (open)
            DataBase::endsubtransaction();
    }
};

}   // namespace

int SichArchive::AddFileset(long fileset)
{
    return StoreTables(fileset, nullptr);
}

// The list of one table replaces the directory, but the table goes through the same transaction
// and spool as a whole file set.
int SichArchive::AddTable(long fileset, long table)
{
    std::vector<long> only{table};
    return StoreTables(fileset, &only);
}

int SichArchive::ReadTableDirectory(long fileset, std::vector<long>& tables)
{
    tables.clear();
    FileSet* fs = DataBase::GetFileset(fileset);
    Select* select = fs ? fs->SelectTables(TableDirectory, nullptr) : nullptr;
    if (!select) {
        // Errors stay in the global FileManager::ep until cleared, and a leftover would be taken
        // for the failure of a later call.
        FileManager::ClearError();
        SetMessage(Format(113, {std::to_string(fileset)}));
        return 0;
    }
    for (long i = 0; i < select->GetCount(); ++i) {
        Table* row = select->GetTable(i);
        if (!row)
            continue;
        long t = 0;
        (*row)(0) >> t;
        // The number is already copied out, so the row can be given back before it is tested.
        fs->FreeTable(row);
        if (!IsReservedTable(t))
            tables.push_back(t);
    }
    delete select;
    FileManager::ClearError();
    return 1;
}

// Works in three steps: prepare the table files (local modes only), copy all tables into the spool
// inside one transaction, then compress from the spool. A null only means every table of the
// directory.
int SichArchive::StoreTables(long fileset, const std::vector<long>* only)
{
    FileSet* fs = DataBase::GetFileset(fileset);
    TransManager* tm = DataBase::TM;
    if (!fs || !tm) {
        FileManager::ClearError();
        SetMessage(Format(113, {std::to_string(fileset)}));
        return 0;
    }
    std::vector<long> tables;
    if (only)
        tables = *only;
    else if (!ReadTableDirectory(fileset, tables))
        return 0;
    // Either sign of a network rules out direct file access.
    bool local = m_tmMode != 2 && !tm->IsNetwork();
    if (local) {
        // Before the snapshot: every table brought into shape by the store (a table whose
        // current version has no file yet takes over an older version's rows, indices are
        // rebuilt), so that nothing of the kind happens inside the reading transaction; then
        // the log goes into the files, which are read directly.
        for (long t : tables) {
            TableInfo* info = fs->GetTableInfo(t);
            if (!info)
                continue;
            // The lookup with a zeroed key is made for its effect on the table; the row it may
            // find is thrown away.
            std::vector<char> key(size_t(info->GetPrimaryKeyLength()) + 8, 0);
            char* record = info->getmem();
            long recno = -1;
            info->readprim(key.data(), record, &recno);
            TableInfo::freemem(record);
        }
        // Failures of this preparation are not reported here; the snapshot below opens each table
        // again and judges for itself.
        FileManager::ClearError();
        tm->preparefileset(int(fileset));
        FileManager::ClearError();
    }

    // Declared outside the block, because both are still read after the transaction has ended.
    SichSpool spool;
    std::vector<TableImage> images;
    {
        // Ends with the enclosing block, also on the early returns within it.
        ReadingTransaction tx;
        if (tx.Begin() != 0) {
            FileManager::ClearError();
            SetMessage(SichTexts::Get(39));
            return 0;
        }
        // The file set's table list once more, now inside the transaction.
        if (!only && !ReadTableDirectory(fileset, tables))
            return 0;
        for (long t : tables) {
            TableImage image;
            if (!SnapshotTable(fileset, t, spool, image))
                return 0;
            images.push_back(std::move(image));
        }
    }
    for (const TableImage& image : images)
        if (!WriteTableImage(image, spool))
            return 0;
    return 1;
}

// Copies one table's records into the spool and describes them in image. The records lie there
// without gaps, in record order, deleted ones included, so a record's place gives its number.
int SichArchive::SnapshotTable(long fileset, long table, SichSpool& spool, TableImage& image)
{
    FileSet* fs = DataBase::GetFileset(fileset);
    TableInfo* info = fs ? fs->GetTableInfo(table) : nullptr;
    TransManager* tm = DataBase::TM;
    if (!info || !tm) {
        FileManager::ClearError();
        SetMessage(SichTexts::Get(39));
        return 0;
    }
    info->access();
    // Gives the table information back on every way out of the method.
    struct Release {
        TableInfo* info;
        ~Release() { info->release(); }
    } release{info};

    image.fileset = fileset;
    image.table = table;
    image.recordSize = RecordSizeOf(info);
    // Where this table's records begin: after a first table of 10 records of 31 bytes, the second
    // starts at 310.
    image.offset = spool.Size();
    for (int p = 0; p < info->GetFieldCount(); ++p) {
        const TableInfo::Field& f = info->GetField(p);
        SichFieldDescriptor d;
        d.id = f.id;
        d.type = f.type;
        d.length = f.length;
        image.fields.push_back(d);
    }
    const int32_t r = image.recordSize;
    std::vector<char> record(size_t(r), 0);
    // Stands in for a record that cannot be read: first byte 1, the rest zero. Leaving the record
    // out instead would shift the numbers of all that follow.
    auto deletedRecord = [&]() {
        std::fill(record.begin(), record.end(), 0);
        record[0] = 1;
    };

    // Open the table through the transaction manager; its record count also takes the
    // reading transaction's lock on the data folder before the first direct read.
    int32_t number =
        tm->opentable(int(fileset), int32_t(table), info->GetVersion(), 0, int32_t(info->GetRecordLength()));
    int32_t managerCount = number >= 0 ? tm->getrecnumber(int(fileset), number) : -1;

    // Here the manager is the only source of records, so a failed open or count is fatal. The
    // local way below takes its count from the file.
    if (m_tmMode == 2 || tm->IsNetwork()) {
        if (number < 0 || managerCount < 0) {
            FileManager::ClearError();
            SetMessage(SichTexts::Get(39));
            return 0;
        }
        for (int32_t j = 0; j < managerCount; ++j) {
            // The result is the number of bytes delivered. With r = 31 and a result of 20, bytes
            // 20 to 30 are zeroed, so nothing of the previous record remains in them.
            int32_t got = tm->backuprecord(int(fileset), number, j, record.data(), r);
            if (got <= 0)
                deletedRecord();
            else if (got < r)
                std::fill(record.begin() + got, record.end(), 0);
            if (spool.Append(record.data(), record.size()) != 0) {
                SetMessage(SichTexts::Get(39));
                return 0;
            }
        }
        FileManager::ClearError();
        image.recordCount = managerCount;
        return 1;
    }
    FileManager::ClearError();

    SichTableFileInfo fileInfo(int(fs->GetStorageNumber()), table, info->GetVersion(), r, 0);
    File file(&fileInfo);
    long count = 0;
    file.open(0, 4, 1);
    if (!FileManager::ep) {
        // Goes to the end, takes the position there as the record count, and returns to the start.
        file.pos(1, 0, 2);
        count = file[1];
        file.pos(1, 0, 0);
    }
    if (FileManager::ep) {
        int code = FileManager::ep->GetCode();
        FileManager::ClearError();
        // A missing file counts as an empty table; any other error stops the backup.
        if (code != FileManagerError::FileMissing) {
            file.close();
            SetMessage(SichTexts::Get(39));
            return 0;
        }
        if (!file.IsOpen())
            count = 0;
    }
    // Whole records only: for r = 31 that is 645 records or 19995 bytes. A record above 20000
    // bytes gets a buffer of its own size.
    long perBuffer = 20000 / r;
    file.setbuffer(perBuffer > 0 ? perBuffer * r : r);
    bool hadError = false;
    for (long j = 0; j < count; ++j) {
        file[0] = 1;
        // Set for every record, so that a failed read does not shift the ones after it.
        file[1] = j;
        file >> record.data();
        if (FileManager::ep && !hadError) {
            // The first error drops the read buffer, and the record is read once more.
            FileManager::ClearError();
            hadError = true;
            // The buffer stays off for the rest of the table, and later errors get no second
            // attempt.
            file.setbuffer(0);
            file[1] = j;
            file >> record.data();
        }
        // An unreadable record costs only itself: it is listed, counted as a problem and stored as
        // deleted.
        if (FileManager::ep) {
            FileManager::ClearError();
            List(SichTexts::Get(40));
            if (m_callback)
                m_callback->NoteProblem();
            deletedRecord();
        }
        if (spool.Append(record.data(), record.size()) != 0) {
            file.close();
            SetMessage(SichTexts::Get(39));
            return 0;
        }
    }
    file.close();
    FileManager::ClearError();
    image.recordCount = int32_t(count);
    return 1;
}

// Runs after the transaction, so the callback and disc changes may take their time. Writes the
// header, the field descriptors and then the records, in the order the header announces them.
int SichArchive::WriteTableImage(const TableImage& image, SichSpool& spool)
{
    if (m_callback && !m_callback->ShowTable(this, image.fileset, image.table)) {
        SetMessage(SichTexts::Get(38));
        return 0;
    }
    const int32_t f = int32_t(image.fields.size());
    // Computed in 64 bits, as the product of record size and count can exceed 32 bits.
    uint64_t length =
        uint64_t(f) * SichEntryHeader::DescriptorSize + uint64_t(image.recordSize) * uint64_t(image.recordCount);
    // The header's length has 32 bits. Unlike an oversized file in AddFile, an oversized table
    // stops the run.
    if (length > 0xFFFFFFFFull) {
        SetMessage(Format(110, {std::to_string(image.table), std::to_string(image.fileset)}));
        return 0;
    }
    uint8_t header[SichEntryHeader::Size];
    SichEntryHeader::Table(int32_t(image.fileset), int32_t(image.table), f, image.recordSize, image.recordCount)
        .Encode(header);
    if (!Compress(header, sizeof header))
        return 0;
    std::vector<uint8_t> descriptors;
    SichEntryHeader::EncodeDescriptors(image.fields, descriptors);
    if (!descriptors.empty() && !Compress(descriptors.data(), descriptors.size()))
        return 0;
    // The records in pieces of whole records of about one block.
    uint64_t bytes = uint64_t(image.recordSize) * uint64_t(image.recordCount);
    // For 31-byte records this is 6451 records or 199981 bytes; a record larger than a block makes
    // a piece of its own.
    size_t piece =
        std::max<size_t>(size_t(image.recordSize), BlockSize / size_t(image.recordSize) * size_t(image.recordSize));
    std::vector<uint8_t> buffer(piece);
    // An empty table skips the loop and consists of header and descriptors.
    for (uint64_t at = 0; at < bytes;) {
        size_t take = size_t(std::min<uint64_t>(piece, bytes - at));
        if (spool.Read(image.offset + at, buffer.data(), take) != 0) {
            SetMessage(SichTexts::Get(39));
            return 0;
        }
        if (!Compress(buffer.data(), take))
            return 0;
        at += take;
    }
    return 1;
}
