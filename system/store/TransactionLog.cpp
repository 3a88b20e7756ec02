/*
 * Encodes, writes and reads back the records of a write-ahead log. A writer lets AddWrite and
 * AddCommit build records in a buffer, then calls Reserve, WritePiece and Force in that order.
 * Scan walks the records from RecordStart and hands over the transactions whose commit record fits
 * the writes before it. The methods share m_generation, set by Load, Adopt or Reset, which decides
 * whether a record counts, and m_size, the file size Reserve works from.
 */
#include "TransactionLog.h"

#include "Crc32.h"
#include "FileManagerError.h"
#include "StoreFormat.h"

#include <cstring>

using StoreFormat::Get16;
using StoreFormat::Get32;
using StoreFormat::Get64;
using StoreFormat::Put16;
using StoreFormat::Put32;
using StoreFormat::Put64;

namespace {
using namespace LogFormat;
// The longest payload AddWrite makes; Scan refuses a longer one before it sizes its buffer by a
// length read from the file.
constexpr uint32_t MaxPayload = WriteFixedSize + MaxChunk;

// The checksum field starts as 0 because SealRecord computes the checksum over the head with that
// field zero; Scan clears it again before it compares.
void PutRecordHead(uint8_t* p, uint32_t type, uint32_t generation, uint32_t payload)
{
    Put32(p + HeadTypeAt, type);
    Put32(p + HeadGenerationAt, generation);
    Put32(p + HeadLengthAt, payload);
    Put32(p + HeadCrcAt, 0);
}

// Call this once head and payload are complete, as the checksum covers both. The record is given
// by its offset, not by a pointer, because appending to the vector may move its memory.
void SealRecord(std::vector<uint8_t>& out, size_t start)
{
    uint8_t* p = out.data() + start;
    uint32_t payload = Get32(p + HeadLengthAt);
    uint32_t crc = Crc32(p, RecordHeadSize + payload);
    Put32(p + HeadCrcAt, crc);
}
}   // namespace

// Generation 0 stands until Load or Adopt sets the real one.
int TransactionLog::Open(const std::string& path)
{
    m_size = 0;
    m_generation = 0;
    return m_file.Open(path, PlatformFile::ReadWriteCreate);
}

int TransactionLog::Load()
{
    m_size = m_file.Size();
    if (m_size < 0)
        return FileManagerError::ReadFailed;
    int rc;
    if (m_size < int64_t(RecordStart)) {
        // A new log (or one whose making was cut short before anything was in it).
        m_generation = 1;
        std::vector<uint8_t> page(RecordStart, 0);
        if ((rc = m_file.WriteAt(0, page.data(), page.size())) != 0)
            return rc;
        if ((rc = WriteHeader()) != 0)
            return rc;
        Control c;
        if ((rc = WriteControl(c)) != 0)
            return rc;
        if ((rc = m_file.Sync()) != 0)
            return rc;
        m_size = int64_t(RecordStart);
        return 0;
    }
    uint8_t head[HeaderSize];
    if (m_file.ReadAt(0, head, sizeof head) != int64_t(sizeof head))
        return FileManagerError::ReadFailed;
    // Magic and version come before the checksum, so that a file of another kind or version is
    // reported as Foreign and not as Damaged.
    if (std::memcmp(head, Magic, sizeof Magic) != 0 || Get32(head + HeaderVersionAt) != Version)
        return FileManagerError::Foreign;
    if (Get32(head + HeaderCrcAt) != Crc32(head, HeaderCrcAt))
        return FileManagerError::Damaged;
    m_generation = Get32(head + HeaderGenerationAt);
    return 0;
}

void TransactionLog::Close()
{
    m_file.Close();
}

int TransactionLog::WriteHeader()
{
    uint8_t head[HeaderSize] = {};
    std::memcpy(head, Magic, sizeof Magic);
    Put32(head + HeaderVersionAt, Version);
    Put32(head + HeaderGenerationAt, m_generation);
    Put32(head + HeaderCrcAt, Crc32(head, HeaderCrcAt));
    return m_file.WriteAt(0, head, sizeof head);
}

// Leaves m_generation alone: a caller that wants to go on with the generation found passes it to
// Adopt.
int TransactionLog::ReadState(uint32_t& generation, Control& c)
{
    uint8_t b[HeaderSize + ControlSize];
    static_assert(ControlAt == HeaderSize, "the control block follows the header");
    if (m_file.ReadAt(0, b, sizeof b) != int64_t(sizeof b))
        return FileManagerError::ReadFailed;
    if (std::memcmp(b, Magic, sizeof Magic) != 0 || Get32(b + HeaderVersionAt) != Version ||
        Get32(b + HeaderCrcAt) != Crc32(b, HeaderCrcAt))
        return FileManagerError::Damaged;
    generation = Get32(b + HeaderGenerationAt);
    const uint8_t* q = b + ControlAt;
    c.counter = Get64(q + ControlCounterAt);
    c.state = Get32(q + ControlStateAt);
    c.fileEpoch = Get32(q + ControlEpochAt);
    c.end = Get64(q + ControlEndAt);
    c.schemaCounter = Get64(q + ControlSchemaAt);
    c.generation = Get32(q + ControlGenerationAt);
    if (c.end < RecordStart || c.state > 1)
        return FileManagerError::Damaged;
    // For example, with generation 8 in the header and 7 in the control block, the stored end
    // refers to records that no longer count, so the caller gets RecordStart and generation 8.
    if (c.generation != generation) {
        // Written before the header's generation began (the process that began it ended
        // before its control block): nothing of the new generation is in the log yet.
        c.end = RecordStart;
        c.generation = generation;
    }
    return 0;
}

int TransactionLog::WriteControl(const Control& c)
{
    uint8_t b[ControlSize] = {};
    Put64(b + ControlCounterAt, c.counter);
    Put32(b + ControlStateAt, c.state);
    Put32(b + ControlEpochAt, c.fileEpoch);
    Put64(b + ControlEndAt, c.end);
    Put64(b + ControlSchemaAt, c.schemaCounter);
    // The stamp is m_generation; the caller's c.generation is not used.
    Put32(b + ControlGenerationAt, m_generation);
    return m_file.WriteAt(ControlAt, b, sizeof b);
}

// Splits data longer than MaxChunk into several records, each with its own file offset. A length
// of MaxChunk + 10 gives one full record and one of 10 bytes at offset + MaxChunk; a length of 0
// adds nothing. The number of records, not of calls, is what AddCommit must be told.
void TransactionLog::AddWrite(std::vector<uint8_t>& out, uint32_t generation, const FileIdentity& file,
                              uint32_t recordSize, uint32_t headerSize, uint64_t offset, const uint8_t* data,
                              uint32_t length)
{
    while (length > 0) {
        uint32_t n = length > MaxChunk ? MaxChunk : length;
        size_t start = out.size();
        uint8_t head[RecordHeadSize + WriteFixedSize];
        PutRecordHead(head, TypeWrite, generation, WriteFixedSize + n);
        uint8_t* q = head + RecordHeadSize;
        // Scan reads these fields back at the same positions, so both places must change together.
        Put16(q, file.fileset);
        q[2] = file.version;
        q[3] = file.kind;
        Put32(q + 4, uint32_t(file.table));
        Put32(q + 8, recordSize);
        Put32(q + 12, headerSize);
        Put64(q + 16, offset);
        Put32(q + 24, n);
        out.insert(out.end(), head, head + sizeof head);
        out.insert(out.end(), data, data + n);
        SealRecord(out, start);
        data += n;
        offset += n;
        length -= n;
    }
}

// The value of writes must equal the number of write records since the previous commit record,
// including those spilled earlier, or Scan stops here and the transaction does not count.
void TransactionLog::AddCommit(std::vector<uint8_t>& out, uint32_t generation, uint64_t sequence, uint32_t writes)
{
    size_t start = out.size();
    out.resize(start + CommitRecordSize);
    uint8_t* p = out.data() + start;
    PutRecordHead(p, TypeCommit, generation, CommitPayloadSize);
    Put64(p + RecordHeadSize, sequence);
    Put32(p + RecordHeadSize + 8, writes);
    Put32(p + RecordHeadSize + 12, 0);
    SealRecord(out, start);
}

int TransactionLog::Reserve(uint64_t need)
{
    int rc = 0;
    // The remembered size may be out of date when the file has grown elsewhere, so the file is
    // asked before anything is extended.
    if (int64_t(need) > m_size) {
        int64_t current = m_file.Size();
        if (current < 0)
            return FileManagerError::ReadFailed;
        m_size = current;
    }
    m_growing = false;
    if (int64_t(need) > m_size) {
        // The limit is 1 MB, a quarter of GrowStep. With a file of 4 MB, a need of 5 MB or more
        // takes this way, while 4.5 MB is rounded up to 8 MB below and filled in four writes of 1
        // MB.
        if (need - uint64_t(m_size) >= GrowStep / 4) {
            // A big transaction grows the file by what it writes; Force then flushes the size
            // too.
            m_growing = true;
            m_size = int64_t(need);
            return 0;
        }
        // Small commits: zeros in whole steps, the new size made durable once, so that the
        // commits that follow overwrite allocated space and flush only their data.
        uint64_t target = ((need + GrowStep - 1) / GrowStep) * GrowStep;
        std::vector<uint8_t> zeros(size_t(1) << 20, 0);
        for (uint64_t at = uint64_t(m_size); at < target;) {
            size_t n = size_t(target - at < zeros.size() ? target - at : zeros.size());
            if ((rc = m_file.WriteAt(at, zeros.data(), n)) != 0)
                return rc;
            at += n;
        }
        if ((rc = m_file.Sync()) != 0)
            return rc;
        // Set only after the zeros are flushed; after a failure the old size stands and a later
        // call extends the file again.
        m_size = int64_t(target);
    }
    return 0;
}

int TransactionLog::WritePiece(uint64_t at, const uint8_t* data, size_t n)
{
    return m_file.WriteAt(at, data, n);
}

int TransactionLog::Force(bool withSize)
{
    // Leaving out the size is enough when Reserve did not report growing, because it has then
    // already flushed any new size itself.
    return withSize ? m_file.Sync() : m_file.DataSync();
}

void TransactionLog::Invalidate(uint64_t start)
{
    // Make sure that nothing of this transaction can come back after a crash.
    uint8_t zero[RecordHeadSize] = {};
    // Clearing the first head is enough, as Scan stops at the first record that does not fit: a
    // zeroed head carries generation 0, which Reset passes over.
    if (m_file.WriteAt(start, zero, sizeof zero) == 0)
        m_file.DataSync();
}

// Starts at RecordStart even when from lies further on, so validEnd also covers transactions that
// are not applied. A record that does not fit ends the scan with 0, whereas a failed read is an
// error. Writes with no commit record after them are dropped.
int TransactionLog::Scan(uint64_t from, const std::function<int(const std::vector<Write>&)>& apply, uint64_t& validEnd)
{
    validEnd = RecordStart;
    int64_t size = m_file.Size();
    if (size < 0)
        return FileManagerError::ReadFailed;
    uint64_t at = RecordStart;
    uint64_t transactionStart = at;
    std::vector<Write> pending;
    std::vector<uint8_t> payload;
    for (;;) {
        uint8_t head[RecordHeadSize];
        if (at + RecordHeadSize > uint64_t(size))
            break;
        if (m_file.ReadAt(at, head, RecordHeadSize) != int64_t(RecordHeadSize))
            return FileManagerError::ReadFailed;
        uint32_t type = Get32(head + HeadTypeAt);
        uint32_t gen = Get32(head + HeadGenerationAt);
        uint32_t len = Get32(head + HeadLengthAt);
        uint32_t crc = Get32(head + HeadCrcAt);
        if ((type != TypeWrite && type != TypeCommit) || gen != m_generation || len > MaxPayload ||
            at + RecordHeadSize + len > uint64_t(size))
            break;
        payload.resize(len);
        if (len && m_file.ReadAt(at + RecordHeadSize, payload.data(), len) != int64_t(len))
            return FileManagerError::ReadFailed;
        Put32(head + HeadCrcAt, 0);
        uint32_t actual = Crc32(head, RecordHeadSize);
        // Continues the checksum from the head into the payload, which gives the same value as
        // SealRecord's single pass over both.
        actual = Crc32(payload.data(), len, actual);
        if (actual != crc)
            break;
        if (type == TypeWrite) {
            if (len < WriteFixedSize)
                break;
            Write w;
            const uint8_t* q = payload.data();
            w.file.fileset = Get16(q);
            w.file.version = q[2];
            w.file.kind = q[3];
            w.file.table = int32_t(Get32(q + 4));
            w.recordSize = Get32(q + 8);
            w.headerSize = Get32(q + 12);
            w.offset = Get64(q + 16);
            w.length = Get32(q + 24);
            w.dataAt = at + RecordHeadSize + WriteFixedSize;
            // A matching checksum is not enough: the length must agree with the record's own, and
            // kind, header size, record size and offset must lie in the ranges accepted here.
            if (w.length != len - WriteFixedSize || w.file.kind > StoreFormat::MaxIndices ||
                (w.headerSize != StoreFormat::DataHeaderSize && w.headerSize != StoreFormat::IndexHeaderSize) ||
                w.recordSize == 0 || w.offset > (uint64_t(1) << 42))
                break;
            // Only the description is kept; the data stay in the log until apply fetches them with
            // ReadData, so a large transaction needs little memory here.
            pending.push_back(w);
        } else {
            // A commit that names 3 writes after only 2 were collected ends the scan, and validEnd
            // stays at the end of the transaction before it.
            if (len != CommitPayloadSize || Get32(payload.data() + 8) != pending.size())
                break;
            // A transaction that begins before from is skipped as a whole. If from is the end of
            // the second of three transactions, only the third is applied.
            if (transactionStart >= from) {
                int rc = apply(pending);
                // Leaves before validEnd moves, so it still marks the end of the last transaction
                // dealt with.
                if (rc)
                    return rc;
            }
            pending.clear();
            validEnd = at + RecordHeadSize + len;
            transactionStart = validEnd;
        }
        at += RecordHeadSize + len;
    }
    return 0;
}

// The buffer must have room for w.length bytes, which for a Write from Scan is at most MaxChunk.
int TransactionLog::ReadData(const Write& w, uint8_t* buffer)
{
    if (m_file.ReadAt(w.dataAt, buffer, w.length) != int64_t(w.length))
        return FileManagerError::ReadFailed;
    return 0;
}

// Looks at the head alone, without length or checksum, so true does not mean that the record is
// whole. A failed or short read, as at the end of the file, gives false.
bool TransactionLog::RecordAt(uint64_t at)
{
    uint8_t head[RecordHeadSize];
    if (m_file.ReadAt(at, head, RecordHeadSize) != int64_t(RecordHeadSize))
        return false;
    uint32_t type = Get32(head + HeadTypeAt);
    return (type == TypeWrite || type == TypeCommit) && Get32(head + HeadGenerationAt) == m_generation;
}

// Old records stay in the file but no longer match the generation. Until the caller writes a new
// control block, ReadState sees the old one's generation and puts the end at RecordStart.
int TransactionLog::Reset()
{
    ++m_generation;
    // After 0xFFFFFFFF the counter wraps to 0, which is what zero-filled space holds as its
    // generation, so 0 is passed over.
    if (m_generation == 0)
        m_generation = 1;
    int rc = WriteHeader();
    if (rc == 0)
        rc = m_file.Sync();
    return rc;
}
