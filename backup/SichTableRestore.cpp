/*
 * Rebuilds a table from an archive entry in two stages. Run maps the stored fields to the current
 * ones and writes a staging file by one of three routes: Stream for tables without memo values,
 * CopyAsTheyAre for memo tables of unchanged layout, WithMemo for the others. Commit later renames
 * that file over the table's own, or Discard removes it. The routes take records from the archive
 * in stored order and pass finished ones to a RecordWriter; ConvertRow relies on the mapping,
 * offsets and sizes that Run has set before.
 */
#include "SichTableRestore.h"

#include "SichArchive.h"
#include "SichFileSystem.h"
#include "SichSpool.h"
#include "SichTableFileInfo.h"
#include "SichTexts.h"

#include "DataBase.h"
#include "FieldTypes.h"
#include "File.h"
#include "FileManager.h"
#include "FileSet.h"
#include "TableInfo.h"
#include "TransManager.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

using SichTexts::Format;

namespace {

// The index files of a table are kinds 1 to 10 (.ix1 to .ix10); versions are 0 to 9.
const int MaxFileKind = 10;
const int MaxVersion = 9;
// The store keeps memo values up to this length.
const int32_t MaxMemoLength = 64 << 20;

// Integers are stored low byte first whatever the machine's own order is: 0x0102 becomes the bytes
// 02 01.
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsMemoType(int type)
{
    // Only the low byte of a stored type is compared; the bits above it are masked off.
    return FieldType::IsMemo(type & 0xFF);
}

// Gives an empty string when no path can be made, and clears the error so that it doesn't show up
// in a later check of FileManager::ep.
std::string PathOf(FileInfo& info)
{
    std::string p;
    if (info.fm_makepath(p) != 0)
        p.clear();
    FileManager::ClearError();
    return p;
}

// Appends records to the new table file in large writes.
class RecordWriter {
public:
    RecordWriter(File& file, size_t recordSize) : m_file(file), m_size(recordSize) { m_buffer.reserve(1 << 18); }
    bool Put(const uint8_t* record)
    {
        m_buffer.insert(m_buffer.end(), record, record + m_size);
        ++m_count;
        // Writes once 256 KB have gathered. With records of 100 bytes that happens at the 2622nd,
        // and since whole records are added, none is split between two writes.
        return m_buffer.size() < (1 << 18) || Flush();
    }
    // Must be called once more after the last Put, as the buffer may still hold records. The count
    // is set after the bytes are written, and also when the buffer is empty, so that a table
    // without rows gets its count of 0.
    bool Flush()
    {
        if (!m_buffer.empty() &&
            m_file.multirecord(1, reinterpret_cast<char*>(m_buffer.data()), long(m_buffer.size())) != 0)
            return false;
        m_buffer.clear();
        m_file.SetRecordCount(m_count);
        return true;
    }
    long Count() const { return m_count; }

private:
    File& m_file;
    size_t m_size;
    std::vector<uint8_t> m_buffer;
    long m_count = 0;
};

}   // namespace

const char* SichTableRestore::StagingSuffix()
{
    return ".rst";
}

int SichTableRestore::Run(const SichEntryHeader& h)
{
    m_fileset = h.fileset;
    m_table = h.table;
    const std::string fsText = std::to_string(h.fileset);
    const std::string tText = std::to_string(h.table);
    FileSet* fs = DataBase::GetFileset(h.fileset);
    // Without a table description the entry's data is skipped and the restore goes on with a
    // listed problem. This also covers a missing or networked DataBase::TM.
    m_info = fs && DataBase::TM && !DataBase::TM->IsNetwork() ? fs->GetTableInfo(h.table) : nullptr;
    FileManager::ClearError();
    if (!m_info) {
        m_archive->Problem(Format(105, {tText, fsText}));
        return m_archive->Skip(h.length);
    }
    std::vector<uint8_t> raw(size_t(h.fieldCount) * SichEntryHeader::DescriptorSize);
    if (!raw.empty() && !m_archive->ReadVolume(raw.data(), raw.size()))
        return 0;
    if (!SichEntryHeader::DecodeDescriptors(raw.data(), h.fieldCount, h.recordSize, m_stored).empty()) {
        m_archive->SetMessage(SichTexts::Get(32));
        return 0;
    }
    m_storedSize = h.recordSize;
    m_currentSize = int32_t(m_info->GetFileRecordSize());
    m_storedOffset.assign(m_stored.size(), 0);
    // Byte 0 of a record is its status, so the fields begin at 1. Stored lengths of 4, 10 and 8
    // give the offsets 1, 5 and 15.
    long at = 1;
    for (size_t k = 0; k < m_stored.size(); ++k) {
        m_storedOffset[k] = at;
        at += m_stored[k].length;
    }
    const int count = m_info->GetFieldCount();
    m_map.assign(size_t(count), Mapping());
    bool memo = false;
    // A stored memo field counts even when no current field takes it, because its continuation
    // records lie among the rows and must be told apart from them.
    for (const SichFieldDescriptor& d : m_stored)
        if (IsMemoType(d.type))
            memo = true;
    // Only a first guess from field count and record size; the loop below withdraws it at the
    // first position whose id, type or length differs. The same fields in another order are
    // therefore not identical.
    m_identical = count == int(m_stored.size()) && m_storedSize == m_currentSize;
    for (int p = 0; p < count; ++p) {
        const TableInfo::Field& f = m_info->GetField(p);
        for (size_t k = 0; k < m_stored.size(); ++k) {
            if (m_stored[k].id == f.id) {
                m_map[size_t(p)].stored = int(k);
                m_map[size_t(p)].storedOffset = m_storedOffset[k];
                if (FieldType::IsMemo(f.type))
                    memo = true;
                break;
            }
        }
        if (m_identical && (size_t(p) >= m_stored.size() || m_stored[size_t(p)].id != f.id ||
                            m_stored[size_t(p)].type != f.type || m_stored[size_t(p)].length != f.length))
            m_identical = false;
    }

    m_info->access();
    // Pairs with access() above on every way out of Run, the failing ones included.
    struct Release {
        TableInfo* info;
        ~Release() { info->release(); }
    } release{m_info};

    const int storage = int(fs->GetStorageNumber());
    const int version = m_info->GetVersion();
    SichTableFileInfo staged(storage, h.table, version, m_currentSize, 0, StagingSuffix());
    const std::string stagedPath = PathOf(staged);
    File file(&staged);
    if (file.create() != 0 || FileManager::ep) {
        FileManager::ClearError();
        SichFileSystem::Remove(stagedPath);
        m_archive->SetMessage(SichTexts::Get(26));
        return 0;
    }
    file.open(2, 1, 1);
    if (!FileManager::ep)
        file.pos(1, 0, 0);
    if (FileManager::ep) {
        FileManager::ClearError();
        file.close();
        SichFileSystem::Remove(stagedPath);
        m_archive->SetMessage(SichTexts::Get(27));
        return 0;
    }
    // A memo table whose layout is unchanged is copied record for record, deleted records and
    // the continuation records of its memo values included: the values' chains name record
    // numbers, so every record keeps its number (the free list is rebuilt when the file is
    // closed). Only a changed layout makes the values move into new chains.
    int ok = memo ? (m_identical ? CopyAsTheyAre(h, file) : WithMemo(h, file)) : Stream(h, file);
    if (!ok) {
        file.close();
        FileManager::ClearError();
        SichFileSystem::Remove(stagedPath);
        return 0;
    }
    if (file.close() != 0 || FileManager::ep) {
        FileManager::ClearError();
        SichFileSystem::Remove(stagedPath);
        m_archive->SetMessage(SichTexts::Get(28));
        return 0;
    }

    // Commit builds the staging description again from these values. m_staged turns true only
    // here, after a close without error, and without it Commit and Discard do nothing.
    m_storage = storage;
    m_version = version;
    m_stagedPath = stagedPath;
    m_staged = true;
    return 1;
}

// May be called repeatedly. The destructor calls it as well, so dropping the object without a
// Commit takes the staging file away.
void SichTableRestore::Discard()
{
    if (m_staged)
        SichFileSystem::Remove(m_stagedPath);
    m_staged = false;
}

int SichTableRestore::Commit()
{
    if (!m_staged)
        return 1;
    // Cleared before the rename, so that a later Discard leaves the path alone; the failing branch
    // below removes the file itself.
    m_staged = false;
    const std::string fsText = std::to_string(m_fileset);
    const std::string tText = std::to_string(m_table);
    // The new file takes the table file's place (the store puts its log into the files and
    // lets go of them first), then the table's other files go.
    SichTableFileInfo staged(m_storage, m_table, m_version, m_currentSize, 0, StagingSuffix());
    // Must come before the rename: it lets the change hooks reach FileTM, while the path keeps its
    // suffix and still names the new file.
    staged.StepAside();
    File file(&staged);
    SichTableFileInfo live(m_storage, m_table, m_version, 0, 0);
    if (file.rename(live) != 0) {
        FileManager::ClearError();
        SichFileSystem::Remove(m_stagedPath);
        m_archive->Problem(Format(106, {tText, fsText}));
        return 0;
    }
    // Goes through versions 0 to 9 with kinds 0 to 10, 110 combinations, and spares only kind 0 of
    // m_version, the file just put in place. The index files of m_version go too, as they belong
    // to the replaced records.
    for (int v = 0; v <= MaxVersion; ++v) {
        for (int k = 0; k <= MaxFileKind; ++k) {
            if (v == m_version && k == 0)
                continue;
            SichTableFileInfo other(m_storage, m_table, v, 0, k);
            if (SichFileSystem::Exists(PathOf(other)) && DataBase::TM)
                DataBase::TM->deletefiles(int(m_fileset), int32_t(m_table), v, k);
        }
    }
    // An error left over from the deletions does not change the result, since the new table file
    // is already in place.
    FileManager::ClearError();
    return 1;
}

void SichTableRestore::ConvertRow(const uint8_t* stored, uint8_t* out)
{
    // Zeroing sets the status byte to 0 and gives unmapped fields their zero value. Fields that
    // are memo on either side are passed over below; WithMemo fills them in.
    std::memset(out, 0, size_t(m_currentSize));
    if (m_identical) {
        // The status byte is left out of the copy. One length serves both sides because identical
        // layouts have equal record sizes.
        std::memcpy(out + 1, stored + 1, size_t(m_currentSize - 1));
        return;
    }
    for (size_t p = 0; p < m_map.size(); ++p) {
        int k = m_map[p].stored;
        if (k < 0)
            continue;
        const TableInfo::Field& f = m_info->GetField(int(p));
        const SichFieldDescriptor& d = m_stored[size_t(k)];
        int storedType = d.type & 0xFF;
        if (FieldType::IsMemo(storedType) || FieldType::IsMemo(f.type))
            continue;
        const uint8_t* src = stored + m_map[p].storedOffset;
        // f.offset does not count the status byte, hence the 1 added here; storedOffset already
        // includes it.
        uint8_t* dst = out + 1 + f.offset;
        if (storedType == f.type && d.length == f.length)
            std::memcpy(dst, src, size_t(f.length));
        else
            DataBase::ms_transform(short(storedType), src, d.length, f.type, dst, f.length);
    }
}

int SichTableRestore::Stream(const SichEntryHeader& h, File& file)
{
    std::vector<uint8_t> in(static_cast<size_t>(m_storedSize)), out(static_cast<size_t>(m_currentSize));
    RecordWriter writer(file, out.size());
    for (int32_t j = 0; j < h.recordCount; ++j) {
        if (!m_archive->ReadVolume(in.data(), in.size()))
            return 0;
        // Bit 0 of the status marks a deleted record. If record 1 of 0, 1 and 2 is deleted, record
        // 2 becomes record 1, which does no harm here because no memo chains name record numbers.
        if (in[0] & 1)
            continue;
        ConvertRow(in.data(), out.data());
        if (!writer.Put(out.data())) {
            m_archive->SetMessage(SichTexts::Get(28));
            return 0;
        }
    }
    if (!writer.Flush()) {
        m_archive->SetMessage(SichTexts::Get(28));
        return 0;
    }
    return 1;
}

int SichTableRestore::CopyAsTheyAre(const SichEntryHeader& h, File& file)
{
    std::vector<uint8_t> in(static_cast<size_t>(m_storedSize));
    // The stored size fits the new file because this route is taken only when m_identical holds,
    // which requires equal sizes.
    RecordWriter writer(file, in.size());
    for (int32_t j = 0; j < h.recordCount; ++j) {
        if (!m_archive->ReadVolume(in.data(), in.size()))
            return 0;
        // Deleted records are written too; leaving one out would shift the numbers of all records
        // behind it.
        if (!writer.Put(in.data())) {
            m_archive->SetMessage(SichTexts::Get(28));
            return 0;
        }
    }
    if (!writer.Flush()) {
        m_archive->SetMessage(SichTexts::Get(28));
        return 0;
    }
    return 1;
}

// One problem stands for all broken values of the table, since the flag is not reset.
void SichTableRestore::NoteBrokenMemo(const SichEntryHeader& h)
{
    if (m_brokenMemoNoted)
        return;
    m_brokenMemoNoted = true;
    m_archive->Problem(Format(107, {std::to_string(h.table), std::to_string(h.fileset)}));
}

// The field itself holds three 4-byte numbers: first record, CRC-32 and length, hence the minimum
// of 12 bytes. The value is gathered by following the next-record numbers until length bytes are
// there, and then checked against the checksum.
bool SichTableRestore::ReadStoredMemo(SichSpool& spool, int32_t recordCount, const uint8_t* record, int k,
                                      std::string& value)
{
    value.clear();
    if (m_stored[size_t(k)].length < 12)
        return false;
    const uint8_t* d = record + m_storedOffset[size_t(k)];
    int32_t first = int32_t(Get32(d));
    uint32_t crc = Get32(d + 4);
    int32_t length = int32_t(Get32(d + 8));
    // A field left all zero passes as an empty value, just like one with first record -1.
    if (length == 0 && (first == -1 || first == 0))
        return true;
    if (m_storedSize < 10 || length < 0 || length > MaxMemoLength || first < 0)
        return false;
    // Nine bytes of a continuation record go to status (1), mark (2), field position (2) and next
    // record (4). Records of 109 bytes thus carry 100 bytes each, and a value of 250 needs (250 +
    // 99) / 100 = 3 of them.
    const uint32_t capacity = uint32_t(m_storedSize - 9);
    const uint32_t need = (uint32_t(length) + capacity - 1) / capacity;
    std::vector<uint8_t> rec(static_cast<size_t>(m_storedSize));
    int32_t r = first;
    uint32_t steps = 0;
    value.reserve(size_t(length));
    while (int32_t(value.size()) < length) {
        // The number r comes from the stored data, so it is checked before each read. A chain that
        // runs in a circle ends as well, because every step adds at least one byte towards length.
        if (r < 0 || r >= recordCount || ++steps > need)
            return false;
        if (spool.Read(uint64_t(r) * uint64_t(m_storedSize), rec.data(), rec.size()) != 0)
            return false;
        // The position k is the one in the stored layout, not the current one.
        if ((rec[0] & 1) || Get16(rec.data() + 1) != 1 || Get16(rec.data() + 3) != uint16_t(k))
            return false;
        uint32_t take = std::min<uint32_t>(capacity, uint32_t(length) - uint32_t(value.size()));
        value.append(reinterpret_cast<const char*>(rec.data() + 9), take);
        r = int32_t(Get32(rec.data() + 5));
    }
    uLong sum = crc32(0L, Z_NULL, 0);
    sum = crc32(sum, reinterpret_cast<const Bytef*>(value.data()), uInt(value.size()));
    if (uint32_t(sum) != crc) {
        value.clear();
        return false;
    }
    return true;
}

// Works in four passes: spool the stored records, count the rows, write the rows while assigning
// record numbers to their memo values, then write the continuation records. The assigned numbers
// hold only if the last pass uses up records exactly as the third one counted them.
int SichTableRestore::WithMemo(const SichEntryHeader& h, File& file)
{
    // The stored records are kept, so that the memo chains can be followed.
    SichSpool spool;
    std::vector<uint8_t> in(static_cast<size_t>(m_storedSize)), out(static_cast<size_t>(m_currentSize));
    for (int32_t j = 0; j < h.recordCount; ++j) {
        if (!m_archive->ReadVolume(in.data(), in.size()))
            return 0;
        if (spool.Append(in.data(), in.size()) != 0) {
            m_archive->SetMessage(SichTexts::Get(28));
            return 0;
        }
    }
    bool storedMemo = false;
    for (const SichFieldDescriptor& d : m_stored)
        if (IsMemoType(d.type))
            storedMemo = true;
    // Bytes 1 and 2 hold the mark only in a layout with memo fields. In other stored tables they
    // are ordinary data that may be nonzero, so testing them there would lose rows.
    auto isRow = [&](const uint8_t* rec) { return !(rec[0] & 1) && !(storedMemo && (rec[1] | rec[2])); };

    // The count is needed before the first row is written, because rows already name their chains:
    // with 3 rows, numbered 0 to 2, the first chain starts at record 3.
    int64_t rows = 0;
    for (int32_t j = 0; j < h.recordCount; ++j) {
        if (spool.Read(uint64_t(j) * uint64_t(m_storedSize), in.data(), in.size()) != 0)
            return 0;
        if (isRow(in.data()))
            ++rows;
    }
    // Memo values follow the rows, in the order of their rows and fields.
    const uint32_t capacity = m_currentSize > 9 ? uint32_t(m_currentSize - 9) : 0;
    // The record number at which the next chain will start, well ahead of what the writer has
    // reached. It has 64 bits so that the check against INT32_MAX below cannot itself overflow.
    int64_t next = rows;
    SichSpool values;
    struct Pending {
        int position;
        uint32_t length;
    };
    std::vector<Pending> pending;
    RecordWriter writer(file, out.size());
    std::string value;
    std::vector<char> text;
    for (int32_t j = 0; j < h.recordCount; ++j) {
        if (spool.Read(uint64_t(j) * uint64_t(m_storedSize), in.data(), in.size()) != 0)
            return 0;
        if (!isRow(in.data()))
            continue;
        ConvertRow(in.data(), out.data());
        for (size_t p = 0; p < m_map.size(); ++p) {
            int k = m_map[p].stored;
            if (k < 0)
                continue;
            const TableInfo::Field& f = m_info->GetField(int(p));
            const SichFieldDescriptor& d = m_stored[size_t(k)];
            int storedType = d.type & 0xFF;
            bool storedIsMemo = FieldType::IsMemo(storedType);
            if (!storedIsMemo && !FieldType::IsMemo(f.type))
                continue;
            value.clear();
            if (storedIsMemo && !ReadStoredMemo(spool, h.recordCount, in.data(), k, value))
                NoteBrokenMemo(h);
            uint8_t* dst = out.data() + 1 + f.offset;
            if (FieldType::IsMemo(f.type)) {
                if (!storedIsMemo) {
                    // A plain value becomes a memo. m.length goes in as the room available and is
                    // read back as the length of the result; a 10-byte field gets 84 bytes of
                    // room.
                    text.assign(size_t(d.length) * 2 + 64, 0);
                    MemoValue m;
                    m.data = text.data();
                    m.length = int32_t(text.size());
                    if (DataBase::ms_transform(short(storedType), in.data() + m_map[p].storedOffset, d.length, f.type,
                                               &m, long(sizeof m)) >= 0)
                        value.assign(text.data(), size_t(m.length));
                }
                // This is the form that ReadStoredMemo takes as empty. A capacity of 0 means that
                // the current record has no room behind the nine header bytes, and it must not
                // reach the division below.
                if (value.empty() || capacity == 0) {
                    Put32(dst, uint32_t(-1));
                    Put32(dst + 4, 0);
                    Put32(dst + 8, 0);
                    continue;
                }
                // Rounded up: at a capacity of 100, a value of 301 bytes takes 4 records. If next
                // is 40, the chain covers 40 to 43 and the following value starts at 44.
                uint32_t chunks = uint32_t((value.size() + capacity - 1) / capacity);
                if (next + chunks > INT32_MAX) {
                    m_archive->SetMessage(SichTexts::Get(28));
                    return 0;
                }
                uLong sum = crc32(0L, Z_NULL, 0);
                sum = crc32(sum, reinterpret_cast<const Bytef*>(value.data()), uInt(value.size()));
                Put32(dst, uint32_t(next));
                Put32(dst + 4, uint32_t(sum));
                Put32(dst + 8, uint32_t(value.size()));
                next += chunks;
                if (values.Append(value.data(), value.size()) != 0) {
                    m_archive->SetMessage(SichTexts::Get(28));
                    return 0;
                }
                // Must stay in step with values: the last pass finds each value's bytes by adding
                // up the lengths before it.
                pending.push_back({int(p), uint32_t(value.size())});
            } else {
                // The opposite case, a memo value going into a plain field: it is converted into
                // the row itself and needs no chain.
                MemoValue m;
                m.data = value.data();
                m.length = int32_t(value.size());
                DataBase::ms_transform(short(storedType), &m, long(sizeof m), f.type, dst, f.length);
            }
        }
        if (!writer.Put(out.data())) {
            m_archive->SetMessage(SichTexts::Get(28));
            return 0;
        }
    }
    // The continuation records: status 0, mark 1, the field's position, the next record of
    // the chain (-1 for the last), then the value's bytes.
    int64_t record = rows;
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
    // record retraces the numbers given out through next: both start at rows, and the inner loop
    // runs once for each chunk counted there. Changing the order of pending would make rows point
    // to other rows' values.
    for (const Pending& v : pending) {
        bytes.resize(v.length);
        if (values.Read(offset, bytes.data(), bytes.size()) != 0) {
            m_archive->SetMessage(SichTexts::Get(28));
            return 0;
        }
        offset += v.length;
        // capacity is not 0 here, since nothing enters pending in that case.
        for (uint32_t at = 0; at < v.length; at += capacity) {
            // Clears what the previous record left, so that a short last piece is followed by
            // zeros.
            std::memset(out.data(), 0, out.size());
            Put16(out.data() + 1, 1);
            Put16(out.data() + 3, uint16_t(v.position));
            // For 250 bytes at a capacity of 100, at takes the values 0, 100 and 200. Only 200 +
            // 100 reaches 250, so the third record ends the chain and holds 50 bytes.
            bool last = at + capacity >= v.length;
            Put32(out.data() + 5, last ? uint32_t(-1) : uint32_t(record + 1));
            std::memcpy(out.data() + 9, bytes.data() + at, std::min<uint32_t>(capacity, v.length - at));
            if (!writer.Put(out.data())) {
                m_archive->SetMessage(SichTexts::Get(28));
                return 0;
            }
            ++record;
        }
    }
    if (!writer.Flush()) {
        m_archive->SetMessage(SichTexts::Get(28));
        return 0;
    }
    return 1;
}
