/*
 * Reads and writes one file on disk, either as fixed-length records behind a header or as lines of
 * text, with a FileInfo supplying the path, the sizes and the hooks around each change. Two
 * positions are kept: m_words[1] is the record that >> and << use next, and m_bytePos is the byte
 * where text and multirecord go on. pos() moves both where it can. Reads of records pass through
 * an optional buffer, which each write empties. Errors are recorded in FileManager, so after the
 * stream operators, which return the file itself, the caller has to look there.
 */
#include "File.h"

#include "FileInfo.h"
#include "FileManager.h"
#include "StoreFormat.h"

#include <algorithm>
#include <cstring>

namespace {
// Records the error and hands the code back, so a caller can report and return in one statement.
int Fail(int code, const std::string& text)
{
    FileManager::SetError(code, text);
    return code;
}
// Accepts both kinds of slash; a bare file name gives an empty text.
std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
}   // namespace

File::File(FileInfo* info) : m_info(info) {}

// close() may call the hooks of m_info, so the FileInfo must outlive this object. An error while
// closing is lost here; call close() directly to see it.
File::~File()
{
    close();
}

// Runs again for each open, create, del and rename, so a description whose path has changed takes
// effect at the next of these calls. An error of fm_makepath is passed on as it is.
int File::Prepare()
{
    if (!m_info)
        return Fail(FileManagerError::InvalidArgument, "a file without a description");
    m_path.clear();
    int rc = m_info->fm_makepath(m_path);
    if (rc == 0 && m_path.empty())
        rc = Fail(FileManagerError::InvalidArgument, "the file description gives no path");
    return rc;
}

// At least 1, because pos() divides by it.
long File::GetRecordSize() const
{
    return m_info && m_info->recordsize > 0 ? m_info->recordsize : 1;
}
long File::GetHeaderSize() const
{
    return m_info ? m_info->headersize : 0;
}

int File::open(short access, short, short check)
{
    close();
    int rc = Prepare();
    if (rc)
        return rc;
    m_writable = access != 0;
    // Asked before the file is opened, so a refusal leaves the file untouched.
    if (m_writable && (rc = m_info->fm_beforechange(*this)) != 0) {
        m_writable = 0;
        return rc;
    }
    rc = m_io.Open(m_path, m_writable ? PlatformFile::ReadWrite : PlatformFile::ReadOnly);
    if (rc)
        return Fail(rc, rc == FileManagerError::FileMissing ? "the file does not exist: " + m_path
                                                            : "cannot open " + m_path);
    m_written = 0;
    m_words[0] = m_words[1] = 0;
    m_bytePos = 0;
    m_bufferBytes = 0;
    if (check && (rc = m_info->fm_checkheader(*this)) != 0) {
        m_io.Close();
        return rc;
    }
    if ((rc = m_info->fm_openinit(*this)) != 0) {
        m_io.Close();
        return rc;
    }
    // Set after the hooks, which receive this object and could have moved the position.
    m_bytePos = uint64_t(GetHeaderSize());
    return 0;
}

// Leaves the file closed; call open() to work with it. Existing contents are lost.
int File::create()
{
    close();
    int rc = Prepare();
    if (rc || (rc = m_info->fm_beforechange(*this)) != 0)
        return rc;
    PlatformFile::MakeDirectory(ParentOf(m_path));
    rc = m_io.Open(m_path, PlatformFile::ReadWriteCreate);
    if (rc)
        return Fail(rc, "cannot make " + m_path);
    if ((rc = m_io.Truncate(0)) != 0) {
        m_io.Close();
        return Fail(rc, "cannot empty " + m_path);
    }
    m_count = 0;
    // WriteAt refuses to write unless this is set, so it must come before fm_createheader.
    m_writable = 1;
    rc = m_info->fm_createheader(*this);
    if (rc == 0 && m_io.Sync() != 0)
        rc = Fail(FileManagerError::FlushFailed, "cannot flush " + m_path);
    m_io.Close();
    m_writable = 0;
    m_info->fm_afterchange(*this);
    return rc;
}

int File::del()
{
    close();
    int rc = Prepare();
    if (rc || (rc = m_info->fm_beforechange(*this)) != 0)
        return rc;
    // The result is kept until fm_afterchange has run, so the hook gets its call whether or not
    // the removal worked.
    rc = PlatformFile::Remove(m_path);
    m_info->fm_afterchange(*this);
    if (rc == 1)
        return Fail(FileManagerError::FileMissing, "the file does not exist: " + m_path);
    if (rc)
        return Fail(rc, "cannot delete " + m_path);
    return 0;
}

// target only supplies the new path; the hooks called are those of this file's own description.
// That description isn't changed, so a later open() asks it for the path again.
int File::rename(FileInfo& target)
{
    close();
    int rc = Prepare();
    if (rc)
        return rc;
    std::string to;
    // The new path is worked out first, so a failure there comes before fm_beforechange announces
    // anything.
    if ((rc = target.fm_makepath(to)) != 0 || (rc = m_info->fm_beforechange(*this)) != 0)
        return rc;
    PlatformFile::MakeDirectory(ParentOf(to));
    rc = PlatformFile::Rename(m_path, to);
    m_info->fm_afterchange(*this);
    if (rc)
        return Fail(rc, "cannot rename " + m_path + " to " + to);
    return 0;
}

// The order matters: fm_beforeclose runs while the file is still open and writable, the flush then
// covers what it wrote, and fm_afterchange comes once the file is closed. The file is closed even
// when a step fails, and the first error is returned. On a file that isn't open this does nothing,
// so a buffer set before open() stays in place.
int File::close()
{
    if (!m_io.IsOpen())
        return 0;
    int rc = 0;
    if (m_written) {
        rc = m_info->fm_beforeclose(*this);
        if (m_io.Sync() != 0 && rc == 0)
            rc = Fail(FileManagerError::FlushFailed, "cannot flush " + m_path);
    }
    m_io.Close();
    if (m_writable)
        m_info->fm_afterchange(*this);
    m_writable = 0;
    m_written = 0;
    m_buffer.clear();
    m_bufferBytes = 0;
    return rc;
}

// Doesn't run fm_beforeclose and leaves m_written set, so close() still does its full work later.
int File::sync()
{
    if (!m_io.IsOpen())
        return Fail(FileManagerError::NotAllowed, "the file is not open");
    if (m_written && m_io.Sync() != 0)
        return Fail(FileManagerError::FlushFailed, "cannot flush " + m_path);
    return 0;
}

long File::pos(short unit, long offset, short whence)
{
    if (!m_io.IsOpen()) {
        Fail(FileManagerError::NotAllowed, "the file is not open");
        return -1;
    }
    // In record units whence 0 counts from the first record, 1 from the current one and any other
    // value from the end. With a header of 100 bytes and records of 50, record 3 lies at byte 100
    // + 3 * 50 = 250. A position past the end is accepted here and refused by >> or <<.
    if (unit == 1 && !m_info->IsText()) {
        long base = whence == 0 ? 0 : (whence == 1 ? m_words[1] : m_count);
        long to = base + offset;
        if (to < 0) {
            Fail(FileManagerError::OutOfRange, "position before the first record");
            return -1;
        }
        m_words[1] = to;
        m_bytePos = uint64_t(GetHeaderSize()) + uint64_t(to) * uint64_t(GetRecordSize());
        return to;
    }
    int64_t size = m_io.Size();
    int64_t base = whence == 0 ? 0 : (whence == 1 ? int64_t(m_bytePos) : size);
    int64_t to = base + offset;
    if (to < 0) {
        Fail(FileManagerError::OutOfRange, "position before the start of the file");
        return -1;
    }
    m_bytePos = uint64_t(to);
    // Rounds down to the record that holds the byte: with the same sizes, byte 270 gives record 3.
    // >> then reads that record from its start. A position inside the header leaves the record
    // number as it was.
    if (to >= GetHeaderSize())
        m_words[1] = long((to - GetHeaderSize()) / GetRecordSize());
    return long(to);
}

// Word 1 is the current record, so assigning to it steers the next >> or << of a record file.
// m_bytePos doesn't follow; use pos() before multirecord. The mask keeps the index within 0 to 3.
long& File::operator[](int word)
{
    return m_words[word & 3];
}

int File::ReadAt(uint64_t offset, void* buffer, size_t n)
{
    if (!m_buffer.empty() && n <= m_buffer.size()) {
        // Reloads from the wanted offset when the piece isn't wholly in the buffer, which suits
        // reading forward. With a buffer of 4096 bytes and records of 100 from offset 0, the piece
        // at 4000 would end at 4100, so the buffer is filled again from 4000. Pieces larger than
        // the buffer are read directly.
        if (offset < m_bufferAt || offset + n > m_bufferAt + m_bufferBytes) {
            int64_t got = m_io.ReadAt(offset, m_buffer.data(), m_buffer.size());
            if (got < 0)
                return Fail(FileManagerError::ReadFailed, "read error in " + m_path);
            m_bufferAt = offset;
            // Near the end of the file fewer bytes arrive than the buffer holds, so the real count
            // is kept and the test below finds a record that is cut off.
            m_bufferBytes = size_t(got);
        }
        if (offset + n <= m_bufferAt + m_bufferBytes) {
            std::memcpy(buffer, m_buffer.data() + (offset - m_bufferAt), n);
            return 0;
        }
        return Fail(FileManagerError::ReadFailed, "the file ends early: " + m_path);
    }
    int64_t got = m_io.ReadAt(offset, buffer, n);
    if (got < 0)
        return Fail(FileManagerError::ReadFailed, "read error in " + m_path);
    if (size_t(got) < n)
        return Fail(FileManagerError::ReadFailed, "the file ends early: " + m_path);
    return 0;
}

int File::WriteAt(uint64_t offset, const void* buffer, size_t n)
{
    if (!m_writable)
        return Fail(FileManagerError::NotAllowed, "the file is open for reading only: " + m_path);
    // Emptied before the write, so that a later read can't return old bytes, even if the write
    // fails halfway.
    m_bufferBytes = 0;
    int rc = m_io.WriteAt(offset, buffer, n);
    if (rc)
        return Fail(rc, "write error in " + m_path);
    return 0;
}

int64_t File::Size()
{
    return m_io.Size();
}

// A size of 0 or less turns buffering off; larger requests are limited to 16 MiB. close() drops
// the buffer of an open file, so it must be set again afterwards.
int File::setbuffer(long size)
{
    m_bufferBytes = 0;
    if (size <= 0) {
        m_buffer.clear();
        return 0;
    }
    m_buffer.assign(size_t(std::min<long>(size, 1 << 24)), 0);
    return 0;
}

File& File::operator>>(char* buffer)
{
    if (!buffer)
        return *this;
    if (!m_io.IsOpen()) {
        Fail(FileManagerError::NotAllowed, "the file is not open");
        return *this;
    }
    // For text the caller's buffer must hold 1024 bytes: up to 1023 characters and the closing 0.
    // The rest of a longer line is read and dropped, so the next call starts at the next line. The
    // line end isn't handed over.
    if (m_info->IsText()) {
        buffer[0] = 0;
        int64_t size = m_io.Size();
        if (int64_t(m_bytePos) >= size) {
            Fail(FileManagerError::OutOfRange, "end of " + m_path);
            return *this;
        }
        size_t n = 0;
        char c;
        while (int64_t(m_bytePos) < size && m_io.ReadAt(m_bytePos, &c, 1) == 1) {
            ++m_bytePos;
            if (c == '\n')
                break;
            if (c != '\r' && n < 1023)
                buffer[n++] = c;
        }
        buffer[n] = 0;
        return *this;
    }
    long rec = m_words[1];
    if (rec < 0 || rec >= m_count) {
        Fail(FileManagerError::OutOfRange, "record " + std::to_string(rec) + " beyond the end of " + m_path);
        return *this;
    }
    uint64_t at = uint64_t(GetHeaderSize()) + uint64_t(rec) * uint64_t(GetRecordSize());
    if (ReadAt(at, buffer, size_t(GetRecordSize())) == 0) {
        // Both positions advance only after a good read, so a failed one can be tried again at the
        // same record.
        m_words[1] = rec + 1;
        m_bytePos = at + uint64_t(GetRecordSize());
    }
    return *this;
}

File& File::operator<<(const char* buffer)
{
    if (!buffer)
        return *this;
    if (!m_io.IsOpen()) {
        Fail(FileManagerError::NotAllowed, "the file is not open");
        return *this;
    }
    if (m_info->IsText()) {
        // Writes the text up to its 0 byte and adds no line end; the caller includes it.
        size_t n = std::strlen(buffer);
        if (WriteAt(m_bytePos, buffer, n) == 0) {
            m_bytePos += n;
            m_written = 1;
        }
        return *this;
    }
    long rec = m_words[1];
    // Unlike reading, the position equal to m_count is allowed and appends a record. Anything
    // beyond is refused, as it would leave a gap of records that were not written.
    if (rec < 0 || rec > m_count) {
        Fail(FileManagerError::OutOfRange, "record " + std::to_string(rec) + " beyond the end of " + m_path);
        return *this;
    }
    uint64_t at = uint64_t(GetHeaderSize()) + uint64_t(rec) * uint64_t(GetRecordSize());
    if (WriteAt(at, buffer, size_t(GetRecordSize())) == 0) {
        if (rec == m_count)
            ++m_count;
        m_words[1] = rec + 1;
        m_bytePos = at + uint64_t(GetRecordSize());
        m_written = 1;
    }
    return *this;
}

// Moves length bytes, not records, at m_bytePos. The record number isn't changed, so a following
// >> or << goes on from m_words[1] and not from where this ended.
int File::multirecord(int write, char* buffer, long length)
{
    if (!m_io.IsOpen())
        return Fail(FileManagerError::NotAllowed, "the file is not open");
    if (length < 0 || !buffer)
        return Fail(FileManagerError::InvalidArgument, "multirecord without a buffer");
    int rc = write ? WriteAt(m_bytePos, buffer, size_t(length)) : ReadAt(m_bytePos, buffer, size_t(length));
    if (rc == 0) {
        m_bytePos += uint64_t(length);
        if (write)
            m_written = 1;
    }
    return rc;
}

// Gives 0 to 255, or -1 for an offset outside the header, a failed read or a file that isn't open,
// without recording an error.
int File::getheaderbyte(long offset)
{
    if (!m_io.IsOpen() || offset < 0 || offset >= GetHeaderSize())
        return -1;
    uint8_t b;
    if (m_io.ReadAt(uint64_t(offset), &b, 1) != 1)
        return -1;
    return b;
}

int File::setheaderbyte(long offset, int value)
{
    if (!m_io.IsOpen() || offset < 0 || offset >= GetHeaderSize())
        return Fail(FileManagerError::InvalidArgument, "no such header byte in " + m_path);
    uint8_t head[StoreFormat::HeaderBytes];
    // A header that starts with TDF carries a checksum over itself, so changing one byte means
    // writing the whole block with a new sum. Other headers, and bytes behind that block, are
    // written singly.
    bool tm = GetHeaderSize() >= long(StoreFormat::HeaderBytes) &&
              m_io.ReadAt(0, head, sizeof head) == int64_t(sizeof head) && head[0] == 'T' && head[1] == 'D' &&
              head[2] == 'F';
    if (tm && offset < long(StoreFormat::HeaderBytes)) {
        head[offset] = uint8_t(value);
        // Must follow the change above, as the sum covers the new byte. A value aimed at the
        // checksum's own bytes is overwritten here.
        StoreFormat::Put32(head + 124, StoreFormat::HeaderChecksum(head));
        return WriteAt(0, head, sizeof head);
    }
    uint8_t b = uint8_t(value);
    return WriteAt(uint64_t(offset), &b, 1);
}
