#pragma once
// SmtpClient: the worker's SMTP client (RFC 5321) over a MailSocket. It sends one MailMessage
// at a time (up to three recipients, at most one attachment) on a connection that Connect
// opens and Quit closes. One thread uses a client at a time.
//
// Results of Connect, Send, Quit and ReadReply: 0 success; 1 a socket failure (no connection,
// a send failed, a read failed or timed out, TLS refused); 2 a malformed reply; 3 an
// unexpected reply code.
//
// Replies (ReadReply): lines of at most 999 characters, each read with 10 seconds per byte;
// every line begins with the same three digits; "-" after them continues the reply, a blank or
// the end of the line ends it. The code is kept as the last reply code.
//
// Connect(server, port, user, password): greeting 220; "EHLO <own host name>" (a reply other
// than 250 falls back to "HELO"); when the EHLO reply names STARTTLS: "STARTTLS", 220, TLS with
// the certificate check (a failure ends the connection with 1), and EHLO again. When user and
// password are given: "AUTH PLAIN", then 235 ends or 334 asks for one base64 line of
// "\0user\0password". Credentials over a connection that the server offered no TLS for are
// sent after the warning "SMTP server offers no STARTTLS, the password is sent unencrypted".
// Any failure hangs up.
//
// Send(message): MAIL FROM, RCPT TO for each recipient, DATA, the header lines (Date with the
// zone of local time, To, From, Subject, MIME-Version and Content-type), the body, "." and the
// reply 250. Without an attachment the body goes as "text/plain; charset=US-ASCII", dot-stuffed;
// with one, as "multipart/mixed" with the boundary "#BOUNDARY#": a quoted-printable text part
// and a base64 "application/octet-stream" part. Rules that keep what is sent well formed:
//   - addresses, the subject and the attachment's names lose CR and LF; a subject with bytes
//     outside 32..126 goes as RFC 2047 words (MimeEncoders.h HeaderText);
//   - body line ends go out as CR LF (bare LF and bare CR included);
//   - a body with bytes above 127 is labelled "windows-1252" and, without an attachment, sent
//     quoted-printable line by line (so is a body with a line longer than 998 characters,
//     which SMTP does not carry); a plain ASCII body is sent as described above.
// Send does not reset the dialogue after a failure. The pieces of a command or of the message
// are gathered and sent before the next reply is read.
//
// Log texts: "SMTP ..." through the plumbing of MailProtocolClient.h.
#include "MailMessage.h"
#include "MailProtocolClient.h"

#include <memory>
#include <string>
#include <vector>

class XDateTime;

class SmtpClient : public MailProtocolClient {
public:
    enum Result { Ok = 0, SocketFailed = 1, Malformed = 2, Unexpected = 3 };
    static constexpr int ReplyTimeoutSeconds = 10;
    static constexpr size_t MaxReplyLine = 999;
    static constexpr const char* Boundary = "#BOUNDARY#";
    static constexpr size_t MaxBodyLine = 998;

    SmtpClient() = default;
    ~SmtpClient() override;

    int Connect(const char* server, int port, const char* user, const char* password);
    int Send(const MailMessage& message);
    int Quit();
    int ReadReply(int expectedCode);
    // The reply reader itself, over any byte reader: the result, the code and the text after
    // the code of each line; its texts go to the reader's LogProtocol.
    static int ReadReplyFrom(MailByteReader& reader, int expectedCode, int& code, std::vector<std::string>& lines);

    int GetLastReplyCode() const { return m_lastReplyCode; }

    // "Date: Mon, 5 Jan 2026 09:03:07 +0530": the weekday, the day without a leading zero, the
    // month, the year, the time, and the zone (local minus UTC in minutes) as sign, hours and
    // minutes.
    static std::string DateLine(const XDateTime& local, int zoneMinutes);

protected:
    // The local time of sending and the zone (minutes, local minus UTC); tests fix them.
    virtual void CurrentTime(XDateTime& local, int& zoneMinutes);

private:
    // What is written waits in a buffer until a reply is read (or FlushBytes gather), so that
    // a mail leaves in few packets; a failed send logs the text of the last piece written.
    static constexpr size_t FlushBytes = 65536;
    int Write(const std::string& text, const char* failureText);
    int Flush();
    int Hello(const char* command, const std::string& host);
    int Authenticate(const std::string& user, const std::string& password);
    int SendBody(const MailMessage& message, bool eightBit);
    int m_lastReplyCode = 0;
    std::vector<std::string> m_replyLines;   // the texts after the code of the last reply
    std::string m_pending;
    const char* m_pendingFailure = "";
};
