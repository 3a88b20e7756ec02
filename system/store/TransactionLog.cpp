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
constexpr char Magic[8] = {'T', 'D', 'L', 'O', 'G', '0', '0', '1'};
constexpr uint32_t TypeBase = 0x544C0000u;
constexpr uint32_t TypeWrite = TypeBase | 1;
constexpr uint32_t TypeCommit = TypeBase | 2;
constexpr uint32_t HeadSize = 16;
constexpr uint32_t WriteFixed = 28;
constexpr uint32_t CommitSize = 16;
constexpr uint32_t MaxPayload = WriteFixed + TransactionLog::MaxChunk;

void PutRecordHead(uint8_t* p, uint32_t type, uint32_t generation, uint32_t payload)
{
    Put32(p, type);
    Put32(p + 4, generation);
    Put32(p + 8, payload);
    Put32(p + 12, 0);
}

void SealRecord(std::vector<uint8_t>& out, size_t start)
{
    uint8_t* p = out.data() + start;
    uint32_t payload = Get32(p + 8);
    uint32_t crc = Crc32(p, HeadSize + payload);
    Put32(p + 12, crc);
}
} // namespace

int TransactionLog::Open(const std::string& path)
{
    int rc = m_file.Open(path, PlatformFile::ReadWriteCreate);
    if (rc)
        return rc;
    m_size = m_file.Size();
    if (m_size < 0)
        return FileManagerError::ReadFailed;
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
    uint8_t head[512];
    if (m_file.ReadAt(0, head, sizeof head) != int64_t(sizeof head))
        return FileManagerError::ReadFailed;
    if (std::memcmp(head, Magic, 8) != 0 || Get32(head + 8) != 1)
        return FileManagerError::Foreign;
    if (Get32(head + 508) != Crc32(head, 508))
        return FileManagerError::Damaged;
    m_generation = Get32(head + 12);
    return 0;
}

void TransactionLog::Close()
{
    m_file.Close();
}

int TransactionLog::WriteHeader()
{
    uint8_t head[512] = {};
    std::memcpy(head, Magic, 8);
    Put32(head + 8, 1);
    Put32(head + 12, m_generation);
    Put32(head + 508, Crc32(head, 508));
    return m_file.WriteAt(0, head, sizeof head);
}

int TransactionLog::ReadControl(Control& c)
{
    uint8_t b[40];
    if (m_file.ReadAt(512, b, sizeof b) != int64_t(sizeof b))
        return FileManagerError::ReadFailed;
    c.counter = Get64(b);
    c.state = Get32(b + 8);
    c.fileEpoch = Get32(b + 12);
    c.end = Get64(b + 16);
    c.schemaCounter = Get64(b + 24);
    if (c.end < RecordStart || c.state > 1)
        return FileManagerError::Damaged;
    return 0;
}

int TransactionLog::WriteControl(const Control& c)
{
    uint8_t b[40] = {};
    Put64(b, c.counter);
    Put32(b + 8, c.state);
    Put32(b + 12, c.fileEpoch);
    Put64(b + 16, c.end);
    Put64(b + 24, c.schemaCounter);
    return m_file.WriteAt(512, b, sizeof b);
}

void TransactionLog::AddWrite(std::vector<uint8_t>& out, uint32_t generation, const FileIdentity& file, uint32_t recordSize,
                              uint32_t headerSize, uint64_t offset, const uint8_t* data, uint32_t length)
{
    while (length > 0) {
        uint32_t n = length > MaxChunk ? MaxChunk : length;
        size_t start = out.size();
        uint8_t head[HeadSize + WriteFixed];
        PutRecordHead(head, TypeWrite, generation, WriteFixed + n);
        uint8_t* q = head + HeadSize;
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

void TransactionLog::AddCommit(std::vector<uint8_t>& out, uint32_t generation, uint64_t sequence, uint32_t writes)
{
    size_t start = out.size();
    out.resize(start + HeadSize + CommitSize);
    uint8_t* p = out.data() + start;
    PutRecordHead(p, TypeCommit, generation, CommitSize);
    Put64(p + HeadSize, sequence);
    Put32(p + HeadSize + 8, writes);
    Put32(p + HeadSize + 12, 0);
    SealRecord(out, start);
}

int TransactionLog::Reserve(uint64_t need)
{
    int rc = 0;
    if (int64_t(need) > m_size) {
        int64_t current = m_file.Size();
        if (current < 0)
            return FileManagerError::ReadFailed;
        m_size = current;
    }
    m_growing = false;
    if (int64_t(need) > m_size) {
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
    return withSize ? m_file.Sync() : m_file.DataSync();
}

void TransactionLog::Invalidate(uint64_t start)
{
    // Make sure that nothing of this transaction can come back after a crash.
    uint8_t zero[HeadSize] = {};
    if (m_file.WriteAt(start, zero, sizeof zero) == 0)
        m_file.DataSync();
}

int TransactionLog::Scan(const std::function<int(const std::vector<Write>&)>& apply, uint64_t& validEnd)
{
    validEnd = RecordStart;
    int64_t size = m_file.Size();
    if (size < 0)
        return FileManagerError::ReadFailed;
    uint64_t at = RecordStart;
    std::vector<Write> pending;
    std::vector<uint8_t> payload;
    for (;;) {
        uint8_t head[HeadSize];
        if (at + HeadSize > uint64_t(size))
            break;
        if (m_file.ReadAt(at, head, HeadSize) != int64_t(HeadSize))
            return FileManagerError::ReadFailed;
        uint32_t type = Get32(head);
        uint32_t gen = Get32(head + 4);
        uint32_t len = Get32(head + 8);
        uint32_t crc = Get32(head + 12);
        if ((type != TypeWrite && type != TypeCommit) || gen != m_generation || len > MaxPayload ||
            at + HeadSize + len > uint64_t(size))
            break;
        payload.resize(len);
        if (len && m_file.ReadAt(at + HeadSize, payload.data(), len) != int64_t(len))
            return FileManagerError::ReadFailed;
        Put32(head + 12, 0);
        uint32_t actual = Crc32(head, HeadSize);
        actual = Crc32(payload.data(), len, actual);
        if (actual != crc)
            break;
        if (type == TypeWrite) {
            if (len < WriteFixed)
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
            w.dataAt = at + HeadSize + WriteFixed;
            if (w.length != len - WriteFixed || w.file.kind > StoreFormat::MaxIndices ||
                (w.headerSize != StoreFormat::DataHeaderSize && w.headerSize != StoreFormat::IndexHeaderSize) ||
                w.recordSize == 0 || w.offset > (uint64_t(1) << 42))
                break;
            pending.push_back(w);
        } else {
            if (len != CommitSize || Get32(payload.data() + 8) != pending.size())
                break;
            int rc = apply(pending);
            if (rc)
                return rc;
            pending.clear();
            validEnd = at + HeadSize + len;
        }
        at += HeadSize + len;
    }
    return 0;
}

int TransactionLog::ReadData(const Write& w, uint8_t* buffer)
{
    if (m_file.ReadAt(w.dataAt, buffer, w.length) != int64_t(w.length))
        return FileManagerError::ReadFailed;
    return 0;
}

bool TransactionLog::RecordAt(uint64_t at)
{
    uint8_t head[HeadSize];
    if (m_file.ReadAt(at, head, HeadSize) != int64_t(HeadSize))
        return false;
    uint32_t type = Get32(head);
    return (type == TypeWrite || type == TypeCommit) && Get32(head + 4) == m_generation;
}

int TransactionLog::Reset()
{
    ++m_generation;
    if (m_generation == 0)
        m_generation = 1;
    int rc = WriteHeader();
    if (rc == 0)
        rc = m_file.Sync();
    return rc;
}
