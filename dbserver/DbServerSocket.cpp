/*
 * Ties a framework socket to its server: a socket made by CreateNew gets the same owner but no
 * session, and log lines must pass the server's socketLogMask.
 */
#include "DbServerSocket.h"

#include "DbClientSession.h"
#include "DbServer.h"

DbServerSocket::DbServerSocket(DbServer* owner) : m_owner(owner) {}

DbServerSocket::~DbServerSocket() = default;

SysSocket* DbServerSocket::CreateNew()
{
    return new DbServerSocket(m_owner);
}

int DbServerSocket::ShallCancel()
{
    if (DbClientSession* s = m_session.load())
        if (s->abortFlag.load())
            return 1;
    return m_owner && m_owner->IsStopping() ? 1 : 0;
}

void DbServerSocket::LogMessage(int level, const char* text)
{
    if (!m_owner || !(level & m_owner->socketLogMask))
        return;
    // The comparison is exact: a level that combines several bits matches none of them and is
    // dropped.
    if (level == LogError || level == LogWarning || level == LogInformation || level == LogDetail)
        m_owner->LogSocket(level, text);
}
