#pragma once
// MailExchange: the worker's mail work other than reminders over SMTP: importing object mails
// and IP-address mails (over POP3, or Simple MAPI), sending the outbox and the IP-address
// mails (over SMTP, or Simple MAPI), and the reminder mail over Simple MAPI. One object per
// worker cycle, used only on the tick's thread.
//
// ---- The calls the worker tick makes (one line each; results as said) ------------------------
//   mail mode 1 (own clients; "TDWEMailModePlatz" other than 0):
//     ImportPop3(settings "TDWImportMailsPlatz", "TDWImportIpEmailsPlatz", list "TDWIpEmailsFrom",
//                the context's WorkerPop3Client, "TDWPop3ServerPlatz", "TDWPop3UsernamePlatz",
//                "TDWPop3PasswordPlatz", the context's WorkerSmtpClient, "TDWSMTPServerPlatz",
//                "TDWMailSenderPlatz", "TDWSmtpAuthPlatz"), then Pop3Client::Quit;
//     ExportSmtp(smtp client, "TDWSMTPServerPlatz", "TDWMailSenderPlatz", POP3 user and password
//                when "TDWSmtpAuthPlatz" is set, else null);
//     SendIpSmtp(smtp client, server, sender, the own addresses, "TDWIpOwnServernamePlatz",
//                list "TDWIpEmailsTo", user and password as above): 0 when the SMTP server could
//                not be reached (the tick then repeats the announcement at the next run).
//   mail mode 0 (Simple MAPI): ImportMapi, ExportMapi, SendIpMapi (MailExchangeMapi.cpp).
//   The reminder handler: SendReminderMapi (reminder mails over Simple MAPI).
// Every problem is logged through the log sink (the worker's WriteLog) with the event-log flag.
//
// ---- Rules beyond the plain steps ---------------------------------------------------------------
// Import (POP3): a message is deleted (DELE) only after what it carried was committed: the
// object import and the IP-address update each run in one changing transaction, and a mail
// whose transaction could not be committed stays on the server and is read again at the next
// run (reading a mail twice changes nothing twice: the import skips an object it has already
// stored at that revision, and an IP-address mail of the same date and time sets the same
// addresses). Refused mails (sender, calendar) are answered and deleted as before. A message
// whose sender address cannot be answered (CR, LF, "<" or ">" in it) stays untouched. A
// message with a line too long to read is passed over and stays. An empty accepted-senders
// list accepts every sender: Start logs a warning about it at every start.
// Export: the rows a dead run left in state 100 are taken back (state 0) by the first export of
// the cycle; each mail's rows are removed as soon as the server accepted it; a mail that failed
// goes back to state 0 and is tried again at a later run, up to MaxSendAttempts runs of the
// cycle; then it is set to state 200 (given up) with a log line, and stays in the outbox.
#include "MailMapi.h"
#include "MailMessage.h"
#include "WorkerMailLog.h"

#include "XDateTime.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class OmbraBenIdList;
class OmbraErinnerung;
class OmbraKalender;
class MimeParser;
struct IpAddressMailContent;
struct ObjectMailContent;

class MailExchange {
public:
    static constexpr int MaxSendAttempts = 5;

    // windowParam: MAPI's UI parameter (the worker passes 0); log: the owner's WriteLog;
    // calendar: the worker's engine on file set 30 (not owned); mapiMode: 1 when
    // "TDWEMailModePlatz" is 0; user, domain, password: the Windows account that Simple MAPI
    // runs as in service mode. mapi: the Simple MAPI library (null: the platform's, loaded
    // only in MAPI mode); asUser: the impersonation (null: the platform's).
    MailExchange(unsigned windowParam, MailLogSink log, int runsAsService, OmbraKalender* calendar, int mapiMode,
                 const char* user, const char* domain, const char* password, std::unique_ptr<MailMapi> mapi = nullptr,
                 std::unique_ptr<MailAsUser> asUser = nullptr);
    ~MailExchange();
    MailExchange(const MailExchange&) = delete;
    MailExchange& operator=(const MailExchange&) = delete;

    // Filled by the context right after construction.
    int importAsk = 0;
    int importAskOverlap = 0;
    std::string acceptedSenders;   // "TDWAcceptEMailsFrom", joined by line feeds
    std::string importCalendars;   // "TDWEntryEMailsIntoCal", joined by line feeds
    // Ports of the servers (the worker's are fixed; the tests set their own).
    int pop3Port = 110;
    int smtpPort = 25;

    // Logs the warning of an open import (empty accepted-senders list) when importing object
    // mails or IP-address mails is on; the context calls it once after filling the fields.
    void Start(int importObjects, int importIps, const std::string& ipSenders);

    int ImportPop3(int importObjects, int importIps, const std::string& ipSenders, Pop3Client& pop3,
                   const char* pop3Server, const char* pop3User, const char* pop3Password, SmtpClient& smtp,
                   const char* smtpServer, const char* sender, int smtpAuth);
    int ExportSmtp(SmtpClient& smtp, const char* server, const char* sender, const char* user, const char* password);
    int SendIpSmtp(SmtpClient& smtp, const char* server, const char* sender, const std::vector<std::string>& addresses,
                   const char* ownServerName, const std::string& recipients, const char* user, const char* password);

    // Simple MAPI (MailExchangeMapi.cpp).
    int ImportMapi(int importObjects, int importIps, const std::string& ipSenders);
    int ExportMapi();
    int SendIpMapi(const std::vector<std::string>& addresses, const char* ownServerName, const std::string& recipients);
    // The reminder mail, already composed, to its recipients in order (ReminderMail.h).
    int SendReminderMapi(const std::string& subject, const std::string& body,
                         const std::vector<std::string>& recipients);
    bool HasMapiSession() const;
    int BeginAsUser();
    void EndAsUser();

    // The local time the IP-address mails carry (tests fix it).
    std::function<XDateTime()> clock;

private:
    enum class Outcome { Delete, Keep };
    void Log(int level, const std::string& text);
    Outcome ProcessIpMail(const IpAddressMailContent& ip, const std::string& sender, const std::string& ipSenders,
                          const std::function<void(const std::string&, const std::string&)>& reply);
    Outcome ProcessObjectMail(const ObjectMailContent& mail, const std::string& sender, bool viaMapi,
                              const std::function<void(const std::string&, const std::string&)>& reply);
    bool IpMailHasTarget(const IpAddressMailContent& ip) const;
    void ReplySmtp(SmtpClient& smtp, const char* server, const char* sender, const char* user, const char* password,
                   const std::string& to, const std::string& subject, const std::string& text);
    // The taken outbox mails of this run (state 100), after taking back a dead run's rows.
    bool TakeOutbox(std::vector<int32_t>& ids);
    void MailSent(int32_t id);
    void MailFailed(int32_t id, const std::string& recipient);
    void ReturnToWaiting(const std::vector<int32_t>& ids);

    unsigned m_windowParam;
    MailLogSink m_log;
    int m_runsAsService;
    OmbraKalender* m_calendar;
    int m_mapiMode;
    std::string m_userName;
    std::unique_ptr<MailMapi> m_mapi;
    std::unique_ptr<MailAsUser> m_asUser;
    void OpenMapi(std::unique_ptr<MailMapi> mapi, std::unique_ptr<MailAsUser> asUser, const char* domain,
                  const char* password);
    void ReplyMapi(const MapiRecipient& originator, const std::string& subject, const std::string& text);
    // Sends one mail over MAPI to one address (resolved first); false after a logged failure.
    bool SendMapiTo(const std::string& address, const std::string& subject, const std::string& text,
                    const std::vector<MapiFile>& files);
    bool m_mapiLoaded = false;
    bool m_loggedOn = false;
    bool m_asUserReady = false;
    bool m_impersonating = false;
    unsigned long long m_session = 0;
    std::string m_savedDirectory;   // the current folder BeginAsUser found
    bool m_deadRunChecked = false;
    std::map<int32_t, int> m_attempts;   // failed sends of an outbox mail in this cycle
};
