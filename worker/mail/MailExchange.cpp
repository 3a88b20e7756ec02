// MailExchange: the mail import and the outbound mails over POP3 and SMTP (see MailExchange.h).
#include "MailExchange.h"

#include "DataBase.h"
#include "FileManager.h"
#include "IpAddressMail.h"
#include "KalImportEngineKalender.h"
#include "KalOutbox.h"
#include "MailImportSink.h"
#include "MailMapi.h"
#include "MailReplies.h"
#include "MailSender.h"
#include "MailText.h"
#include "MimeParser.h"
#include "ObjectMail.h"
#include "OmbraKalender.h"
#include "TransManager.h"

#include <cstdlib>

namespace {


// A changing transaction around one mail's effect: Commit reports whether it reached the disk.
class MailTransaction {
public:
    // Ties the subtransaction to the scope: a return without Commit or Abort rolls the changes
    // back in the destructor. Begun must be asked before changing data, because the constructor
    // can only record a failure.
    MailTransaction() : m_rc(DataBase::beginsubtransaction(0)) {}
    ~MailTransaction()
    {
        if (m_rc == 0 && !m_done && DataBase::TM)
            DataBase::TM->abortsubtransaction();
    }
    bool Begun() const { return m_rc == 0; }
    bool Commit()
    {
        // Set before the end is tried, so that the destructor does not abort a subtransaction
        // whose end has already been attempted, even when that attempt failed.
        m_done = true;
        return m_rc == 0 && DataBase::endsubtransaction() == 0;
    }
    void Abort()
    {
        if (m_rc == 0 && !m_done && DataBase::TM)
            DataBase::TM->abortsubtransaction();
        m_done = true;
    }

private:
    int m_rc;
    bool m_done = false;
};

}   // namespace

// The MAPI objects are passed on only when mapiMode is set; otherwise they are released unused
// when the constructor returns. A null user becomes an empty name.
MailExchange::MailExchange(unsigned windowParam, MailLogSink log, int runsAsService, OmbraKalender* calendar,
                           int mapiMode, const char* user, const char* domain, const char* password,
                           std::unique_ptr<MailMapi> mapi, std::unique_ptr<MailAsUser> asUser)
    : m_windowParam(windowParam), m_log(std::move(log)), m_runsAsService(runsAsService), m_calendar(calendar),
      m_mapiMode(mapiMode), m_userName(user ? user : "")
{
    clock = []() {
        XDateTime t;
        t.SetCurrent();
        t.CutMS();
        return t;
    };
    if (m_mapiMode)
        OpenMapi(std::move(mapi), std::move(asUser), domain, password);
}

void MailExchange::Log(int level, const std::string& text)
{
    if (m_log)
        m_log(level, text.c_str(), 1);
}

// Changes nothing and only warns: an import that is switched on with an empty sender list takes
// mails from everybody.
void MailExchange::Start(int importObjects, int importIps, const std::string& ipSenders)
{
    if (importObjects && MailListEntries(acceptedSenders).empty())
        Log(2, "Object mails are imported from every sender: the list of accepted senders is empty.");
    if (importIps && MailListEntries(ipSenders).empty())
        Log(2, "IP-address mails are imported from every sender: the list of accepted senders is empty.");
}

// ---- import -------------------------------------------------------------------------------------

bool MailExchange::IpMailHasTarget(const IpAddressMailContent& ip) const
{
    // Uses the same test as the loop in ProcessIpMail: equal server name and flag bit 1 set. When
    // no calendar fits, ImportPop3 does not count the mail as recognised, so it is neither
    // answered nor deleted as an IP mail.
    for (OmbraBenutzer* cal = m_calendar->GetBenutzer(); cal; cal = cal->GetNext())
        if (ip.server == cal->GetServerName().GetS() && (cal->GetFlags() & 1))
            return true;
    return false;
}

// Stores the addresses in every calendar of that server, all in one transaction, so either all of
// them change or none. Delete means the mail is dealt with, Keep that a later run may try it
// again. A refused sender is answered before the database is touched.
MailExchange::Outcome
MailExchange::ProcessIpMail(const IpAddressMailContent& ip, const std::string& sender, const std::string& ipSenders,
                            const std::function<void(const std::string&, const std::string&)>& reply)
{
    if (!SenderAllowed(sender, ipSenders)) {
        Log(2, MailFormat("Ignored and deleted mail from %s because the sender is not allowed for ip import.",
                          sender.c_str()));
        const MailReply r = MakeMailReply(MailReplyCase::IpSenderNotAllowed, false);
        reply(r.subject, r.text);
        return Outcome::Delete;
    }
    MailTransaction tx;
    if (!tx.Begun()) {
        Log(1, "IP-address mail from " + sender + " stays in the mailbox: the database cannot be changed now.");
        return Outcome::Keep;
    }
    for (OmbraBenutzer* cal = m_calendar->GetBenutzer(); cal; cal = cal->GetNext()) {
        if (ip.server != cal->GetServerName().GetS() || !(cal->GetFlags() & 1))
            continue;
        const XDatum storedDate = cal->GetIpLastChangeDatum();
        const XTime storedTime = cal->GetIpLastChangeTime();
        // An equal time counts as newer, so a mail that is read twice is simply stored again. With
        // 05.03.2024 10:15:00 stored, a mail of 10:14:59 that day is passed over and one of
        // 10:15:00 is taken. Without a valid stored date and time any mail is taken.
        const bool newer = !storedDate.IsValid() || !storedTime.IsValid() || ip.date > storedDate ||
                           (ip.date == storedDate && ip.time.GetValue() >= storedTime.GetValue());
        // An outdated mail changes nothing here but still ends in Delete, because it has nothing
        // left to tell.
        if (!newer)
            continue;
        cal->DeleteAllIps();
        for (const std::string& a : ip.addresses)
            cal->AddIp(a.c_str());
        cal->SetIpLastChangeDatum(ip.date);
        cal->SetIpLastChangeTime(ip.time);
        // The calendar objects in memory already carry the new addresses at this point. After a
        // failed Save the transaction is therefore aborted first and the calendars are loaded
        // again afterwards, so that memory matches the database.
        if (cal->Save(m_calendar->GetFileSet()) != 0) {
            Log(1, "IP-address mail from " + sender + " stays in the mailbox: the calendar could not be stored.");
            tx.Abort();
            m_calendar->LoadBenutzerKal();
            return Outcome::Keep;
        }
    }
    // The same reload is needed here: the changes are in memory although they did not reach the
    // database.
    if (!tx.Commit()) {
        Log(1, "IP-address mail from " + sender + " stays in the mailbox: the change could not be committed.");
        m_calendar->LoadBenutzerKal();
        return Outcome::Keep;
    }
    Log(4, "Processed ip mail from " + sender);
    return Outcome::Delete;
}

// Checks the sender, then the calendar, then whether that calendar may be imported into; each
// refusal is answered and the mail deleted without opening a transaction. After that, faults in
// the mail's content lead to a reply and Delete, while failures of the database lead to Keep
// without a reply, since another run may succeed.
MailExchange::Outcome
MailExchange::ProcessObjectMail(const ObjectMailContent& mail, const std::string& sender, bool viaMapi,
                                const std::function<void(const std::string&, const std::string&)>& reply)
{
    if (!SenderAllowed(sender, acceptedSenders)) {
        Log(2, MailFormat("Ignored and deleted mail from %s because the sender is not allowed for mail import.",
                          sender.c_str()));
        const MailReply r = MakeMailReply(MailReplyCase::ObjectSenderNotAllowed, viaMapi);
        reply(r.subject, r.text);
        return Outcome::Delete;
    }
    OmbraBenutzer* target = nullptr;
    // Only calendars without a server name can be a target, and the text must match exactly. The
    // first match ends the search, so a second calendar of the same name is not reached.
    for (OmbraBenutzer* cal = m_calendar->GetBenutzer(); cal && !target; cal = cal->GetNext())
        if (cal->GetServerName().Length() == 0 && mail.calendar == cal->GetText().GetS())
            target = cal;
    if (!target) {
        if (viaMapi)
            Log(2, MailFormat("Incoming mail has been ignored. Unknown calendar: %s", mail.calendar.c_str()));
        else
            Log(2, MailFormat("Incoming mail from %s has been ignored. Unknown calendar: %s", sender.c_str(),
                              mail.calendar.c_str()));
        const MailReply r = MakeMailReply(MailReplyCase::UnknownCalendar, viaMapi, mail.calendar);
        reply(r.subject, r.text);
        return Outcome::Delete;
    }
    // The entries are calendar ids as decimal text, so "12" admits the calendar with id 12. An
    // empty list admits every calendar.
    const std::vector<std::string> allowed = MailListEntries(importCalendars);
    bool calendarAllowed = allowed.empty();
    for (const std::string& e : allowed)
        if (std::atol(e.c_str()) == long(target->GetId()))
            calendarAllowed = true;
    if (!calendarAllowed) {
        Log(2, MailFormat("Ignored and deleted mail from %s because the calendar %s is not allowed for mail import.",
                          sender.c_str(), mail.calendar.c_str()));
        const MailReply r = MakeMailReply(MailReplyCase::CalendarNotAllowed, viaMapi, mail.calendar);
        reply(r.subject, r.text);
        return Outcome::Delete;
    }

    MailTransaction tx;
    if (!tx.Begun()) {
        Log(1, "Mail from " + sender + " stays in the mailbox: the database cannot be changed now.");
        return Outcome::Keep;
    }
    KalImportEngineKalender engine(*m_calendar);
    MailImportSink reader(&engine, target->GetId());
    reader.SetUpForMail(mail.deletion, importAsk, importAskOverlap, sender);
    // Drops an error left from earlier work; otherwise the HasError test after the import would
    // blame this mail for it and keep it in the mailbox.
    FileManager::ClearError();
    const String error = reader.ImportData(mail.attachment.data(), mail.attachment.size());
    const std::string errorText = error.GetS();
    const std::string warnings = reader.warnings.GetS();
    if (FileManager::HasError()) {
        // The store failed under the import (not the mail's content): nothing of it is kept,
        // and the mail waits for the next run.
        auto e = FileManager::TakeError();
        tx.Abort();
        Log(1, "Mail from " + sender + " stays in the mailbox: the database refused its object (" +
                   (e ? e->GetShortText() : std::string()) + ").");
        return Outcome::Keep;
    }
    // Commits even when the import reported errors or warnings: what it did store is kept, and the
    // sender is told about the rest below.
    if (!tx.Commit()) {
        Log(1, "Mail from " + sender + " stays in the mailbox: its object could not be committed.");
        return Outcome::Keep;
    }
    if (errorText.empty() && warnings.empty()) {
        Log(4, "Processed mail from " + sender);
        return Outcome::Delete;
    }
    // An error is logged at level 1 and warnings alone at level 2. The transaction is already
    // committed here, so a reply that cannot be sent does not undo the import.
    MailReply r;
    if (!errorText.empty() && !warnings.empty()) {
        Log(1, MailFormat("Error during importing received object: %s, Warnings: %s", errorText.c_str(),
                          warnings.c_str()));
        r = MakeMailReply(MailReplyCase::ImportErrorAndWarnings, viaMapi, mail.calendar, errorText, warnings);
    } else if (!errorText.empty()) {
        Log(1, MailFormat("Error during importing received object: %s", errorText.c_str()));
        r = MakeMailReply(MailReplyCase::ImportError, viaMapi, mail.calendar, errorText);
    } else {
        Log(2, MailFormat("Warnings during importing received object: %s", warnings.c_str()));
        r = MakeMailReply(MailReplyCase::ImportWarnings, viaMapi, mail.calendar, errorText, warnings);
    }
    reply(r.subject, r.text);
    return Outcome::Delete;
}

// Opens a connection of its own for each reply. A failure is only logged and not returned, so it
// has no influence on whether the answered mail is deleted.
void MailExchange::ReplySmtp(SmtpClient& smtp, const char* server, const char* sender, const char* user,
                             const char* password, const std::string& to, const std::string& subject,
                             const std::string& text)
{
    if (smtp.Connect(server, smtpPort, user, password) != 0) {
        Log(2, "Couldn't send reply email!");
        return;
    }
    if (smtp.Send(MailMessage(sender ? sender : "", to, "", "", subject, text, nullptr)) != 0)
        Log(2, "Couldn't send reply email!");
    smtp.Quit();
}

// Goes through the mailbox once, reading each header first and fetching the whole mail only when
// the subject fits an import that is switched on. Returns 1 after the last mail, and 0 when there
// is no calendar or a POP3 step fails. Mails that are not recognised stay in the mailbox.
int MailExchange::ImportPop3(int importObjects, int importIps, const std::string& ipSenders, Pop3Client& pop3,
                             const char* pop3Server, const char* pop3User, const char* pop3Password, SmtpClient& smtp,
                             const char* smtpServer, const char* sender, int smtpAuth)
{
    if (!m_calendar)
        return 0;
    if (pop3.Connect(pop3Server, pop3User, pop3Password, pop3Port) != 0)
        return 0;
    // With smtpAuth the replies log in to the SMTP server with the POP3 user and password; without
    // it null pointers are passed.
    const char* authUser = smtpAuth ? pop3User : nullptr;
    const char* authPassword = smtpAuth ? pop3Password : nullptr;
    const std::string ownId = m_calendar->GetKalUniqueId().GetS();
    const int count = pop3.GetMessageCount();
    // POP3 keeps message numbers fixed for the whole session, so counting upwards stays right
    // after a Dele.
    for (int n = 1; n <= count; ++n) {
        MimeParser header;
        if (pop3.Top(n, header) != 0) {
            // A skipped message concerns this one mail, and the loop goes on with the next. Any
            // other failure ends the run, as the connection can no longer be relied on.
            if (pop3.LastMessageSkipped()) {
                Log(2, MailFormat("Mail %d cannot be read (a line is too long); it stays in the mailbox.", n));
                continue;
            }
            return 0;
        }
        std::string from;
        // The address is needed before anything else, as it serves the sender checks, the log and
        // the reply.
        if (!SenderAddress(header.FieldValue("From"), from)) {
            Log(2, MailFormat("Mail %d has a sender address that cannot be answered; it stays in the mailbox.", n));
            continue;
        }
        const std::string subject = header.FieldValue("Subject");
        const auto reply = [&](const std::string& replySubject, const std::string& text) {
            ReplySmtp(smtp, smtpServer, sender, authUser, authPassword, from, replySubject, text);
        };
        // Both can be true for one subject. The IP reading is tried first, and the object reading
        // gets its turn only when the first did not recognise the mail.
        const bool ipSubject = importIps && IsIpMailSubject(subject);
        const bool objectSubject = importObjects && IsObjectMailSubject(subject);
        if (!ipSubject && !objectSubject)
            continue;
        MimeParser message;
        if (pop3.Retr(n, message) != 0) {
            if (pop3.LastMessageSkipped()) {
                Log(2, MailFormat("Mail %d from %s cannot be read (a line is too long); it stays in the mailbox.", n,
                                  from.c_str()));
                continue;
            }
            return 0;
        }
        Outcome outcome = Outcome::Keep;
        bool recognised = false;
        if (ipSubject) {
            std::string text;
            IpAddressMailContent ip;
            if (IpMailText(message, text) && ParseIpAddressMail(text, ip) && IpMailHasTarget(ip)) {
                recognised = true;
                outcome = ProcessIpMail(ip, from, ipSenders, reply);
            }
        }
        if (!recognised && objectSubject) {
            ObjectMailContent object;
            // A mail that carries this installation's own id is not imported here; it stays
            // unrecognised and is left in the mailbox.
            if (RecognizeObjectMail(message, object) && object.installationId != ownId) {
                recognised = true;
                outcome = ProcessObjectMail(object, from, false, reply);
            }
        }
        // Deletes only after the processing has reported Delete, which for a stored change means
        // after the commit. If the connection breaks before this, the mail is still there for the
        // next run.
        if (recognised && outcome == Outcome::Delete && pop3.Dele(n) != 0)
            return 0;
    }
    return 1;
}

// ---- outbound ------------------------------------------------------------------------------------

bool MailExchange::TakeOutbox(std::vector<int32_t>& ids)
{
    FileSet* fs = m_calendar ? m_calendar->GetFileSet() : nullptr;
    if (!fs)
        return false;
    // Must come before Take, or it would hand back the mails this run has just taken. The flag is
    // set only on success, so a failed attempt is repeated in the next run, and after a success it
    // is not done again by this object.
    if (!m_deadRunChecked) {
        int returned = 0;
        if (KalOutbox::ReturnTaken(fs, &returned) == 0) {
            m_deadRunChecked = true;
            if (returned)
                Log(2, MailFormat("%d outbox mails of an ended send run are waiting again.", returned));
        }
    }
    if (KalOutbox::Take(fs, ids) != 0) {
        Log(1, "Can't read the outbox!");
        return false;
    }
    return true;
}

void MailExchange::MailSent(int32_t id)
{
    m_attempts.erase(id);
    if (KalOutbox::Remove(m_calendar->GetFileSet(), id) != 0)
        Log(1, MailFormat("The sent mail %ld could not be removed from the outbox.", long(id)));
}

void MailExchange::MailFailed(int32_t id, const std::string& recipient)
{
    // A missing entry starts at 0, so the first failure counts as 1. The count lives in this
    // object and not in the outbox, so a new MailExchange starts counting again.
    const int attempts = ++m_attempts[id];
    if (attempts >= MaxSendAttempts) {
        // Forgets the count, so that the mail gets its full number of attempts if it is ever set
        // to waiting again.
        m_attempts.erase(id);
        Log(1, MailFormat("Gave up sending mail to recipient %s after %d attempts; it stays in the outbox (state %d).",
                          recipient.c_str(), attempts, KalOutbox::StateGivenUp));
        KalOutbox::SetState(m_calendar->GetFileSet(), id, KalOutbox::StateGivenUp);
        return;
    }
    KalOutbox::SetState(m_calendar->GetFileSet(), id, KalOutbox::StateWaiting);
}

// For mails that were taken but not tried; their attempt counts stay as they are.
void MailExchange::ReturnToWaiting(const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
        KalOutbox::SetState(m_calendar->GetFileSet(), id, KalOutbox::StateWaiting);
}

// Each mail that TakeOutbox hands over must be removed, set back to waiting or given up before the
// return, so every early exit deals with the rest of the list. Returns 0 only when the first
// connection fails; failures of single mails are logged and still give 1.
int MailExchange::ExportSmtp(SmtpClient& smtp, const char* server, const char* sender, const char* user,
                             const char* password)
{
    std::vector<int32_t> ids;
    if (!TakeOutbox(ids))
        return 1;
    if (ids.empty())
        return 1;
    if (smtp.Connect(server, smtpPort, user, password) != 0) {
        Log(1, "Can't connect to smtp server!");
        ReturnToWaiting(ids);
        return 0;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        KalOutboxMail mail;
        // An unreadable mail counts as a failed attempt, so it too is given up in the end; its
        // recipient is unknown and logged as empty.
        if (KalOutbox::Read(m_calendar->GetFileSet(), ids[i], mail) != 0) {
            Log(1, MailFormat("Can't read the outbox mail %ld!", long(ids[i])));
            MailFailed(ids[i], "");
            continue;
        }
        const MailAttachment attachment(mail.attachmentName, mail.attachmentName, mail.attachment.data(),
                                        mail.attachment.size());
        const int rc =
            smtp.Send(MailMessage(sender ? sender : "", mail.recipient, "", "", mail.subject, mail.body, &attachment));
        if (rc == 0) {
            MailSent(ids[i]);
            continue;
        }
        Log(1, MailFormat("Can't send mail to recipient %s!", mail.recipient.c_str()));
        MailFailed(ids[i], mail.recipient);
        if (!smtp.IsConnected() || rc == SmtpClient::SocketFailed || rc == SmtpClient::Malformed) {
            // The connection is gone or out of step: the mails not tried wait for the next run.
            smtp.Quit();
            // Starts behind the current mail, which MailFailed has already given its new state.
            // With the ids 10, 11, 12 and a failure at 11, only 12 is returned here.
            ReturnToWaiting(std::vector<int32_t>(ids.begin() + long(i) + 1, ids.end()));
            return 1;
        }
        // A refused mail leaves the dialogue in the middle: start the next one afresh.
        smtp.Quit();
        if (smtp.Connect(server, smtpPort, user, password) != 0) {
            Log(1, "Can't connect to smtp server!");
            ReturnToWaiting(std::vector<int32_t>(ids.begin() + long(i) + 1, ids.end()));
            return 1;
        }
    }
    smtp.Quit();
    return 1;
}

// Sends one mail to each recipient. An empty list counts as success without connecting. Returns 0
// when a connection cannot be made, which leaves the remaining recipients without the mail; a
// recipient the server refuses is only logged.
int MailExchange::SendIpSmtp(SmtpClient& smtp, const char* server, const char* sender,
                             const std::vector<std::string>& addresses, const char* ownServerName,
                             const std::string& recipients, const char* user, const char* password)
{
    const std::vector<std::string> to = MailListEntries(recipients);
    if (to.empty())
        return 1;
    // Taken once, before connecting, so all recipients get the same body with the same time,
    // whatever delays follow.
    const XDateTime now = clock();
    if (smtp.Connect(server, smtpPort, user, password) != 0) {
        Log(1, "Can't connect to smtp server!");
        return 0;
    }
    const std::string body = IpAddressMailBody(ownServerName ? ownServerName : "", now, addresses);
    for (const std::string& r : to) {
        const int rc = smtp.Send(MailMessage(sender ? sender : "", r, "", "", IpMailSubject, body, nullptr));
        if (rc != 0) {
            Log(1, MailFormat("Can't send mail to recipient %s!", r.c_str()));
            // A refused mail leaves the dialogue in the middle: go on with a new one.
            smtp.Quit();
            if (smtp.Connect(server, smtpPort, user, password) != 0) {
                Log(1, "Can't connect to smtp server!");
                return 0;
            }
        }
    }
    smtp.Quit();
    return 1;
}
