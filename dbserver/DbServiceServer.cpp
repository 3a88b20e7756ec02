#include "DbServiceServer.h"

#include "LogWriter.h"

namespace {
int FirstLevel(int level)
{
    for (int bit : {LogError, LogWarning, LogInformation, LogDetail})
        if (level & bit)
            return bit;
    return 0;
}
}   // namespace

DbServiceServer::~DbServiceServer()
{
    // The client threads log through this object: they end before it goes.
    Stop();
}

void DbServiceServer::LogMessage(int level, const char* text)
{
    if (!(level & logMask) || !m_log)
        return;
    int first = FirstLevel(level);
    // Protocol detail goes into the file as information, never into the event log.
    if (first == LogDetail)
        m_log->WriteLog(LogInformation, text, FileOnly);
    else if (first)
        m_log->WriteLog(first, text, ToEventLog);
}

void DbServiceServer::LogSocket(int level, const char* text)
{
    if (!(level & socketLogMask) || !m_log)
        return;
    int first = FirstLevel(level);
    if (first)
        m_log->WriteLog(first == LogDetail ? LogInformation : first, text, FileOnly);
}
