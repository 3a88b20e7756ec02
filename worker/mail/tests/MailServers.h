#pragma once
// MailServers: the real POP3 and SMTP servers of the mail tests (mail_test_servers.py:
// dovecot and our aiosmtpd controller on free loopback ports, in a scratch folder).
//
// Natively Start runs the script as a child process and Stop ends it by its pid. When the
// environment variable TIDORA_MAIL_SERVERS names a folder (the Windows tests under Wine, which
// the script starts with --run), Start uses the servers already running there and Stop leaves
// them running, and Start empties their mailboxes and records first. Start fails with the
// reason when the servers cannot run: with dovecot or aiosmtpd missing (`missing` set) the tests
// skip with that reason; a start that failed three times fails the test.
//
// Users: "user1" .. "user30" with the passwords "secret1" .. "secret30"; mail to
// "<user>@example.org" is delivered into that user's POP3 mailbox.
#include <string>
#include <vector>

struct ReceivedMail {
    std::string from;
    std::vector<std::string> to;
    std::string auth;   // the AUTH PLAIN user, "" without
    bool tls = false;
    int port = 0;
    int peer = 0;       // the client's port: one connection, one number
    std::string data;   // the message as the server took it
};

class MailServers {
public:
    ~MailServers() { Stop(); }
    bool Start(std::string& whyNot);
    void Stop();
    bool missing = false;   // after a failed Start: the servers' packages are not installed

    // Faults of the next commands and connections (see mail_test_servers.py); "{}" for none.
    void SetFaults(const std::string& json);
    // Every mail the SMTP server accepted so far, in order.
    std::vector<ReceivedMail> Received() const;
    // The number of POP3 logins of the user that dovecot logged.
    int Pop3Logins(const std::string& user) const;
    // The messages waiting in the user's mailbox (files in new/ and cur/).
    int MailboxCount(const std::string& user) const;
    // Puts a message straight into the user's mailbox (as a delivery would).
    void Deliver(const std::string& user, const std::string& message) const;
    // The test CA's certificate, for the clients' trust file.
    static std::string TrustFile();

    int smtp = 0;         // STARTTLS and AUTH PLAIN
    int smtpPlain = 0;    // no STARTTLS
    int pop3 = 0;         // dovecot, STLS
    int pop3Proxy = 0;    // dovecot through the fault proxy
    std::string folder;   // as this process names it (a Z:\ path under Wine)

private:
    bool StartOnce(std::string& whyNot);
    void Reset();
    long long m_pid = 0;
    size_t m_logOffset = 0;
    std::string m_ownFolder;
};

// In a test: starts the servers, or skips the test when they are not installed, or fails it.
#define START_MAIL_SERVERS_OR_SKIP(servers)                                                                            \
    do {                                                                                                               \
        std::string whyNot_;                                                                                           \
        if (!(servers).Start(whyNot_)) {                                                                               \
            if ((servers).missing)                                                                                     \
                GTEST_SKIP() << "real mail servers: " << whyNot_;                                                      \
            FAIL() << "real mail servers did not start: " << whyNot_;                                                  \
        }                                                                                                              \
    } while (0)
