#pragma once
// WorkerReminders: the worker's handling of due reminders: the due pass over the day's list,
// the handling of one due reminder (note script, dialog, reminder mail), and the rights check
// of the alarm login (WorkerContext::CheckReminderRights). Portable: the dialog, the sending
// and the log are ReminderActions of the worker; the clock is the tick's.
//
// ---- The call the worker tick makes ---------------------------------------------------------------
//   DuePass(day list, reminder time, now) at most once a minute (WorkerReminderHandler::DuePass):
//   every entry that is due (its date before today, or today with its time of day before now's;
//   one exactly at now waits), not yet handled (its moment not before the reminder time), and
//   configured (one of "TDWAlarmForKals", walked in order, is among its calendars; the first hit
//   decides, so a reminder in two configured calendars is handled once) is handled. Nothing is
//   written back for the reminder itself.
//
// Handling of one due reminder, under the engine's table lock (LockTables(1)):
//   1. The note of the reminder's object. A note beginning with "@" is a script: "@@" runs the
//      text after the two at signs and shows no dialog, "@" runs the text after it and shows
//      the dialog. Scripts run in the script engine's restricted context (a note is data that
//      may have come from anywhere), with the table lock released; the note of an object
//      marked as imported (import status bit 0) is never run (a warning is logged instead).
//   2. The dialog, unless the script said no, the reminder is mail-only, or
//      "TDWShowAlarmDialogPlatz" is off: a copy of the reminder loaded from the database with
//      the due entry's date goes to ShowDialog.
//   3. Rights: without the alarm login's right to see the object, "The configured user for
//      alarms has no right for the object! No EMail was sent!" (level 1, event log) and no mail.
//   4. The mail: the recipient calendars are the "TDWAlarmForKals" ids, in list order, that
//      show the object; ReminderMail.h composes it; mail mode 1 sends it over SMTP, mode 0 over
//      Simple MAPI; a failure logs "Couldn't send alarm-email!" (level 1, event log). A reminder
//      without recipients counts as mailed.
// Problems of one reminder are logged and never end the pass.
#include "OmbraKalender.h"
#include "XDateTime.h"

#include <memory>
#include <string>
#include <vector>

struct ReminderSettings {
    std::vector<int32_t> alarmForKals;   // "TDWAlarmForKals", in order
    bool showAlarmDialog = true;         // "TDWShowAlarmDialogPlatz"
    std::string alarmsAddEmailsTo;       // "TDWAlarmsAddEmailsTo", joined by line feeds
    int eMailMode = 1;                   // "TDWEMailModePlatz": 0 Simple MAPI, else SMTP
};

class ReminderActions {
public:
    virtual ~ReminderActions() = default;
    // Runs the text as a script (restricted); what it does and prints is its own business.
    virtual void RunNoteScript(const std::string& text) = 0;
    // Opens a reminder dialog for the copy (the dialog owns it).
    virtual void ShowDialog(std::unique_ptr<OmbraErinnerung> copy) = 0;
    // Sends the composed reminder mail: 1 sent (or nobody to send to), 0 failed.
    virtual int SendReminderSmtp(const std::string& subject, const std::string& body,
                                 const std::vector<std::string>& recipients) = 0;
    virtual int SendReminderMapi(const std::string& subject, const std::string& body,
                                 const std::vector<std::string>& recipients) = 0;
    virtual void WriteLog(int level, const char* text, int toEventLog) = 0;
};

class WorkerReminders {
public:
    // The engine (the context's, on file set 30, with the alarm login logged in when there is
    // one) and the actions are not owned and must outlive this object.
    WorkerReminders(OmbraKalender& kalender, const ReminderSettings& settings, ReminderActions& actions)
        : m_kalender(kalender), m_settings(settings), m_actions(actions)
    {
    }

    void DuePass(KalReminderList& dayList, const XDateTime& handledUpTo, const XDateTime& now);
    void Handle(const KalReminderEntry& entry);
    // 1 when the alarm login may see the object (by its kind), else 0 (no login, no object).
    int CheckReminderRights(int32_t objectId);

    static bool IsDue(const KalReminderEntry& entry, const XDateTime& now);
    static bool IsHandled(const KalReminderEntry& entry, const XDateTime& handledUpTo);
    bool IsConfigured(const KalReminderEntry& entry) const;

private:
    OmbraKalender& m_kalender;
    const ReminderSettings& m_settings;
    ReminderActions& m_actions;
};

// Runs a note script the way the reminders do: a new script context with the process's
// command line and 10000, restricted, no error output, not interactive, a plain I/O context,
// the text followed by "\nquit\n".
void RunRestrictedNoteScript(const std::string& text);
