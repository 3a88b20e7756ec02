#pragma once
// MailSocket: the connection of the POP3 and SMTP clients: a SysSslSocket that starts plain
// and turns into TLS when the server offers it (STLS, STARTTLS). It never cancels a wait, and
// hands its own messages to its client's socket log (MailSocketOwner).
#include "SysSslSocket.h"

class MailSocketOwner {
public:
    virtual ~MailSocketOwner() = default;
    // The socket's message when the owner's socket log mask has the level.
    virtual void SocketMessage(int level, const char* text) = 0;
};

class MailSocket : public SysSslSocket {
public:
    explicit MailSocket(MailSocketOwner* owner) : SysSslSocket(0), m_owner(owner) {}
    SysSocket* CreateNew() override { return new MailSocket(m_owner); }
    int ShallCancel() override { return 0; }
    void LogMessage(int level, const char* text) override
    {
        if (m_owner && (level == 1 || level == 2 || level == 4 || level == 8))
            m_owner->SocketMessage(level, text);
    }

private:
    MailSocketOwner* m_owner;
};
