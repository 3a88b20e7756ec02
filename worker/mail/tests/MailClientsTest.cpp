// Pop3Client and SmtpClient against real servers on loopback: dovecot (POP3 with STLS) and our
// aiosmtpd controller (STARTTLS, AUTH PLAIN, fault modes). Mails sent over SMTP are read back
// over POP3 and parsed, so both ends of every byte rule meet a real server.
#include "MailClientTestSupport.h"
#include "MailServers.h"
#include "MimeDecoders.h"
#include "MimeParser.h"

#include <gtest/gtest.h>

namespace {

// Runs both clients against live servers and checks results, log texts and what the servers hold.
// Most tests put mail into a mailbox through SendTo, then read it back with the POP3 client or
// look at what the SMTP server recorded. Each test gets a new fixture object, so its clients begin
// unconnected and with empty logs. Faults are set as JSON before the connection they are meant
// for.
class MailClientsTest : public ::testing::Test {
protected:
    void SetUp() override { START_MAIL_SERVERS_OR_SKIP(servers); }

    // The trust file must be set before Connect starts TLS; clients that a test builds for itself
    // need the same call.
    RecordingPop3Client& Pop3()
    {
        pop3.SetTrustFile(MailServers::TrustFile());
        return pop3;
    }
    RecordingSmtpClient& Smtp()
    {
        smtp.SetTrustFile(MailServers::TrustFile());
        return smtp;
    }
    // Sends one mail to the user over the STARTTLS port.
    void SendTo(const std::string& user, const std::string& subject, const std::string& body,
                const MailAttachment* attachment = nullptr)
    {
        RecordingSmtpClient c;
        c.SetTrustFile(MailServers::TrustFile());
        // ASSERT leaves just this helper, not the calling test, which goes on to its own checks
        // after the failure is recorded. No user is given, so the mail is sent without a login.
        ASSERT_EQ(c.Connect("127.0.0.1", servers.smtp, nullptr, nullptr), 0) << c.log;
        ASSERT_EQ(c.Send(MailMessage("sender@example.org", user + "@example.org", "", "", subject, body, attachment)),
                  0)
            << c.log;
        c.Quit();
    }

    // Declared before the clients, so it is destroyed after them: a client that is still connected
    // sends its QUIT while this object exists.
    MailServers servers;
    RecordingPop3Client pop3;
    RecordingSmtpClient smtp;
};

// Follows one session from login to QUIT. Two mails are needed so that deleting one leaves the
// other to be counted.
TEST_F(MailClientsTest, Pop3SessionOverStlsListsReadsAndDeletesAtQuit)
{
    SendTo("user1", "first", "one");
    SendTo("user1", "second", "two");
    Pop3Client& p = Pop3();
    ASSERT_EQ(p.Connect("127.0.0.1", "user1", "secret1", servers.pop3), 0) << pop3.log;
    EXPECT_TRUE(p.IsTls());
    EXPECT_EQ(p.GetMessageCount(), 2);
    EXPECT_TRUE(Contains(pop3.log, "POP3 Connected to server OK, 2 messages"));
    EXPECT_FALSE(Contains(pop3.log, "unencrypted"));
    // A second Connect on the open connection sends nothing.
    ASSERT_EQ(p.Connect("127.0.0.1", "user1", "wrong", servers.pop3), 0);

    MimeParser header;
    ASSERT_EQ(p.Top(1, header), 0);
    EXPECT_EQ(header.FieldValue("Subject"), "first");
    // Top asks for zero body lines, so the parser gets the header and an empty body.
    EXPECT_EQ(header.body, "");
    MimeParser whole;
    ASSERT_EQ(p.Retr(2, whole), 0);
    // The lower-case name shows that field names are found whatever their case.
    EXPECT_EQ(whole.FieldValue("subject"), "second");
    // The mail was sent as "two"; the line end comes from the "\r\n.\r\n" with which Send ends a
    // message.
    EXPECT_EQ(whole.body, "two\r\n");
    ASSERT_EQ(p.Dele(1), 0);
    EXPECT_EQ(servers.MailboxCount("user1"), 2);   // deletions wait for QUIT
    ASSERT_EQ(p.Quit(), 0);
    EXPECT_TRUE(Contains(pop3.log, "POP3 Disconnected from server"));
    EXPECT_EQ(servers.MailboxCount("user1"), 1);
    // Quit without a connection answers 0 and logs nothing.
    pop3.log.clear();
    EXPECT_EQ(p.Quit(), 0);
    EXPECT_EQ(pop3.log, "");
}

// Covers three ways in which Connect fails: a refused password gives 3, while a missing listener
// and a failed certificate check both give 1.
TEST_F(MailClientsTest, Pop3RefusalsAndAWrongCertificate)
{
    Pop3Client& p = Pop3();
    EXPECT_EQ(p.Connect("127.0.0.1", "user2", "wrong", servers.pop3), 3);
    EXPECT_FALSE(p.IsConnected());
    EXPECT_TRUE(Contains(pop3.log, "POP3 The server returned an error: -ERR"));
    EXPECT_EQ(p.Connect("127.0.0.1", "user2", "secret2", 1), 1);   // nobody listens on port 1
    EXPECT_TRUE(Contains(pop3.log, "POP3 can't connect to POP3-server"));
    // The certificate names 127.0.0.1, not "localhost": the session ends before the password.
    pop3.log.clear();
    EXPECT_EQ(p.Connect("localhost", "user2", "secret2", servers.pop3), 1);
    EXPECT_TRUE(Contains(pop3.log, "TLS with the POP3-server failed")) << pop3.log;
    EXPECT_FALSE(Contains(pop3.log, "sending pass command"));
    // The server's own count confirms that no login took place, independently of what the client
    // logged.
    EXPECT_EQ(servers.Pop3Logins("user2"), 0);
    // Without the test CA the certificate is not trusted either.
    Pop3Client untrusting;
    EXPECT_EQ(untrusting.Connect("127.0.0.1", "user2", "secret2", servers.pop3), 1);
}

TEST_F(MailClientsTest, Pop3ConnectionCutInRetrOrBeforeQuitDeletesNothing)
{
    // 400 lines of 60 letters and a line end make 24400 bytes, so the cut after 3000 bytes falls
    // well inside the message.
    std::string big;
    for (int i = 0; i < 400; ++i)
        big.append(60, char('a' + i % 26)).append("\n");
    SendTo("user3", "big", big);
    Pop3Client& p = Pop3();
    servers.SetFaults("{\"pop3_cut_after_retr_bytes\": 3000}");
    // The proxy port is used here because the faults set above cut or drop the POP3 connection on
    // its way.
    ASSERT_EQ(p.Connect("127.0.0.1", "user3", "secret3", servers.pop3Proxy), 0) << pop3.log;
    MimeParser m;
    EXPECT_EQ(p.Retr(1, m), 1);
    // A cut connection and an overlong line both make Retr return 1; this flag tells them apart,
    // and false means that the connection cannot go on.
    EXPECT_FALSE(p.LastMessageSkipped());
    // Ends the first session, as a client that is still connected would answer the next Connect
    // with 0 and open nothing. Its result is not checked because the connection was cut.
    p.Quit();
    EXPECT_EQ(servers.MailboxCount("user3"), 1);

    servers.SetFaults("{\"pop3_drop_on_quit\": true}");
    ASSERT_EQ(p.Connect("127.0.0.1", "user3", "secret3", servers.pop3Proxy), 0) << pop3.log;
    ASSERT_EQ(p.Dele(1), 0);
    p.Quit();
    // Dele was accepted, but the server did not get the QUIT that carries deletions out, so the
    // mail is still there.
    EXPECT_EQ(servers.MailboxCount("user3"), 1);
}

TEST_F(MailClientsTest, Pop3PassesOverAMessageWithAnOverlongLine)
{
    SendTo("user4", "long line", "short");
    // The overlong header line is delivered straight into the mailbox, without passing through the
    // SMTP client: nine characters of "Subject: " and 3000 letters.
    servers.Deliver("user4", "Subject: " + std::string(3000, 'a') + "\r\n\r\nbody\r\n");
    SendTo("user4", "after", "fine");
    Pop3Client& p = Pop3();
    ASSERT_EQ(p.Connect("127.0.0.1", "user4", "secret4", servers.pop3), 0) << pop3.log;
    ASSERT_EQ(p.GetMessageCount(), 3);
    // Whatever the server's order, the long one fails and is passed over; the connection goes
    // on with the others.
    int skipped = 0, read = 0;
    for (int n = 1; n <= 3; ++n) {
        MimeParser m;
        const int rc = p.Retr(n, m);
        if (rc == 0) {
            ++read;
            EXPECT_NE(m.FieldValue("Subject").size(), 3009u);
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_TRUE(p.LastMessageSkipped());
            ++skipped;
        }
    }
    // One failure and two successes add up to the three messages, which shows that the failed one
    // did not disturb those read after it.
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(read, 2);
    EXPECT_TRUE(Contains(pop3.log, "POP3 header field too long"));
}

// Compares the whole mail byte for byte, which is possible because the recording client fixes the
// time of sending; its zone of 60 minutes appears as "+0100".
TEST_F(MailClientsTest, SmtpOverStartTlsWithAuthDeliversTheExactBytes)
{
    RecordingSmtpClient& c = Smtp();
    ASSERT_EQ(c.Connect("127.0.0.1", servers.smtp, "user5", "secret5"), 0) << c.log;
    EXPECT_TRUE(c.IsTls());
    EXPECT_FALSE(Contains(c.log, "unencrypted"));
    // Mixes LF with CR LF and begins two lines with dots. As sent they start with two and three
    // dots, and the server takes one off each.
    const std::string body = ".first line\n..second\r\nthird\n";
    ASSERT_EQ(c.Send(MailMessage("me@example.org", "user5@example.org", "user6@example.org", "user7@example.org",
                                 "Plain subject", body, nullptr)),
              0)
        << c.log;
    ASSERT_EQ(c.Quit(), 0);
    EXPECT_TRUE(Contains(c.log, "SMTP sent mail from me@example.org to user5@example.org,user6@example.org,"
                                "user7@example.org concerning Plain subject"));
    const auto received = servers.Received();
    // Three recipients still make one mail: the server records a single message with three
    // addresses.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].tls);
    EXPECT_EQ(received[0].auth, "user5");
    EXPECT_EQ(received[0].to.size(), 3u);
    // The data as the server took it (dot-stuffing undone by the server).
    EXPECT_EQ(received[0].data, "Date: Mon, 5 Jan 2026 09:03:07 +0100\r\n"
                                "To: user5@example.org,user6@example.org,user7@example.org\r\n"
                                "From: me@example.org\r\n"
                                "Subject: Plain subject\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Content-type: text/plain; charset=US-ASCII\r\n"
                                "\r\n"
                                ".first line\r\n..second\r\nthird\r\n\r\n");
}

// Sends the awkward cases in one mail: lines that begin with "--" like a boundary, a line with a
// leading dot, bytes above 127 and binary data.
TEST_F(MailClientsTest, SmtpAttachmentRoundTripThroughPop3)
{
    // The values start at 0 and wrap round past 255, so the data holds a zero byte and bytes above
    // 127. 57 bytes make 19 groups of three, thus 76 base64 characters.
    std::string data;
    for (int i = 0; i < 57; ++i)
        data.push_back(char(i * 7));
    const MailAttachment attachment("Task.ics", "Task.ics", data.data(), data.size());
    const std::string body = "--Tidora Mail--\n--For Kal: Team\n.dot line\n\xE4\xF6\xFC";
    SendTo("user8", "Tidora Object --will be processed automatically--", body, &attachment);
    const auto received = servers.Received();
    ASSERT_EQ(received.size(), 1u);
    // 57 bytes make one full base64 line, and the part ends with an empty line.
    EXPECT_TRUE(Contains(received[0].data, "\r\n\r\n--#BOUNDARY#--")) << received[0].data;
    EXPECT_TRUE(Contains(received[0].data, "charset=windows-1252"));
    Pop3Client& p = Pop3();
    ASSERT_EQ(p.Connect("127.0.0.1", "user8", "secret8", servers.pop3), 0) << pop3.log;
    MimeParser m;
    ASSERT_EQ(p.Retr(1, m), 0);
    ASSERT_TRUE(m.multipart);
    // The text part comes first and the attachment second, in the order in which SendBody writes
    // them.
    ASSERT_EQ(m.parts.size(), 2u);
    // The line end before the boundary line stays with the text part.
    EXPECT_EQ(m.parts[0]->body, body + "\r\n\r\n");
    EXPECT_EQ(m.parts[1]->body, data);
    EXPECT_EQ(m.FieldValue("Subject"), "Tidora Object --will be processed automatically--");
}

// Further attachments follow the first one in the same mail, each a part of its own.
TEST_F(MailClientsTest, SmtpFurtherAttachmentsEachMakeAPart)
{
    // The second attachment has 200 bytes, which make 268 base64 characters and so more than one
    // encoded line.
    const std::string first = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", second(200, '\x01');
    const MailAttachment a("Event.ics", "Event.ics", first.data(), first.size());
    const MailAttachment b("notes.bin", "notes.bin", second.data(), second.size());
    RecordingSmtpClient c;
    c.SetTrustFile(MailServers::TrustFile());
    ASSERT_EQ(c.Connect("127.0.0.1", servers.smtp, nullptr, nullptr), 0) << c.log;
    MailMessage m("sender@example.org", "user7@example.org", "", "", "Two files", "See both.", &a);
    m.furtherAttachments.push_back(&b);
    ASSERT_EQ(c.Send(m), 0) << c.log;
    c.Quit();
    Pop3Client& p = Pop3();
    ASSERT_EQ(p.Connect("127.0.0.1", "user7", "secret7", servers.pop3), 0) << pop3.log;
    MimeParser parsed;
    ASSERT_EQ(p.Retr(1, parsed), 0);
    // One text part and two attachments. The bodies below are compared by position, so a change of
    // order fails as well.
    ASSERT_EQ(parsed.parts.size(), 3u);
    EXPECT_EQ(parsed.parts[1]->body, first);
    EXPECT_EQ(parsed.parts[2]->body, second);
    EXPECT_TRUE(Contains(servers.Received()[0].data, "filename=notes.bin"));
}

// The bytes above 127 make Send choose quoted-printable for the body, and encoded words for the
// subject. Both must come back as the same single bytes after parsing.
TEST_F(MailClientsTest, SmtpEightBitTextMailAndSubject)
{
    const std::string subject = "Erinnerung: B\xFCro \xE4nderung";
    // The literal is split because a hex escape takes every hex digit that follows: "\xDFe" would
    // be read as one escape, not as the byte DF and the letter e.
    const std::string body = "Gr\xFC\xDF"
                             "e\nZeile zwei\n";
    SendTo("user9", subject, body);
    Pop3Client& p = Pop3();
    ASSERT_EQ(p.Connect("127.0.0.1", "user9", "secret9", servers.pop3), 0) << pop3.log;
    MimeParser m;
    ASSERT_EQ(p.Retr(1, m), 0);
    EXPECT_EQ(m.FieldValue("Subject"), subject);
    // The line ends arrive as CR LF. The final empty line arises because the body already ends
    // with a line end and Send adds another before the dot.
    EXPECT_EQ(m.body, "Gr\xFC\xDF"
                      "e\r\nZeile zwei\r\n\r\n");
    EXPECT_TRUE(
        Contains(servers.Received()[0].data, "charset=windows-1252\r\nContent-Transfer-Encoding: quoted-printable"));
}

// Line breaks in a subject or an address must not start a new header line or a new command.
TEST_F(MailClientsTest, SmtpHeaderInjectionIsDefused)
{
    SendTo("user10", "Hello\r\nBcc: user11@example.org", "text");
    const auto received = servers.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].to, std::vector<std::string>{"user10@example.org"});
    // In the subject CR and LF each become a blank, hence the two blanks before "Bcc", and the
    // text stays on the Subject line.
    EXPECT_TRUE(Contains(received[0].data, "Subject: Hello  Bcc: user11@example.org\r\n"));
    // An address with a line break loses it and cannot add a command.
    RecordingSmtpClient& c = Smtp();
    ASSERT_EQ(c.Connect("127.0.0.1", servers.smtp, nullptr, nullptr), 0);
    // Without its line break the address makes a single RCPT TO command with both addresses in it.
    // The server refuses that, so Send returns 3.
    EXPECT_EQ(c.Send(MailMessage("a@example.org", "user10@example.org>\r\nRCPT TO:<user11@example.org", "", "", "s",
                                 "b", nullptr)),
              3);
    EXPECT_EQ(servers.MailboxCount("user11"), 0);
}

// The plain port offers no STARTTLS, so the login goes ahead after a warning. On the other port a
// failed certificate check must end the session before AUTH.
TEST_F(MailClientsTest, SmtpCredentialsInClearOnlyWithAWarningAndAWrongCertificateRefused)
{
    RecordingSmtpClient& c = Smtp();
    ASSERT_EQ(c.Connect("127.0.0.1", servers.smtpPlain, "user12", "secret12"), 0) << c.log;
    EXPECT_FALSE(c.IsTls());
    EXPECT_TRUE(Contains(c.log, "SMTP server offers no STARTTLS, the password is sent unencrypted"));
    c.Quit();
    // The log is emptied so that the checks below see the texts of the next connection alone.
    c.log.clear();
    EXPECT_EQ(c.Connect("localhost", servers.smtp, "user12", "secret12"), 1);
    EXPECT_TRUE(Contains(c.log, "TLS with the SMTP-server failed")) << c.log;
    EXPECT_FALSE(Contains(c.log, "SMTP sending AUTH PLAIN"));
    EXPECT_FALSE(c.IsConnected());
    // A wrong password: 535 where 235 was expected.
    c.log.clear();
    EXPECT_EQ(c.Connect("127.0.0.1", servers.smtp, "user12", "wrong"), 3);
    EXPECT_FALSE(c.IsConnected());
}

// Each row makes the server give one odd answer and states the results of Connect and Send and a
// text that must be in the log. Codes that are well formed but wrong give 3, broken replies 2 and
// a dropped connection 1.
TEST_F(MailClientsTest, SmtpReplyFaults)
{
    struct Fault {
        const char* json;
        int connect;
        // -1 stands in the row whose Connect fails; Send is then not called and the value is not
        // compared.
        int send;
        // Searched for as a part of the whole log, so a row may give just the end of a text, such
        // as "expected 354".
        const char* logged;
    } faults[] = {
        {"{\"smtp\": {\"EHLO\": \"502 not here\"}}", 0, 0, "SMTP sending helo command HELO"},
        {"{\"smtp\": {\"MAIL\": \"451 try later\"}}", 0, 3, "SMTP not expected answer from server: 451, expected 250"},
        {"{\"smtp\": {\"RCPT\": \"550 no such user\"}}", 0, 3, "expected 250"},
        {"{\"smtp\": {\"DATA\": \"554 no\"}}", 0, 3, "expected 354"},
        {"{\"smtp\": {\"DATA_END\": \"452 full\"}}", 0, 3, "expected 250"},
        {"{\"smtp\": {\"MAIL\": \"25x broken\"}}", 0, 2, "no valid header"},
        {"{\"smtp\": {\"MAIL\": \"250-one\\r\\n251 two\"}}", 0, 2, "multiple error codes: 250, 251"},
        {"{\"smtp\": {\"MAIL\": \"250+odd\"}}", 0, 2, "Space or - was expected"},
        {"{\"smtp\": {\"DATA_END\": \"250-a\\r\\n250-b\\r\\n250 c\"}}", 0, 0, "SMTP got line: 250 c"},
        {"{\"smtp\": {\"EHLO\": \"5x\"}}", 2, -1, "no valid header"},
        {"{\"smtp_drop_after_data_bytes\": 100}", 0, 1, "SMTP socket error"},
    };
    for (const Fault& f : faults) {
        servers.SetFaults(f.json);
        // A new client for each row keeps the log to that row and begins without a connection, so
        // that Connect really runs the dialogue.
        RecordingSmtpClient c;
        c.SetTrustFile(MailServers::TrustFile());
        const int connect = c.Connect("127.0.0.1", servers.smtpPlain, nullptr, nullptr);
        EXPECT_EQ(connect, f.connect) << f.json << "\n" << c.log;
        if (connect == 0) {
            std::string body;
            // 20 lines of 100 letters make the mail far longer than the 100 bytes after which the
            // last row's fault drops the connection.
            for (int i = 0; i < 20; ++i)
                body.append(100, 'b').append("\n");
            const int send = c.Send(MailMessage("a@example.org", "user13@example.org", "", "", "s", body, nullptr));
            EXPECT_EQ(send, f.send) << f.json << "\n" << c.log;
            c.Quit();
        } else {
            // A failed Connect must have hung up by itself, so no Quit is needed on this path.
            EXPECT_FALSE(c.IsConnected());
        }
        EXPECT_TRUE(Contains(c.log, f.logged)) << f.json << "\n" << c.log;
    }
}

}   // namespace
