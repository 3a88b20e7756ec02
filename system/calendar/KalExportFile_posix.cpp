// KalExportFile on POSIX systems.
#ifndef _WIN32
#include "KalExportFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace KalExportFile {

namespace {
// Shared by all threads of the process; the atomic increment gives concurrent exports different
// names, and the process id separates running processes.
std::atomic<unsigned> g_counter{0};

// Reads errno, so it must be called before any cleanup call that could change it.
std::string ErrnoText(const char* what, const std::string& path)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(errno);
}
}   // namespace

int CreateBeside(const std::string& target, std::string& tempPath, std::FILE*& file, std::string& error)
{
    file = nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = target + ".tdx" + std::to_string(unsigned(getpid())) + "-" + std::to_string(g_counter++);
        // O_EXCL makes the call fail on an existing name instead of opening that file; only this
        // failure moves on to the next number.
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = ErrnoText("cannot create", tempPath);
            return -1;
        }
        file = ::fdopen(fd, "wb");
        if (!file) {
            error = ErrnoText("cannot open", tempPath);
            ::close(fd);
            ::unlink(tempPath.c_str());
            return -1;
        }
        return 0;
    }
    error = "cannot create a file beside \"" + target + "\"";
    return -1;
}

int Commit(std::FILE*& file, const std::string& tempPath, const std::string& target, std::string& error)
{
    std::FILE* f = file;
    // Cleared before anything can fail, so a later Discard does not close the stream a second
    // time.
    file = nullptr;
    // The order matters: fflush hands the buffered bytes to the system, and only then can fsync
    // bring them to the disk.
    if (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0) {
        error = ErrnoText("cannot write", tempPath);
        std::fclose(f);
        ::unlink(tempPath.c_str());
        return -1;
    }
    if (std::fclose(f) != 0) {
        error = ErrnoText("cannot close", tempPath);
        ::unlink(tempPath.c_str());
        return -1;
    }
    // Both names are in one folder, so the rename replaces the target in one step.
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
        error = ErrnoText("cannot replace", target);
        ::unlink(tempPath.c_str());
        return -1;
    }
    return 0;
}

void Discard(std::FILE*& file, const std::string& tempPath)
{
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    if (!tempPath.empty())
        ::unlink(tempPath.c_str());
}

}   // namespace KalExportFile
#endif
