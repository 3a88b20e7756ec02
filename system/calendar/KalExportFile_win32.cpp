// KalExportFile on Windows.
#ifdef _WIN32
#include "KalExportFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

namespace KalExportFile {

namespace {
// Goes up with every attempt, so a retry after a taken name tries a new one. Being atomic, it
// never gives two threads the same number.
std::atomic<unsigned> g_counter{0};

std::string ErrnoText(const char* what, const std::string& path)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(errno);
}
}   // namespace

int CreateBeside(const std::string& target, std::string& tempPath, std::FILE*& file, std::string& error)
{
    file = nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = target + ".tdx" + std::to_string(unsigned(_getpid())) + "-" + std::to_string(g_counter++);
        // Binary mode keeps line ends as written, without turning LF into CR LF. _O_NOINHERIT
        // keeps the handle out of child processes, where it could hold the file open during the
        // later move.
        int fd =
            _open(tempPath.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = ErrnoText("cannot create", tempPath);
            return -1;
        }
        file = _fdopen(fd, "wb");
        if (!file) {
            error = ErrnoText("cannot open", tempPath);
            _close(fd);
            DeleteFileA(tempPath.c_str());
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
    file = nullptr;
    // fflush must come first, since _commit only writes out what has already left the stream's
    // buffer.
    if (std::fflush(f) != 0 || _commit(_fileno(f)) != 0) {
        error = ErrnoText("cannot write", tempPath);
        std::fclose(f);
        DeleteFileA(tempPath.c_str());
        return -1;
    }
    // The file is closed before the move, because Windows normally refuses to move or delete a
    // file that is still open this way.
    if (std::fclose(f) != 0) {
        error = ErrnoText("cannot close", tempPath);
        DeleteFileA(tempPath.c_str());
        return -1;
    }
    if (!MoveFileExA(tempPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // MoveFileExA reports through GetLastError and not errno, so ErrnoText does not fit here;
        // the code is read before DeleteFileA can replace it.
        error = "cannot replace \"" + target + "\": error " + std::to_string(unsigned(GetLastError()));
        DeleteFileA(tempPath.c_str());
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
        DeleteFileA(tempPath.c_str());
}

}   // namespace KalExportFile
#endif
