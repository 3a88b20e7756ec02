/*
 * Ties table and index files to the general file layer: it derives their path from a description,
 * writes and checks their header, and sets header size, record size and record count on opening.
 * On closing it rewrites the header, and for a table file first recounts the records and relinks
 * the deleted ones. Direct changes are bracketed by two calls: StepAside makes the data store
 * empty its log and let go of the files, and ReadAnew makes it drop what it holds afterwards. Both
 * go to the host when one is attached, otherwise to the StoreFolder of this process.
 */
#include "FileTM.h"

#include "DataBase.h"
#include "File.h"
#include "FileManager.h"
#include "MaintenanceLibrary.h"
#include "StoreFolder.h"
#include "StoreFormat.h"

#include <algorithm>
#include <vector>

using namespace StoreFormat;

// Keeps the pointer, not a copy, so the description must outlive this object. A null description
// is accepted here and refused by fm_makepath; the header methods need one that is not null.
FileTM::FileTM(const FileTMDescription* description) : m_desc(description)
{
    headersize = description && description->index ? long(IndexHeaderSize) : long(DataHeaderSize);
    recordsize = description && description->index ? long(PageSize) : (description ? description->recordLength : 0);
}

int FileTM::fm_makepath(std::string& p)
{
    if (!m_desc || m_desc->index < 0 || m_desc->index > MaxIndices || m_desc->fileset < 0) {
        FileManager::SetError(FileManagerError::InvalidArgument, "invalid table file description");
        return FileManagerError::InvalidArgument;
    }
    // Index 0 is the table file and takes the folder of kind 0; index 3, for example, takes the
    // folder of kind 1.
    int kind = m_desc->index == 0 ? 0 : 1;
    p = FileManager::JoinPath(FileManager::JoinPath(FileManager::GetPath(kind), FilesetFolderName(m_desc->fileset)),
                              FileName(m_desc->table, m_desc->version, m_desc->index));
    return 0;
}

std::string FileTM::DataFolder() const
{
    return FileManager::GetPath(0);
}

int FileTM::fm_createheader(File& file)
{
    FileHeader h;
    h.kind = uint8_t(m_desc->index);
    h.fileset = uint16_t(m_desc->fileset);
    h.table = m_desc->table;
    h.version = uint8_t(m_desc->version);
    // A table description without a record length gets 5 bytes, the least that holds the status
    // byte and the four-byte link of a deleted record.
    h.recordSize = m_desc->index ? PageSize : uint32_t(m_desc->recordLength > 0 ? m_desc->recordLength : 5);
    h.headerSize = m_desc->index ? IndexHeaderSize : DataHeaderSize;
    h.count = m_desc->index ? 1 : 0;
    h.freeHead = -1;
    // The whole header area is written, zero-filled behind the encoded fields, so that the first
    // record can follow directly at headerSize.
    std::vector<uint8_t> page(h.headerSize, 0);
    EncodeHeader(h, page.data());
    headersize = long(h.headerSize);
    recordsize = long(h.recordSize);
    file.SetRecordCount(long(h.count));
    return file.WriteAt(0, page.data(), page.size());
}

int FileTM::fm_checkheader(File& file)
{
    uint8_t head[HeaderBytes];
    int64_t size = file.Size();
    if (size < int64_t(HeaderBytes) || file.ReadAt(0, head, sizeof head) != 0) {
        FileManager::ClearError();
        FileManager::SetError(FileManagerError::Damaged, "the file has no whole header: " + file.GetPath());
        return FileManagerError::Damaged;
    }
    FileHeader h;
    int rc = DecodeHeader(head, h);
    if (rc) {
        FileManager::SetError(
            rc, (rc == FileManagerError::Foreign ? "not a table or index file: " : "damaged file header: ") +
                    file.GetPath());
        return rc;
    }
    // A record length of 0 in the description accepts the size in the header. Otherwise both must
    // agree: 120 described against 121 in the file is refused as Foreign.
    if (h.kind != m_desc->index || h.table != m_desc->table || h.version != m_desc->version ||
        (m_desc->index == 0 && m_desc->recordLength > 0 && int(h.recordSize) != m_desc->recordLength)) {
        FileManager::SetError(FileManagerError::Foreign,
                              "the file belongs to another table or layout: " + file.GetPath());
        return FileManagerError::Foreign;
    }
    m_recordSizeFromHeader = long(h.recordSize);
    return 0;
}

int FileTM::fm_openinit(File& file)
{
    uint8_t head[HeaderBytes];
    FileHeader h;
    int64_t size = file.Size();
    // The order matters: the header is decoded only after a full read, and h is used below only
    // when all three tests passed.
    bool good = size >= int64_t(HeaderBytes) && file.ReadAt(0, head, sizeof head) == 0 && DecodeHeader(head, h) == 0;
    FileManager::ClearError();
    if (good) {
        headersize = long(h.headerSize);
        recordsize = long(h.recordSize);
        long fits = size > headersize ? long((size - headersize) / recordsize) : 0;
        // A table file's count is capped by the whole records the file has room for: a header
        // count of 10 with room for 8 and a half gives 8. An index file's count is taken as it
        // stands.
        file.SetRecordCount(m_desc->index ? long(h.count) : std::min<long>(long(h.count), fits));
        return 0;
    }
    // Unchecked opening of a damaged file: the layout of the description.
    headersize = m_desc->index ? long(IndexHeaderSize) : long(DataHeaderSize);
    recordsize = m_desc->index ? long(PageSize) : (m_desc->recordLength > 0 ? m_desc->recordLength : 5);
    file.SetRecordCount(size > headersize ? long((size - headersize) / recordsize) : 0);
    return 0;
}

// Starts from the header in the file, or from the description and the sizes set on opening when
// that cannot be decoded. An index file skips the recount, so a header that decoded keeps its
// count and marker.
int FileTM::fm_beforeclose(File& file)
{
    uint8_t head[HeaderBytes];
    FileHeader h;
    if (file.ReadAt(0, head, sizeof head) != 0 || DecodeHeader(head, h) != 0) {
        FileManager::ClearError();
        h = FileHeader();
        h.kind = uint8_t(m_desc->index);
        h.fileset = uint16_t(m_desc->fileset);
        h.table = m_desc->table;
        h.version = uint8_t(m_desc->version);
        h.recordSize = uint32_t(recordsize);
        h.headerSize = uint32_t(headersize);
        h.freeHead = -1;
        h.indexMarker = head[94];
        h.oldLayout = head[3];
    }
    if (m_desc->index == 0) {
        // Records written directly: count them, rebuild the free list, and let the store
        // rebuild the indices.
        h.count = uint32_t(file.GetRecordCount());
        h.live = 0;
        h.freeHead = -1;
        // Records are read (and, where the free list changes, written back) a megabyte at a time.
        const uint32_t perChunk = uint32_t(std::max<long>(1, (1 << 20) / recordsize));
        // With 100-byte records a chunk holds 10485 of them; the minimum of 1 keeps the loop
        // advancing when a record is larger than a megabyte.
        std::vector<uint8_t> chunk(size_t(perChunk) * size_t(recordsize));
        int32_t lastFree = -1;
        bool whole = true;
        for (uint32_t first = 0; whole && first < h.count; first += perChunk) {
            const uint32_t n = std::min(perChunk, h.count - first);
            const uint64_t at = uint64_t(headersize) + uint64_t(first) * uint64_t(recordsize);
            const size_t bytes = size_t(n) * size_t(recordsize);
            if (file.ReadAt(at, chunk.data(), bytes) != 0)
                break;
            bool changed = false;
            for (uint32_t i = 0; i < n; ++i) {
                uint8_t* rec = chunk.data() + size_t(i) * size_t(recordsize);
                // Bit 0 of the status byte marks a deleted record, whose bytes 1 to 4 hold the
                // number of the deleted record before it. With records 1 and 3 of 0 to 4 deleted,
                // record 1 gets -1, record 3 gets 1, freeHead becomes 3 and live 3. lastFree
                // carries over from chunk to chunk, so the chain spans the file.
                if (rec[0] & 1) {
                    if (recordsize >= 5 && Get32(rec + 1) != uint32_t(lastFree)) {
                        Put32(rec + 1, uint32_t(lastFree));
                        changed = true;
                    }
                    lastFree = int32_t(first + i);
                } else {
                    ++h.live;
                }
            }
            if (changed && file.WriteAt(at, chunk.data(), bytes) != 0)
                whole = false;
        }
        h.freeHead = recordsize >= 5 ? lastFree : -1;
        h.indexMarker = 0;
    }
    EncodeHeader(h, head);
    return file.WriteAt(0, head, sizeof head);
}

int FileTM::IsText()
{
    return 0;
}

// A nonzero result means that the store did not step aside, and the change must not go ahead.
int FileTM::fm_beforechange(File&)
{
    return StepAside(DataFolder(), FileManager::GetPath(1));
}

void FileTM::fm_afterchange(File&)
{
    ReadAnew(DataFolder());
}

int FileTM::StepAside(const std::string& dataFolder, const std::string& indexFolder)
{
    if (const HostLink* host = DataBase::GetHost()) {
        int rc = host->beforeDirectChange(dataFolder.c_str(), indexFolder.c_str());
        if (rc)
            DataBase::PullHostError();
        return rc;
    }
    // Everything the log holds goes into the files first, and the store lets go of them. When
    // that cannot be done (this thread holds the writer lock in a transaction of its own, or
    // another program does not let go), the direct change does not happen.
    int rc = 0;
    // Open rather than FindOpen, as the log has to be emptied even when this process has not
    // opened the folder yet.
    StoreFolder* folder = StoreFolder::Open(dataFolder, indexFolder, rc);
    if (!folder)
        return rc ? rc : FileManagerError::OpenFailed;
    return folder->DropFilesAndBuffers();
}

// Counterpart of StepAside, called once the change is done. It returns nothing and clears the
// error state, so a failure to drop the buffers is not reported to the caller. Without a host, a
// folder that is not open here is left alone.
void FileTM::ReadAnew(const std::string& dataFolder)
{
    if (const HostLink* host = DataBase::GetHost())
        host->afterDirectChange(dataFolder.c_str());
    else if (StoreFolder* folder = StoreFolder::FindOpen(dataFolder))
        folder->DropFilesAndBuffers();
    FileManager::ClearError();
}
