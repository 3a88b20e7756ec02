#pragma once
// ReminderLoop: the body of the client's reminder thread. Portable: the clock, the calendar
// engine and what is done with a due reminder (script, dialog, mail, message, the wait) are
// given to it, so that tests run passes without waiting.
//
// Start (Begin): the watched calendar id is taken once from the instance (a later change
// reaches the thread only through a restart); the window start is now. With a watched id other
// than -1 the setting "LastRun<id>" (twelve digits "%02d%02d%04d%02d%02d", day month year hour
// minute, shared by every client watching that calendar) moves the window start back to the
// stored moment when it lies before it; a value that is not exactly twelve digits of a valid
// date and time counts as missing (KalReminderRules.h). Then the list of the window start's day
// is read.
//
// A pass (Pass):
//   1. a stop request ends it at once (answer false);
//   2. a reload request reads the window start's day list again;
//   3. now = the clock;
//   4. the list is walked; a reminder is due when its moment lies in [window start, now)
//      (closed at the start, open at now: consecutive windows take a reminder once) and counts
//      when its object lies in the watched calendar. For each one, under the engine's table
//      lock (LockTables 1), released around the script, the dialog, the mail and the failure
//      message (a reading transaction held while the mailer waits for a logon would keep every
//      other program's commits waiting):
//        - the object is loaded (none: the next reminder);
//        - a completed object (a recurring one's occurrence the reminder belongs to) is
//          skipped unless the completed flag is set;
//        - the note's script runs (ReminderNoteScript.h), outside the lock;
//        - unless the note begins with two at signs (and ran) or the reminder is mail-only, a
//          fresh copy of the stored reminder with the due date goes to the dialog, outside the
//          lock;
//        - with the mail flag set, a second fresh copy is mailed with a calendar list of the
//          watched calendar alone; a result of 0 shows the failure message, outside the lock.
//      A stop request between two reminders ends the walk; the window start stays where it
//      was, so the rest of the window comes again at the next start (nothing is lost; a
//      reminder already shown may come twice).
//   5. while the window start's date lies before now's date the window start moves to the
//      next day, 00:00, that day's list is read, and the walk runs again with the same now;
//      else the window start becomes now.
// Between passes (Run): the wait (ReminderActions::Wait), then every third pass the reload
// request is set.
// End (End): with a watched id other than -1, the window start is stored as "LastRun<id>".
//
// Watched id -1: the loop runs and waits but reads no list and stores no last run.
// The flags (mail, completed) are read from the instance at each reminder.
#include "KalAMInst.h"
#include "OmbraKalender.h"
#include "XDatum.h"
#include "XTime.h"

#include <atomic>
#include <memory>
#include <string>


class ReminderClock {
public:
    virtual ~ReminderClock() = default;
    // Today's local date and the current local time.
    virtual void Now(XDatum& date, XTime& time) = 0;
};

// The local clock of the computer.
class LocalReminderClock : public ReminderClock {
public:
    void Now(XDatum& date, XTime& time) override;
};

class ReminderActions {
public:
    virtual ~ReminderActions() = default;
    // Runs a note's script text (already followed by "\nquit\n"). Outside the lock.
    virtual void RunScript(const std::string& text) = 0;
    // Opens the reminder dialog on the record, which the dialog owns from then on. Outside the lock.
    virtual void ShowDialog(std::unique_ptr<OmbraErinnerung> record) = 0;
    // Mails the reminder; 0 when it was not sent. Outside the lock, on the thread's engine.
    virtual int SendMail(OmbraKalender& engine, const OmbraErinnerung& record, const OmbraBenIdList& kals) = 0;
    // Tells the user that the mail was not sent. Outside the lock.
    virtual void ShowMailFailed() = 0;
    // Waits for the next pass, serving the thread's windows; returns early on a stop request.
    virtual void Wait(const std::atomic<int32_t>& stopRequest) = 0;
};

class ReminderLoop {
public:
    ReminderLoop(KalAMInst& state, OmbraKalender& engine, ReminderClock& clock, ReminderActions& actions);

    // Begin, then passes with the wait between them until a stop request, then End.
    void Run();

    void Begin();
    bool Pass();
    void AfterWait();
    void End();

    XDatum GetWindowStartDate() const { return m_startDate; }
    XTime GetWindowStartTime() const { return m_startTime; }
    // How many times a day's list was read (for tests and the benchmark).
    int GetListReads() const { return m_listReads; }

    // The name of the stored last run of a calendar.
    static std::string LastRunName(int32_t kalId);

private:
    void ReadList();
    // false when a stop request ended the walk.
    bool Walk(XDatum nowDate, XTime nowTime);
    void Handle(const KalReminderEntry& entry);

    KalAMInst& m_state;
    OmbraKalender& m_engine;
    ReminderClock& m_clock;
    ReminderActions& m_actions;
    int32_t m_watched = 0;
    int m_passCount = 0;
    int m_listReads = 0;
    XDatum m_startDate;
    XTime m_startTime;
    KalReminderList m_list;
};
