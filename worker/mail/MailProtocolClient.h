#pragma once
// MailProtocolClient: what the POP3 and SMTP clients share: the connection (a MailSocket), the
// byte and line reader over it, and their log plumbing. The client's own texts (and the MIME
// parser's, which reads through it) reach WriteLine when the protocol mask has their level,
// the socket's texts when the socket mask has it; WriteLine writes them to standard output
// here (WorkerMailLog.h routes them to the worker's log).
#include "MailByteReader.h"
#include "MailSocket.h"

#include <memory>
#include <string>

class MailProtocolClient : public MailByteReader, public MailSocketOwner {
public:
    MailProtocolClient() : m_socket(std::make_unique<MailSocket>(this)) {}

    bool IsConnected() const { return m_socket->GetStatus() == SysSocket::StatusConnected; }
    // Whether the current connection runs over TLS.
    bool IsTls() const { return m_socket->IsTls() != 0; }
    // A PEM file of trusted roots for the server's certificate, beside the system's.
    void SetTrustFile(const std::string& path) { m_socket->SetTrustFile(path.c_str()); }

    void LogProtocol(int level, const char* text) override;
    void SocketMessage(int level, const char* text) override;
    virtual void WriteLine(bool fromSocket, int level, const char* text);

    int socketLogMask = 0;
    int protocolLogMask = 3;

protected:
    int Fill(unsigned char* buffer, int size, int* received, int timeoutSeconds) override
    {
        return m_socket->Read(buffer, size, received, timeoutSeconds);
    }
    // printf into LogProtocol (nothing is formatted when the mask leaves the level out).
    void Logf(int level, const char* format, ...);

    std::unique_ptr<MailSocket> m_socket;
};
