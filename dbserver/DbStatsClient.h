#pragma once
// DbStatsClient: the statistics window's side of the protocol: the statistics answer as rows,
// disconnecting a client and saying goodbye. Portable; the window (DbStatsWindow) shows what
// it reads.
//
// Reading: bytes come from a 10000-byte buffer, refilled by SysSocket::Read with a wait of
// one second; a time-out is tried again.
#include "DbProtocol.h"

#include <memory>
#include <string>
#include <vector>

class SysSocket;

struct DbClientStat {
    int32_t port = 0;
    std::string address;
    int32_t clientId = 0;
    DbProtocol::SystemTime connected;
    int32_t openTransactions = 0;
    std::string lastCommand;

    static DbClientStat Read(const uint8_t* record);   // 628 bytes
    // "Client ID", "IP-Adress", "IP-Port", "Connected since", "Last command".
    std::vector<std::string> Columns() const;
};

struct DbTransactionStat {
    int32_t clientId = 0;   // of the client it belongs to (not on the wire)
    int32_t number = 0;     // the client's own number
    int32_t id = 0;         // the framework transaction's id
    int32_t readOnly = 0;
    int32_t waitsFor = 0;
    std::string lastCommand;

    static DbTransactionStat Read(const uint8_t* record, int32_t clientId);   // 516 bytes
    // "Client ID", "Trans ID", "External Trans ID", "Read Only", "Waiting for transaction",
    // "Last command".
    std::vector<std::string> Columns() const;
};

class DbStatsClient {
public:
    enum Result { Ok = 0, NoServer = 1, WriteFailed = 2, ReadFailed = 3 };

    DbStatsClient();
    ~DbStatsClient();

    int Connect(const char* address, int port);
    // Asks for the statistics. The rows of the transactions list come in the order the window
    // shows them: each transaction is inserted at its index within its own client, so a
    // later client's transactions stand before an earlier client's.
    int Refresh(std::vector<DbClientStat>& clients, std::vector<DbTransactionStat>& transactions);
    int Disconnect(int32_t clientId);
    // Writes quit and hangs up.
    void Close();

private:
    int ReadExact(uint8_t* out, int n);

    std::unique_ptr<SysSocket> m_socket;
    std::unique_ptr<uint8_t[]> m_buffer;
    int m_position = 0;
    int m_count = 0;
    static constexpr int Capacity = 10000;
};
