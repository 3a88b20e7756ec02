// Pop3Client: the POP3 client (see Pop3Client.h).
#include "Pop3Client.h"

#include "MailText.h"
#include "MimeParser.h"

#include <cstdlib>
#include <sstream>

// Runs a POP3 session: Connect logs in and learns the message count, Top and Retr fetch a message
// into a MimeParser, Dele marks one for deletion and Quit ends the session. Commands go out
// through SendCommand, and the first line of the reply is judged by ReadAnswer. Replies of several
// lines must be read to their period line, or the rest would be taken for the answer to the next
// command. The client itself is the reader that the parser draws its lines from. Destroying a
// connected client quits first.
Pop3Client::~Pop3Client()
{
    if (IsConnected())
        Quit();
}

int Pop3Client::ReadAnswer(std::string* out)
{
    return ReadAnswerFrom(*this, out);
}

// Works on the given reader alone. Refused means that the server answered with something other
// than "+OK"; SocketFailed means that no usable line came.
int Pop3Client::ReadAnswerFrom(MailByteReader& reader, std::string* out)
{
    std::string line;
    const int rc = reader.ReadLine(line, MaxAnswer, AnswerTimeoutSeconds, PartnerTimeoutSeconds);
    if (rc == LineTooLong) {
        reader.LogProtocol(2, "POP3 answer line from server too long");
        return SocketFailed;
    }
    if (rc != LineOk) {
        reader.LogProtocol(2, "POP3 socket error reading answer from server");
        return SocketFailed;
    }
    reader.LogProtocol(8, MailFormat("POP3 got line: %s", line.c_str()).c_str());
    // Filled before the answer is judged, so the caller gets the text of a refusal too. After
    // SocketFailed it is unchanged.
    if (out)
        *out = line;
    // A line shorter than three characters simply compares unequal and counts as refused.
    if (line.compare(0, 3, "+OK") == 0)
        return Ok;
    reader.LogProtocol(2, MailFormat("POP3 The server returned an error: %s", line.c_str()).c_str());
    return Refused;
}

// The command must bring its own CR LF. Success means only that it was written; the answer has to
// be read separately.
int Pop3Client::SendCommand(const std::string& command, const char* failureText)
{
    if (m_socket->Write(command.data(), int(command.size())) != 0) {
        Logf(2, "%s", failureText);
        return SocketFailed;
    }
    return Ok;
}

int Pop3Client::StartTlsIfOffered(const char* server)
{
    Logf(8, "POP3 sending capa command");
    int rc = SendCommand("CAPA\r\n", "POP3 socket error sending CAPA command");
    if (rc != Ok)
        return rc;
    std::string line;
    rc = ReadAnswer(&line);
    // Only a broken connection stops here. A server that refuses CAPA gives no list and is treated
    // like one that does not offer STLS.
    if (rc == SocketFailed)
        return rc;
    bool offered = false;
    if (rc == Ok) {
        // The capability list ends with a line that holds only a period.
        for (;;) {
            const int r = ReadLine(line, MaxAnswer, AnswerTimeoutSeconds, PartnerTimeoutSeconds);
            if (r != LineOk) {
                Logf(2, "POP3 socket error reading answer from server");
                return SocketFailed;
            }
            if (line == ".")
                break;
            // The loop goes on after a match, since the remaining lines of the list must be taken
            // off the connection.
            if (EqualsNoCase(line, "STLS"))
                offered = true;
        }
    }
    if (!offered) {
        Logf(2, "POP3 server offers no STLS, the password is sent unencrypted");
        return Ok;
    }
    Logf(8, "POP3 sending stls command");
    if ((rc = SendCommand("STLS\r\n", "POP3 socket error sending STLS command")) != Ok)
        return rc;
    if ((rc = ReadAnswer(nullptr)) != Ok)
        return rc;
    // Anything received before the handshake belongs to the unencrypted part of the session and
    // must not be read as an answer afterwards.
    ResetBuffer();
    const int tls = m_socket->StartTls(server, AnswerTimeoutSeconds);
    if (tls != 0) {
        Logf(1, "POP3 TLS with the POP3-server failed (%d)", tls);
        return SocketFailed;
    }
    return Ok;
}

int Pop3Client::Connect(const char* server, const char* user, const char* password, int port)
{
    // An existing connection is kept as it is, whatever server and user are given.
    if (IsConnected())
        return Ok;
    const std::string host = WithoutLineBreaks(server);
    ResetBuffer();
    if (m_socket->ConnectTo(host.c_str(), port, 0) != 0) {
        Logf(1, "POP3 can't connect to POP3-server");
        return SocketFailed;
    }
    // The server speaks first: its greeting must be read before any command. From here on each
    // step runs only while rc is Ok, so the first failure falls through to the hangup at the end.
    int rc = ReadAnswer(nullptr);
    if (rc == Ok)
        rc = StartTlsIfOffered(host.c_str());
    if (rc == Ok) {
        // A line break in the name or password would end the command early and turn the rest into
        // another one.
        const std::string u = WithoutLineBreaks(user);
        Logf(8, "POP3 sending user command %s", u.c_str());
        rc = SendCommand("USER " + u + "\r\n", "POP3 socket error sending USER command");
        if (rc == Ok)
            rc = ReadAnswer(nullptr);
    }
    if (rc == Ok) {
        // The log names only the command, never the password.
        Logf(8, "POP3 sending pass command");
        rc = SendCommand("PASS " + WithoutLineBreaks(password) + "\r\n", "POP3 socket error sending PASS command");
        if (rc == Ok)
            rc = ReadAnswer(nullptr);
    }
    std::string stat;
    if (rc == Ok) {
        Logf(8, "POP3 sending stat command");
        rc = SendCommand("STAT\r\n", "POP3 socket error sending STAT command");
        if (rc == Ok)
            rc = ReadAnswer(&stat);
    }
    if (rc == Ok) {
        // "+OK " alone has four characters and no count. From "+OK 3 1200" atoi reads at offset 4
        // and stops at the blank, giving 3.
        if (stat.size() <= 4) {
            Logf(2, "POP3 response to stat command too short");
            rc = StatTooShort;
        } else {
            m_messageCount = std::atoi(stat.c_str() + 4);
            Logf(4, "POP3 Connected to server OK, %d messages", m_messageCount);
        }
    }
    // Without the hangup a half finished login would stay connected, and the next Connect would
    // return Ok at once.
    if (rc != Ok && IsConnected())
        m_socket->Hangup(1);
    return rc;
}

int Pop3Client::Fetch(const char* verb, int number, MimeParser& parser)
{
    int rc;
    // Only the first letter of verb is looked at. TOP with 0 asks for the header without body
    // lines.
    if (verb[0] == 'T') {
        Logf(8, "POP3 sending top command %d", number);
        rc = SendCommand(MailFormat("TOP %d 0\r\n", number), "POP3 socket error sending TOP command");
    } else {
        Logf(8, "POP3 sending retr command %d", number);
        rc = SendCommand(MailFormat("RETR %d\r\n", number), "POP3 socket error sending RETR command");
    }
    if (rc == Ok)
        rc = ReadAnswer(nullptr);
    if (rc != Ok)
        return rc;
    m_lastMessageSkipped = false;
    // Cleared before parsing, so that LineTooLongSeen below speaks of this message only.
    ClearLineTooLong();
    if (parser.Parse(*this, nullptr) == MimeParser::MessageEnd)
        return Ok;
    // A message with an over-long line is passed over to its end, so that the connection
    // can go on with the next one; after a read failure nothing can be read any more.
    if (LineTooLongSeen() && SkipToPeriodLine(AnswerTimeoutSeconds, PartnerTimeoutSeconds) == 0)
        m_lastMessageSkipped = true;
    // Returned even when the message was skipped successfully; m_lastMessageSkipped is what tells
    // the caller that the connection can still be used.
    return SocketFailed;
}

int Pop3Client::Top(int number, MimeParser& parser)
{
    return Fetch("TOP", number, parser);
}

int Pop3Client::Retr(int number, MimeParser& parser)
{
    return Fetch("RETR", number, parser);
}

// The server removes marked messages only after QUIT, so a session that breaks off before leaves
// them in place.
int Pop3Client::Dele(int number)
{
    Logf(8, "POP3 sending delete command %d", number);
    int rc = SendCommand(MailFormat("DELE %d\r\n", number), "POP3 socket error sending DELE command");
    if (rc == Ok)
        rc = ReadAnswer(nullptr);
    return rc;
}

int Pop3Client::Quit()
{
    if (!IsConnected())
        return Ok;
    // The results of the command and its answer are ignored, because the connection is closed in
    // either case.
    SendCommand("QUIT\r\n", "POP3 socket error sending QUIT command");
    ReadAnswer(nullptr);
    if (m_socket->Hangup(1) != 0)
        return SocketFailed;
    Logf(4, "POP3 Disconnected from server");
    return Ok;
}
