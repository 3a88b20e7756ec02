#pragma once
// ReminderSmtpSender: a reminder mail over the worker's own clients
// (WorkerContext::SendReminderSmtp with SendReminderMail). The recipients go in mails of at
// most three, in their order, all on one SMTP connection: the first mail makes the connections
// (a POP3 login and logout first when "TDWConnectPop3SendPlatz" is set, then SMTP with the POP3
// user and password as AUTH PLAIN credentials when "TDWSmtpAuthPlatz" is set), and both are
// closed at the end. Send: 1 when every mail was sent (also when there was nobody to send to:
// then no connection is made), 0 when one failed; the mails sent before stay sent, the
// recipients after it get nothing. The caller logs the failure.
#include "MailMessage.h"

#include <string>
#include <vector>

class Pop3Client;
class SmtpClient;

struct ReminderSmtpSettings {
    bool connectPop3Send = true;   // "TDWConnectPop3SendPlatz"
    bool smtpAuth = false;         // "TDWSmtpAuthPlatz"
    std::string mailSender;        // "TDWMailSenderPlatz"
    std::string smtpServer;        // "TDWSMTPServerPlatz"
    std::string pop3Server;        // "TDWPop3ServerPlatz"
    std::string pop3User;          // "TDWPop3UsernamePlatz"
    std::string pop3Password;      // "TDWPop3PasswordPlatz"
    int pop3Port = 110;
    int smtpPort = 25;
};

class ReminderSmtpSender {
public:
    ReminderSmtpSender(const ReminderSmtpSettings& settings, Pop3Client& pop3, SmtpClient& smtp)
        : m_settings(settings), m_pop3(pop3), m_smtp(smtp)
    {
    }
    int Send(const std::string& subject, const std::string& body, const std::vector<std::string>& recipients);

private:
    // One mail to up to three recipients; connects on the first call of a Send.
    int SendReminderMail(const std::string& subject, const std::string& body, const std::string& first,
                         const std::string& second, const std::string& third, bool& connected);
    const ReminderSmtpSettings& m_settings;
    Pop3Client& m_pop3;
    SmtpClient& m_smtp;
};
