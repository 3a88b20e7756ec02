/*
 * Wraps one table or index file: it opens the handle on first use, reads and writes bytes, and
 * keeps the decoded header. Two headers may exist side by side, the committed one for readers and
 * a pending one that only the writer's functions look at. A pending header is set for a commit
 * number and later applied or dropped. m_lock guards the open state and both headers, and the
 * functions take it themselves, so they must not call one another while holding it; OpenLocked is
 * the exception.
 */
#include "StoreFile.h"

#include "FileManager.h"
#include "StoreFolder.h"
#include "StoreFolderInternal.h"

#include <cstring>

using namespace StoreFormat;
using namespace StoreFolderInternal;

StoreFile::StoreFile(StoreFolder* folder_, const FileIdentity& id_, std::string path_, uint32_t recordSize_,
                     uint32_t headerSize_, uint32_t number_)
    : folder(folder_), id(id_), path(std::move(path_)), recordSize(recordSize_), headerSize(headerSize_),
      number(number_)
{
}

// The caller holds m_lock. m_open is 0 for closed, 1 for read and write, 2 for read only. A
// missing file is reported as FileMissing unless create is set, so that callers can treat it as
// empty.
int StoreFile::OpenLocked(bool create)
{
    AssertHeld(m_lock);
    if (m_open)
        return 0;
    int rc = m_io.Open(path, PlatformFile::ReadWrite);
    if (rc == 0) {
        m_open = 1;
        return 0;
    }
    if (rc == FileManagerError::FileMissing) {
        if (!create)
            return rc;
        PlatformFile::MakeDirectory(ParentOf(path));
        rc = m_io.Open(path, PlatformFile::ReadWriteCreate);
        if (rc == 0) {
            m_open = 1;
            return 0;
        }
        return rc;
    }
    // Falls back to reading when write access is refused. The handle then stays read-only until
    // CloseHandle, even for a later call with create.
    if (!create && m_io.Open(path, PlatformFile::ReadOnly) == 0) {
        m_open = 2;
        return 0;
    }
    return rc;
}

// A missing file reads as zeros, and so does the part of a page beyond the end of the file. If
// 1000 bytes are read, the remaining 3096 are cleared.
int StoreFile::LoadPage(uint32_t page, Page& out)
{
    {
        std::lock_guard<CheckedMutex> lock(m_lock);
        int rc = OpenLocked(false);
        if (rc == FileManagerError::FileMissing) {
            out.fill(0);
            return 0;
        }
        if (rc)
            return Fail(rc, "cannot open " + path);
    }
    int64_t n = m_io.ReadAt(uint64_t(page) * PageSize, out.data(), PageSize);
    if (n < 0)
        return Fail(FileManagerError::ReadFailed, "read error in " + path);
    if (n < int64_t(PageSize))
        std::memset(out.data() + n, 0, PageSize - size_t(n));
    return 0;
}

int StoreFile::WriteAt(uint64_t offset, const uint8_t* data, size_t n)
{
    const PlatformFile::Piece piece{data, n};
    return WriteGather(offset, &piece, 1);
}

int StoreFile::WriteGather(uint64_t offset, const PlatformFile::Piece* pieces, size_t count)
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    int rc = OpenLocked(true);
    if (rc)
        return Fail(rc, "cannot open " + path + " for writing");
    // OpenLocked also returns 0 for a handle that is already open read-only, so write access is
    // checked separately.
    if (m_open != 1)
        return Fail(FileManagerError::OpenFailed, "no write access to " + path);
    rc = m_io.WriteGather(offset, pieces, count);
    if (rc)
        return Fail(rc, "write error in " + path);
    return 0;
}

int StoreFile::Sync()
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    int rc = OpenLocked(false);
    // A file that was never created has nothing to flush.
    if (rc == FileManagerError::FileMissing)
        return 0;
    if (rc)
        return rc;
    return m_io.Sync();
}

void StoreFile::CloseHandle()
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    m_io.Close();
    m_open = 0;
    // The file may be a different one at the next opening, so its header must be read and checked
    // again.
    m_headerValid = false;
}

int StoreFile::Exists()
{
    return PlatformFile::Exists(path) ? 1 : 0;
}

StoreFormat::FileHeader StoreFile::FreshHeader() const
{
    FileHeader h;
    h.kind = id.kind;
    h.fileset = id.fileset;
    h.table = id.table;
    h.version = id.version;
    h.recordSize = recordSize;
    h.headerSize = headerSize;
    h.count = id.kind == 0 ? 0 : 1;   // an index file's page 0 is its header
    h.freeHead = -1;
    return h;
}

// Returns the kept header or reads page 0 and checks it against this file's identity and layout. A
// missing or empty file gets a fresh header. Failures are not kept, so the next call checks again.
int StoreFile::CommittedHeader(FileHeader& out)
{
    int64_t size;
    {
        std::lock_guard<CheckedMutex> lock(m_lock);
        if (m_headerValid) {
            out = m_header;
            return 0;
        }
        int rc = OpenLocked(false);
        if (rc == FileManagerError::FileMissing)
            size = 0;
        else if (rc)
            return Fail(rc, "cannot open " + path);
        else
            size = m_io.Size();
    }
    FileHeader h;
    if (size <= 0) {
        h = FreshHeader();
    } else {
        PagePtr p;
        int rc = folder->ReadPage(this, 0, p);
        if (rc)
            return rc;
        rc = DecodeHeader(p->data(), h);
        if (rc == FileManagerError::Foreign)
            return Fail(rc, "not a table or index file of this database: " + path);
        if (rc)
            return Fail(rc, "damaged file header: " + path);
        if (h.kind != id.kind || h.table != id.table || h.version != id.version || h.recordSize != recordSize ||
            h.headerSize != headerSize)
            return Fail(FileManagerError::Foreign, "the file belongs to another table or layout: " + path);
        // For a table with a header of 512 bytes and 10 records of 100, the file needs 1512 bytes.
        // A longer file is accepted.
        uint64_t need =
            id.kind == 0 ? uint64_t(headerSize) + uint64_t(h.count) * recordSize : uint64_t(h.count) * PageSize;
        if (uint64_t(size) < need)
            return Fail(FileManagerError::Damaged, "the file is shorter than its header says: " + path);
    }
    std::lock_guard<CheckedMutex> lock(m_lock);
    m_header = h;
    m_headerValid = true;
    m_headerOnDisk = size > 0;
    out = h;
    return 0;
}

uint64_t StoreFile::Extent(const FileHeader& h)
{
    return h.kind == 0 ? uint64_t(h.headerSize) + uint64_t(h.count) * h.recordSize : uint64_t(h.count) * PageSize;
}

int StoreFile::CommittedExtent(uint64_t& bytes)
{
    FileHeader h;
    int rc = CommittedHeader(h);
    if (rc)
        return rc;
    std::lock_guard<CheckedMutex> lock(m_lock);
    // A fresh header exists only in memory. For an index its count of 1 would claim 4096 bytes, so
    // 0 is returned while nothing is on disk, and writers then start page 0 as a new page.
    bytes = m_headerOnDisk ? Extent(h) : 0;
    return 0;
}

void StoreFile::SetCommittedHeader(const FileHeader& h)
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    m_header = h;
    m_headerValid = true;
    m_headerOnDisk = true;
}

void StoreFile::InvalidateHeader()
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    m_headerValid = false;
}

int StoreFile::WriterHeader(FileHeader& out)
{
    {
        std::lock_guard<CheckedMutex> lock(m_lock);
        if (m_pendingValid) {
            out = m_pendingHeader;
            return 0;
        }
    }
    // CommittedHeader takes m_lock itself, which is why the block above ends first.
    return CommittedHeader(out);
}

int StoreFile::WriterExtent(uint64_t& bytes)
{
    {
        std::lock_guard<CheckedMutex> lock(m_lock);
        if (m_pendingValid) {
            bytes = Extent(m_pendingHeader);
            return 0;
        }
    }
    return CommittedExtent(bytes);
}

void StoreFile::SetPendingHeader(const FileHeader& h, uint64_t commit)
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    m_pendingHeader = h;
    m_pendingCommit = commit;
    m_pendingValid = true;
}

// The pending header is cleared only if it belongs to this commit. When commit 6 has already
// replaced the pending header of commit 5, applying 5 updates the committed header and leaves 6
// pending for the writer.
void StoreFile::ApplyPendingHeader(const FileHeader& h, uint64_t commit)
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    m_header = h;
    m_headerValid = true;
    m_headerOnDisk = true;
    if (m_pendingValid && m_pendingCommit == commit)
        m_pendingValid = false;
}

// Writers fall back to the committed header, which stays untouched.
void StoreFile::DropPendingHeader()
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    m_pendingValid = false;
}
