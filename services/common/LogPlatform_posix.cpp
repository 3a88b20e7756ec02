// The log writer's platform calls for the native build: local time, the thread's id, the
// files of a folder with their birth (else access, else modification) times. There is no
// event log here.
#include "LogPlatform.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cctype>

namespace LogPlatform {

LocalTime Now()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    time_t seconds = tv.tv_sec;
    tm local;
    localtime_r(&seconds, &local);
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.milliseconds = int(tv.tv_usec / 1000);
    t.dayOfWeek = local.tm_wday;
    return t;
}

unsigned long CurrentThreadId()
{
#ifdef SYS_gettid
    return (unsigned long)syscall(SYS_gettid);
#else
    return (unsigned long)getpid();
#endif
}

namespace {
bool Matches(const char* pattern, const char* name)
{
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char* at = name;; ++at) {
                if (Matches(pattern + 1, at))
                    return true;
                if (!*at)
                    return false;
            }
        }
        if (!*name || std::tolower((unsigned char)*pattern) != std::tolower((unsigned char)*name))
            return false;
    }
    return *name == 0;
}

uint64_t Nanoseconds(const statx_timestamp& t)
{
    return uint64_t(t.tv_sec) * 1000000000u + t.tv_nsec;
}
}   // namespace

std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& pattern)
{
    std::vector<FoundFile> found;
    std::string dir = folder.empty() ? "." : folder;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return found;
    while (dirent* e = readdir(d)) {
        if (!Matches(pattern.c_str(), e->d_name))
            continue;
        std::string path = dir + "/" + e->d_name;
        struct statx sx;
        if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0 || !S_ISREG(sx.stx_mode))
            continue;
        FoundFile f;
        f.name = e->d_name;
        f.size = sx.stx_size;
        uint64_t birth = (sx.stx_mask & STATX_BTIME) ? Nanoseconds(sx.stx_btime) : 0;
        uint64_t access = Nanoseconds(sx.stx_atime);
        uint64_t written = Nanoseconds(sx.stx_mtime);
        f.time = birth ? birth : access ? access : written;
        // A file number that was reused after a wrap keeps its old birth time; the file last
        // written to is the one in use, so a later write counts too.
        if (written > f.time)
            f.time = written;
        found.push_back(f);
    }
    closedir(d);
    return found;
}

void* OpenEventSource(const char*)
{
    return nullptr;
}

void CloseEventSource(void*) {}

void WriteEvent(void*, int, const char*) {}

}   // namespace LogPlatform
