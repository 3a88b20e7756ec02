#include "PlatformFile.h"

#include "FileManagerError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

PlatformFile::~PlatformFile()
{
    Close();
}

int PlatformFile::Open(const std::string& path, OpenMode mode)
{
    Close();
    m_path = path;
    int flags = mode == ReadOnly ? O_RDONLY : O_RDWR;
    if (mode == ReadWriteCreate)
        flags |= O_CREAT;
#ifdef O_CLOEXEC
    flags |= O_CLOEXEC;
#endif
    m_fd = ::open(path.c_str(), flags, 0644);
    if (m_fd < 0) {
        m_lastError = errno;
        return errno == ENOENT ? FileManagerError::FileMissing : FileManagerError::OpenFailed;
    }
    return 0;
}

void PlatformFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool PlatformFile::IsOpen() const
{
    return m_fd >= 0;
}

int64_t PlatformFile::ReadAt(uint64_t offset, void* buffer, size_t n)
{
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(m_fd, static_cast<char*>(buffer) + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            return -1;
        }
        if (r == 0)
            break;
        done += size_t(r);
    }
    return int64_t(done);
}

namespace {

// Writes the pieces one after another from offset, up to 64 pieces a call; a short write goes
// on from the byte where it stopped. 0, or the system's error number.
int WriteAll(int fd, uint64_t offset, const PlatformFile::Piece* pieces, size_t count)
{
    constexpr int Batch = IOV_MAX < 64 ? IOV_MAX : 64;
    iovec io[Batch];
    size_t next = 0;
    while (next < count) {
        int n = 0;
        while (next < count && n < Batch) {
            if (pieces[next].size)
                io[n++] = {const_cast<void*>(pieces[next].data), pieces[next].size};
            ++next;
        }
        int first = 0;
        while (first < n) {
            ssize_t r = ::pwritev(fd, io + first, n - first, off_t(offset));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (r == 0)
                return ENOSPC;
            offset += uint64_t(r);
            for (size_t left = size_t(r); left > 0;) {
                if (left >= io[first].iov_len) {
                    left -= io[first].iov_len;
                    ++first;
                } else {
                    io[first].iov_base = static_cast<char*>(io[first].iov_base) + left;
                    io[first].iov_len -= left;
                    left = 0;
                }
            }
        }
    }
    return 0;
}

}   // namespace

const int PlatformFile::FaultError = EIO;

int PlatformFile::WritePieces(uint64_t offset, const Piece* pieces, size_t count)
{
    if (int e = WriteAll(m_fd, offset, pieces, count)) {
        m_lastError = e;
        return FileManagerError::WriteFailed;
    }
    return 0;
}

int64_t PlatformFile::Size()
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        m_lastError = errno;
        return -1;
    }
    return int64_t(st.st_size);
}

int PlatformFile::Truncate(uint64_t size)
{
    if (::ftruncate(m_fd, off_t(size)) != 0) {
        m_lastError = errno;
        return FileManagerError::WriteFailed;
    }
    return 0;
}

int PlatformFile::Sync()
{
    if (SyncFault fault = GetSyncFault())
        if (fault(m_path) != 0)
            return FileManagerError::FlushFailed;
    if (SyncDisabled())
        return 0;
    if (::fsync(m_fd) != 0) {
        m_lastError = errno;
        return FileManagerError::FlushFailed;
    }
    return 0;
}

void PlatformFile::StartWriteBack(uint64_t offset, uint64_t length)
{
    if (SyncDisabled() || !IsOpen())
        return;
#if defined(__linux__)
    ::sync_file_range(m_fd, off_t(offset), off_t(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)length;
#endif
}

int PlatformFile::DataSync()
{
    if (SyncFault fault = GetSyncFault())
        if (fault(m_path) != 0)
            return FileManagerError::FlushFailed;
    if (SyncDisabled())
        return 0;
#if defined(__linux__)
    if (::fdatasync(m_fd) != 0) {
#else
    if (::fsync(m_fd) != 0) {
#endif
        m_lastError = errno;
        return FileManagerError::FlushFailed;
    }
    return 0;
}

namespace {
// Locks of the open file (Linux's "open file description" locks) where the system has them:
// they belong to this PlatformFile as a Windows lock belongs to its handle, so that no other
// opening and closing of the same file in this process can let go of them, as it would of
// the classic record locks of the process.
#ifdef F_OFD_SETLK
constexpr int SetLockCommand = F_OFD_SETLK;
#else
constexpr int SetLockCommand = F_SETLK;
#endif
}   // namespace

int PlatformFile::TryLock(uint64_t offset, uint64_t length, bool exclusive)
{
    struct flock fl = {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = off_t(length);
    for (;;) {
        if (::fcntl(m_fd, SetLockCommand, &fl) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno == EACCES || errno == EAGAIN)
            return 1;
        m_lastError = errno;
        return FileManagerError::OpenFailed;
    }
}

int PlatformFile::Unlock(uint64_t offset, uint64_t length)
{
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = off_t(length);
    while (::fcntl(m_fd, SetLockCommand, &fl) != 0) {
        if (errno != EINTR) {
            m_lastError = errno;
            return FileManagerError::OpenFailed;
        }
    }
    return 0;
}

bool PlatformFile::LocksConvert()
{
    return true;
}

bool PlatformFile::Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int PlatformFile::Remove(const std::string& path)
{
    if (::unlink(path.c_str()) == 0)
        return 0;
    return errno == ENOENT ? 1 : FileManagerError::WriteFailed;
}

int PlatformFile::Rename(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    return errno == ENOENT ? FileManagerError::FileMissing : FileManagerError::WriteFailed;
}

int PlatformFile::HardLink(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) == 0)
        return 0;
    return errno == ENOENT ? FileManagerError::FileMissing
                           : (errno == EEXIST ? FileManagerError::FileExists : FileManagerError::WriteFailed);
}

int PlatformFile::MakeDirectory(const std::string& path)
{
    if (path.empty())
        return 0;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return ec ? FileManagerError::WriteFailed : 0;
}

int PlatformFile::SyncDirectory(const std::string& path)
{
    int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY);
    if (fd < 0)
        return FileManagerError::OpenFailed;
    int r = ::fsync(fd);
    ::close(fd);
    return r == 0 ? 0 : FileManagerError::FlushFailed;
}

std::string PlatformFile::Absolute(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path.empty() ? "." : path, ec);
    if (ec)
        return path;
    p = p.lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}
