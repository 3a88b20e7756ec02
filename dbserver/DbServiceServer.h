#pragma once
// DbServiceServer: the database server of the service program, whose log lines go to the
// program's log writer. Server lines of level 1, 2 and 4 go to the log with the event log
// included, detail lines (8) as information without it; socket lines never go to the event
// log. The first of the levels 1, 2, 4, 8 that a level holds decides.
#include "DbServer.h"

class LogWriter;

class DbServiceServer : public DbServer {
public:
    explicit DbServiceServer(LogWriter* log) : m_log(log) {}
    ~DbServiceServer() override;

    void LogMessage(int level, const char* text) override;
    void LogSocket(int level, const char* text) override;

private:
    LogWriter* m_log;
};
