// SmtpClient: the SMTP client (see SmtpClient.h).
#include "SmtpClient.h"

#include "MailText.h"
#include "MimeEncoders.h"
#include "XDateTime.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Speaks the client side of SMTP: opens a session, hands over one mail and closes again. Commands
// and mail text are gathered in m_pending, and ReadReply flushes them before it waits, so a
// command leaves at the latest when its answer is asked for. Connect must succeed before Send; it
// moves to TLS and logs in where that applies. Send writes envelope and header, leaves the body to
// SendBody and ends the message itself. The steps pass the first result other than Ok upwards;
// Connect then hangs up, while Send leaves the connection open for the caller to close.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Quoted-printable line by line: each line of the text encoded on its own, the line ends sent
// as CR LF (a text mail that stays readable line by line).
std::string QuotedPrintableLines(const std::string& text)
{
    // A text "a\nb\n" gives "a\r\nb\r\n": the last round finds an empty rest and adds no line end.
    // A text without a final line end gets none here.
    std::string out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // The CR of a CR LF pair is taken off before encoding, otherwise it would be encoded as a
        // character of the line and the line end written twice.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += QuotedPrintableEncode(line, 0);
        if (last)
            break;
        out += "\r\n";
        at = end + 1;
    }
    return out;
}

// Line ends do not count, and CR as well as LF starts a new line. With a limit of 998, a line of
// 998 characters passes and the 999th character gives true.
bool HasLineLongerThan(const std::string& text, size_t limit)
{
    size_t length = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n')
            length = 0;
        else if (++length > limit)
            return true;
    }
    return false;
}

}   // namespace

// When this runs, a derived class is already destroyed, so its overrides take no part in this
// Quit. Call Quit beforehand when its texts are to reach a derived class's log.
SmtpClient::~SmtpClient()
{
    if (IsConnected())
        Quit();
}

void SmtpClient::CurrentTime(XDateTime& local, int& zoneMinutes)
{
    local.SetCurrent();
    local.CutMS();
    zoneMinutes = XDateTime::GetTimezone();
}

// The names come from fixed tables because a mail date is English whatever the locale. Index 0 of
// Days is Monday. A weekday or month out of range falls back to the first name, so the tables are
// not read beyond their ends.
std::string SmtpClient::DateLine(const XDateTime& local, int zoneMinutes)
{
    static const char* const Days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int dow = local.GetDatum().GetDayOfWeek();
    const int month = local.GetMonth();
    // The sign is split off first, so that hours and minutes are both positive: -90 gives 90, then
    // '-', 90 / 60 = 1 and 90 % 60 = 30, written "-0130".
    const int zone = zoneMinutes < 0 ? -zoneMinutes : zoneMinutes;
    return MailFormat("Date: %s, %d %s %d %02d:%02d:%02d %c%02d%02d", dow >= 0 && dow < 7 ? Days[dow] : "Mon",
                      local.GetDay(), month >= 1 && month <= 12 ? Months[month - 1] : "Jan", local.GetYear(),
                      local.GetHour(), local.GetMinute(), local.GetSecond(), zoneMinutes < 0 ? '-' : '+', zone / 60,
                      zone % 60);
}

// Sends what is waiting before it reads, since the server cannot answer a command that is still in
// the buffer. The last reply code changes on Ok alone: after an unexpected or malformed reply
// GetLastReplyCode still gives the code of the last accepted one.
int SmtpClient::ReadReply(int expectedCode)
{
    m_replyLines.clear();
    if (Flush() != Ok)
        return SocketFailed;
    int code = 0;
    const int rc = ReadReplyFrom(*this, expectedCode, code, m_replyLines);
    if (rc == Ok)
        m_lastReplyCode = code;
    return rc;
}

// Reads lines until one ends the reply, and compares the code with expectedCode after that, so an
// unexpected reply of several lines is consumed whole and the next read starts at a new reply. An
// expectedCode of 0 accepts every well-formed code. On Unexpected, code and lines are filled all
// the same.
int SmtpClient::ReadReplyFrom(MailByteReader& reader, int expectedCode, int& code, std::vector<std::string>& lines)
{
    lines.clear();
    code = -1;
    auto log = [&](int level, const std::string& text) { reader.LogProtocol(level, text.c_str()); };
    for (;;) {
        std::string line;
        const int rc = reader.ReadLine(line, MaxReplyLine, ReplyTimeoutSeconds, ReplyTimeoutSeconds);
        if (rc == LineTooLong) {
            log(2, "SMTP invalid answer from server: line too long");
            return Malformed;
        }
        if (rc != LineOk) {
            log(2, "SMTP socket error reading answer from server");
            return SocketFailed;
        }
        log(8, MailFormat("SMTP got line: %s", line.c_str()));
        if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) {
            log(2, "SMTP invalid answer from server: no valid header");
            return Malformed;
        }
        const int lineCode = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        // -1 marks that no line has been read yet; the first line sets the code for the rest.
        // "250-one" followed by "251 two" compares 251 with 250 and ends as Malformed.
        if (code < 0) {
            code = lineCode;
        } else if (lineCode != code) {
            log(2, MailFormat("SMTP invalid answer from server: multiple error codes: %d, %d", code, lineCode));
            return Malformed;
        }
        // The text starts after the three digits and the separator: "250-STARTTLS" gives
        // "STARTTLS". A bare "250" or "250 " gives an empty string, so there is one entry for each
        // line.
        lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
        // The length is tested first, because a line of exactly three digits has no separator to
        // look at.
        if (line.size() == 3 || line[3] == ' ')
            break;
        if (line[3] != '-') {
            log(2, "SMTP invalid answer from server: Space or - was expected");
            return Malformed;
        }
    }
    if (expectedCode != 0 && code != expectedCode) {
        log(2, MailFormat("SMTP not expected answer from server: %d, expected %d", code, expectedCode));
        return Unexpected;
    }
    return Ok;
}

// Ok can mean that the text is merely waiting; a send failure may show up in a later Write or in
// ReadReply. failureText is kept as a pointer, so it must stay valid until the next flush.
int SmtpClient::Write(const std::string& text, const char* failureText)
{
    m_pending += text;
    m_pendingFailure = failureText;
    return m_pending.size() >= FlushBytes ? Flush() : Ok;
}

int SmtpClient::Flush()
{
    if (m_pending.empty())
        return Ok;
    const int rc = m_socket->Write(m_pending.data(), int(m_pending.size()));
    // Cleared whether or not the send worked, so that a failed piece is not sent again ahead of a
    // later command.
    m_pending.clear();
    if (rc != 0) {
        Logf(2, "%s", m_pendingFailure);
        return SocketFailed;
    }
    return Ok;
}

int SmtpClient::Hello(const char* command, const std::string& host)
{
    Logf(8, "SMTP sending helo command %s %s", command, host.c_str());
    // This string must live until ReadReply has flushed, as Write keeps just the pointer to its
    // characters. Both calls therefore stay in this method.
    const std::string failure = MailFormat("SMTP socket error sending %s command", command);
    int rc = Write(MailFormat("%s %s\r\n", command, host.c_str()), failure.c_str());
    if (rc == Ok)
        rc = ReadReply(250);
    return rc;
}

int SmtpClient::Authenticate(const std::string& user, const std::string& password)
{
    Logf(8, "SMTP sending AUTH PLAIN");
    int rc = Write("AUTH PLAIN\r\n", "SMTP socket error sending AUTH PLAIN command");
    // Two codes allow the login to go on, so the check in ReadReply is switched off with 0 and the
    // choice made below from the last reply code.
    if (rc == Ok)
        rc = ReadReply(0);
    if (rc != Ok)
        return rc;
    if (m_lastReplyCode == 235)
        return Ok;
    if (m_lastReplyCode != 334) {
        Logf(2, "SMTP not expected answer from server: %d, expected %d", m_lastReplyCode, 334);
        return Unexpected;
    }
    std::string credentials;
    // The zero bytes are pushed one by one, because appending "\0" as a C string would add
    // nothing. User "me" and password "pw" make six bytes: 0, m, e, 0, p, w.
    credentials.push_back('\0');
    credentials += user;
    credentials.push_back('\0');
    credentials += password;
    std::string line = Base64Encode(credentials.data(), credentials.size());
    // One line without breaks: the encoder's line ends come out.
    std::string joined;
    for (char c : line)
        if (c != '\r' && c != '\n')
            joined.push_back(c);
    rc = Write(joined + "\r\n", "SMTP socket error sending Username/Password");
    if (rc == Ok)
        rc = ReadReply(235);
    return rc;
}

// On an open connection this returns Ok at once, without looking at server, user or password; call
// Quit first to change any of them.
int SmtpClient::Connect(const char* server, int port, const char* user, const char* password)
{
    if (IsConnected())
        return Ok;
    const std::string host = WithoutLineBreaks(server);
    ResetBuffer();
    m_pending.clear();
    if (m_socket->ConnectTo(host.c_str(), port, 0) != 0) {
        Logf(1, "SMTP can't connect to SMTP-server");
        return SocketFailed;
    }
    char ownName[200] = {};
    // EHLO needs a name after it, so a failed or empty host name is replaced.
    if (m_socket->GetHostName(ownName, 200) != 0 || !ownName[0])
        std::snprintf(ownName, sizeof ownName, "localhost");
    const std::string helo = WithoutLineBreaks(ownName);

    bool extended = false;
    int rc = ReadReply(220);
    if (rc == Ok) {
        rc = Hello("EHLO", helo);
        extended = rc == Ok;
        // HELO is tried just when the server answered EHLO with another code, such as 502. After a
        // socket failure or a malformed reply the dialogue cannot go on. A session opened with
        // HELO is not searched for STARTTLS.
        if (rc == Unexpected)
            rc = Hello("HELO", helo);
    }
    bool tlsOffered = false;
    if (rc == Ok && extended)
        for (const std::string& l : m_replyLines)
            if (EqualsNoCase(l, "STARTTLS"))
                tlsOffered = true;
    if (rc == Ok && tlsOffered) {
        Logf(8, "SMTP sending STARTTLS");
        rc = Write("STARTTLS\r\n", "SMTP socket error sending STARTTLS command");
        if (rc == Ok)
            rc = ReadReply(220);
        if (rc == Ok) {
            // The buffer is reset between the 220 and the handshake, so that clear text received
            // before TLS is not taken for a reply from the encrypted session.
            ResetBuffer();
            const int tls = m_socket->StartTls(host.c_str(), ReplyTimeoutSeconds);
            if (tls != 0) {
                Logf(1, "SMTP TLS with the SMTP-server failed (%d)", tls);
                rc = SocketFailed;
            }
        }
        // The server forgets the first EHLO when TLS starts, so the session is introduced anew.
        // There is no HELO fallback here: any failure ends the connection.
        if (rc == Ok)
            rc = Hello("EHLO", helo);
    }
    // A null or empty user or password means no login, and the session goes on without one.
    const bool credentials = user && password && user[0] && password[0];
    if (rc == Ok && credentials) {
        if (!IsTls())
            Logf(2, "SMTP server offers no STARTTLS, the password is sent unencrypted");
        rc = Authenticate(user, password);
    }
    if (rc == Ok)
        Logf(4, "SMTP Connected to server OK");
    if (rc != Ok && IsConnected())
        m_socket->Hangup(1);
    return rc;
}

// Relies on Send having written the matching header: eightBit must be the value from which Send
// chose the MIME lines. Dots are doubled after the encoding, since what counts is where the lines
// begin as sent. Base64 text needs no doubling because its alphabet has no dot.
int SmtpClient::SendBody(const MailMessage& m, bool eightBit)
{
    const char* charset = eightBit ? "windows-1252" : "us-ascii";
    int rc;
    if (!m.attachment) {
        if (eightBit) {
            const std::string body = DotStuff(QuotedPrintableLines(m.body));
            Logf(8, "SMTP sending body %s", body.c_str());
            return Write(body, "SMTP socket error sending body");
        }
        const std::string body = DotStuff(CrLfLines(m.body));
        Logf(8, "SMTP sending body %s", body.c_str());
        return Write(body, "SMTP socket error sending body");
    }
    const std::string partHeader = MailFormat("\r\n--%s\r\nContent-Type: text/plain; charset=%s\r\n"
                                              "Content-Transfer-Encoding: quoted-printable\r\n\r\n",
                                              Boundary, charset);
    Logf(8, "SMTP sending boundary for body %s", partHeader.c_str());
    if ((rc = Write(partHeader, "SMTP socket error sending boundary body")) != Ok)
        return rc;
    const std::string body = DotStuff(QuotedPrintableEncode(m.body, 0));
    Logf(8, "SMTP sending body %s", body.c_str());
    if ((rc = Write(body, "SMTP socket error sending body")) != Ok)
        return rc;
    // The first attachment leads and the further ones follow in their order; null entries among
    // them are passed over. Without a first attachment this point is not reached.
    std::vector<const MailAttachment*> attachments{m.attachment};
    attachments.insert(attachments.end(), m.furtherAttachments.begin(), m.furtherAttachments.end());
    for (const MailAttachment* a : attachments) {
        if (!a)
            continue;
        const std::string name = WithoutLineBreaks(a->name.c_str());
        const std::string fileName = WithoutLineBreaks(a->fileName.c_str());
        const std::string attachmentHeader =
            MailFormat("\r\n\r\n--%s\r\nContent-Type: application/octet-stream; name=%s\r\n"
                       "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=%s\r\n\r\n",
                       Boundary, name.c_str(), fileName.c_str());
        Logf(8, "SMTP sending attachment boundary %s", attachmentHeader.c_str());
        if ((rc = Write(attachmentHeader, "SMTP socket error sending attachment boundary")) != Ok)
            return rc;
        Logf(8, "SMTP sending attachment with %ld bytes", long(a->size));
        if ((rc = Write(Base64Encode(a->data, a->size), "SMTP socket error sending attachment")) != Ok)
            return rc;
    }
    // No line end follows the closing boundary; the "\r\n" in front of the final dot in Send
    // supplies it.
    const std::string end = MailFormat("\r\n--%s--", Boundary);
    Logf(8, "SMTP sending attachment boundary end %s", end.c_str());
    return Write(end, "SMTP socket error sending final attachment boundary");
}

// Needs an open connection. Each refused command returns at once, so a failed recipient stops the
// mail before DATA, even when an earlier recipient was accepted.
int SmtpClient::Send(const MailMessage& m)
{
    // Line breaks are taken out once, and the same strings then serve the commands, the header and
    // the log, so the three agree.
    const std::string sender = WithoutLineBreaks(m.sender.c_str());
    const std::string rcpt[3] = {WithoutLineBreaks(m.first.c_str()), WithoutLineBreaks(m.second.c_str()),
                                 WithoutLineBreaks(m.third.c_str())};
    int rc;
    Logf(8, "SMTP Sending mail from command %s", sender.c_str());
    if ((rc = Write("MAIL FROM:<" + sender + ">\r\n", "SMTP socket error sending MAIL FROM command")) != Ok ||
        (rc = ReadReply(250)) != Ok)
        return rc;
    for (const std::string& r : rcpt) {
        if (r.empty())
            continue;
        Logf(8, "SMTP Sending rcpt to command %s", r.c_str());
        if ((rc = Write("RCPT TO:<" + r + ">\r\n", "SMTP socket error sending RCPT TO command")) != Ok ||
            (rc = ReadReply(250)) != Ok)
            return rc;
    }
    Logf(8, "SMTP Sending data command");
    // Waiting for 354 keeps the mail's text back until the server is ready for it; otherwise its
    // lines could be read as commands.
    if ((rc = Write("DATA\r\n", "SMTP socket error sending DATA command")) != Ok || (rc = ReadReply(354)) != Ok)
        return rc;

    XDateTime now;
    int zone = 0;
    CurrentTime(now, zone);
    const std::string date = DateLine(now, zone);
    Logf(8, "SMTP header date %s", date.c_str());
    if ((rc = Write(date + "\r\n", "SMTP socket error sending header Date")) != Ok)
        return rc;
    std::string to = rcpt[0];
    for (int i = 1; i < 3; ++i)
        if (!rcpt[i].empty())
            to += "," + rcpt[i];
    Logf(8, "SMTP header to %s", to.c_str());
    if ((rc = Write("To: " + to + "\r\n", "SMTP socket error sending header to")) != Ok)
        return rc;
    Logf(8, "SMTP header from %s", sender.c_str());
    if ((rc = Write("From: " + sender + "\r\n", "SMTP socket error sending header from")) != Ok)
        return rc;
    const std::string subject = HeaderText(m.subject);
    Logf(8, "SMTP header subject %s", subject.c_str());
    if ((rc = Write("Subject: " + subject + "\r\n", "SMTP socket error sending header subject")) != Ok)
        return rc;
    // A body with 8-bit bytes, or with a line longer than SMTP carries, goes quoted-printable.
    const bool eightBit = HasEightBit(m.body) || HasLineLongerThan(m.body, MaxBodyLine);
    std::string mime;
    // An attachment decides first, even for an 8-bit body: the charset and encoding then stand in
    // the header of the text part that SendBody writes.
    if (m.attachment)
        mime = MailFormat("MIME-Version: 1.0\r\nContent-type: multipart/mixed; boundary=\"%s\"", Boundary);
    else if (eightBit)
        mime = "MIME-Version: 1.0\r\nContent-type: text/plain; charset=windows-1252\r\n"
               "Content-Transfer-Encoding: quoted-printable";
    else
        mime = "MIME-Version: 1.0\r\nContent-type: text/plain; charset=US-ASCII";
    Logf(8, "SMTP header mime type %s", mime.c_str());
    if ((rc = Write(mime + "\r\n", "SMTP socket error sending header mime")) != Ok)
        return rc;
    Logf(8, "SMTP sending start of body");
    if ((rc = Write("\r\n", "SMTP socket error sending start of body")) != Ok)
        return rc;
    if ((rc = SendBody(m, eightBit)) != Ok)
        return rc;
    Logf(8, "SMTP sending end of message");
    // The leading CR LF puts the dot on a line of its own even when the body has no final line
    // end. A body that has one thus arrives with an empty line after it: "third\n" becomes
    // "third\r\n\r\n".
    if ((rc = Write("\r\n.\r\n", "SMTP socket error sending end of message")) != Ok || (rc = ReadReply(250)) != Ok)
        return rc;
    Logf(4, "SMTP sent mail from %s to %s,%s,%s concerning %s", sender.c_str(), rcpt[0].c_str(), rcpt[1].c_str(),
         rcpt[2].c_str(), subject.c_str());
    return Ok;
}

int SmtpClient::Quit()
{
    if (!IsConnected())
        return Ok;
    // Text still waiting is dropped, so that QUIT does not follow the rest of an unfinished step.
    // The results of sending QUIT and of its reply are ignored; the hang-up alone decides what is
    // returned.
    m_pending.clear();
    Write("QUIT\r\n", "SMTP socket error sending QUIT command");
    ReadReply(221);
    if (m_socket->Hangup(1) != 0)
        return SocketFailed;
    Logf(4, "SMTP Disconnected from server");
    return Ok;
}
