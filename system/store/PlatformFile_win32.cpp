/*
 * Implements PlatformFile on Win32 with synchronous handles. Reads, writes and locks carry their
 * position in an OVERLAPPED structure, so no call depends on the handle's file pointer. Failures
 * become FileManagerError codes or -1, and most handle operations also keep the system's error
 * number in m_lastError. Open must succeed before the calls that use the handle; Close or the
 * destructor gives the handle back.
 */
#include "PlatformFile.h"

#include "FileManagerError.h"

#include <filesystem>
#include <windows.h>

namespace {
HANDLE H(void* h)
{
    return static_cast<HANDLE>(h);
}
}   // namespace

PlatformFile::~PlatformFile()
{
    Close();
}

int PlatformFile::Open(const std::string& path, OpenMode mode)
{
    // An object can be opened again: the old handle is released first, and after a failed open the
    // object stays closed.
    Close();
    m_path = path;
    DWORD access = mode == ReadOnly ? GENERIC_READ : (GENERIC_READ | GENERIC_WRITE);
    DWORD disposition = mode == ReadWriteCreate ? OPEN_ALWAYS : OPEN_EXISTING;
    // Sharing for delete lets the file be renamed or removed while this handle is open. Other
    // openers may read and write too, so exclusion between them rests on TryLock.
    HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        m_lastError = int(GetLastError());
        if (m_lastError == ERROR_FILE_NOT_FOUND || m_lastError == ERROR_PATH_NOT_FOUND)
            return FileManagerError::FileMissing;
        return FileManagerError::OpenFailed;
    }
    m_handle = h;
    return 0;
}

void PlatformFile::Close()
{
    if (H(m_handle) != INVALID_HANDLE_VALUE)
        CloseHandle(H(m_handle));
    // The invalid value marks the object closed, so a second Close, or the destructor after it,
    // does nothing.
    m_handle = INVALID_HANDLE_VALUE;
}

bool PlatformFile::IsOpen() const
{
    return H(m_handle) != INVALID_HANDLE_VALUE;
}

// Reads until n bytes are there or the file ends. A result below n means end of file, not an
// error; -1 is the error.
int64_t PlatformFile::ReadAt(uint64_t offset, void* buffer, size_t n)
{
    size_t done = 0;
    while (done < n) {
        OVERLAPPED ov = {};
        uint64_t at = offset + done;
        // The 64-bit position is split into two halves: 0x100000010 gives Offset 0x10 and
        // OffsetHigh 1.
        ov.Offset = DWORD(at & 0xFFFFFFFFu);
        ov.OffsetHigh = DWORD(at >> 32);
        // ReadFile takes a 32-bit length, so a large request goes in steps of at most 1 GiB; 2.5
        // GiB takes at least three calls.
        DWORD chunk = n - done > 0x40000000u ? 0x40000000u : DWORD(n - done);
        DWORD got = 0;
        if (!ReadFile(H(m_handle), static_cast<char*>(buffer) + done, chunk, &got, &ov)) {
            DWORD e = GetLastError();
            if (e == ERROR_HANDLE_EOF)
                break;
            m_lastError = int(e);
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return int64_t(done);
}

const int PlatformFile::FaultError = 1117;   // ERROR_IO_DEVICE

int PlatformFile::WritePieces(uint64_t offset, const Piece* pieces, size_t count)
{
    if (count > 1) {
        // Windows gathers only into unbuffered files of whole aligned pages: the pieces are
        // joined first.
        const std::vector<uint8_t> bytes = Joined(pieces, count);
        const Piece joined{bytes.data(), bytes.size()};
        // The call with a single piece skips this branch, so the recursion ends after one step.
        return WritePieces(offset, &joined, 1);
    }
    // No pieces, or one empty piece, leaves n at 0: nothing is written and the call succeeds.
    const char* buffer = count ? static_cast<const char*>(pieces[0].data) : nullptr;
    const size_t n = count ? pieces[0].size : 0;
    size_t done = 0;
    while (done < n) {
        OVERLAPPED ov = {};
        uint64_t at = offset + done;
        ov.Offset = DWORD(at & 0xFFFFFFFFu);
        ov.OffsetHigh = DWORD(at >> 32);
        DWORD chunk = n - done > 0x40000000u ? 0x40000000u : DWORD(n - done);
        DWORD put = 0;
        if (!WriteFile(H(m_handle), buffer + done, chunk, &put, &ov) || put == 0) {
            m_lastError = int(GetLastError());
            return FileManagerError::WriteFailed;
        }
        done += put;
    }
    return 0;
}

int64_t PlatformFile::Size()
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(H(m_handle), &size)) {
        m_lastError = int(GetLastError());
        return -1;
    }
    return int64_t(size.QuadPart);
}

// Sets the end of file directly, without moving the handle's file pointer; a size beyond the
// present end makes the file longer.
int PlatformFile::Truncate(uint64_t size)
{
    FILE_END_OF_FILE_INFO info;
    info.EndOfFile.QuadPart = LONGLONG(size);
    if (!SetFileInformationByHandle(H(m_handle), FileEndOfFileInfo, &info, sizeof info)) {
        m_lastError = int(GetLastError());
        return FileManagerError::WriteFailed;
    }
    return 0;
}

int PlatformFile::Sync()
{
    // The hook is asked before the switch, so a requested failure is reported even while flushing
    // is turned off.
    if (SyncFault fault = GetSyncFault())
        if (fault(m_path) != 0)
            return FileManagerError::FlushFailed;
    if (SyncDisabled())
        return 0;
    if (!FlushFileBuffers(H(m_handle))) {
        m_lastError = int(GetLastError());
        return FileManagerError::FlushFailed;
    }
    return 0;
}

int PlatformFile::DataSync()
{
    // Has no cheaper flush of its own here, so the hook and the switch apply just as in Sync.
    return Sync();
}

void PlatformFile::StartWriteBack(uint64_t, uint64_t)
{
    // Windows writes a file's dirty pages behind on its own; there is nothing to start.
}

// Never waits: 0 means the lock is held, 1 that another lock is in the way, and other values are
// errors. Only the 1 is worth a later retry, and it leaves m_lastError alone.
int PlatformFile::TryLock(uint64_t offset, uint64_t length, bool exclusive)
{
    OVERLAPPED ov = {};
    ov.Offset = DWORD(offset & 0xFFFFFFFFu);
    ov.OffsetHigh = DWORD(offset >> 32);
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(H(m_handle), flags, 0, DWORD(length & 0xFFFFFFFFu), DWORD(length >> 32), &ov))
        return 0;
    DWORD e = GetLastError();
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING)
        return 1;
    m_lastError = int(e);
    return FileManagerError::OpenFailed;
}

// Windows releases only a range that was locked exactly so: offset and length must be those given
// to TryLock, not a part of them.
int PlatformFile::Unlock(uint64_t offset, uint64_t length)
{
    OVERLAPPED ov = {};
    ov.Offset = DWORD(offset & 0xFFFFFFFFu);
    ov.OffsetHigh = DWORD(offset >> 32);
    if (!UnlockFileEx(H(m_handle), 0, DWORD(length & 0xFFFFFFFFu), DWORD(length >> 32), &ov)) {
        m_lastError = int(GetLastError());
        return FileManagerError::OpenFailed;
    }
    return 0;
}

// A new lock on a range this handle already holds does not change the kind of the old one, so
// going from shared to exclusive takes an Unlock first.
bool PlatformFile::LocksConvert()
{
    return false;
}

bool PlatformFile::Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int PlatformFile::Remove(const std::string& path)
{
    if (DeleteFileA(path.c_str()))
        return 0;
    DWORD e = GetLastError();
    // 1 tells the caller that there was nothing to remove, apart from a real failure.
    return (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? 1 : FileManagerError::WriteFailed;
}

int PlatformFile::Rename(const std::string& from, const std::string& to)
{
    // An existing target is replaced, and the call returns only after the move has reached the
    // disk. Without the flag that allows copying, a move to another volume fails.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    DWORD e = GetLastError();
    return (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? FileManagerError::FileMissing
                                                                    : FileManagerError::WriteFailed;
}

int PlatformFile::HardLink(const std::string& from, const std::string& to)
{
    // CreateHardLinkA takes the new name first, the reverse of this method's order.
    if (CreateHardLinkA(to.c_str(), from.c_str(), nullptr))
        return 0;
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
        return FileManagerError::FileMissing;
    return e == ERROR_ALREADY_EXISTS ? FileManagerError::FileExists : FileManagerError::WriteFailed;
}

int PlatformFile::MakeDirectory(const std::string& path)
{
    if (path.empty())
        return 0;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // A directory that exists already leaves ec clear and so counts as success.
    return ec ? FileManagerError::WriteFailed : 0;
}

int PlatformFile::SyncDirectory(const std::string&)
{
    return 0;   // NTFS makes a new name durable with the file's own flush
}

// Brings different spellings of a path to one form, so that they compare equal: "C:/Data/Store/"
// becomes "c:\data\store". Only the letters A to Z are lowered; an empty path means the current
// directory.
std::string PlatformFile::Absolute(const std::string& path)
{
    char buffer[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.empty() ? "." : path.c_str(), sizeof buffer, buffer, nullptr);
    // When the buffer is too small, the call returns the size it needs, which is not below the
    // buffer's size; the path then goes back unchanged.
    if (n == 0 || n >= sizeof buffer)
        return path;
    std::string s(buffer, n);
    for (char& c : s) {
        if (c == '/')
            c = '\\';
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    // Stops at three characters so that a drive's root such as "c:\" keeps its backslash.
    while (s.size() > 3 && s.back() == '\\')
        s.pop_back();
    return s;
}
