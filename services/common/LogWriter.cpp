/*
 * Writes each log line to an event target, a numbered file, or both, as two bit masks decide.
 * WriteLog makes its event report before taking the lock; under the lock it opens a file through
 * OpenLogFile when none is open, appends the line and closes the file once it is full. A null
 * m_file therefore means that the next line must open one. m_nextNumber carries the successor of a
 * full file over to that opening and replaces the folder search once.
 */
#include "LogWriter.h"

#include "LogPlatform.h"

#include <cstdlib>
#include <cstring>

namespace {
#ifdef _WIN32
const char* const kSeparator = "\\";
#else
const char* const kSeparator = "/";
#endif
}   // namespace

LogWriter::LogWriter(const char* prefix) : m_prefix(prefix ? prefix : "") {}

LogWriter::~LogWriter()
{
    Close();
    CloseEventSource();
}

const char* LogWriter::LevelLetter(int level)
{
    // The lowest bit wins: level 3 gives "E", while 4 and 8 both give "I".
    if (level & 1)
        return "E";
    if (level & 2)
        return "W";
    return "I";
}

std::string LogWriter::FormatLine(int day, int month, int year, int hour, int minute, int second,
                                  unsigned long threadId, int level, const char* text)
{
    // The buffer holds just the fixed head; the text is appended to the string afterwards, so its
    // length has no limit here.
    char head[64];
    std::snprintf(head, sizeof head, "%02d.%02d.%04d %02d:%02d:%02d (%d) %s: ", day, month, year, hour, minute, second,
                  int(threadId), LevelLetter(level));
    std::string line = head;
    line += text ? text : "";
    return line;
}

std::string LogWriter::Extension() const
{
    if (instance >= 1)
        return ".Lo" + std::to_string(instance);
    return ".Log";
}

std::string LogWriter::FileName(int number) const
{
    std::string name = m_prefix + std::to_string(number) + Extension();
    if (folder.empty())
        return name;
    std::string path = folder;
    char last = path.back();
    if (last != '\\' && last != '/')
        path += kSeparator;
    return path + name;
}

std::string LogWriter::FilePattern() const
{
    return m_prefix + "*" + Extension();
}

int LogWriter::OpenEventSource(const char* name)
{
    CloseEventSource();
    m_eventSource = LogPlatform::OpenEventSource(name);
    return m_eventSource ? 0 : -1;
}

void LogWriter::CloseEventSource()
{
    if (m_eventSource)
        LogPlatform::CloseEventSource(m_eventSource);
    m_eventSource = nullptr;
}

void LogWriter::SetEventSink(std::function<void(int, const std::string&)> sink)
{
    // Stored without the lock, and reports read it without one too, so it must be set before other
    // threads log.
    m_sink = std::move(sink);
}

void LogWriter::ReportLogEvent(int level, const char* text)
{
    // A sink takes precedence: with one set, an open event source gets nothing.
    if (m_sink) {
        m_sink(level, text ? text : "");
        return;
    }
    if (m_eventSource)
        LogPlatform::WriteEvent(m_eventSource, level, text ? text : "");
}

void LogWriter::OpenLogFile()
{
    std::vector<LogPlatform::FoundFile> files = LogPlatform::FindFiles(folder, FilePattern());
    const LogPlatform::FoundFile* newest = nullptr;
    for (const LogPlatform::FoundFile& f : files)
        if (!newest || f.time > newest->time)
            newest = &f;
    long number = 0;
    bool fresh = true;
    // The number is used once and then reset, so later openings search the folder again.
    if (m_nextNumber >= 0) {
        number = m_nextNumber;
        m_nextNumber = -1;
    } else if (newest) {
        // The number is what follows the prefix, up to the first point.
        std::string digits = newest->name.substr(m_prefix.size());
        // With prefix "TDWLog", "TDWLog12.Log" leaves "12.Log", which is cut to "12"; without
        // digits atol gives 0.
        size_t point = digits.find('.');
        if (point != std::string::npos)
            digits.resize(point);
        number = std::atol(digits.c_str());
        if (number < 0)
            number = 0;
        // At the default maximum a file of 1048575 bytes is continued and one of 1048576 starts
        // the next number. A negative maximum counts as 0, which makes every file full.
        if (newest->size >= (uint64_t(1) << 32) || newest->size >= uint64_t(maxFileSize < 0 ? 0 : maxFileSize)) {
            ++number;
        } else {
            fresh = false;
        }
    }
    // With maxFiles 10, number 9 is followed by 0, and the old file 0 is truncated. This also
    // catches a found file whose number lies beyond the limit.
    if (number >= maxFiles) {
        number = 0;
        fresh = true;
    }
    m_number = number;
    std::string name = FileName(int(number));
    m_file = std::fopen(name.c_str(), fresh ? "wb" : "ab");
    if (!m_file) {
        // The mask must be cleared before the call below: the nested WriteLog then returns at its
        // mask test instead of trying to open the file again without end.
        fileMask = 0;
        WriteLog(LogError, "Can't create logfile!", ToEventLog);
        return;
    }
    // The position after opening for append is not guaranteed to be the end, so it is moved there
    // to read the size already present.
    std::fseek(m_file, 0, SEEK_END);
    long at = std::ftell(m_file);
    m_bytes = at < 0 ? 0 : at;
}

void LogWriter::WriteLog(int level, const char* text, int toEventLog)
{
    if (!text)
        text = "";
    if (toEventLog && (level & eventMask.load()))
        ReportLogEvent(level, text);
    if (!(level & fileMask.load()))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_file)
        OpenLogFile();
    if (!m_file)
        return;
    LogPlatform::LocalTime t = LogPlatform::Now();
    std::string line =
        FormatLine(t.day, t.month, t.year, t.hour, t.minute, t.second, LogPlatform::CurrentThreadId(), level, text);
    line += "\r\n";
    size_t written = std::fwrite(line.data(), 1, line.size(), m_file);
    m_bytes += long(written);
    if (flushAlways)
        std::fflush(m_file);
    // m_bytes keeps the full file's size until the next opening. The successor may equal maxFiles
    // here; OpenLogFile wraps it.
    if (m_bytes >= maxFileSize) {
        std::fclose(m_file);
        m_file = nullptr;
        m_nextNumber = m_number + 1;
    }
}

void LogWriter::Close()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_bytes = 0;
    // Forgetting the successor makes the next line choose its file by the folder search.
    m_nextNumber = -1;
}

bool LogWriter::IsOpen()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_file != nullptr;
}

long LogWriter::GetFileBytes()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_bytes;
}

void LogWriter::SysVerwaltCallBack(const char* text, void* data)
{
    if (data)
        static_cast<LogWriter*>(data)->WriteLog(LogError, text, ToEventLog);
}
