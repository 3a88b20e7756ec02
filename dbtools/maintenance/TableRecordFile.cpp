/*
 * Copies one table row to a file and back as a self-describing record: a head with file set and
 * table number, one entry for each field, and an end mark. TableToFile collects the fields of a
 * row, Encode turns them into bytes, and the bytes are appended to the file. ReadFromFile lets
 * Decode parse the record at the current position, converts each value to the type the field has
 * now, and fills the row found by the primary key. Fields are matched by id, so the table's layout
 * may have changed in between. Errors are reported through FileManager's error slot.
 */
#include "TableRecordFile.h"

#include "DataBase.h"
#include "FieldTypes.h"
#include "File.h"
#include "FileManager.h"
#include "FileSet.h"
#include "StoreFormat.h"
#include "Table.h"
#include "TableInfo.h"
#include "TableZugriff.h"

#include <cstring>
#include <map>

using StoreFormat::Get16;
using StoreFormat::Get32;
using StoreFormat::Put16;
using StoreFormat::Put32;

namespace TableFileRecord {

// The head takes 6 bytes, an entry 6 plus its value, a memo entry 8 plus its value because the
// actual size follows the declared length, and the end mark 2. A 4-byte field and a memo of 5
// bytes thus make 6 + 10 + 13 + 2 = 31 bytes. On failure out is empty, so no partial record can be
// written.
int Encode(const Record& record, std::string& out)
{
    out.clear();
    uint8_t head[6];
    Put16(head, record.fileset);
    Put32(head + 2, uint32_t(record.table));
    out.append(reinterpret_cast<const char*>(head), sizeof head);
    for (const Entry& e : record.entries) {
        bool memo = FieldType::IsMemo(e.type);
        // An id equal to the end mark would make Decode stop early. A fixed value must have
        // exactly its declared length, since Decode reads that many bytes and has no other size to
        // go by.
        if (e.id == EndMark || (memo && e.value.size() > LongestValue) || (!memo && e.value.size() != e.length)) {
            out.clear();
            FileManager::SetError(FileManagerError::InvalidArgument,
                                  memo
                                      ? "the value of field " + std::to_string(e.id) + " has " +
                                            std::to_string(e.value.size()) + " bytes; a record file holds at most 65535"
                                      : "field " + std::to_string(e.id) + " cannot be written to a record file");
            return FileManagerError::InvalidArgument;
        }
        uint8_t f[8];
        Put16(f, e.id);
        Put16(f + 2, e.type);
        Put16(f + 4, e.length);
        size_t n = 6;
        if (memo) {
            Put16(f + 6, uint16_t(e.value.size()));
            n = 8;
        }
        out.append(reinterpret_cast<const char*>(f), n);
        out.append(e.value);
    }
    uint8_t end[2];
    Put16(end, EndMark);
    out.append(reinterpret_cast<const char*>(end), 2);
    return 0;
}

// Reads through the callback and never asks for more than remaining bytes. On success consumed
// covers the whole record with its end mark; on failure it points behind the last complete entry,
// or is 0 if even the head is cut off. A head followed by one 10-byte entry and a torn second one
// gives 16.
int Decode(const Reader& read, uint64_t remaining, Record& out, uint64_t& consumed)
{
    out = Record();
    consumed = 0;
    auto fail = [](const std::string& why) {
        FileManager::SetError(FileManagerError::Damaged, "damaged table record file: " + why);
        return int(FileManagerError::Damaged);
    };
    uint64_t used = 0;
    auto take = [&](void* buffer, uint64_t n) {
        // used never exceeds remaining, so the subtraction cannot wrap, whereas used + n could.
        if (n > remaining - used || !read(buffer, size_t(n)))
            return false;
        used += n;
        return true;
    };
    uint8_t head[6];
    if (!take(head, sizeof head))
        return fail("the record's head is cut off");
    out.fileset = Get16(head);
    out.table = int32_t(Get32(head + 2));
    consumed = used;
    for (;;) {
        uint8_t id[2];
        if (!take(id, 2))
            return fail("the record has no end mark");
        if (Get16(id) == EndMark)
            break;
        uint8_t f[4];
        if (!take(f, 4))
            return fail("a field entry is cut off");
        Entry e;
        e.id = Get16(id);
        e.type = Get16(f);
        e.length = Get16(f + 2);
        // The type decides whether a memo size follows, so nothing behind an unknown type can be
        // located.
        if (!FieldType::IsValid(e.type))
            return fail("field " + std::to_string(e.id) + " has the unknown type " + std::to_string(e.type));
        uint64_t n = e.length;
        if (FieldType::IsMemo(e.type)) {
            uint8_t len[2];
            if (!take(len, 2))
                return fail("a field entry is cut off");
            n = Get16(len);
        }
        // Tested before the value is sized and read, so that a wrong length is reported as such
        // and not as a read failure.
        if (n > remaining - used)
            return fail("the value of field " + std::to_string(e.id) + " runs past the end of the file");
        e.value.resize(size_t(n));
        if (n && !take(e.value.data(), n))
            return fail("the value of field " + std::to_string(e.id) + " cannot be read");
        out.entries.push_back(std::move(e));
        consumed = used;
    }
    consumed = used;
    return 0;
}

}   // namespace TableFileRecord

namespace {
// The takes and gives of a framework error in tabletofile: read, cleared, answered with 0.
bool Failed()
{
    // This only tells whether an error is set; the slot stays as it is, and TableToFile clears it.
    DataBase::PullHostError();
    if (!FileManager::HasError())
        return false;
    return true;
}
}   // namespace

namespace TableRecordFile {

// Appends the row to the end of the file and returns 1, or 0 on failure. Missing arguments and a
// row that Encode refuses leave their error in the slot; other failures are cleared and show only
// in the 0. Each path after access() must reach release().
int32_t TableToFile(Table* row, File* file)
{
    if (!row || !file) {
        FileManager::SetError(FileManagerError::InvalidArgument, "tabletofile needs a row and a file");
        return 0;
    }
    TableInfo* info = row->GetTableInfo();
    info->access();
    // Cleared so that Failed reports only what happens from here on.
    FileManager::ClearError();
    row->GetTable();
    TableFileRecord::Record record;
    record.fileset = uint16_t(row->GetFileSet()->GetNumber());
    record.table = int32_t(info->GetTableNumber());
    bool ok = !Failed();
    for (int p = 0; ok && p < info->GetFieldCount(); ++p) {
        const TableInfo::Field& f = info->GetField(p);
        // The memo mark is left out here and skipped again on reading.
        if (f.id == TableInfo::MemoMarkId)
            continue;
        TableFileRecord::Entry e;
        e.id = uint16_t(f.id);
        e.type = uint16_t(f.type);
        e.length = uint16_t(f.length);
        if (FieldType::IsMemo(f.type)) {
            const char* data = nullptr;
            long length = 0;
            if ((*row)[p].getmemo(data, length) != 0) {
                ok = false;
                break;
            }
            // A memo without data becomes an empty value, which still gets its entry.
            e.value.assign(data ? data : "", size_t(length > 0 ? length : 0));
        } else {
            e.value.assign(row->GetRecord() + f.offset, size_t(f.length));
        }
        record.entries.push_back(std::move(e));
    }
    std::string bytes;
    // A refused row (a value too long) keeps its error in the slot; nothing is written.
    if (ok && TableFileRecord::Encode(record, bytes) != 0) {
        info->release();
        return 0;
    }
    // The whole record goes out in a single write at the end of the file, wherever the position
    // stood before.
    if (ok && (file->pos(0, 0, 2) < 0 || file->multirecord(1, bytes.data(), long(bytes.size())) != 0))
        ok = false;
    info->release();
    if (!ok || Failed()) {
        FileManager::ClearError();
        return 0;
    }
    return 1;
}

// Reads the record at the file's current position and returns its row, or null with the reason
// left to the error slot. If *fileset is -1, it receives the number stored in the record; any
// other value overrides the stored one, so a row can be read into another file set.
Table* ReadFromFile(File* file, int32_t* fileset)
{
    if (!file || !fileset) {
        FileManager::SetError(FileManagerError::InvalidArgument, "readfromfile needs a file and a file set");
        return nullptr;
    }
    FileManager::ClearError();
    // A move by 0 from the current position only asks where the file stands; what lies between
    // there and the end is the most Decode may read.
    const long start = file->pos(0, 0, 1);
    const int64_t size = file->Size();
    if (start < 0 || size < start) {
        if (!FileManager::HasError())
            FileManager::SetError(FileManagerError::NotAllowed, "readfromfile: the file is not open");
        return nullptr;
    }
    TableFileRecord::Record record;
    uint64_t consumed = 0;
    int rc = TableFileRecord::Decode(
        [file](void* buffer, size_t n) { return file->multirecord(0, static_cast<char*>(buffer), long(n)) == 0; },
        uint64_t(size - start), record, consumed);
    // Done before the result is checked, so the position is defined after a damaged record too. A
    // record of 31 bytes that starts at 100 leaves the file at 131.
    file->pos(0, start + long(consumed), 0);
    if (rc)
        return nullptr;
    if (*fileset == -1)
        *fileset = record.fileset;
    FileSet* fs = DataBase::GetFileset(*fileset);
    TableInfo* info = fs ? fs->GetTableInfo(record.table) : nullptr;
    if (!info) {
        DataBase::PullHostError();
        return nullptr;
    }
    info->access();
    // Converted fixed values gather here first, because the row can only be looked up once its key
    // fields are known. The buffer belongs to this function until freemem.
    char* values = info->getmem();
    std::map<int, std::string> memos;
    for (const TableFileRecord::Entry& e : record.entries) {
        // A field the table no longer has is dropped.
        int p = info->FindField(short(e.id));
        if (p < 0 || e.id == uint16_t(TableInfo::MemoMarkId))
            continue;
        const TableInfo::Field& f = info->GetField(p);
        MemoValue in;
        const void* src = e.value.data();
        long srcLength = long(e.value.size());
        // The conversion takes a memo as a MemoValue pointing to the bytes, not as the bytes
        // themselves; e.value must therefore outlive the call.
        if (FieldType::IsMemo(e.type)) {
            in.data = e.value.data();
            in.length = int32_t(e.value.size());
            src = &in;
            srcLength = long(sizeof in);
        }
        if (FieldType::IsMemo(f.type)) {
            // The text may grow when another type is turned into a memo, hence the spare 1024
            // bytes: a 4-byte value gets a buffer of 1028. out.length goes in as the room
            // available and is then read as the length of the result.
            std::vector<char> text(e.value.size() + 1024);
            MemoValue out;
            out.data = text.data();
            out.length = int32_t(text.size());
            if (DataBase::ms_transform(short(e.type), src, srcLength, f.type, &out, long(sizeof out)) >= 0)
                memos[p].assign(text.data(), size_t(out.length));
            continue;
        }
        DataBase::ms_transform(short(e.type), src, srcLength, f.type, values + f.offset, f.length);
    }
    std::vector<char> key(size_t(info->GetPrimaryKeyLength()) + 1, 0);
    // Builds the primary key from the converted values, not from the bytes in the file, so it fits
    // the table's present layout.
    info->buildindexhead(0, values, key.data());
    Table* row = fs->GetTable(record.table, static_cast<const void*>(key.data()));
    if (row) {
        for (int p = 0; p < info->GetFieldCount(); ++p) {
            const TableInfo::Field& f = info->GetField(p);
            if (f.id == TableInfo::MemoMarkId)
                continue;
            if (FieldType::IsMemo(f.type)) {
                // A memo that had no entry, or whose conversion failed, is created empty by this
                // lookup and so empties the memo in the row.
                const std::string& v = memos[p];
                (*row)[p].setmemo(v.data(), long(v.size()));
            } else {
                std::memcpy(row->GetRecord() + f.offset, values + f.offset, size_t(f.length));
            }
        }
    } else {
        DataBase::PullHostError();
    }
    // The row has its own copy of the values by now, and this point is reached with or without a
    // row.
    TableInfo::freemem(values);
    info->release();
    return row;
}

}   // namespace TableRecordFile
