#pragma once
// The few platform calls of the log writer: local time, thread id, the files of the log
// folder with their times and sizes, and the Windows event log. LogPlatform_win32.cpp holds
// the Windows version, LogPlatform_posix.cpp the one for the native build (which has no event
// log: there the source never opens and reports go nowhere).
#include <cstdint>
#include <string>
#include <vector>

namespace LogPlatform {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0, dayOfWeek = 0;
};
LocalTime Now();
unsigned long CurrentThreadId();

struct FoundFile {
    std::string name;   // the file name without its folder
    // The time that decides which file is the newest: the creation time, else (when that is
    // zero) the last access, else the last write, raised to the last write when that is later
    // (a truncated, reused file keeps its creation time); in the platform's units.
    uint64_t time = 0;
    uint64_t size = 0;
};
// Every plain file of the folder whose name matches the pattern; the pattern holds one "*"
// (any run of characters) and is compared without regard to case. The files come in the
// order the system lists them.
std::vector<FoundFile> FindFiles(const std::string& folder, const std::string& pattern);

// The event source of a program (RegisterEventSourceA); null when none could be had.
void* OpenEventSource(const char* name);
void CloseEventSource(void* source);
// One entry: type = level, category 0, event id 1, one insertion string.
void WriteEvent(void* source, int level, const char* text);

}   // namespace LogPlatform
