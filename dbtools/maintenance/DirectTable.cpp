#include "DirectTable.h"

#include "Crc32.h"
#include "DataBase.h"
#include "FileManager.h"
#include "PlatformFile.h"
#include "StoreFormat.h"

#include <algorithm>
#include <cstring>

using StoreFormat::Get16;
using StoreFormat::Get32;
using StoreFormat::Put16;
using StoreFormat::Put32;

namespace {
// The bytes of a continuation record before its part of the value: status, u16 mark 1, u16 the
// field's position, i32 the next continuation record.
constexpr long ChainHead = 9;
constexpr int32_t NoRecord = -1;
constexpr int32_t LongestMemo = 64 << 20;
constexpr size_t AppendBytes = 1 << 20;
} // namespace

DirectTableFile::DirectTableFile(int fileset, long table, int version, long recordSize, int index)
    : m_desc{int16_t(fileset), int32_t(table), int16_t(version), int16_t(recordSize), int16_t(index)}, m_info(&m_desc),
      m_file(&m_info)
{
}

std::string DirectTableFile::Path()
{
    std::string p;
    m_info.fm_makepath(p);
    return p;
}

RecordAppender::RecordAppender(File& file) : m_file(file), m_size(file.GetRecordSize()), m_first(file.GetRecordCount())
{
    m_buffer.reserve(AppendBytes + size_t(m_size));
}

RecordAppender::~RecordAppender()
{
    Flush();
}

int RecordAppender::Append(const uint8_t* record)
{
    m_buffer.insert(m_buffer.end(), record, record + m_size);
    ++m_pending;
    return m_buffer.size() >= AppendBytes ? Flush() : 0;
}

int RecordAppender::Flush()
{
    if (m_pending == 0)
        return 0;
    int rc = 0;
    if (m_file.pos(1, m_first, 0) < 0)
        rc = FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::WriteFailed;
    if (rc == 0)
        rc = m_file.multirecord(1, reinterpret_cast<char*>(m_buffer.data()), long(m_buffer.size()));
    if (rc == 0) {
        m_first += m_pending;
        m_file.SetRecordCount(m_first);
    }
    m_pending = 0;
    m_buffer.clear();
    return rc;
}

int CopyWholeFile(const std::string& from, const std::string& to)
{
    PlatformFile in, out;
    int rc = in.Open(from, PlatformFile::ReadOnly);
    if (rc == 0)
        rc = out.Open(to, PlatformFile::ReadWriteCreate);
    if (rc == 0)
        rc = out.Truncate(0);
    std::vector<char> buffer(AppendBytes);
    uint64_t at = 0;
    while (rc == 0) {
        int64_t got = in.ReadAt(at, buffer.data(), buffer.size());
        if (got < 0)
            rc = FileManagerError::ReadFailed;
        if (got <= 0)
            break;
        rc = out.WriteAt(at, buffer.data(), size_t(got));
        at += uint64_t(got);
    }
    if (rc == 0)
        rc = out.Sync();
    if (rc)
        FileManager::SetError(rc, "cannot copy " + from + " to " + to);
    return rc;
}

namespace MemoChain {

void Empty(uint8_t* d)
{
    Put32(d, uint32_t(NoRecord));
    Put32(d + 4, 0);
    Put32(d + 8, 0);
}

int Read(File& file, long recordSize, long count, int position, const uint8_t* d, std::string& value,
         std::vector<uint8_t>& rec)
{
    value.clear();
    int32_t first = int32_t(Get32(d));
    uint32_t crc = Get32(d + 4);
    int32_t length = int32_t(Get32(d + 8));
    if (length == 0 && (first == NoRecord || first == 0))
        return Sound;
    const long capacity = recordSize - ChainHead;
    if (length < 0 || length > LongestMemo || first < 0 || capacity <= 0)
        return Broken;
    // A chain holds exactly the records its value needs (so a cycle or a chain that runs on
    // ends here).
    const long need = (long(length) + capacity - 1) / capacity;
    value.reserve(size_t(length));
    rec.resize(size_t(recordSize));
    int32_t r = first;
    for (long step = 0; step < need; ++step) {
        if (r < 0 || r >= count)
            return Broken;
        uint64_t at = uint64_t(file.GetHeaderSize()) + uint64_t(r) * uint64_t(recordSize);
        if (file.ReadAt(at, rec.data(), rec.size()) != 0) {
            FileManager::ClearError();
            return ReadError;
        }
        if ((rec[0] & 1) || Get16(rec.data() + 1) != 1 || Get16(rec.data() + 3) != uint16_t(position))
            return Broken;
        long take = std::min<long>(capacity, long(length) - long(value.size()));
        value.append(reinterpret_cast<const char*>(rec.data() + ChainHead), size_t(take));
        r = int32_t(Get32(rec.data() + 5));
    }
    if (r != NoRecord || Crc32(value.data(), value.size()) != crc) {
        value.clear();
        return Broken;
    }
    return Sound;
}

int Write(RecordAppender& out, long recordSize, int position, const std::string& value, uint8_t* d)
{
    if (value.empty()) {
        Empty(d);
        return 0;
    }
    const long capacity = recordSize - ChainHead;
    if (capacity <= 0 || value.size() > size_t(LongestMemo)) {
        FileManager::SetError(FileManagerError::InvalidArgument, "the memo value does not fit the table's records");
        return FileManagerError::InvalidArgument;
    }
    const long n = (long(value.size()) + capacity - 1) / capacity;
    const long base = out.Next();
    std::vector<uint8_t> rec(static_cast<size_t>(recordSize));
    for (long i = 0; i < n; ++i) {
        std::fill(rec.begin(), rec.end(), 0);
        Put16(rec.data() + 1, 1);
        Put16(rec.data() + 3, uint16_t(position));
        Put32(rec.data() + 5, i + 1 < n ? uint32_t(base + i + 1) : uint32_t(NoRecord));
        size_t at = size_t(i * capacity);
        size_t take = std::min<size_t>(size_t(capacity), value.size() - at);
        std::memcpy(rec.data() + ChainHead, value.data() + at, take);
        if (int rc = out.Append(rec.data()))
            return rc;
    }
    Put32(d, uint32_t(base));
    Put32(d + 4, Crc32(value.data(), value.size()));
    Put32(d + 8, uint32_t(value.size()));
    return 0;
}

} // namespace MemoChain

namespace MendReport {

void Line(Maintenance::LineCallback callback, void* data, const std::string& text)
{
    if (callback)
        callback(text.c_str(), data);
}

void ErrorLines(Maintenance::LineCallback callback, void* data)
{
    DataBase::PullHostError();
    std::unique_ptr<FileManagerError> error = FileManager::TakeError();
    if (error && callback)
        error->WriteDescription(callback, data);
}

} // namespace MendReport
