#pragma once
// LogWriter: the log of the two services (the worker writes "TDWLog" files, the database
// server "TDSLog" files).
//
// Levels (one bit per line): 1 error, 2 warning, 4 information, 8 detail. A line goes to the
// Windows event log when the caller allows it and its level has a bit in the event-log mask,
// and to the current log file when its level has a bit in the file-log mask.
//
// Files: <folder>\<prefix><n>.Log, or .Lo<i> for instance i of 1 to 9 (an instance never
// looks at another instance's files). The first line that reaches the file part opens a file:
// the newest file of the folder (by creation time, else last access, else last write time)
// is continued while it is smaller than the maximum size, else the next number is begun;
// numbers wrap to 0 at the maximum number of files, and a file begun anew is truncated. A
// line that makes the file reach the maximum size is still written in full; the file is then
// closed and the next line opens the next number.
//
// Line: "%02d.%02d.%04d %02d:%02d:%02d (%d) %s: %s\r\n" (day, month, year, hour, minute,
// second, thread id, "E", "W" or "I", text), written in binary mode.
//
// When a file cannot be opened, file logging stops (the file-log mask becomes 0) and the
// error "Can't create logfile!" goes to the event log. Close (or the destructor) closes the
// file; the next line opens one again by the same search.
//
// Threads: WriteLog may be called from any thread. The file part runs under the writer's
// own lock; the event-log report runs outside it.
#include "LogLevel.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

// The level of a line is a LogLevel (system/base). The event-log flag of WriteLog: ToEventLog
// lets the line reach the event log (by its mask), FileOnly keeps it out.
enum LogTarget : int { FileOnly = 0, ToEventLog = 1 };

class LogWriter {
public:
    explicit LogWriter(const char* prefix);
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Settings; the owner sets them before the first line (the masks may change later).
    std::atomic<int> eventMask{3};
    std::atomic<int> fileMask{3};
    std::string folder = ".\\Log";
    long maxFileSize = 1048576;
    int maxFiles = 10;
    int flushAlways = 1;
    int instance = 0;   // 0, or 1 to 9

    void WriteLog(int level, const char* text, int toEventLog);
    // One event-log entry on the registered source; nothing when there is none.
    void ReportLogEvent(int level, const char* text);

    // The event source (RegisterEventSourceA with that name); 0 when it was registered.
    int OpenEventSource(const char* name);
    void CloseEventSource();
    // Tests and hosts without an event log: every report goes to this function instead.
    void SetEventSink(std::function<void(int level, const std::string& text)> sink);

    void Close();
    // Whether a file is open now, and its size as counted.
    bool IsOpen();
    long GetFileBytes();

    // The name of log file n (folder included), and the pattern of this writer's files.
    std::string FileName(int number) const;
    std::string FilePattern() const;
    // "E" for level 1, "W" for 2, "I" for everything else.
    static const char* LevelLetter(int level);
    // The formatted line (without the line end).
    static std::string FormatLine(int day, int month, int year, int hour, int minute, int second,
                                  unsigned long threadId, int level, const char* text);

    // For the database's error callback (DataBase::SysVerwaltCallBackFunc) with data = the
    // writer: the text as an error, event log included.
    static void SysVerwaltCallBack(const char* text, void* data);

private:
    void OpenLogFile();
    std::string Extension() const;

    std::string m_prefix;
    std::recursive_mutex m_lock;
    std::FILE* m_file = nullptr;
    long m_bytes = 0;
    // The number that follows the file this writer closed when it was full (-1: none). The
    // folder's times may not tell the two files apart (their clock ticks coarsely), and the
    // full file must not be taken for the newest and its successor truncated.
    long m_nextNumber = -1;
    long m_number = 0;   // the number of the open file
    void* m_eventSource = nullptr;
    std::function<void(int, const std::string&)> m_sink;
};
