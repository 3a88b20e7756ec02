#pragma once
// DbServerSocket: the framework's socket with the server it belongs to and the session served
// on it (none for the listening socket and until the session is made). Waits break off when
// the session was aborted (abortclient) or the server stops.
#include "SysSocket.h"

#include <atomic>

class DbServer;
struct DbClientSession;

class DbServerSocket : public SysSocket {
public:
    explicit DbServerSocket(DbServer* owner);
    ~DbServerSocket() override;

    SysSocket* CreateNew() override;
    int ShallCancel() override;
    void LogMessage(int level, const char* text) override;

    DbServer* GetOwner() const { return m_owner; }
    DbClientSession* GetSession() const { return m_session.load(); }
    void SetSession(DbClientSession* session) { m_session = session; }

protected:
    DbServer* m_owner;
    std::atomic<DbClientSession*> m_session{nullptr};
};
