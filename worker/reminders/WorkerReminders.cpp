// WorkerReminders: the due pass and the handling of one due reminder (see WorkerReminders.h).
#include "WorkerReminders.h"

#include "DBParser.h"
#include "EvalContextFunc.h"
#include "IOContext.h"
#include "KalObjectType.h"
#include "ReminderMail.h"

namespace {

// Picks the due reminders out of a day's list and carries each through note script, dialog, rights
// check and mail. The pass filters every entry with three predicates and hands the rest to the
// handler, which reads the object again by its id. What the user sees or receives leaves through
// the actions interface, while database reads go through the engine. Nothing here records that an
// entry was handled, so the caller must move the handled-up-to moment forward between passes, or
// the same entry is handled again.
const char NoRightsText[] = "The configured user for alarms has no right for the object! No EMail was sent!";
const char MailFailedText[] = "Couldn't send alarm-email!";

// The engine's table lock, released on every path.
class TableLock {
public:
    explicit TableLock(OmbraKalender& k) : m_k(k) { m_locked = m_k.LockTables(1) == 0; }
    ~TableLock() { Release(); }
    void Release()
    {
        if (m_locked)
            m_k.UnLockTables();
        // Clearing the flag lets the destructor run after an explicit Release without unlocking
        // twice.
        m_locked = false;
    }
    void Take()
    {
        if (!m_locked)
            m_locked = m_k.LockTables(1) == 0;
    }

private:
    OmbraKalender& m_k;
    bool m_locked = false;
};

}   // namespace

void RunRestrictedNoteScript(const std::string& text)
{
    EvalContextFunc context("", 10000, ScriptRights::Restricted);
    context.ErrorOutputoff(1);
    context.SetInteractive(0);
    IOContext io;
    context.SetIOContext(&io);
    DBParser parser(&context);
    // The leading line feed keeps "quit" on a line of its own when the note has no final line end.
    const std::string script = text + "\nquit\n";
    if (parser.lexstringdo(script.data(), long(script.size())) == 0) {
        parser.yyparse();
        parser.lexendstringdo();
    }
}

// Together with IsHandled this forms a half-open window from handledUpTo up to but excluding now.
// With 09:45 and 10:00, 09:50 passes, 09:40 counts as handled, and 10:00 waits for a pass whose
// window starts at 10:00.
bool WorkerReminders::IsDue(const KalReminderEntry& e, const XDateTime& now)
{
    const XDatum d = e.reminder.GetDatum();
    return d < now.GetDatum() || (d == now.GetDatum() && e.reminder.GetZeit().GetValue() < now.GetTime().GetValue());
}

bool WorkerReminders::IsHandled(const KalReminderEntry& e, const XDateTime& handledUpTo)
{
    const XDatum d = e.reminder.GetDatum();
    const bool notYet =
        d > handledUpTo.GetDatum() ||
        (d == handledUpTo.GetDatum() && e.reminder.GetZeit().GetValue() >= handledUpTo.GetTime().GetValue());
    return !notYet;
}

bool WorkerReminders::IsConfigured(const KalReminderEntry& e) const
{
    for (int32_t id : m_settings.alarmForKals)
        if (e.kals.IsIdIn(id))
            return true;
    return false;
}

void WorkerReminders::DuePass(KalReminderList& dayList, const XDateTime& handledUpTo, const XDateTime& now)
{
    for (const KalReminderEntry& e : dayList)
        if (IsDue(e, now) && !IsHandled(e, handledUpTo) && IsConfigured(e))
            Handle(e);
}

int WorkerReminders::CheckReminderRights(int32_t objectId)
{
    if (!m_kalender.IsLoggedIn())
        return 0;
    int32_t kind = 0;
    std::unique_ptr<OmbraObject> object = m_kalender.GetObjectById(objectId, &kind);
    if (!object)
        return 0;
    int yes = 0;
    // The kind picks the cast, so it must be the one GetObjectById returned for this very object.
    // A kind not listed here gives no right.
    switch (kind) {
    case KalObjectTermin:
    case KalObjectTerminW: yes = m_kalender.IsToShowTerminDetail(static_cast<const OmbraTermin*>(object.get())); break;
    case KalObjectAufgabe:
    case KalObjectAufgabeW: yes = m_kalender.CanSeeAufgabe(static_cast<const OmbraAufgabe*>(object.get())); break;
    case KalObjectEreignis:
    case KalObjectEreignisW: yes = m_kalender.CanSeeEreignis(static_cast<const OmbraEreignis*>(object.get())); break;
    default: break;
    }
    return yes ? 1 : 0;
}

void WorkerReminders::Handle(const KalReminderEntry& entry)
{
    const int32_t objectId = entry.reminder.GetObjectId();
    TableLock lock(m_kalender);
    int32_t kind = 0;
    std::unique_ptr<OmbraObject> object = m_kalender.GetObjectById(objectId, &kind);
    bool showDialog = true;

    // 1. The note script.
    const char* note = object ? object->GetNotiz() : nullptr;
    if (note && note[0] == '@') {
        const std::string text(note, size_t(object->GetNotizLength()));
        // The size test comes first: a note of "@" alone is not silent and yields an empty script.
        const bool silent = text.size() > 1 && text[1] == '@';
        if (silent)
            showDialog = false;
        // The silent mark has already taken effect, so an imported "@@" note is refused as a
        // script and still opens no dialog.
        if (object->GetStatusImport() & 1) {
            m_actions.WriteLog(2, "The note of an imported object is not run as a script.", 0);
        } else {
            // The object is not read again after the lock is retaken, so the later steps use its
            // state from before the script.
            lock.Release();
            m_actions.RunNoteScript(text.substr(silent ? 2 : 1));
            lock.Take();
        }
    }

    // 2. The dialog.
    if (showDialog && !entry.reminder.GetDontShowDialog() && m_settings.showAlarmDialog) {
        auto copy = std::make_unique<OmbraErinnerung>();
        if (copy->Load(m_kalender.GetFileSet(), entry.reminder.GetId()) != 0)
            copy->CopyFrom(entry.reminder);
        // Set last, so that the due entry's date wins over the one Load brought.
        copy->SetDatum(entry.reminder.GetDatum());
        m_actions.ShowDialog(std::move(copy));
    }

    // 3. Rights.
    if (!CheckReminderRights(objectId) || !object) {
        m_actions.WriteLog(1, NoRightsText, 1);
        return;
    }

    // 4. The mail.
    OmbraBenIdList recipientsOf;
    for (int32_t id : m_settings.alarmForKals)
        if (entry.kals.IsIdIn(id))
            recipientsOf.AddId(id);
    OmbraErinnerung copy;
    if (copy.Load(m_kalender.GetFileSet(), entry.reminder.GetId()) != 0)
        copy.CopyFrom(entry.reminder);
    copy.SetDatum(entry.reminder.GetDatum());
    const std::vector<std::string> recipients =
        ReminderRecipients(copy, m_settings.alarmsAddEmailsTo, &recipientsOf, m_kalender);
    if (recipients.empty())
        return;
    const ReminderMailText mail = ComposeReminderMail(copy, *object);
    const int sent = m_settings.eMailMode == 0 ? m_actions.SendReminderMapi(mail.subject, mail.body, recipients)
                                               : m_actions.SendReminderSmtp(mail.subject, mail.body, recipients);
    if (!sent)
        m_actions.WriteLog(1, MailFailedText, 1);
}
