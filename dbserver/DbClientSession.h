#pragma once
// DbClientSession: one connected client of the database server, from the accepted connection
// to the end of its command loop, with the transactions it holds open. DbOpenTransaction: one
// of them, under the number the client gave it.
//
// Locks: the server lock guards the session list, the client ids and every session's last
// command text; the session lock guards the session's transaction list and the entries'
// texts. Order: the server lock before a session lock; a session never takes the server lock
// while it holds its own.
#include "DbProtocol.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

class Transaction;
class DbServerSocket;

struct DbOpenTransaction {
    Transaction* transaction = nullptr;   // the framework's transaction
    int32_t number = 0;                   // the client's number for it
    int readOnly = 0;
    char lastCommand[DbProtocol::CommandTextSize] = {};
    // A write of the client (setchanged) that failed: the end of the transaction then aborts
    // it and answers this error instead of committing what remains.
    int failed = 0;
};

struct DbClientSession {
    static constexpr int BufferSize = 500;
    std::unique_ptr<uint8_t[]> buffer;   // made at the first read
    int count = 0;
    int position = 0;

    std::mutex lock;

    int32_t peerPort = 0;
    char peerAddress[DbProtocol::AddressSize] = {};
    char lastCommand[DbProtocol::CommandTextSize] = {};
    int32_t clientId = 0;
    std::atomic<int> abortFlag{0};
    DbProtocol::SystemTime connectTime;
    DbServerSocket* socket = nullptr;
    std::list<std::unique_ptr<DbOpenTransaction>> transactions;
};
