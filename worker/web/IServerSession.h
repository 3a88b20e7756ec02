#pragma once
// IServerSession: one session of an IServer, found again through the "TidoraSession" cookie
// and bound to the client's address, with its named values.
//
// The cookie value is the session's number and its key, two decimal numbers with a capital X
// between them ("12X4035918752234567"). The key is taken from the cryptographic random
// generator (63 bits), so that a session cannot be found by guessing. Every field is read and
// changed under the server lock only (IServer's session operations take it).
#include "SessionValue.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IServer;

class IServerSession {
public:
    using Clock = std::chrono::steady_clock;

    struct Entry {
        std::string name;
        std::unique_ptr<SessionValue> value;
    };

    int GetNumber() const { return m_number; }
    int64_t GetKey() const { return m_key; }
    const char* GetClientAddress() const { return m_clientAddress; }
    int GetReferenceCount() const { return m_references; }
    Clock::time_point GetCreated() const { return m_created; }
    Clock::time_point GetLastUsed() const { return m_lastUsed; }
    IServer* GetServer() const { return m_server; }

private:
    friend class IServer;

    int m_references = 0;
    int m_number = 0;
    int64_t m_key = 0;
    char m_clientAddress[100] = {};
    Clock::time_point m_created;
    Clock::time_point m_lastUsed;
    IServer* m_server = nullptr;
    bool m_listed = true;    // still in the server's list (false after a renewal took its place)
    bool m_secure = false;   // made over TLS
    std::vector<Entry> m_values;
    // Values replaced while another request still held the session: deleted when the last
    // reference is given back, so that no running handler loses the value it works with.
    std::vector<std::unique_ptr<SessionValue>> m_retired;
};
