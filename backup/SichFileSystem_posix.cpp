/*
 * Carries out the backup tool's file operations with POSIX calls and stdio. Find takes the pattern
 * apart with SichPath, reads the folder and filters the names with its own matcher, since the
 * system offers no Windows-like search. The other functions are thin wrappers that turn system
 * results into 0 or 1, a bool or a stream. No state is kept between calls, and a stream that is
 * handed out belongs to the caller.
 */
#include "SichFileSystem.h"

#include "SichPath.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SichFileSystem {
namespace {

// The Windows rules of a find pattern: "*" any run (also none), "?" one character, without
// regard to case; "*.*" and "*" take every name.
bool FindMatch(const char* name, const char* pattern)
{
    if (!*pattern)
        return !*name;
    if (*pattern == '*') {
        // The star is tried against each rest of the name, the empty one included, and the first
        // that fits wins. With several stars these trials nest, so the time grows quickly with
        // their number.
        for (const char* p = name;; ++p) {
            if (FindMatch(p, pattern + 1))
                return true;
            if (!*p)
                return false;
        }
    }
    if (!*name)
        return false;
    if (*pattern != '?' && SichPath::Upper(*pattern) != SichPath::Upper(*name))
        return false;
    return FindMatch(name + 1, pattern + 1);
}

}   // namespace

std::vector<SichFoundFile> Find(const std::string& pattern)
{
    std::vector<SichFoundFile> out;
    SichPathParts parts = SichPath::Split(pattern);
    std::string folder = parts.drive + parts.directory;
    std::string namePattern = parts.name + parts.extension;
    // FindMatch would insist on a dot, so "*.*" would miss a name such as "README".
    if (namePattern == "*.*")
        namePattern = "*";
    // Runs of stars cost nothing here but a slower match; a single one does the same.
    namePattern.erase(
        std::unique(namePattern.begin(), namePattern.end(), [](char a, char b) { return a == '*' && b == '*'; }),
        namePattern.end());
    // A pattern without a directory searches the current one. Otherwise the folder text still ends
    // in its separator, so a name can be appended directly below.
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        if (!FindMatch(e->d_name, namePattern.c_str()))
            continue;
        SichFoundFile f;
        f.name = e->d_name;
        // The type comes from stat, which follows symbolic links: a link to a directory counts as
        // a directory.
        f.directory = IsDirectory(folder + f.name);
        out.push_back(f);
    }
    closedir(d);
    // readdir promises no order; sorting by name makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const SichFoundFile& a, const SichFoundFile& b) { return a.name < b.name; });
    return out;
}

char Separator()
{
    return '/';
}

int MakeDirectory(const std::string& path)
{
    // Makes one level only: the parent must exist already.
    return mkdir(path.c_str(), 0777) == 0 ? 0 : 1;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int Remove(const std::string& path)
{
    return unlink(path.c_str()) == 0 ? 0 : 1;
}

int Rename(const std::string& from, const std::string& to)
{
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : 1;
}

int CopyOneFile(const std::string& from, const std::string& to)
{
    FILE* in = fopen(from.c_str(), "rb");
    if (!in)
        return 1;
    FILE* out = fopen(to.c_str(), "wb");
    if (!out) {
        fclose(in);
        return 1;
    }
    std::vector<char> buffer(1 << 16);
    int rc = 0;
    for (;;) {
        size_t got = fread(buffer.data(), 1, buffer.size(), in);
        if (got && fwrite(buffer.data(), 1, got, out) != got)
            rc = 1;
        // A short read means the end of the file or an error; ferror below tells the two apart.
        if (got < buffer.size())
            break;
    }
    if (ferror(in))
        rc = 1;
    fclose(in);
    // The last buffered bytes are written here, so a full disk may show up only now.
    if (fclose(out) != 0)
        rc = 1;
    struct stat st;
    if (rc == 0 && stat(from.c_str(), &st) == 0) {
        // Like CopyFileA, the copy keeps the source's last-write time.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        // The result is ignored on purpose of the return value: a copy whose contents are complete
        // counts as done even if its times could not be set.
        utimensat(AT_FDCWD, to.c_str(), times, 0);
    }
    return rc;
}

bool GetWriteTime(const std::string& path, uint64_t& time)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    // Nanoseconds since 1970. The Windows build counts in another unit, so compare only values
    // from the same platform.
    time = uint64_t(st.st_mtim.tv_sec) * 1000000000ull + uint64_t(st.st_mtim.tv_nsec);
    return true;
}

// Nothing to clear: on POSIX, deleting depends on the rights to the directory, not on the file's
// own mode.
void ClearAttributes(const std::string&) {}

std::string Absolute(const std::string& path)
{
    // The current directory is merely put in front; "." and ".." parts stay as they are. If it
    // cannot be found out, the path comes back unchanged.
    if (!path.empty() && path[0] == '/')
        return path;
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer))
        return path;
    std::string cwd = buffer;
    if (cwd.empty() || cwd.back() != '/')
        cwd += '/';
    return cwd + path;
}

FILE* Open(const std::string& path, const char* mode)
{
    return fopen(path.c_str(), mode);
}

int Seek(FILE* file, int64_t offset, int whence)
{
    return fseeko(file, off_t(offset), whence);
}

int64_t Tell(FILE* file)
{
    return int64_t(ftello(file));
}

int Sync(FILE* file)
{
    // Order matters: fflush hands the stdio buffer to the system, and only then can fsync force it
    // to disk.
    if (fflush(file) != 0)
        return 1;
    return fsync(fileno(file)) == 0 ? 0 : 1;
}

FILE* CreateTemporary(std::string& path)
{
    const char* dir = getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/qusich-spool-XXXXXX";
    // mkstemp replaces the X characters in place, so it needs a writable, 0-terminated copy of the
    // name.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    int fd = mkstemp(buffer.data());
    if (fd < 0)
        return nullptr;
    path = buffer.data();
    FILE* f = fdopen(fd, "w+b");
    // Without a stream the caller has nothing to work with, so the file just created is closed and
    // deleted again.
    if (!f) {
        close(fd);
        unlink(path.c_str());
    }
    return f;
}

}   // namespace SichFileSystem
