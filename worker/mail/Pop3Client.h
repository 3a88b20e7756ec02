#pragma once
// Pop3Client: the client side of POP3 (RFC 1939) over a MailSocket, as the worker's mail
// import and its "POP before SMTP" login use it. One thread uses a client at a time.
//
// Results: 0 success; 1 a socket failure (no connection, a send failed, a read failed or timed
// out, an answer line longer than 999 characters, or TLS refused); 2 the answer to STAT is too
// short; 3 the server answered with something other than "+OK".
//
// Connect(server, user, password, port):
//   - a connected client answers 0 at once and sends nothing;
//   - connect, read the greeting, ask "CAPA"; when the server names "STLS", send "STLS" and
//     continue over TLS with the certificate check (the host name as dialled; the trust file
//     when one is set); a TLS failure ends the connection (1). A server that offers no STLS
//     gets the password in clear, after the warning "POP3 server offers no STLS, the password
//     is sent unencrypted" at level 2;
//   - "USER", "PASS", "STAT"; the message count is the number after "+OK ".
//   Any failure hangs up.
// Top(n, parser) sends "TOP n 0" and parses the header; Retr(n, parser) the whole message;
// Dele(n) marks it for deletion, which the server carries out at Quit. A failed Top, Retr or
// Dele leaves the connection as it is. Quit sends "QUIT" (its answer is not looked at) and
// hangs up; without a connection it answers 0 and logs nothing.
//
// Log texts: "POP3 ..." at levels 1 (error), 2 (warning), 4 (information), 8 (detail), through
// the plumbing of MailProtocolClient.h.
// Commands and their texts never carry the caller's CR or LF: they are dropped from every
// argument.
#include "MailProtocolClient.h"

#include <string>

class MimeParser;

class Pop3Client : public MailProtocolClient {
public:
    enum Result { Ok = 0, SocketFailed = 1, StatTooShort = 2, Refused = 3 };
    static constexpr int AnswerTimeoutSeconds = 30;
    static constexpr int PartnerTimeoutSeconds = 10;
    static constexpr size_t MaxAnswer = 999;

    Pop3Client() = default;
    ~Pop3Client() override;

    int Connect(const char* server, const char* user, const char* password, int port);
    int Quit();
    int Top(int number, MimeParser& parser);
    int Retr(int number, MimeParser& parser);
    int Dele(int number);
    // Reads one answer line into `line` (when given): 0 for "+OK", 3 for any other, 1 when it
    // could not be read.
    int ReadAnswer(std::string* line);
    // The answer reader itself, over any byte reader; its texts go to the reader's LogProtocol.
    static int ReadAnswerFrom(MailByteReader& reader, std::string* line);

    // After a failed Top or Retr: the message held a line longer than the parser takes and
    // was read to its end, so the connection can go on with the next message.
    bool LastMessageSkipped() const { return m_lastMessageSkipped; }
    int GetMessageCount() const { return m_messageCount; }

    // The base client logs nothing.
    void WriteLine(bool fromSocket, int level, const char* text) override
    {
        (void)fromSocket;
        (void)level;
        (void)text;
    }

private:
    int SendCommand(const std::string& command, const char* failureText);
    int Fetch(const char* verb, int number, MimeParser& parser);
    int StartTlsIfOffered(const char* server);
    int m_messageCount = 0;
    bool m_lastMessageSkipped = false;
};
