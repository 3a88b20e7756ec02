/*
 * Speaks the statistics side of the protocol over one socket: Connect opens it, Refresh sends a
 * one-byte command and turns the answer into rows, Disconnect sends an abort request, and Close
 * says goodbye. Fixed-size records are cut from a buffered byte stream by ReadExact, and the two
 * Read functions decode them field by field. The socket pointer is the connection state: while it
 * is null, requests return WriteFailed and Close does nothing.
 */
#include "DbStatsClient.h"

#include "SysSocket.h"

#include <cstdio>

using namespace DbProtocol;

DbClientStat DbClientStat::Read(const uint8_t* record)
{
    // The reader moves on with each call, so the order of these calls is the record's layout and
    // must not change.
    Reader r(record);
    DbClientStat s;
    s.port = r.i32();
    s.address = r.text(AddressSize);
    s.clientId = r.i32();
    s.connected = r.time();
    s.openTransactions = r.i32();
    s.lastCommand = r.text(CommandTextSize);
    return s;
}

std::vector<std::string> DbClientStat::Columns() const
{
    char id[16], port[16], time[40];
    // Numbers are shown unsigned: a clientId of -1 appears as 4294967295.
    std::snprintf(id, sizeof id, "%lu", (unsigned long)uint32_t(clientId));
    std::snprintf(port, sizeof port, "%lu", (unsigned long)uint32_t(this->port));
    std::snprintf(time, sizeof time, "%02d.%02d.%04d %02d:%02d:%02d", connected.day, connected.month, connected.year,
                  connected.hour, connected.minute, connected.second);
    return {id, address, port, time, lastCommand};
}

DbTransactionStat DbTransactionStat::Read(const uint8_t* record, int32_t clientId)
{
    Reader r(record);
    DbTransactionStat t;
    t.clientId = clientId;
    t.number = r.i32();
    t.id = r.i32();
    t.readOnly = r.i32();
    t.waitsFor = r.i32();
    t.lastCommand = r.text(CommandTextSize);
    return t;
}

std::vector<std::string> DbTransactionStat::Columns() const
{
    auto u = [](int32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "%lu", (unsigned long)uint32_t(v));
        return std::string(b);
    };
    return {u(clientId), u(id), u(number), readOnly ? "Yes" : "No", u(waitsFor), lastCommand};
}

DbStatsClient::DbStatsClient() = default;

DbStatsClient::~DbStatsClient()
{
    Close();
}

int DbStatsClient::Connect(const char* address, int port)
{
    m_socket = std::make_unique<SysSocket>();
    // Bytes left in the buffer from an earlier connection must not be read as the start of a new
    // answer.
    m_position = m_count = 0;
    if (m_socket->ConnectTo(address, port, 0) != 0) {
        m_socket.reset();
        return NoServer;
    }
    return Ok;
}

// Fills out with exactly n bytes, across as many socket reads as it takes. With 300 bytes left in
// the buffer and 628 wanted, it copies 300, reads again and copies 328; the surplus stays for the
// next call, which is why position and count are members.
int DbStatsClient::ReadExact(uint8_t* out, int n)
{
    if (!m_buffer)
        m_buffer.reset(new uint8_t[Capacity]);
    while (n > 0) {
        if (m_position < m_count) {
            int take = m_count - m_position < n ? m_count - m_position : n;
            for (int i = 0; i < take; ++i)
                out[i] = m_buffer[size_t(m_position + i)];
            m_position += take;
            out += take;
            n -= take;
            continue;
        }
        int got = 0;
        int rc = m_socket->Read(m_buffer.get(), Capacity, &got, 1);
        if (rc == SysSocket::ErrTimeout)
            continue;
        // A read that succeeds with no bytes counts as a failure too.
        if (rc != 0 || got <= 0)
            return ReadFailed;
        m_position = 0;
        m_count = got;
    }
    return Ok;
}

// The answer is a count, then for each client its record followed directly by its openTransactions
// transaction records. On ReadFailed the lists may hold the rows read so far.
int DbStatsClient::Refresh(std::vector<DbClientStat>& clients, std::vector<DbTransactionStat>& transactions)
{
    clients.clear();
    transactions.clear();
    if (!m_socket)
        return WriteFailed;
    uint8_t command = Statistics;
    if (m_socket->Write(&command, 1) != 0)
        return WriteFailed;
    uint8_t head[4];
    if (ReadExact(head, 4) != 0)
        return ReadFailed;
    int32_t n = Reader(head).i32();
    if (n < 0)
        return ReadFailed;
    std::vector<uint8_t> record(ClientStatSize);
    for (int32_t i = 0; i < n; ++i) {
        if (ReadExact(record.data(), ClientStatSize) != 0)
            return ReadFailed;
        DbClientStat c = DbClientStat::Read(record.data());
        clients.insert(clients.begin() + i, c);
        for (int32_t j = 0; j < c.openTransactions; ++j) {
            uint8_t t[TransactionStatSize];
            if (ReadExact(t, TransactionStatSize) != 0)
                return ReadFailed;
            // Clients A and then B with two transactions each end as B0, B1, A0, A1. The j earlier
            // rows of this client are already in the list, so j is at most its size.
            size_t at = size_t(j) < transactions.size() ? size_t(j) : transactions.size();
            transactions.insert(transactions.begin() + long(at), DbTransactionStat::Read(t, c.clientId));
        }
    }
    return Ok;
}

// Ok means only that the request was written; no answer is read here.
int DbStatsClient::Disconnect(int32_t clientId)
{
    if (!m_socket)
        return WriteFailed;
    std::vector<uint8_t> block;
    Writer(block).u8(AbortClient).i32(clientId);
    return m_socket->Write(block.data(), int(block.size())) == 0 ? Ok : WriteFailed;
}

void DbStatsClient::Close()
{
    if (!m_socket)
        return;
    uint8_t quit = Quit;
    m_socket->Write(&quit, 1);
    m_socket->Hangup(1);
    m_socket.reset();
}
