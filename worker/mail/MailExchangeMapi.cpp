// MailExchange over Simple MAPI: the session, the run-as-user bracket, the import, the outbox,
// the IP-address mails and the reminder mail (see MailExchange.h and MailMapi.h).
#include "MailExchange.h"

#include "IpAddressMail.h"
#include "KalOutbox.h"
#include "MailMapi.h"
#include "MailReplies.h"
#include "MailSender.h"
#include "MailText.h"
#include "ObjectMail.h"
#include "OmbraKalender.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {


// Binary mode keeps the attachment bytes as they are. The result is false only when the file
// cannot be opened, and bytes then stays untouched; an empty file gives true and an empty string.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

// Writes the bytes; false when the file cannot be opened or nothing was written.
bool WriteWholeFile(const std::string& path, const std::string& bytes, bool& opened)
{
    // "wb" cuts the file to zero length first, which lets ExportMapi reuse one path: a 200-byte
    // attachment written after a 5000-byte one leaves no old tail.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    opened = f != nullptr;
    if (!f)
        return false;
    // An empty attachment skips fwrite and returns false, although the file now exists with length
    // 0. fclose counts too, because buffered bytes may reach the disk only there and a full disk
    // would show up late.
    const size_t n = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    const bool closed = std::fclose(f) == 0;
    return n == bytes.size() && n > 0 && closed;
}

}   // namespace

// Brings MAPI up in stages, each with its own flag: library loaded, account ready, session open. A
// failure is logged and leaves the later flags false. The other methods test these flags, so a
// failed start turns them into early returns.
void MailExchange::OpenMapi(std::unique_ptr<MailMapi> mapi, std::unique_ptr<MailAsUser> asUser, const char* domain,
                            const char* password)
{
    m_mapi = mapi ? std::move(mapi) : MailMapi::Platform();
    m_asUser = asUser ? std::move(asUser) : MailAsUser::Platform(m_runsAsService != 0);
    unsigned long error = 0;
    if (!m_mapi || !m_mapi->Load(error)) {
        Log(1, MailFormat("Can't load MAPI32.dll: %ld", long(error)));
        return;
    }
    m_mapiLoaded = true;
    if (m_runsAsService) {
        std::string failure;
        if (!m_asUser ||
            !m_asUser->Logon(m_userName.c_str(), domain ? domain : "", password ? password : "", failure)) {
            Log(1, failure.empty() ? std::string("LogonUser failed") : failure);
            return;
        }
    }
    // Must be set before the call below, since BeginAsUser refuses in service mode while this flag
    // is false.
    m_asUserReady = true;
    if (!BeginAsUser())
        return;
    // Logon depends on this entry point as well: without it no session is opened, and m_loggedOn
    // stays false.
    if (m_mapi->Has("MAPIInitialize")) {
        const long init = m_mapi->Initialize(m_runsAsService ? MailMapi::ServiceFlag : 0);
        if (init != 0) {
            Log(1, MailFormat("Can't initialize MAPI: %ld", init));
        } else {
            const long logon =
                m_mapi->Logon(m_windowParam, m_runsAsService ? MailMapi::ServiceFlag : MailMapi::LogonUi, m_session);
            if (logon == 0)
                m_loggedOn = true;
            else
                Log(1, MailFormat("Can't logon to MAPI: %ld", logon));
        }
    }
    EndAsUser();
}

// Takes down in reverse order, session first and then the library, each step in its own
// run-as-user bracket.
MailExchange::~MailExchange()
{
    if (!m_mapiLoaded)
        return;
    if (m_loggedOn && BeginAsUser()) {
        m_mapi->Logoff(m_session, m_windowParam);
        EndAsUser();
    }
    if (m_mapi->Has("MAPIInitialize") && BeginAsUser()) {
        m_mapi->Uninitialize();
        EndAsUser();
    }
}

bool MailExchange::HasMapiSession() const
{
    return m_loggedOn;
}

// Returns 1 when MAPI calls may run; each such return needs one EndAsUser. Brackets must not be
// nested, because the saved folder and the impersonation flag exist only once. Outside service
// mode a missing account still gives 1, without impersonation.
int MailExchange::BeginAsUser()
{
    // Whatever the mail program does meanwhile, the worker's current folder stays its own.
    std::error_code ec;
    // On an error the path is empty, and EndAsUser then leaves the current folder alone.
    m_savedDirectory = std::filesystem::current_path(ec).string();
    if (!m_asUser || !m_asUserReady)
        return m_runsAsService ? 0 : 1;
    std::string failure;
    if (!m_asUser->Begin(failure)) {
        // The MAPI calls would run as the service's own account: they do not run at all.
        Log(1, failure);
        return 0;
    }
    m_impersonating = true;
    return 1;
}

// Impersonation ends first, so the folder is restored under the worker's own account. A folder
// that cannot be restored is ignored, not thrown.
void MailExchange::EndAsUser()
{
    if (m_asUser && m_impersonating)
        m_asUser->End();
    m_impersonating = false;
    std::error_code ec;
    if (!m_savedDirectory.empty())
        std::filesystem::current_path(m_savedDirectory, ec);
}

// Runs inside the bracket ImportMapi has opened and opens none itself. The originator is copied
// and its class set to 1, the MAPI "To" class. A failed reply is only logged and does not change
// what happens to the mail.
void MailExchange::ReplyMapi(const MapiRecipient& originator, const std::string& subject, const std::string& text)
{
    MapiMail reply;
    reply.subject = subject;
    reply.text = text;
    MapiRecipient to = originator;
    to.recipClass = 1;
    reply.recipients.push_back(to);
    const long rc = m_mapi->SendMail(m_session, m_windowParam, reply);
    if (rc != 0)
        Log(2, MailFormat("Couldn't send reply email: %ld", rc));
}

// Walks the mailbox, filtering by subject before reading a mail in full. A failing MAPI call ends
// the walk with 0; a mail that is merely kept does not affect the result.
int MailExchange::ImportMapi(int importObjects, int importIps, const std::string& ipSenders)
{
    if (!m_loggedOn || !m_calendar)
        return 0;
    if (!BeginAsUser())
        return 0;
    const std::string ownId = m_calendar->GetKalUniqueId().GetS();
    std::string id;
    int result = 1;
    for (;;) {
        std::string next;
        const long found = m_mapi->FindNext(m_session, m_windowParam, id, next);
        if (found == MailMapi::NoMessages)
            break;
        if (found != 0) {
            Log(1, MailFormat("Can't find next mail: %ld", found));
            result = 0;
            break;
        }
        id = next;
        MapiMail envelope;
        // Peek leaves the mail unread for the mailbox's user, and EnvelopeOnly avoids writing
        // attachment files for mails that the subject test then drops.
        long rc = m_mapi->ReadMail(m_session, m_windowParam, id, MailMapi::EnvelopeOnly | MailMapi::Peek, envelope);
        if (rc != 0) {
            Log(1, MailFormat("Can't read a mail: %ld", rc));
            result = 0;
            break;
        }
        const bool ipSubject = importIps && IsIpMailSubject(envelope.subject);
        const bool objectSubject = importObjects && IsObjectMailSubject(envelope.subject);
        if (!ipSubject && !objectSubject)
            continue;
        MapiMail mail;
        rc = m_mapi->ReadMail(m_session, m_windowParam, id, MailMapi::Peek, mail);
        if (rc != 0) {
            Log(1, MailFormat("Can't read a mail: %ld", rc));
            result = 0;
            break;
        }
        std::string from;
        const bool answerable = SenderAddress(mail.originator.address, from);
        const auto reply = [&](const std::string& subject, const std::string& text) {
            ReplyMapi(mail.originator, subject, text);
        };
        Outcome outcome = Outcome::Keep;
        // Set once a mail has been handed to one of the two Process methods. It keeps an
        // IP-address mail from also being tried as an object mail, and without it nothing is
        // deleted.
        bool recognised = false;
        if (!answerable) {
            Log(2, "A mail with a sender address that cannot be answered stays in the mailbox.");
        } else {
            IpAddressMailContent ip;
            if (ipSubject && ParseIpAddressMail(mail.text, ip) && IpMailHasTarget(ip)) {
                recognised = true;
                outcome = ProcessIpMail(ip, from, ipSenders, reply);
            }
            ObjectMailContent object;
            // Exactly one attachment is required, and the mail must come from another
            // installation: one carrying this calendar's own id is left in the mailbox.
            if (!recognised && objectSubject && mail.files.size() == 1 && ParseObjectMailBody(mail.text, object) &&
                object.installationId != ownId) {
                if (ReadWholeFile(mail.files[0].path, object.attachment)) {
                    recognised = true;
                    outcome = ProcessObjectMail(object, from, true, reply);
                } else {
                    Log(2, "The attachment of a mail from " + from + " cannot be read; the mail stays.");
                }
            }
        }
        // The full read left the attachments as files on disk; they go whether the mail is kept or
        // deleted.
        for (const MapiFile& f : mail.files)
            std::remove(f.path.c_str());
        if (recognised && outcome == Outcome::Delete) {
            rc = m_mapi->DeleteMail(m_session, m_windowParam, id);
            if (rc != 0) {
                Log(1, MailFormat("Can't delete mail: %ld", rc));
                result = 0;
                break;
            }
            // A deleted message can no longer serve as the starting point for FindNext. With A
            // kept, B deleted and C waiting, the walk goes A, B, A, C, so kept mails are seen
            // again. Each restart follows a deletion, so the loop ends.
            id.clear();   // start again at the first message
        }
    }
    EndAsUser();
    return result;
}

// Needs an open session and an active bracket from the caller.
bool MailExchange::SendMapiTo(const std::string& address, const std::string& subject, const std::string& text,
                              const std::vector<MapiFile>& files)
{
    MapiRecipient to;
    if (m_mapi->ResolveName(m_session, m_windowParam, address, to) != 0) {
        Log(1, MailFormat("Can't resolve recipient name: %s!", address.c_str()));
        return false;
    }
    to.recipClass = 1;
    MapiMail mail;
    mail.subject = subject;
    mail.text = text;
    mail.recipients.push_back(to);
    mail.files = files;
    if (m_mapi->SendMail(m_session, m_windowParam, mail) != 0) {
        Log(1, MailFormat("Can't send mail to recipient %s!", address.c_str()));
        return false;
    }
    return true;
}

int MailExchange::ExportMapi()
{
    if (!m_mapiLoaded || !m_loggedOn)
        return 1;
    // Fetched before TakeOutbox, so a failure here leaves no row in the taken state.
    const std::string temp = m_mapi->TempFile();
    if (temp.empty()) {
        Log(1, "Can't create temporary file!");
        return 0;
    }
    std::vector<int32_t> ids;
    if (!TakeOutbox(ids) || ids.empty()) {
        std::remove(temp.c_str());
        return 1;
    }
    if (!BeginAsUser()) {
        // The rows are already taken but nothing was tried, so they go back without passing
        // through MailFailed.
        ReturnToWaiting(ids);
        std::remove(temp.c_str());
        return 1;
    }
    for (int32_t id : ids) {
        KalOutboxMail mail;
        if (KalOutbox::Read(m_calendar->GetFileSet(), id, mail) != 0) {
            Log(1, MailFormat("Can't read the outbox mail %ld!", long(id)));
            MailFailed(id, "");
            continue;
        }
        bool opened = false;
        if (!WriteWholeFile(temp, mail.attachment, opened)) {
            Log(1, opened ? "Can't write into temporary file!" : "Can't create temporary file!");
            MailFailed(id, mail.recipient);
            continue;
        }
        // The path names the shared temporary file, while fileName is the name the recipient sees.
        MapiFile file;
        file.path = temp;
        file.fileName = mail.attachmentName;
        if (SendMapiTo(mail.recipient, mail.subject, mail.body, {file}))
            MailSent(id);
        else
            MailFailed(id, mail.recipient);
    }
    EndAsUser();
    std::remove(temp.c_str());
    return 1;
}

// Sends a separate mail to each recipient. Failures of single recipients are logged in SendMapiTo
// and still give 1; 0 means that no sending was tried.
int MailExchange::SendIpMapi(const std::vector<std::string>& addresses, const char* ownServerName,
                             const std::string& recipients)
{
    const std::vector<std::string> to = MailListEntries(recipients);
    if (to.empty())
        return 1;
    if (!m_loggedOn)
        return 0;
    // Read once, so every recipient gets the same time. clock must hold a function, as calling an
    // empty std::function throws.
    const XDateTime now = clock();
    if (!BeginAsUser())
        return 0;
    const std::string body = IpAddressMailBody(ownServerName ? ownServerName : "", now, addresses);
    for (const std::string& r : to)
        SendMapiTo(r, IpMailSubject, body, {});
    EndAsUser();
    return 1;
}

// Sends one mail to all recipients together, unlike SendIpMapi. If the second of three names
// cannot be resolved, the third is not looked up and nobody gets the mail. Failures are reported
// only by the result 0, without a log line here.
int MailExchange::SendReminderMapi(const std::string& subject, const std::string& body,
                                   const std::vector<std::string>& recipients)
{
    if (recipients.empty())
        return 1;
    if (!m_loggedOn)
        return 0;
    if (!BeginAsUser())
        return 0;
    MapiMail mail;
    mail.subject = subject;
    mail.text = body;
    bool failed = false;
    for (const std::string& r : recipients) {
        MapiRecipient resolved;
        if (m_mapi->ResolveName(m_session, m_windowParam, r, resolved) != 0) {
            failed = true;
            break;
        }
        resolved.recipClass = 1;
        mail.recipients.push_back(resolved);
    }
    const bool sent = !failed && m_mapi->SendMail(m_session, m_windowParam, mail) == 0;
    EndAsUser();
    return sent ? 1 : 0;
}
