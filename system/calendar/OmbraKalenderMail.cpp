// OmbraKalender: the mail distribution of stored changes. Every e-mail partner of a calendar
// that the change touches gets an object mail in the outbox (KalOutbox.h), which the worker's
// send run mails:
//   - Calendars: those of the object as it is now (changed) and those it had before (deleted);
//     a calendar the object left, and every calendar of a deleted object, gets a deletion
//     mail. Calendars the engine does not know are passed over.
//   - Recipients: each partner (OmbraBenutzer::GetEMail, i = 0, 1, ...) of such a calendar, in
//     the order of the object's calendar list (the list of changed first, then the calendars
//     only deleted had). A partner whose address equals the sender (letter case aside) gets
//     nothing: a mail that came from there is not sent back.
//   - The mail: subject "Tidora Object --will be processed automatically--"; body
//     "--Tidora Mail--\n--For Kal: <name>\n--From: <installation id>\n<"--Delete\n" or "">\nThis
//     mail contains ..." with the partner's calendar name (the calendar's own name when the
//     partner names none) and this installation's unique id; attachment "Appointment.ics",
//     "Event.ics" or "Task.ics": the object as an iCalendar 2.0 file written for the calendar
//     (KalExportVCal, so it carries the calendar's confirmation state).
//   - A mail that cannot be made or queued is a failure (code 6, calendar, partner number): an
//     object the writer refuses, a calendar name with a line break, an address the outbox
//     refuses (longer than 200 bytes, or with a line break), a failed store;
//     the other mails are still queued. Each mail is queued in a transaction of its own.
#include "OmbraKalender.h"

#include "KalExportVCal.h"
#include "KalOutbox.h"
#include "XDateTime.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr const char* MailSubject = "Tidora Object --will be processed automatically--";
constexpr const char* MailText =
    "This mail contains a termin, an envent or a task as attachment. The mail has been generated automatically by "
    "the program Tidora. It should be processed from a corresponding programm (Tidora) at the recipient. If you "
    "received this mail by error, please contact the sender of the mail.";

const char* AttachmentNameOf(int32_t kind)
{
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW: return "Appointment.ics";
    case KalObjectEreignis:
    case KalObjectEreignisW: return "Event.ics";
    default: return "Task.ics";
    }
}

int SameAddress(const String& a, const char* b)
{
    const char* s = a.GetS();
    if (!s || !b)
        return 0;
    for (; *s && *b; ++s, ++b) {
        if (std::tolower(static_cast<unsigned char>(*s)) != std::tolower(static_cast<unsigned char>(*b)))
            return 0;
    }
    return *s == 0 && *b == 0;
}

}   // namespace

int OmbraKalender::GetDistStamp(XDateTime&) const
{
    return 0;
}

int OmbraKalender::Distribute(int32_t kind, const OmbraObject* before, const OmbraObject* after, int32_t,
                              std::vector<KalSaveProblem>& problems)
{
    if (kind < KalObjectTermin || kind > KalObjectEreignisW || (!before && !after) || !m_fs)
        return 0;
    // The calendars in order, each with the copy to write and whether it is a deletion.
    struct Target {
        int32_t kalId;
        const OmbraObject* object;
        int deletion;
    };
    std::vector<Target> targets;
    if (after) {
        const OmbraBenIdList& list = after->GetIdList();
        for (int i = 0; i < list.GetCount(); ++i)
            targets.push_back({list[i], after, 0});
    }
    if (before) {
        const OmbraBenIdList& list = before->GetIdList();
        for (int i = 0; i < list.GetCount(); ++i) {
            if (!after || !after->GetIdList().IsIdIn(list[i]))
                targets.push_back({list[i], before, 1});
        }
    }
    const char* sender = m_distSender.Length() ? m_distSender.GetS() : nullptr;
    String uniqueId;
    int failures = 0;
    for (const Target& t : targets) {
        const OmbraBenutzer* cal = GetBenutzer(t.kalId);
        if (!cal || cal->GetEMailCount() == 0)
            continue;
        if (uniqueId.Length() == 0)
            uniqueId = GetKalUniqueId();
        // One attachment per calendar: the object as written for it.
        std::string attachment;
        int made = 0;
        if (uniqueId.Length() > 0) {
            KalExportVCal writer;
            XDateTime stamp;
            if (writer.OpenMemory(KalExportVCal::ICalendar20)) {
                if (GetDistStamp(stamp))
                    writer.SetStamp(stamp);
                made = writer.WriteObject(*t.object, t.kalId, uniqueId, 0) && writer.CloseFile();
                if (made)
                    attachment = writer.GetMemoryText();
            }
        }
        for (int i = 0; i < cal->GetEMailCount(); ++i) {
            String address;
            if (!cal->GetEMail(i, address) || address.Length() == 0)
                continue;
            if (sender && SameAddress(address, sender))
                continue;
            String target = cal->GetEMailKal(i);
            if (target.Length() == 0)
                target = cal->GetText();
            KalOutboxMail mail;
            mail.subject = MailSubject;
            mail.recipient = address.GetS();
            mail.attachmentName = AttachmentNameOf(kind);
            mail.body = "--Tidora Mail--\n--For Kal: ";
            mail.body += target.GetS() ? target.GetS() : "";
            mail.body += "\n--From: ";
            mail.body += uniqueId.GetS() ? uniqueId.GetS() : "";
            mail.body += "\n";
            if (t.deletion)
                mail.body += "--Delete\n";
            mail.body += "\n";
            mail.body += MailText;
            mail.attachment = attachment;
            // The receiving side reads the calendar name up to the line's end.
            const int badName = std::strpbrk(target.GetS() ? target.GetS() : "", "\r\n") != nullptr;
            if (!made || badName || KalOutbox::Queue(m_fs, mail, nullptr) != 0) {
                problems.push_back({KalSaveProblem::MailFailed, t.kalId, i});
                ++failures;
            }
        }
    }
    return failures;
}

int OmbraKalender::DistObject(int32_t kind, const OmbraObject* deleted, const OmbraObject* changed, int32_t mask,
                              const char* sender, std::vector<KalSaveProblem>& failures)
{
    const size_t before = failures.size();
    m_distSender = sender ? sender : "";
    Distribute(kind, deleted, changed, mask, failures);
    m_distSender = "";
    return int(failures.size() - before);
}
