#pragma once
// DbServer: the TCP server of the database protocol. One listener thread accepts connections
// on the port and starts one thread per client up to the maximum number of clients; each
// client thread serves the protocol (ServeClient) on the framework's database in this process
// (DataBase::TM), with its own list of open transactions that it aborts and ends when its
// client goes.
//
// The owner sets the public fields, then calls Start. Stop (and the destructor) sets the
// stop flag, ends the lock waits of every client's transactions, and returns once the
// listener and every client thread have ended; a stopped server is not started again.
//
// Who may connect: the server listens on the bind address (loopback unless configured
// otherwise) and closes at once every connection whose peer is not in allowedClients;
// statistics and abortclient are served only to adminClients (see README.md). A connection
// beyond the maximum is closed at once without a word.
//
// Logging: LogMessage (the server's own lines, tested against logMask) and LogSocket (the
// socket layer's lines, tested against socketLogMask); the base versions write the text and a
// line feed to the standard output. Levels: 1 error, 2 warning, 4 information, 8 detail.
#include "DbAddressList.h"
#include "CheckedMutex.h"
#include "LogLevel.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class DbServerSocket;
struct DbClientSession;

class DbServer {
public:
    DbServer();
    virtual ~DbServer();
    DbServer(const DbServer&) = delete;
    DbServer& operator=(const DbServer&) = delete;

    virtual void Start();
    virtual void Stop();
    virtual void LogMessage(int level, const char* text);
    virtual void LogSocket(int level, const char* text);

    // Settings, set before Start.
    int socketLogMask = 0;
    int logMask = 3;
    int port = 1970;
    int maxClients = 1000;
    std::string bindAddress = "127.0.0.1";   // empty: every address
    DbAddressList allowedClients{"127.0.0.1"};
    DbAddressList adminClients{"127.0.0.1"};

    // Serves one client on its accepted socket until the session ends (the client thread's
    // work; the socket is the caller's).
    void ServeClient(DbServerSocket* socket);

    int IsStopping() const { return m_stop.load(); }
    int GetClientCount() const { return m_clientCount.load(); }
    int IsListening() const { return m_listening.load(); }
    // The port the listener is bound to once it listens (useful with port 0), else 0.
    int GetListeningPort() const { return m_boundPort.load(); }
    int GetSessionCount();

    // For the sessions (DbClientSession.cpp): the server lock, the session list, the
    // statistics answer and abortclient.
    CheckedMutex& ServerLock() { return m_lock; }
    void AddSession(DbClientSession* session);
    void RemoveSession(DbClientSession* session);
    std::vector<uint8_t> BuildStatistics();
    void AbortClient(int32_t clientId);

private:
    static void ListenThread(DbServer* server);
    static void ClientThread(DbServerSocket* socket);
    void ListenLoop();
    // Under the server lock: ends the session's connection (its thread's wait for the next
    // command returns) and any wait of its transactions inside the database.
    void InterruptLocked(DbClientSession* session);

    std::list<DbClientSession*> m_sessions;
    std::atomic<int> m_stop{0};
    std::atomic<int> m_clientCount{0};
    int32_t m_nextClientId = 1;
    CheckedMutex m_lock;
    std::atomic<int> m_listenerRunning{0};
    std::atomic<int> m_listening{0};
    std::atomic<int> m_boundPort{0};
};
