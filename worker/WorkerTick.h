#pragma once
// WorkerTick: one pass of the worker's work loop, on the cycle's one thread. Portable: the
// clock, the data it looks at and the mail and reminder work come through interfaces, so the
// schedules are tested with an injected clock and fakes.
//
// One tick, in this order:
//   1. Mail schedule (only when a mail feature is on and mail operations exist):
//      - every tick: count the outbox mails waiting (when sending object mails is on) and take
//        the computer's own addresses (when announcing them is on); the addresses have changed
//        when their count or any entry, compared in order, differs from the stored list;
//      - a run is due on the first tick, 5 minutes after the last run, or 1 minute after it
//        when mail waits in the outbox or the addresses changed (each "after" is strict);
//      - a change seen while no run is due drops the stored list, so the next tick sees the
//        change again;
//      - the run: import (MAPI, or POP3 and then quit), send the outbox when mail waits (over
//        SMTP after a POP3 login when "TDWConnectPop3SendPlatz" is on and importing object
//        mails is off), announce changed addresses (a POP3 login likewise when the outbox was
//        not sent); a failed announcement drops the stored list, so the next run repeats it;
//        the run's time is the time taken at its start.
//      A MAPI operation that fails ends the run with a warning in the log and the run is tried
//      again at the next due time (the outbox still waits, so 1 minute later); it does not stop
//      the worker.
//   2. Reminder schedule (only when "TDWAlarmForKals" names calendars and a reminder handler
//      exists):
//      - the day list of the reminder time's day is loaded at start and every 3 minutes;
//      - once a minute the due pass runs over it up to now. The day list is loaded anew right
//        before each due pass (a reminder stored since the last load is seen; its due time is
//        after the reminder time, so it is handled);
//      - catch-up: while the reminder time's day is before today, the next day from 00:00 is
//        loaded and passed, day by day; then the reminder time becomes now;
//      - every 10 minutes the reminder time is stored ("TDWAlarmPlatz", twelve digits
//        DDMMYYYYhhmm), and at the end of the cycle once more when it changed in its date,
//        hour or minute (Finish).
//   3. Message pump: every waiting window message of the thread.
// The tick answers 1 (go on); it has no failure that ends the worker.
#include "OmbraKalender.h"
#include "XDateTime.h"

#include <string>
#include <vector>

class WorkerMailOperations;
class WorkerReminderHandler;
struct WorkerSettings;

class WorkerClock {
public:
    virtual ~WorkerClock() = default;
    // The local date and time now.
    virtual XDateTime Now() = 0;
};

class SystemWorkerClock : public WorkerClock {
public:
    XDateTime Now() override;
};

// What the tick reads and does outside itself.
class WorkerTickEnvironment {
public:
    virtual ~WorkerTickEnvironment() = default;
    // The outbox mails in state 0 (OutboxMailTable 21, field 4); 0 when it cannot be read.
    virtual int PendingOutboxMails() = 0;
    // The computer's own addresses (SysSocket::GetOwnIps), private ones left out when asked.
    virtual std::vector<std::string> OwnAddresses(bool noPrivate) = 0;
    // The reminders due on that day, each with its calendars (under the calendar's table
    // lock). 0, or an error code (the list is then empty).
    virtual int LoadReminders(const XDatum& day, KalReminderList& list) = 0;
    // The stored reminder time ("TDWAlarmPlatz" of the workstation; "" when unset), and storing it.
    virtual std::string ReadReminderTime() = 0;
    virtual void StoreReminderTime(const std::string& text) = 0;
    // Dispatches every window message waiting for this thread.
    virtual void PumpMessages() = 0;
    virtual void Log(int level, const std::string& text) = 0;
};

class WorkerTick {
public:
    static constexpr int32_t MailRunMs = 300000;
    static constexpr int32_t EarlyMailRunMs = 60000;
    static constexpr int32_t DayListMs = 180000;
    static constexpr int32_t DuePassMs = 60000;
    static constexpr int32_t StoreReminderTimeMs = 600000;

    // Mail operations and reminder handler may be null (the feature is not there).
    WorkerTick(const WorkerSettings& settings, WorkerTickEnvironment& environment, WorkerClock& clock,
               WorkerMailOperations* mail, WorkerReminderHandler* reminders);

    // The start of the cycle: the reminder time is now, or the stored "TDWAlarmPlatz" when
    // reminders are configured and it lies before now (reminders missed while the worker
    // did not run are handled); a stored time that is not twelve digits of a valid moment, or
    // that lies in the future, is ignored.
    void Start();
    // One tick; 1 to go on.
    int Run();
    // The end of the cycle: stores the reminder time when it changed since it was last
    // stored (date, hour or minute).
    void Finish();

    bool RemindersActive() const;
    bool MailActive() const;

    // "%02d%02d%04d%02d%02d" of day, month, year, hour, minute; and back (false for any other
    // text, or a moment that does not exist).
    static std::string FormatReminderTime(const XDateTime& t);
    static bool ParseReminderTime(const std::string& text, XDateTime& t);

    // State, readable for the tests.
    XDateTime reminderTime;
    XDateTime reminderTimeStored;
    XDateTime lastReminderSave;
    XDateTime lastDayListBuild;
    XDateTime lastMailRun;    // invalid before the first run
    XDateTime lastDueCheck;   // invalid before the first due pass
    bool dayListDue = false;
    KalReminderList dayList;
    XDatum dayListDate;
    std::vector<std::string> ownAddresses;

private:
    void MailSchedule();
    void ReminderSchedule();
    void LoadDayList(const XDatum& day);
    static XDateTime Later(const XDateTime& t, int32_t ms);

    const WorkerSettings& m_settings;
    WorkerTickEnvironment& m_env;
    WorkerClock& m_clock;
    WorkerMailOperations* m_mail;
    WorkerReminderHandler* m_reminders;
};
