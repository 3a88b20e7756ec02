// ReminderSmtpSender: reminder mails in batches of three over SMTP (see ReminderSmtpSender.h).
#include "ReminderSmtpSender.h"

#include "Pop3Client.h"
#include "SmtpClient.h"

// Sends reminder mails to a list of recipients in groups of three, with one connection for the
// whole list. Send fills three places and calls SendReminderMail for each full group and for the
// rest; the connected flag, local to one Send, makes the first call connect and later ones reuse
// the connection. A failure at any step ends the run, after both clients have been told to quit.
int ReminderSmtpSender::SendReminderMail(const std::string& subject, const std::string& body, const std::string& first,
                                         const std::string& second, const std::string& third, bool& connected)
{
    if (!connected) {
        connected = true;
        if (m_settings.connectPop3Send) {
            if (m_pop3.Connect(m_settings.pop3Server.c_str(), m_settings.pop3User.c_str(),
                               m_settings.pop3Password.c_str(), m_settings.pop3Port) != 0)
                return 0;
            m_pop3.Quit();
        }
        // Null for both means connecting without a login.
        const char* user = m_settings.smtpAuth ? m_settings.pop3User.c_str() : nullptr;
        const char* password = m_settings.smtpAuth ? m_settings.pop3Password.c_str() : nullptr;
        if (m_smtp.Connect(m_settings.smtpServer.c_str(), m_settings.smtpPort, user, password) != 0)
            return 0;
    }
    // The client reports success as 0, this class as 1.
    return m_smtp.Send(MailMessage(m_settings.mailSender, first, second, third, subject, body, nullptr)) == 0 ? 1 : 0;
}

int ReminderSmtpSender::Send(const std::string& subject, const std::string& body,
                             const std::vector<std::string>& recipients)
{
    bool connected = false;
    std::string places[3];
    int count = 0;
    for (const std::string& r : recipients) {
        places[count++] = r;
        if (count == 3) {
            if (!SendReminderMail(subject, body, places[0], places[1], places[2], connected)) {
                m_pop3.Quit();
                m_smtp.Quit();
                return 0;
            }
            count = 0;
        }
    }
    if (count > 0) {
        // The places still hold the previous group. With five recipients, the third would
        // otherwise get the second mail as well.
        for (int i = count; i < 3; ++i)
            places[i].clear();
        if (!SendReminderMail(subject, body, places[0], places[1], places[2], connected)) {
            m_pop3.Quit();
            m_smtp.Quit();
            return 0;
        }
    }
    m_pop3.Quit();
    m_smtp.Quit();
    return 1;
}
