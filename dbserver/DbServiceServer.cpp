#include "DbServiceServer.h"

#include "LogWriter.h"

namespace {
int FirstLevel(int level)
{
    for (int bit : {1, 2, 4, 8})
        if (level & bit)
            return bit;
    return 0;
}
}  // namespace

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
    if (first == 8)
        m_log->WriteLog(4, text, 0);
    else if (first)
        m_log->WriteLog(first, text, 1);
}

void DbServiceServer::LogSocket(int level, const char* text)
{
    if (!(level & socketLogMask) || !m_log)
        return;
    int first = FirstLevel(level);
    if (first)
        m_log->WriteLog(first == 8 ? 4 : first, text, 0);
}
