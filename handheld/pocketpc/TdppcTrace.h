#pragma once
// TdppcTrace: the trace file of ObjectNotify ("\tidora.log" on the handheld), opened for
// appending when a notification begins and closed when it ends. Each line is the text and a
// carriage return and line feed.
//
// The file does not grow without bound: when it has reached LimitBytes at the start of a
// notification it is started afresh (emptied), so it never holds more than LimitBytes plus
// the lines of one notification (at most a few dozen bytes). The trace is best effort: a file
// that cannot be opened or written is passed over silently.
#include <cstdio>
#include <string>

class TdppcTrace {
public:
    static constexpr long LimitBytes = 64 * 1024;

    explicit TdppcTrace(const std::string& path);
    ~TdppcTrace();
    TdppcTrace(const TdppcTrace&) = delete;
    TdppcTrace& operator=(const TdppcTrace&) = delete;

    void Line(const char* text);

private:
    std::FILE* m_file = nullptr;
};
