#pragma once
// PlatformFile: one open file of the operating system with positional reads and writes,
// flushing to the disk and byte-range locks. The two implementations live in
// PlatformFile_posix.cpp (pread/pwrite, fsync/fdatasync, fcntl record locks) and
// PlatformFile_win32.cpp (ReadFile/WriteFile at an offset, FlushFileBuffers, LockFileEx).
//
// Locks belong to the open file (Linux's open-file-description locks; classic POSIX record
// locks, which belong to the process, where the system has no others) or to the handle
// (Windows); closing another opening of the same file leaves them alone. The data store keeps
// one PlatformFile per lock file and process and coordinates its threads itself. A lock range
// may lie beyond the end of the file.
//
// Results: 0 success; otherwise a FileManagerError code (the caller puts it into the error
// slot); LastSystemError gives the system's number of the last failure.
#include <cstdint>
#include <string>
#include <vector>

class PlatformFile {
public:
    enum OpenMode {
        ReadOnly = 0,
        ReadWrite = 1,
        ReadWriteCreate = 2,   // made when missing
    };

    PlatformFile() = default;
    ~PlatformFile();
    PlatformFile(const PlatformFile&) = delete;
    PlatformFile& operator=(const PlatformFile&) = delete;

    int Open(const std::string& path, OpenMode mode);
    void Close();
    bool IsOpen() const;

    // Reads up to n bytes at offset; returns the number read (less at the end of the file)
    // or -1 on an error.
    int64_t ReadAt(uint64_t offset, void* buffer, size_t n);
    // Writes all n bytes at offset; 0 or an error code.
    int WriteAt(uint64_t offset, const void* buffer, size_t n);
    // Writes the pieces one after another from offset, as WriteAt writes their bytes joined
    // (the write-fault hook sees that one write); 0 or an error code. POSIX gathers them in the
    // system call; Windows joins them first (its gathering wants unbuffered, aligned pages).
    struct Piece {
        const void* data;
        size_t size;
    };
    int WriteGather(uint64_t offset, const Piece* pieces, size_t count);
    int64_t Size();
    int Truncate(uint64_t size);
    // Forces the file's data and size to the disk.
    int Sync();
    // Forces the file's data to the disk; the size is forced only when it changed.
    int DataSync();
    // Starts writing the range's data to the disk without waiting for it, so that a later Sync
    // of a file written front to back finds little left to do. Only a hint: it forces nothing,
    // and where the system has no such call it does nothing.
    void StartWriteBack(uint64_t offset, uint64_t length);

    // Tries to lock the range once: 0 locked, 1 held by someone else, another code on an error.
    int TryLock(uint64_t offset, uint64_t length, bool exclusive);
    int Unlock(uint64_t offset, uint64_t length);
    // Whether a lock held can be changed between shared and exclusive in place (POSIX record
    // locks can; Windows locks must be released first).
    static bool LocksConvert();

    int LastSystemError() const { return m_lastError; }
    const std::string& GetPath() const { return m_path; }

    static bool Exists(const std::string& path);
    static int Remove(const std::string& path);                          // 0, or 1 when it did not exist
    static int Rename(const std::string& from, const std::string& to);   // replaces to
    // A second name for the file (a hard link; to must not exist): 0, or an error code when
    // the file system cannot (the caller copies then).
    static int HardLink(const std::string& from, const std::string& to);
    static int MakeDirectory(const std::string& path);   // with the missing parents
    static int SyncDirectory(const std::string& path);   // makes new names durable (POSIX)
    static std::string Absolute(const std::string& path);

    // Test hook, called before every write: it may shorten n (the first n bytes are written,
    // then the write fails, as on a full disk or a torn write) or answer nonzero (the write
    // fails before any byte). A null hook turns it off.
    using WriteFault = int (*)(const std::string& path, uint64_t offset, size_t& n);
    static void SetWriteFault(WriteFault hook);
    static WriteFault GetWriteFault();
    // Test hook, called before every Sync and DataSync: nonzero makes the flush fail (as on a
    // failing disk); it may also count or slow the flushes. A null hook turns it off.
    using SyncFault = int (*)(const std::string& path);
    static void SetSyncFault(SyncFault hook);
    static SyncFault GetSyncFault();
    // For fuzzing only: Sync and DataSync do nothing (nothing here survives a power cut then).
    static void SetSyncDisabled(bool disabled);
    static bool SyncDisabled();

private:
    // The platform's write of the pieces one after another from offset, without the write-fault
    // hook (Windows joins more than one piece first); 0 or an error code.
    int WritePieces(uint64_t offset, const Piece* pieces, size_t count);
    // The pieces' bytes joined.
    static std::vector<uint8_t> Joined(const Piece* pieces, size_t count);
    // The system's error number that an injected write fault leaves (EIO, ERROR_IO_DEVICE).
    static const int FaultError;

#ifdef _WIN32
    void* m_handle = reinterpret_cast<void*>(-1);
#else
    int m_fd = -1;
#endif
    int m_lastError = 0;
    std::string m_path;
};
