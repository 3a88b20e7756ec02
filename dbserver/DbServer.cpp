/*
 * Accepts connections on one listener thread and serves each admitted client on a thread of its
 * own. The threads are detached, so m_listenerRunning and m_clientCount stand in for joining them:
 * Stop polls both until they are 0. The server lock guards the session list, through which Stop,
 * AbortClient and BuildStatistics reach the sessions of other threads. A session lock is taken
 * only after the server lock.
 */
#include "DbServer.h"

#include "DataBase.h"
#include "DbClientSession.h"
#include "DbServerSocket.h"
#include "Transaction.h"
#include "TransManager.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

DbServer::DbServer() = default;

DbServer::~DbServer()
{
    // In a destructor this call reaches DbServer::Stop, not an override in a derived class.
    Stop();
}

void DbServer::LogMessage(int level, const char* text)
{
    // Levels are bits: with a mask of 3, level 2 is written and level 4 is dropped.
    if (level & logMask)
        std::printf("%s\n", text);
}

void DbServer::LogSocket(int level, const char* text)
{
    if (level & socketLogMask)
        std::printf("%s\n", text);
}

void DbServer::Start()
{
    if (m_listenerRunning.load() || m_stop.load())
        return;
    // Set before the thread exists, so that a Stop right after Start waits for it. If the thread
    // cannot be started the flag is taken back, or Stop would wait forever.
    m_listenerRunning = 1;
    try {
        std::thread(&DbServer::ListenThread, this).detach();
    } catch (...) {
        m_listenerRunning = 0;
        LogMessage(LogError, "Can't listen on our portnumber, server stopped");
    }
}

// Must not be called from a client thread: its own count goes down only after ServeClient has
// returned, so the loop would never end.
void DbServer::Stop()
{
    // The listener is tested first because it alone raises the client count. Once it has ended, a
    // count of 0 is final.
    while (m_listenerRunning.load() || m_clientCount.load()) {
        m_stop = 1;
        // Every client thread sees the stop at once: one that waits for its client's next
        // command is woken by the end of its connection, one that waits inside the database
        // (for a lock) by the end of that wait. Again every round, for a client thread that put
        // its session into the list after the last round.
        {
            std::lock_guard<CheckedMutex> lock(m_lock);
            for (DbClientSession* s : m_sessions)
                InterruptLocked(s);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    m_stop = 1;
}

void DbServer::InterruptLocked(DbClientSession* s)
{
    // The server lock also keeps the session in the list, since RemoveSession needs the same lock.
    AssertHeld(m_lock);
    if (s->socket)
        s->socket->Interrupt();
    std::lock_guard<std::mutex> sessionLock(s->lock);
    for (const auto& t : s->transactions)
        if (t->transaction && DataBase::TM)
            DataBase::TM->releasewaiting(t->transaction->id);
}

int DbServer::GetSessionCount()
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    return int(m_sessions.size());
}

void DbServer::ListenThread(DbServer* server)
{
    server->ListenLoop();
    server->m_listening = 0;
    // Last touch of the server by this thread. The listening socket is already closed, as it
    // belonged to ListenLoop.
    server->m_listenerRunning = 0;
}

void DbServer::ListenLoop()
{
    std::unique_ptr<DbServerSocket> listener(new DbServerSocket(this));
    if (listener->ListenTo(port, bindAddress.empty() ? nullptr : bindAddress.c_str()) != 0) {
        LogMessage(LogError, "Can't listen on our portnumber, server stopped");
        return;
    }
    // Stored before m_listening, so that whoever sees the server listening can read the port.
    m_boundPort = listener->GetLocalPort();
    m_listening = 1;
    LogMessage(LogInformation, "Server running");
    while (!m_stop.load()) {
        SysSocket* call = nullptr;
        int rc = listener->ReceiveCall(call);
        if (rc == 0) {
            auto* socket = static_cast<DbServerSocket*>(call);
            if (!allowedClients.Contains(socket->GetPeerAddress())) {
                char text[200];
                std::snprintf(text, sizeof text, "%s:%d: address not allowed => connection closed",
                              socket->GetPeerAddress(), socket->GetPeerPort());
                LogMessage(LogWarning, text);
                delete socket;
                continue;
            }
            std::unique_lock<CheckedMutex> lock(m_lock);
            if (m_clientCount.load() < maxClients) {
                // Counted before the thread starts, since the thread lowers the count itself when
                // it ends. With a maximum of 1000, a count of 999 still admits a client and 1000
                // closes the connection.
                ++m_clientCount;
                // Released before the thread is started; the handler below takes the same lock
                // again.
                lock.unlock();
                try {
                    std::thread(&DbServer::ClientThread, socket).detach();
                } catch (...) {
                    delete socket;
                    std::lock_guard<CheckedMutex> again(m_lock);
                    --m_clientCount;
                }
            } else {
                delete socket;
            }
            continue;
        }
        // These two results only lead back to the stop test. Any other ends the listener, while
        // clients already connected are served on.
        if (rc == 4 || rc == 5)
            continue;
        LogMessage(LogError, "Can't receive call, server stopped");
        break;
    }
    LogMessage(LogInformation, "Server stopped");
}

void DbServer::ClientThread(DbServerSocket* socket)
{
    DbServer* server = socket->GetOwner();
    server->ServeClient(socket);
    // The connection is closed before the count goes down, so that a stopped server has no
    // connection left. Lowering the count is the thread's last touch of the server: Stop may
    // return (and the server be deleted) the moment it reaches 0.
    delete socket;
    server->m_clientCount.fetch_sub(1);
}

void DbServer::AddSession(DbClientSession* session)
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    // The id is given under the lock before the session is in the list, so AbortClient and the
    // statistics see it complete.
    session->clientId = m_nextClientId++;
    m_sessions.push_back(session);
}

void DbServer::RemoveSession(DbClientSession* session)
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    m_sessions.remove(session);
}

// Locks all sessions before writing, so the counts and the size hold for the whole answer. Two
// clients with 3 and 0 transactions take 4 bytes, two client entries and three transaction
// entries.
std::vector<uint8_t> DbServer::BuildStatistics()
{
    std::vector<uint8_t> out;
    std::lock_guard<CheckedMutex> lock(m_lock);
    std::vector<std::unique_lock<std::mutex>> held;
    held.reserve(m_sessions.size());
    size_t size = 4;
    for (DbClientSession* s : m_sessions) {
        held.emplace_back(s->lock);
        size += DbProtocol::ClientStatSize + DbProtocol::TransactionStatSize * s->transactions.size();
    }
    out.reserve(size);
    DbProtocol::Writer w(out);
    w.i32(int32_t(m_sessions.size()));
    size_t i = 0;
    for (DbClientSession* s : m_sessions) {
        w.i32(s->peerPort)
            .text(s->peerAddress, DbProtocol::AddressSize)
            .i32(s->clientId)
            .time(s->connectTime)
            .i32(int32_t(s->transactions.size()))
            .text(s->lastCommand, DbProtocol::CommandTextSize);
        for (const auto& t : s->transactions) {
            int32_t id = t->transaction ? t->transaction->id : 0;
            w.i32(t->number)
                .i32(id)
                .i32(t->readOnly)
                .i32(t->transaction ? int32_t(DataBase::GetWaitingTrans(id)) : 0)
                .text(t->lastCommand, DbProtocol::CommandTextSize);
        }
        // Each session is released as soon as its entry is written; i follows the list order in
        // which the locks were taken.
        held[i++].unlock();
    }
    return out;
}

void DbServer::AbortClient(int32_t clientId)
{
    std::lock_guard<CheckedMutex> lock(m_lock);
    for (DbClientSession* s : m_sessions) {
        if (s->clientId != clientId)
            continue;
        // Set before the wake-up, so that the woken thread finds it. The call does not wait for
        // the session to end, and an unknown id changes nothing.
        s->abortFlag = 1;
        InterruptLocked(s);
        return;
    }
}
