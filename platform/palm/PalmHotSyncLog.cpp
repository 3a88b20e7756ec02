/*
 * Keeps HotSync log entries in one shared list and, while a path is set, also appends them to a
 * file. Writers and readers take the same mutex, so list and file follow the same order. The file
 * line carries the optional time stamp; the list keeps the bare text, which is what reading an
 * entry returns.
 */
#include "PalmHotSyncLog.h"
#include "PalmStandIn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct LogEntry {
    std::string text;
    int activity;
};

struct LogState {
    std::mutex lock;
    std::vector<LogEntry> entries;
    std::string file;
};

LogState& State()
{
    static LogState state;
    return state;
}

}   // namespace

extern "C" long LogAddEntry(const char* text, int activity, int timestamp)
{
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    std::string line = text ? text : "";
    if (timestamp) {
        std::time_t now = std::time(nullptr);
        char stamp[32] = {};
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &local);
        line = stamp + line;
    }
    s.entries.push_back({text ? text : "", activity});
    if (!s.file.empty()) {
        // Opening and closing per entry puts the line in the file before the call returns. If the
        // file can't be opened, the entry still stays in memory and the result is still 0.
        if (FILE* f = std::fopen(s.file.c_str(), "ab")) {
            std::fprintf(f, "%d\t%s\n", activity, line.c_str());
            std::fclose(f);
        }
    }
    return 0;
}

extern "C" void PalmStandInLogToFile(const char* path)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().file = path ? path : "";
}

extern "C" void PalmStandInLogClear()
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().entries.clear();
}

extern "C" long PalmStandInLogCount()
{
    std::lock_guard<std::mutex> guard(State().lock);
    return long(State().entries.size());
}

extern "C" long PalmStandInLogEntry(long index, char* text, long size, int* activity)
{
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (index < 0 || size_t(index) >= s.entries.size())
        return -1;
    const LogEntry& e = s.entries[size_t(index)];
    if (text && size > 0) {
        // One byte is reserved for the terminator: size 4 turns "second" into "sec", and size 1
        // gives an empty string.
        size_t n = std::min(e.text.size(), size_t(size - 1));
        std::memcpy(text, e.text.data(), n);
        text[n] = 0;
    }
    if (activity)
        *activity = e.activity;
    return 0;
}
