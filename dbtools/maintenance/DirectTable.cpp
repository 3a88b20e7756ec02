/*
 * Works directly on table files: it describes a file to the framework, appends records in buffers
 * of about 1 MiB, copies whole files and turns memo values into chains of continuation records and
 * back. A value to be stored goes through MemoChain::Write into a RecordAppender, whose full
 * buffers reach WriteRecords on the calling thread or on a thread of the appender's own. Record
 * numbers are fixed when a record is appended, not when it is written, and the chains are linked
 * by them. Records are known to be in the file once Flush has returned 0 with no error before it.
 */
#include "DirectTable.h"

#include "Crc32.h"
#include "DataBase.h"
#include "FileManager.h"
#include "PlatformFile.h"
#include "StoreFormat.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using StoreFormat::Get16;
using StoreFormat::Get32;
using StoreFormat::Put16;
using StoreFormat::Put32;

namespace {
// The bytes of a continuation record before its part of the value: status, u16 mark 1, u16 the
// field's position, i32 the next continuation record.
constexpr long ChainHead = 9;
// Ends a chain, and stands for the first record in the descriptor of an empty value.
constexpr int32_t NoRecord = -1;
// 64 MiB. Write refuses a longer value, and Read calls a longer length Broken before reserving
// memory for it.
constexpr int32_t LongestMemo = 64 << 20;
// 1 MiB: the fill at which an appender hands its buffer on, and the piece size of CopyWholeFile.
constexpr size_t AppendBytes = 1 << 20;
}   // namespace

// m_info keeps to m_desc and m_file to m_info, so the members must stay declared in this order.
// All numbers but the table are narrowed to 16 bits; callers have to keep them in that range.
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

// The writing thread of an appender: one buffer at a time, handed over under the lock.
struct RecordAppender::WriteBehind {
    // Guards the fields below. While busy is set the writing thread reads records and first
    // without the lock, which works because HandOff changes them only when busy is clear.
    std::mutex lock;
    // Signalled in both directions, for a buffer handed over or a stop and for a finished write,
    // hence notify_all.
    std::condition_variable changed;
    std::vector<uint8_t> records;   // the buffer being written
    long first = 0;                 // its first record's number
    bool busy = false;              // records wait for or are in the write
    bool stop = false;
    // The first failed write's code and error. It stays: every later call fails with it, so
    // that no record is written behind a gap.
    int error = 0;
    std::unique_ptr<FileManagerError> why;
    std::thread thread;

    // 0 when every handed-over buffer is written, else the first error (into the slot).
    int Wait()
    {
        std::unique_lock<std::mutex> l(lock);
        changed.wait(l, [this] { return !busy; });
        return Report();
    }
    // Called with the lock held. The slot gets a copy, because why must remain for the next call's
    // report; a failure that left no error object gets a plain text instead.
    int Report()
    {
        if (error) {
            if (why)
                FileManager::PutError(new FileManagerError(*why));
            else
                FileManager::SetError(error, "write error");
        }
        return error;
    }
};

RecordAppender::RecordAppender(File& file, bool writeBehind)
    : m_file(file), m_size(file.GetRecordSize()), m_first(file.GetRecordCount())
{
    m_buffer.reserve(AppendBytes + size_t(m_size));
    if (!writeBehind)
        return;
    auto behind = std::make_unique<WriteBehind>();
    // The thread works through this pointer, since m_behind is set only after the thread has
    // started.
    WriteBehind* b = behind.get();
    try {
        b->thread = std::thread([this, b] {
            std::unique_lock<std::mutex> l(b->lock);
            for (;;) {
                b->changed.wait(l, [b] { return b->busy || b->stop; });
                // A stop counts only when no buffer waits, so one already handed over is still
                // written.
                if (!b->busy)
                    return;
                l.unlock();
                int rc = WriteRecords(b->records, b->first);
                // Taken out of the slot on the writing thread; Report puts a copy back on the
                // thread that asks.
                std::unique_ptr<FileManagerError> why = rc ? FileManager::TakeError() : nullptr;
                l.lock();
                if (rc && !b->error) {
                    b->error = rc;
                    b->why = std::move(why);
                }
                b->busy = false;
                b->changed.notify_all();
            }
        });
        m_behind = std::move(behind);
    } catch (...) {
        // No thread to be had: the appender writes as it goes.
    }
}

// The result of this last Flush is dropped, so a caller that must know whether its records were
// written calls Flush itself first. The join comes before the members used by the thread go away.
RecordAppender::~RecordAppender()
{
    Flush();
    if (m_behind) {
        {
            std::lock_guard<std::mutex> l(m_behind->lock);
            m_behind->stop = true;
        }
        m_behind->changed.notify_all();
        m_behind->thread.join();
    }
}

int RecordAppender::Append(const uint8_t* record)
{
    m_buffer.insert(m_buffer.end(), record, record + m_size);
    ++m_pending;
    return m_buffer.size() >= AppendBytes ? HandOff() : 0;
}

// A full buffer is handed on before the new record is added, not after it as in Append, since the
// caller still has to fill the returned bytes.
uint8_t* RecordAppender::AppendZeroed()
{
    if (m_buffer.size() >= AppendBytes && HandOff() != 0)
        return nullptr;
    const size_t at = m_buffer.size();
    m_buffer.resize(at + size_t(m_size));
    ++m_pending;
    return m_buffer.data() + at;
}

int RecordAppender::Flush()
{
    // HandOff may only have started the last write, so the wait for its end follows.
    int rc = HandOff();
    if (m_behind) {
        int waited = m_behind->Wait();
        if (rc == 0)
            rc = waited;
    }
    return rc;
}

// With a thread, m_first moves on before the write is done, so that Next keeps counting: with
// m_first 100 and 500 pending, Next is 600 before and after. Without a thread it moves only when
// the write succeeded. An error drops the buffer and voids the numbers given out for it, so the
// caller has to abandon the append.
int RecordAppender::HandOff()
{
    if (m_pending == 0)
        return m_behind ? m_behind->Wait() : 0;
    const long first = m_first;
    if (!m_behind) {
        int rc = WriteRecords(m_buffer, first);
        if (rc == 0)
            m_first += m_pending;
        m_pending = 0;
        m_buffer.clear();
        return rc;
    }
    m_first += m_pending;
    m_pending = 0;
    std::unique_lock<std::mutex> l(m_behind->lock);
    // One buffer at most is in the write; a caller that fills faster than the disk takes is held
    // here.
    m_behind->changed.wait(l, [this] { return !m_behind->busy; });
    if (int rc = m_behind->Report()) {
        m_buffer.clear();
        return rc;
    }
    m_behind->records.swap(m_buffer);
    m_behind->first = first;
    m_behind->busy = true;
    m_behind->changed.notify_all();
    // After the swap this is the buffer of the previous write; clear drops its records and keeps
    // its memory for refilling.
    m_buffer.clear();
    return 0;
}

int RecordAppender::WriteRecords(const std::vector<uint8_t>& records, long first)
{
    int rc = 0;
    if (m_file.pos(1, first, 0) < 0)
        rc = FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::WriteFailed;
    if (rc == 0)
        rc = m_file.multirecord(1, const_cast<char*>(reinterpret_cast<const char*>(records.data())),
                                long(records.size()));
    // The file is forced to the disk when it is complete: what is written now can go on its
    // way while the next records are made, so that the force finds little left to write.
    if (rc == 0) {
        m_file.startwriteback(uint64_t(m_file.GetHeaderSize()) + uint64_t(first) * uint64_t(m_size),
                              uint64_t(records.size()));
        // Raised only after a successful write: first 100 and 5000 bytes of 50-byte records give
        // 200.
        m_file.SetRecordCount(first + long(records.size()) / m_size);
    }
    return rc;
}

int CopyWholeFile(const std::string& from, const std::string& to)
{
    PlatformFile in, out;
    int rc = in.Open(from, PlatformFile::ReadOnly);
    if (rc == 0)
        rc = out.Open(to, PlatformFile::ReadWriteCreate);
    // An existing target longer than the source would otherwise keep its old tail.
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

// With records of 109 bytes the capacity is 100, so a value of 250 bytes needs 3 records, which
// give 100, 100 and 50 bytes, and the third must link to NoRecord. A chain that breaks off midway
// leaves the part read so far in value, so value counts only with Sound.
int Read(File& file, long recordSize, long count, int position, const uint8_t* d, std::string& value,
         std::vector<uint8_t>& rec)
{
    value.clear();
    int32_t first = int32_t(Get32(d));
    uint32_t crc = Get32(d + 4);
    int32_t length = int32_t(Get32(d + 8));
    // An all-zero descriptor reads as empty too. Length 0 with any other first record ends as
    // Broken, by the range check or by the link check after the loop.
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
            // The result alone reports the failure, so the slot is left empty.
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

// The links are computed ahead from Next, as the records follow one another: base 40 and 3 records
// give the links 41, 42 and -1. Nothing else may append to out meanwhile. The descriptor is filled
// last and stays untouched on an error.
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
    for (long i = 0; i < n; ++i) {
        uint8_t* rec = out.AppendZeroed();
        if (!rec)
            return FileManager::ep ? FileManager::ep->GetCode() : FileManagerError::WriteFailed;
        Put16(rec + 1, 1);
        Put16(rec + 3, uint16_t(position));
        Put32(rec + 5, i + 1 < n ? uint32_t(base + i + 1) : uint32_t(NoRecord));
        size_t at = size_t(i * capacity);
        size_t take = std::min<size_t>(size_t(capacity), value.size() - at);
        std::memcpy(rec + ChainHead, value.data() + at, take);
    }
    Put32(d, uint32_t(base));
    Put32(d + 4, Crc32(value.data(), value.size()));
    Put32(d + 8, uint32_t(value.size()));
    return 0;
}

}   // namespace MemoChain

namespace MendReport {

void Line(Maintenance::LineCallback callback, void* data, const std::string& text)
{
    if (callback)
        callback(text.c_str(), data);
}

// The slot is emptied even when there is no callback.
void ErrorLines(Maintenance::LineCallback callback, void* data)
{
    DataBase::PullHostError();
    std::unique_ptr<FileManagerError> error = FileManager::TakeError();
    if (error && callback)
        error->WriteDescription(callback, data);
}

}   // namespace MendReport
