#pragma once
// StoreFile: one table or index file of a data folder as this process sees it: its handle, its
// committed header, and the header as the holder of the writer lock sees it (with the changes
// of commits on their way into the files). Its folder (StoreFolder) reads and writes its pages.
#include "CheckedMutex.h"
#include "PageCache.h"
#include "PlatformFile.h"
#include "StoreFormat.h"
#include "TransactionLog.h"

#include <cstdint>
#include <string>

class StoreFolder;

// One table or index file of a folder.
class StoreFile {
public:
    StoreFile(StoreFolder* folder, const FileIdentity& id, std::string path, uint32_t recordSize, uint32_t headerSize,
              uint32_t number);

    StoreFolder* const folder;
    const FileIdentity id;
    const std::string path;
    const uint32_t recordSize;   // record size in the file (index files: the page size)
    const uint32_t headerSize;
    const uint32_t number;   // process-wide number, the page cache's key

    // Reads a page from the disk; beyond the end (or without a file) it is zeros.
    int LoadPage(uint32_t page, Page& out);
    // Writes bytes at an offset, making the file when it is missing.
    int WriteAt(uint64_t offset, const uint8_t* data, size_t n);
    // Writes the pieces one after another from an offset, making the file when it is missing.
    int WriteGather(uint64_t offset, const PlatformFile::Piece* pieces, size_t count);
    int Sync();
    void CloseHandle();
    int Exists();

    // The header as committed (a missing or empty file has a fresh one).
    int CommittedHeader(StoreFormat::FileHeader& out);
    void SetCommittedHeader(const StoreFormat::FileHeader& h);
    // Bytes of the file that the committed header covers (0 for a file not on the disk).
    int CommittedExtent(uint64_t& bytes);
    // The same as the holder of the writer lock sees them: with the changes of commits that are
    // in the log but not yet in the files.
    int WriterHeader(StoreFormat::FileHeader& out);
    int WriterExtent(uint64_t& bytes);
    static uint64_t Extent(const StoreFormat::FileHeader& h);
    void InvalidateHeader();
    StoreFormat::FileHeader FreshHeader() const;

private:
    friend class StoreFolder;
    int OpenLocked(bool create);
    void SetPendingHeader(const StoreFormat::FileHeader& h, uint64_t commit);
    // Commit number commit is in the files: its header becomes the committed one.
    void ApplyPendingHeader(const StoreFormat::FileHeader& h, uint64_t commit);
    void DropPendingHeader();
    CheckedMutex m_lock;
    PlatformFile m_io;
    int m_open = 0;   // 0 not open, 1 read-write, 2 read-only
    bool m_headerValid = false;
    bool m_headerOnDisk = false;
    StoreFormat::FileHeader m_header;
    bool m_pendingValid = false;
    uint64_t m_pendingCommit = 0;
    StoreFormat::FileHeader m_pendingHeader;
};
