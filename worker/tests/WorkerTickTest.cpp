// The worker's tick with an injected clock and fake mail operations, reminder handling and
// data: the mail schedule, the own-address watch, the reminder schedule with its catch-up
// and its stored time.
#include "WorkerOperations.h"
#include "WorkerSettings.h"
#include "WorkerTick.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class FakeClock : public WorkerClock {
public:
    // Time stands still between calls of Advance, so everything within one tick sees the same
    // moment.
    XDateTime Now() override { return now; }
    // Add counts in milliseconds, hence the factor.
    void Advance(int seconds) { now.Add(seconds * 1000); }
    XDateTime now{15, 6, 2026, 10, 0, 0};   // a Monday
};

class FakeEnvironment : public WorkerTickEnvironment {
public:
    // Counting the calls lets a test show that the outbox is asked at each tick, or not at all.
    // The number returned stays until the test changes it; sending does not lower it.
    int PendingOutboxMails() override
    {
        ++outboxCounts;
        return outbox;
    }
    std::vector<std::string> OwnAddresses(bool noPrivate) override
    {
        lastNoPrivate = noPrivate;
        return addresses;
    }
    // Returns the reminders of one calendar day whatever their time, so picking those that are due
    // is left to the due pass. Entries are appended and the list is not cleared here.
    int LoadReminders(const XDatum& day, KalReminderList& list) override
    {
        loads.push_back(day);
        for (const auto& [id, moment] : reminders)
            if (moment.GetDatum() == day) {
                KalReminderEntry e;
                e.reminder.SetId(id);
                e.reminder.SetDatum(moment.GetDatum());
                e.reminder.SetZeit(moment.GetTime());
                list.push_back(e);
            }
        return 0;
    }
    std::string ReadReminderTime() override { return stored; }
    // stored is what the next tick object finds at its start, as after a restart; stores keeps the
    // history, so a test can tell one write from several.
    void StoreReminderTime(const std::string& text) override
    {
        stored = text;
        stores.push_back(text);
    }
    // One call is expected per tick, which makes this the count of completed ticks.
    void PumpMessages() override { ++pumps; }
    void Log(int level, const std::string& text) override { log.push_back(std::to_string(level) + " " + text); }

    int outbox = 0;
    int outboxCounts = 0;
    std::vector<std::string> addresses = {"192.0.2.1"};
    bool lastNoPrivate = false;
    // The map runs in order of id, which also fixes the order of the ids handled within a day.
    std::map<int, XDateTime> reminders;   // id -> moment due
    std::vector<XDatum> loads;
    std::string stored;
    std::vector<std::string> stores;
    int pumps = 0;
    std::vector<std::string> log;
};

// Each operation only notes its name and returns a result, 1 for success and 0 for failure.
// Failure can be set for the MAPI operations together and for the SMTP address mail.
class FakeMail : public WorkerMailOperations {
public:
    int ImportMapi() override { return Note("ImportMapi", mapiResult); }
    int ExportMapi() override { return Note("ExportMapi", mapiResult); }
    int SendIpMapi(const std::vector<std::string>& a) override { return Note("SendIpMapi " + Join(a), mapiResult); }
    int ImportPop3() override { return Note("ImportPop3", 1); }
    int ExportSmtp() override { return Note("ExportSmtp", 1); }
    int SendIpSmtp(const std::vector<std::string>& a) override { return Note("SendIpSmtp " + Join(a), smtpIpResult); }
    void Pop3Login() override { Note("Pop3Login", 1); }
    void Pop3Quit() override { Note("Pop3Quit", 1); }

    // Hands over the calls and empties the list, so each expectation covers only what happened
    // since the previous Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> c;
        c.swap(calls);
        return c;
    }
    int mapiResult = 1;
    int smtpIpResult = 1;

private:
    int Note(const std::string& call, int result)
    {
        calls.push_back(call);
        return result;
    }
    // Keeps the order of the addresses, so a mere reordering is visible in the noted call.
    static std::string Join(const std::vector<std::string>& a)
    {
        std::string s;
        for (const auto& x : a)
            s += (s.empty() ? "" : ",") + x;
        return s;
    }
    std::vector<std::string> calls;
};

// Handles [handledUpTo, now) of each pass, recording the ids and the days it saw.
class FakeReminders : public WorkerReminderHandler {
public:
    void DuePass(KalReminderList& list, const XDateTime& handledUpTo, const XDateTime& now) override
    {
        // Only the lower bound is recorded; it shows where each day's pass begins.
        passes.push_back(WorkerTick::FormatReminderTime(handledUpTo));
        for (KalReminderEntry& e : list) {
            XDateTime moment(e.reminder.GetDatum(), e.reminder.GetZeit());
            // The upper bound is left out: a reminder due exactly now waits for the next pass,
            // which starts at this moment and includes it. That way no moment is handled twice or
            // skipped.
            if (moment >= handledUpTo && moment < now)
                handled.push_back(e.reminder.GetId());
        }
    }
    std::vector<std::string> passes;
    std::vector<int> handled;
};

class WorkerTickTest : public ::testing::Test {
protected:
    // Replaces an earlier tick object but keeps clock, environment and fakes, so a second call
    // acts like a restart of the worker. Settings, stored time and clock must be set up before it,
    // as Start already uses them.
    WorkerTick& Make(bool withMail = true, bool withReminders = true)
    {
        // A null pointer stands for a worker without mail operations or without a reminder
        // handler.
        tick = std::make_unique<WorkerTick>(settings, env, clock, withMail ? &mail : nullptr,
                                            withReminders ? &reminders : nullptr);
        tick->Start();
        return *tick;
    }
    // Ticks once a second for the given seconds.
    void RunFor(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            // The clock moves first, so RunFor never ticks at the current moment; a test that
            // wants a tick at second 0 calls Run itself.
            clock.Advance(1);
            tick->Run();
        }
    }
    WorkerSettings settings;
    FakeClock clock;
    FakeEnvironment env;
    FakeMail mail;
    FakeReminders reminders;
    // Declared last and so destroyed first, while the settings and fakes handed to it still exist.
    std::unique_ptr<WorkerTick> tick;
};

TEST_F(WorkerTickTest, WithoutMailOrRemindersTheTickOnlyPumps)
{
    Make();
    EXPECT_EQ(tick->Run(), 1);
    // 700 seconds is longer than both the five minutes between mail runs and the ten minutes
    // between stores of the reminder time, so either would show up if it were active.
    RunFor(700);
    EXPECT_EQ(env.pumps, 701);
    EXPECT_TRUE(mail.Take().empty());
    EXPECT_TRUE(env.loads.empty());
    EXPECT_TRUE(env.stores.empty());
    EXPECT_EQ(env.outboxCounts, 0);
    tick->Finish();
    EXPECT_TRUE(env.stores.empty()) << "no reminder calendar: \"TDWAlarmPlatz\" is never written";
}

TEST_F(WorkerTickTest, FirstTickRunsTheMailAtOnceAndTheNextRunFiveMinutesLater)
{
    // The mail mode is left at its default, which leads to the POP3 and SMTP operations.
    settings.importMails = true;
    Make();
    tick->Run();
    EXPECT_EQ(mail.Take(), (std::vector<std::string>{"ImportPop3", "Pop3Quit"}));
    RunFor(299);
    EXPECT_TRUE(mail.Take().empty());
    RunFor(2);   // 301 s after the run: the next regular run lies before now
    EXPECT_EQ(mail.Take(), (std::vector<std::string>{"ImportPop3", "Pop3Quit"}));
}

TEST_F(WorkerTickTest, OutboxMailQueuedAfterARunIsSentOneMinuteAfterIt)
{
    settings.exportMails = true;
    Make();
    tick->Run();   // the first run: nothing waits
    EXPECT_TRUE(mail.Take().empty());
    RunFor(30);
    env.outbox = 1;   // queued 30 s after the run
    RunFor(29);       // 59 s after the run
    EXPECT_TRUE(mail.Take().empty());
    RunFor(2);   // 61 s
    // Sending is preceded by a POP3 login because connectPop3Send is on by default.
    EXPECT_EQ(mail.Take(), (std::vector<std::string>{"Pop3Login", "ExportSmtp"}));
    EXPECT_GT(env.outboxCounts, 60) << "the outbox is counted at every tick";

    // With object-mail import on there is no extra POP3 login before sending.
    settings.importMails = true;
    // The outbox still reports one mail, so a run comes after one minute instead of five. The
    // import has already used POP3 by then, and ExportSmtp follows without a login.
    RunFor(61);
    EXPECT_EQ(mail.Take(), (std::vector<std::string>{"ImportPop3", "Pop3Quit", "ExportSmtp"}));
}

TEST_F(WorkerTickTest, ChangedOwnAddressesAreAnnouncedOneMinuteAfterTheRunAndReorderingCounts)
{
    settings.exportIpEmails = true;
    env.addresses = {"192.0.2.1", "198.51.100.7"};
    Make();
    tick->Run();   // the stored list is empty at start: announced at once
    EXPECT_EQ(mail.Take(), (std::vector<std::string>{"Pop3Login", "SendIpSmtp 192.0.2.1,198.51.100.7"}));
    EXPECT_TRUE(env.lastNoPrivate);
    RunFor(20);
    env.addresses = {"198.51.100.7", "192.0.2.1"};   // the same addresses in another order
    // 59 seconds after the first run: the change is 39 seconds old, but the minute counts from the
    // run, not from the change.
    RunFor(39);
    EXPECT_TRUE(mail.Take().empty());
    RunFor(2);
    EXPECT_EQ(mail.Take(), (std::vector<std::string>{"Pop3Login", "SendIpSmtp 198.51.100.7,192.0.2.1"}));
    RunFor(120);
    EXPECT_TRUE(mail.Take().empty()) << "unchanged addresses are not announced again";
}

TEST_F(WorkerTickTest, FailedSmtpAnnouncementIsRepeatedAtTheNextRun)
{
    settings.exportIpEmails = true;
    // Drops the POP3 login, so the announcement is the only call to expect.
    settings.connectPop3Send = false;
    mail.smtpIpResult = 0;
    Make();
    tick->Run();
    EXPECT_EQ(mail.Take(), (std::vector<std::string>{"SendIpSmtp 192.0.2.1"}));
    // Set before the waiting time, so a repeat that came too early would be noted and fail the
    // next check.
    mail.smtpIpResult = 1;
    RunFor(59);
    EXPECT_TRUE(mail.Take().empty()) << "no sooner than one minute later";
    RunFor(2);
    EXPECT_EQ(mail.Take(), (std::vector<std::string>{"SendIpSmtp 192.0.2.1"}));
    // After the successful repeat the addresses count as announced; otherwise a call would appear
    // again within these two minutes.
    RunFor(120);
    EXPECT_TRUE(mail.Take().empty());
}

TEST_F(WorkerTickTest, FailedMapiOperationIsLoggedAndTriedAgainInsteadOfStoppingTheWorker)
{
    // Mode 0 selects the MAPI operations; no POP3 or SMTP call appears in this test.
    settings.eMailMode = 0;
    settings.importMails = true;
    settings.exportMails = true;
    settings.exportIpEmails = true;
    env.outbox = 2;
    mail.mapiResult = 0;
    // Gives the tick reminder work as well, to show that a mail failure does not keep it from
    // being done.
    settings.alarmForKals = "101";
    Make();
    EXPECT_EQ(tick->Run(), 1);
    // The failed import ends this mail run: export and address mail are not tried, though both are
    // switched on and two mails wait.
    EXPECT_EQ(mail.Take(), (std::vector<std::string>{"ImportMapi"}));
    EXPECT_EQ(env.log.size(), 1u);
    EXPECT_EQ(env.pumps, 1) << "the rest of the tick still runs";
    EXPECT_FALSE(reminders.passes.empty());
    mail.mapiResult = 1;
    RunFor(61);   // the outbox still waits: the early run
    EXPECT_EQ(mail.Take(), (std::vector<std::string>{"ImportMapi", "ExportMapi", "SendIpMapi 192.0.2.1"}));
}

TEST_F(WorkerTickTest, MissedDaysAreCaughtUpDayByDayInTheFirstTick)
{
    settings.alarmForKals = "101";
    env.stored = "150620261700";                   // Monday 17:00
    // Set before Make, since Start compares the stored time with the clock and would ignore one
    // that lies in the future.
    clock.now = XDateTime(17, 6, 2026, 9, 0, 0);   // Wednesday 09:00
    env.reminders = {{1, XDateTime(15, 6, 2026, 16, 0)},
                     {2, XDateTime(15, 6, 2026, 18, 0)},
                     {3, XDateTime(16, 6, 2026, 8, 0)},
                     {4, XDateTime(17, 6, 2026, 8, 59)},
                     {5, XDateTime(17, 6, 2026, 9, 30)}};
    Make();
    EXPECT_EQ(WorkerTick::FormatReminderTime(tick->reminderTime), "150620261700");
    tick->Run();
    // One pass per day: Monday continues from the stored 17:00, Tuesday and Wednesday start at
    // midnight.
    EXPECT_EQ(reminders.passes, (std::vector<std::string>{"150620261700", "160620260000", "170620260000"}));
    // Reminder 1 at 16:00 lies before the stored time and counts as handled; 5 at 09:30 is still
    // to come. 2, 3 and 4 fall between the stored time and now.
    EXPECT_EQ(reminders.handled, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(WorkerTick::FormatReminderTime(tick->reminderTime), "170620260900");
    // Brings the clock to 09:29:01, just short of reminder 5.
    RunFor(29 * 60 + 1);
    EXPECT_EQ(reminders.handled, (std::vector<int>{2, 3, 4}));
    RunFor(120);   // the due pass runs once a minute
    EXPECT_EQ(reminders.handled, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(WorkerTickTest, StoredReminderTimeInTheFutureOrNotUnderstoodIsIgnored)
{
    settings.alarmForKals = "101";
    // In turn: one hour ahead of the clock, minutes missing, letters in the time, a day 32, and
    // nothing stored. The form is day, month, year, hour and minute without separators.
    for (const char* stored : {"150620261100", "1506202610", "31022026xx00", "320620261000", ""}) {
        env.stored = stored;
        env.log.clear();
        Make();
        // With nothing usable the worker starts from now, so no older reminders are caught up.
        EXPECT_EQ(tick->reminderTime, clock.now) << stored;
        EXPECT_EQ(tick->dayListDue, true);
    }
    env.stored = "150620260800";
    Make();
    EXPECT_EQ(WorkerTick::FormatReminderTime(tick->reminderTime), "150620260800");
    XDateTime parsed;
    // The day is checked against the month: 31 February is refused, while 29 February 2024 is
    // accepted as a leap day.
    EXPECT_FALSE(WorkerTick::ParseReminderTime("310220261000", parsed));
    EXPECT_TRUE(WorkerTick::ParseReminderTime("290220241000", parsed));
}

TEST_F(WorkerTickTest, ReminderTimeIsStoredOncePerTenMinutesAndAtTheEndOnlyWhenChanged)
{
    settings.alarmForKals = "101\n102";
    Make();
    RunFor(599);
    EXPECT_TRUE(env.stores.empty());
    RunFor(2);
    ASSERT_EQ(env.stores.size(), 1u);
    EXPECT_EQ(env.stores[0], WorkerTick::FormatReminderTime(tick->reminderTime));
    // Date and hour only; the minute depends on when the last due pass ran.
    EXPECT_EQ(env.stores[0].substr(0, 10), "1506202610");   // the last due pass, minutes before
    // Now 600 seconds after the first store at the latest tick: the interval must be exceeded, so
    // the second store comes one second later.
    RunFor(600);
    EXPECT_EQ(env.stores.size(), 1u);
    RunFor(1);
    EXPECT_EQ(env.stores.size(), 2u);
    tick->Finish();
    EXPECT_EQ(env.stores.size(), 2u) << "unchanged since the last store: not written";

    // A cycle that ends before a due pass moved the time stores nothing either.
    env.stores.clear();
    Make();
    tick->Finish();
    EXPECT_TRUE(env.stores.empty());
    // One that handled reminders for a while stores the time once at its end.
    Make();
    // Long enough for due passes to move the time, too short for the ten-minute store, so the
    // single write must come from Finish.
    RunFor(130);
    tick->Finish();
    EXPECT_EQ(env.stores, (std::vector<std::string>{WorkerTick::FormatReminderTime(tick->reminderTime)}));
}

TEST_F(WorkerTickTest, ReminderStoredAfterTheDayListWasLoadedIsStillHandled)
{
    settings.alarmForKals = "101";
    Make();
    tick->Run();   // day list loaded, first due pass
    RunFor(20);
    // Stored now, due 40 s from now: before the next regular load of the list (3 minutes).
    XDateTime due = clock.now;
    due.Add(40000);
    env.reminders[7] = due;
    // Ends 65 seconds after the first tick. The reminder is due at second 60, so the due pass a
    // minute after the first one must already know of it.
    RunFor(45);
    EXPECT_EQ(reminders.handled, (std::vector<int>{7}));
    // The environment keeps returning the reminder whenever the day is loaded again; it is not
    // handled twice because the passes now start after its moment.
    RunFor(300);
    EXPECT_EQ(reminders.handled, (std::vector<int>{7})) << "handled once";
}

TEST_F(WorkerTickTest, RemindersWithoutAHandlerDoNothingAndKeepTheStoredTime)
{
    settings.alarmForKals = "101";
    env.stored = "150620260800";
    Make(true, false);
    // Twenty minutes would be time enough for a store. With no handler the time must not move, or
    // reminders nobody handled would count as done.
    RunFor(1200);
    tick->Finish();
    EXPECT_TRUE(env.loads.empty());
    EXPECT_TRUE(env.stores.empty());
    // A later worker that has a handler can therefore still catch up from 08:00.
    EXPECT_EQ(env.stored, "150620260800");
}

}   // namespace
