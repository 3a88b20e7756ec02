// The log writer's platform calls on Windows: GetLocalTime, GetCurrentThreadId, the folder
// search with FindFirstFileA, and the event log (RegisterEventSourceA, ReportEventA).
#include "LogPlatform.h"

#include <windows.h>

namespace LogPlatform {

LocalTime Now()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    t.milliseconds = st.wMilliseconds;
    t.dayOfWeek = st.wDayOfWeek;
    return t;
}

unsigned long CurrentThreadId()
{
    return GetCurrentThreadId();
}

namespace {
uint64_t Value(const FILETIME& t)
{
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}
}   // namespace

std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& pattern)
{
    std::vector<FoundFile> found;
    std::string search = folder;
    if (!search.empty() && search.back() != '\\' && search.back() != '/')
        search += "\\";
    search += pattern;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(search.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        FoundFile f;
        f.name = data.cFileName;
        f.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        uint64_t created = Value(data.ftCreationTime);
        uint64_t access = Value(data.ftLastAccessTime);
        uint64_t written = Value(data.ftLastWriteTime);
        f.time = created ? created : access ? access : written;
        // A file number that was reused after a wrap keeps its old creation time; the file
        // last written to is the one in use, so a later write counts too.
        if (written > f.time)
            f.time = written;
        found.push_back(f);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return found;
}

void* OpenEventSource(const char* name)
{
    return RegisterEventSourceA(nullptr, name);
}

void CloseEventSource(void* source)
{
    if (source)
        DeregisterEventSource(HANDLE(source));
}

void WriteEvent(void* source, int level, const char* text)
{
    if (!source)
        return;
    const char* strings[1] = {text};
    ReportEventA(HANDLE(source), WORD(level), 0, 1, nullptr, 1, 0, strings, nullptr);
}

}   // namespace LogPlatform
