// The worker's reminders on a real calendar database: the due pass (due, handled,
// configured), the note scripts, the dialog and mail-only rules, the rights of the alarm login,
// the reminder mails of every kind as golden texts with their recipients, the "Remind again"
// arithmetic and its store, and a reminder mail to seven recipients over real servers.
#include "KalTestSupport.h"
#include "MailClientTestSupport.h"
#include "MailServers.h"
#include "ReminderDialogModel.h"
#include "ReminderMail.h"
#include "ReminderOccurrence.h"
#include "ReminderSmtpSender.h"
#include "TestData.h"
#include "WorkerReminders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

// Checks the worker's reminders from the due pass to the finished mail, on a calendar database
// filled by each test. Most tests save an object with a reminder, run one pass over its day
// between two given moments, and read what a recording set of actions collected. Others call the
// mail composer, the occurrence search or the "Remind again" arithmetic directly, and the last one
// sends through local mail servers. This helper gives an object a valid reminder and must run
// before the object is saved, since it changes the object in memory.
void Remind(OmbraObject& o, int param, int mode, XTime entered = XTime(0, 0))
{
    OmbraErinnerung& e = o.GetErinnerung();
    e.SetValid(1);
    e.SetTyp(0);
    e.SetParam(param);
    e.SetMode(mode);
    e.SetZeitEntered(entered);
}

// Records each call instead of acting on it. It owns the dialog copies, so a test can still look
// at them after the pass has ended, and assigning a new FakeActions clears all records at once.
struct FakeActions : ReminderActions {
    std::vector<std::string> scripts;
    std::vector<std::unique_ptr<OmbraErinnerung>> dialogs;
    struct Mail {
        bool smtp;
        std::string subject, body;
        std::vector<std::string> to;
    };
    std::vector<Mail> mails;
    std::string log;
    // What both send methods return; 0 plays a failed sending, and the mail is recorded all the
    // same.
    int sendResult = 1;

    void RunNoteScript(const std::string& text) override { scripts.push_back(text); }
    void ShowDialog(std::unique_ptr<OmbraErinnerung> copy) override { dialogs.push_back(std::move(copy)); }
    int SendReminderSmtp(const std::string& s, const std::string& b, const std::vector<std::string>& to) override
    {
        mails.push_back({true, s, b, to});
        return sendResult;
    }
    int SendReminderMapi(const std::string& s, const std::string& b, const std::vector<std::string>& to) override
    {
        mails.push_back({false, s, b, to});
        return sendResult;
    }
    void WriteLog(int level, const char* text, int toEventLog) override
    {
        // One line per entry: the level, "E" when it is meant for the event log or a space when
        // not, then the text. A failed mail reads "1E Couldn't send alarm-email!".
        log += std::to_string(level) + (toEventLog ? "E " : "  ") + text + "\n";
    }
};

class WorkerRemindersTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        k = Engine();
        second = AddCalendar(*k, "Second");
        unwatched = AddCalendar(*k, "Unwatched");
        // Both watched calendars get an alarm address of their own, so the recipient list shows
        // which calendars were used and in which order.
        OmbraBenutzer* office = k->GetBenutzer(firstKal);
        office->SetAlarmEMail("office@example.org");
        ASSERT_EQ(k->SaveBenutzer(office), 0);
        OmbraBenutzer* s = k->GetBenutzer(second);
        s->SetAlarmEMail("second@example.org");
        ASSERT_EQ(k->SaveBenutzer(s), 0);
        ASSERT_EQ(k->Login("admin", AdminPassword), 1);
        // The third calendar is left out on purpose: objects that are only in it must be passed
        // over.
        settings.alarmForKals = {firstKal, second};
        // The blank line and the repeated address test the splitting: the blank adds no recipient,
        // while the duplicate stays.
        settings.alarmsAddEmailsTo = "extra@example.org\n\nextra@example.org";
    }

    // Saves the object and returns its id. With calendars given, they replace the object's own
    // list; without them the list stays as it was created.
    template <class T>
    int32_t Keep(T& o, const char* text, std::initializer_list<int32_t> kals = {})
    {
        o.SetText(text);
        if (kals.size()) {
            o.GetIdList().ClearList();
            for (int32_t id : kals)
                o.GetIdList().AddId(id);
        }
        EXPECT_EQ(k->SaveObject(&o), 0) << TakeErrorText();
        return o.GetId();
    }

    // The due pass over the day's list at `now`, with everything before `handled` handled.
    void Pass(XDatum day, XDateTime handled, XDateTime now)
    {
        KalReminderList list;
        // A failed ASSERT leaves only this helper, and the calling test goes on with whatever was
        // recorded so far.
        ASSERT_EQ(k->GetErinnerungByDay(day, list), 0);
        WorkerReminders reminders(*k, settings, actions);
        reminders.DuePass(list, handled, now);
    }

    std::unique_ptr<OmbraKalender> k;
    int32_t second = 0, unwatched = 0;
    ReminderSettings settings;
    FakeActions actions;
};

TEST_F(WorkerRemindersTest, DueHandledAndConfigured)
{
    // Reminders at 09:50 (due), 10:00 (exactly now: waits), 09:40 (handled before), and one
    // at 09:50 in an unwatched calendar.
    auto due = k->CreateTermin();
    due->SetDatum(Day(3, 6, 2026));
    due->SetVon(XTime(10, 0));
    due->SetBis(XTime(11, 0));
    // The parameter is minutes before the start here: 10:00 less 10 minutes is 09:50, inside the
    // window from 09:45 to 10:00.
    Remind(*due, 10, 0);
    const int32_t dueId = Keep(*due, "due", {firstKal, second});
    auto atNow = k->CreateTermin();
    atNow->SetDatum(Day(3, 6, 2026));
    atNow->SetVon(XTime(10, 10));
    atNow->SetBis(XTime(11, 0));
    // 10:10 less 10 minutes is 10:00, exactly the end of the window, which is excluded.
    Remind(*atNow, 10, 0);
    Keep(*atNow, "at now");
    auto old = k->CreateTermin();
    old->SetDatum(Day(3, 6, 2026));
    old->SetVon(XTime(9, 50));
    old->SetBis(XTime(11, 0));
    // 09:50 less 10 minutes is 09:40, before the 09:45 up to which everything counts as handled.
    Remind(*old, 10, 0);
    Keep(*old, "old");
    auto elsewhere = k->CreateTermin();
    elsewhere->SetDatum(Day(3, 6, 2026));
    elsewhere->SetVon(XTime(10, 0));
    elsewhere->SetBis(XTime(11, 0));
    Remind(*elsewhere, 10, 0);
    Keep(*elsewhere, "elsewhere", {unwatched});

    Pass(Day(3, 6, 2026), XDateTime(3, 6, 2026, 9, 45), XDateTime(3, 6, 2026, 10, 0));
    ASSERT_EQ(actions.dialogs.size(), 1u);   // in two watched calendars: one dialog
    EXPECT_EQ(actions.dialogs[0]->GetObjectId(), dueId);
    EXPECT_EQ(actions.dialogs[0]->GetDatum(), Day(3, 6, 2026));
    ASSERT_EQ(actions.mails.size(), 1u);   // and one mail
    EXPECT_TRUE(actions.mails[0].smtp);
    // The recipients in order with their duplicates: the extra list, then both owners.
    EXPECT_EQ(actions.mails[0].to, (std::vector<std::string>{"extra@example.org", "extra@example.org",
                                                             "office@example.org", "second@example.org"}));
    // An empty log shows that neither the rights check nor the sending complained.
    EXPECT_EQ(actions.log, "");
}

TEST_F(WorkerRemindersTest, NoteScriptsMailOnlyAndDialogSetting)
{
    // Each row changes one thing: the script with its dialog, the silent script, an at sign that
    // is not the first character, a mail-only reminder whose script runs all the same, and the
    // setting that turns dialogs off.
    struct Case {
        const char* note;
        int dontShow;
        bool setting;
        const char* script;   // null: none
        bool dialog;
    } cases[] = {
        {"@x:=1", 0, true, "x:=1", true},
        {"@@y:=2", 0, true, "y:=2", false},
        {"plain note with @ later", 0, true, nullptr, true},
        {"@z:=3", 1, true, "z:=3", false},
        {"no script", 0, false, nullptr, false},
    };
    // Every case gets a day of its own, because the objects of earlier cases stay in the database
    // and would otherwise appear in the same day's list.
    int day = 1;
    for (const Case& c : cases) {
        // Drops the records of the case before, so that the counts below belong to this case
        // alone.
        actions = FakeActions();
        auto t = k->CreateTermin();
        t->SetDatum(Day(day, 7, 2026));
        t->SetVon(XTime(10, 0));
        t->SetBis(XTime(11, 0));
        t->SetNotiz(c.note);
        Remind(*t, 10, 0);
        t->GetErinnerung().SetDontShowDialog(c.dontShow);
        Keep(*t, "scripted");
        settings.showAlarmDialog = c.setting;
        Pass(Day(day, 7, 2026), XDateTime(day, 7, 2026, 0, 0), XDateTime(day, 7, 2026, 12, 0));
        if (c.script)
            EXPECT_EQ(actions.scripts, std::vector<std::string>{c.script}) << c.note;
        else
            EXPECT_TRUE(actions.scripts.empty()) << c.note;
        EXPECT_EQ(actions.dialogs.size(), c.dialog ? 1u : 0u) << c.note;
        EXPECT_EQ(actions.mails.size(), 1u) << c.note;   // the mail goes in every case
        ++day;
    }
    // The note of an object marked as imported is never run.
    actions = FakeActions();
    auto imported = k->CreateTermin();
    imported->SetDatum(Day(20, 7, 2026));
    imported->SetVon(XTime(10, 0));
    imported->SetBis(XTime(11, 0));
    imported->SetNotiz("@@evil()");
    // Sets bit 0, the import mark the handler tests before it runs a note.
    imported->SetStatusImport(1);
    Remind(*imported, 10, 0);
    Keep(*imported, "imported");
    // The last case of the loop left the setting off.
    settings.showAlarmDialog = true;
    Pass(Day(20, 7, 2026), XDateTime(20, 7, 2026, 0, 0), XDateTime(20, 7, 2026, 12, 0));
    EXPECT_TRUE(actions.scripts.empty());
    EXPECT_NE(actions.log.find("not run as a script"), std::string::npos);
}

TEST_F(WorkerRemindersTest, RestrictedScriptsRunAndCannotReachOut)
{
    // A note script runs in the restricted context: file access is refused, nothing crashes.
    const std::string marker = TestDataFile("..") + "/reminder-script-marker.txt";
    RunRestrictedNoteScript("writefile(\"" + marker + "\", \"x\")");
    EXPECT_FALSE(std::ifstream(marker).good());
    // Text that is no valid script has no result to compare; the test passes when the call
    // returns.
    RunRestrictedNoteScript("this is not a script ((");
}

TEST_F(WorkerRemindersTest, ARefusedRightIsLoggedAndNoMailSent)
{
    // This login has a right on the unwatched calendar only, while the appointment below goes into
    // a watched one. The pass therefore picks the reminder up, and it is the rights check that
    // stops the mail.
    const int32_t reader = AddLogin("reader", "Read-0nly!", {{unwatched, 0x1}});
    (void)reader;
    ASSERT_EQ(k->Login("reader", "Read-0nly!"), 1);
    auto t = k->CreateTermin();
    t->SetDatum(Day(5, 6, 2026));
    t->SetVon(XTime(10, 0));
    t->SetBis(XTime(11, 0));
    Remind(*t, 10, 0);
    Keep(*t, "secret", {firstKal});
    Pass(Day(5, 6, 2026), XDateTime(5, 6, 2026, 0, 0), XDateTime(5, 6, 2026, 12, 0));
    EXPECT_TRUE(actions.mails.empty());
    EXPECT_EQ(actions.dialogs.size(), 1u);   // the dialog still opens
    EXPECT_EQ(actions.log, "1E The configured user for alarms has no right for the object! No EMail was sent!\n");
    // The dialog's text depends on the rights as well: it keeps the date and puts the refusal in
    // place of the appointment's text.
    EXPECT_EQ(ReminderDialogTextFor(*k, *actions.dialogs[0]), "6/5/2026: No rights for the object!");
    // No login at all: the same.
    k->Logout();
    WorkerReminders r(*k, settings, actions);
    // Without a login the check answers 0 before it looks for the object, so the still existing
    // appointment makes no difference.
    EXPECT_EQ(r.CheckReminderRights(t->GetId()), 0);
}

TEST_F(WorkerRemindersTest, MailFailureIsLogged)
{
    actions.sendResult = 0;
    // Mode 0 selects Simple MAPI, which the recorded mail shows by its smtp flag being false.
    settings.eMailMode = 0;
    auto t = k->CreateTermin();
    t->SetDatum(Day(6, 6, 2026));
    t->SetVon(XTime(10, 0));
    t->SetBis(XTime(11, 0));
    Remind(*t, 10, 0);
    Keep(*t, "mapi");
    Pass(Day(6, 6, 2026), XDateTime(6, 6, 2026, 0, 0), XDateTime(6, 6, 2026, 12, 0));
    ASSERT_EQ(actions.mails.size(), 1u);
    EXPECT_FALSE(actions.mails[0].smtp);
    EXPECT_EQ(actions.log, "1E Couldn't send alarm-email!\n");
}

// Every kind's mail as golden text (dates and times in the United States forms of the
// portable locale texts).
TEST_F(WorkerRemindersTest, MailTextsOfEveryKind)
{
    std::string golden;
    // Composes from an object in memory, which needs no saving. The reminder is a copy with the
    // date set afterwards, just as the handler prepares it, so the date given here stands for the
    // day the reminder falls due.
    auto add = [&](const char* title, OmbraObject& o, XDatum remindOn) {
        OmbraErinnerung r;
        r.CopyFrom(o.GetErinnerung());
        r.SetDatum(remindOn);
        const ReminderMailText m = ComposeReminderMail(r, o);
        golden += std::string("=== ") + title + "\nsubject: " + m.subject + "\n--- body\n" + m.body + "\n";
    };
    auto a = k->CreateTermin();
    a->SetDatum(Day(3, 6, 2026));
    a->SetVon(XTime(14, 5, 9));
    a->SetBis(XTime(15, 0));
    a->SetText("Budget");
    add("appointment without note", *a, Day(3, 6, 2026));
    // Composing a mail does not treat the note as a script, so the at signs belong to the expected
    // text.
    a->SetNotiz("@@ script kept as it stands");
    add("appointment with note", *a, Day(3, 6, 2026));

    auto aw = k->CreateTerminW();   // every day from 1 June at 08:00, one day before at 07:00
    aw->SetBeginW(Day(1, 6, 2026));
    aw->SetVon(XTime(8, 0));
    aw->SetBis(XTime(9, 0));
    aw->SetText("Daily");
    Remind(*aw, 1, 2, XTime(7, 0));
    // Reminded one day ahead, so 9 June belongs to the occurrence of 10 June.
    add("recurring appointment", *aw, Day(9, 6, 2026));

    auto t = k->CreateAufgabe();
    t->SetText("Report");
    // An empty date stands for a task without begin or end.
    t->SetVon(XDatum());
    t->SetBis(XDatum());
    add("task without dates", *t, Day(3, 6, 2026));
    t->SetVon(Day(1, 6, 2026));
    t->SetBis(Day(5, 6, 2026));
    add("task with dates", *t, Day(3, 6, 2026));

    auto tw = k->CreateAufgabeW();   // every 7 days from 1 June, 3 days long, reminded 1 day before its end
    tw->SetTypW(0);
    tw->SetParamW(0, 7);
    tw->SetBeginW(Day(1, 6, 2026));
    // For a recurring task this date value is a number of days, not a day in the calendar.
    XDatum length;
    length.SetValue(3);
    tw->SetBis(length);
    tw->SetAlarmBis(1);
    tw->SetText("Weekly check");
    Remind(*tw, 1, 2, XTime(16, 0));
    // The series begins on 1 and 8 June. The second occurrence lasts from 8 to 10 June, and one
    // day before its end is 9 June.
    add("recurring task by its end", *tw, Day(9, 6, 2026));

    auto e = k->CreateEreignis();
    e->SetText("Fair");
    e->SetVon(Day(10, 6, 2026));
    e->SetBis(Day(10, 6, 2026));
    add("event of one day", *e, Day(9, 6, 2026));
    e->SetBis(Day(12, 6, 2026));
    add("event of three days", *e, Day(9, 6, 2026));

    auto ew = k->CreateEreignisW();   // every day from 1 June, one day long
    ew->SetBeginW(Day(1, 6, 2026));
    ew->SetText("Standup");
    Remind(*ew, 0, 0);
    // With no lead time the reminder's day is the day of the occurrence itself, 4 June.
    add("recurring event of one day", *ew, Day(4, 6, 2026));
    XDatum two;
    two.SetValue(2);
    ew->SetBis(two);
    ew->SetTypW(0);
    ew->SetParamW(0, 7);
    // Now every 7 days and two days long: 8 June is the second begin, and that occurrence ends on
    // 9 June.
    add("recurring event of two days", *ew, Day(8, 6, 2026));

    std::string expected;
    // The read is asserted before the update switch is looked at, so the file must exist even when
    // it is about to be rewritten.
    ASSERT_TRUE(ReadTestDataFile("mail/reminder-mails.txt", expected));
    // An update run writes the current texts and returns without comparing, so it proves nothing
    // about them. Binary mode keeps the line feeds as composed on every platform.
    if (std::getenv("TIDORA_UPDATE_GOLDEN")) {
        std::ofstream(TestDataFile("mail/reminder-mails.txt"), std::ios::binary) << golden;
        return;
    }
    EXPECT_EQ(golden, expected);
}

TEST_F(WorkerRemindersTest, OccurrenceNotFoundShowsTheRemindersOwnDate)
{
    auto ew = k->CreateEreignisW();
    ew->SetBeginW(Day(1, 6, 2026));
    ew->SetEndW(Day(2, 6, 2026));
    ew->SetText("Ended");
    Remind(*ew, 0, 0);
    OmbraErinnerung r;
    r.CopyFrom(ew->GetErinnerung());
    // The series ended on 2 June, so no occurrence fits a reminder of 20 June, and the reminder's
    // own date has to serve.
    r.SetDatum(Day(20, 6, 2026));
    const ReminderOccurrence o = FindReminderOccurrence(r, *ew);
    EXPECT_FALSE(o.found);
    EXPECT_EQ(ReminderObjectDate(r, ew.get()), Day(20, 6, 2026));
    // A task with neither begin nor end shows the reminder's date.
    auto t = k->CreateAufgabe();
    t->SetVon(XDatum());
    t->SetBis(XDatum());
    EXPECT_EQ(ReminderObjectDate(r, t.get()), Day(20, 6, 2026));
    // An object that no longer exists: the empty date.
    EXPECT_EQ(ReminderDialogText(XDatum(), false, ""), ReminderDialogText(XDatum(), false, "ignored"));
}

TEST(RemindAgainTest, MomentsCountFromNow)
{
    // The moment is now plus the chosen span with the seconds cut. Choice 0 adds 5 minutes:
    // 23:55:10 becomes 00:00:10 of the next day and is stored as 00:00:00. The other rows cross
    // the end of a month with one day and the end of a year with one week.
    const struct {
        XDateTime now;
        int choice;
        XDateTime expected;
    } cases[] = {
        {XDateTime(3, 6, 2026, 10, 45, 50), 3, XDateTime(3, 6, 2026, 11, 15, 0)},
        {XDateTime(3, 6, 2026, 23, 30, 0), 4, XDateTime(4, 6, 2026, 0, 30, 0)},
        {XDateTime(3, 6, 2026, 23, 55, 10), 0, XDateTime(4, 6, 2026, 0, 0, 0)},
        {XDateTime(30, 6, 2026, 8, 7, 30), 5, XDateTime(1, 7, 2026, 8, 7, 0)},
        {XDateTime(28, 12, 2026, 8, 7, 0), 6, XDateTime(4, 1, 2027, 8, 7, 0)},
        {XDateTime(3, 6, 2026, 10, 50, 0), 1, XDateTime(3, 6, 2026, 11, 0, 0)},
        {XDateTime(3, 6, 2026, 10, 50, 0), 2, XDateTime(3, 6, 2026, 11, 5, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemindAgainMoment(c.now, c.choice), c.expected) << c.choice;
    // An index of -1 is what a combo box reports when nothing is selected (CB_ERR), and it must
    // give an invalid moment instead of a time.
    EXPECT_FALSE(RemindAgainMoment(XDateTime(3, 6, 2026, 10, 0, 0), -1).IsValid());
}

TEST_F(WorkerRemindersTest, RemindAgainIsStoredAndFallsDueAgain)
{
    auto t = k->CreateTermin();
    t->SetDatum(Day(3, 6, 2026));
    t->SetVon(XTime(10, 0));
    t->SetBis(XTime(11, 0));
    Remind(*t, 10, 0);
    const int32_t id = Keep(*t, "again");
    OmbraErinnerung copy;
    ASSERT_EQ(copy.Load(fs, id), 0);
    // Choice 3 at 10:45:50 gives 11:15:00 on the same day, so the list read next for 3 June has to
    // contain it.
    ASSERT_EQ(StoreRemindAgain(*k, copy, XDateTime(3, 6, 2026, 10, 45, 50), 3), 0) << TakeErrorText();
    KalReminderList list;
    ASSERT_EQ(k->GetErinnerungByDay(Day(3, 6, 2026), list), 0);
    // Gathers the times of all entries of this object, because the check asks only that 11:15 is
    // among them, not that it is the only one.
    std::set<int32_t> times;
    for (const KalReminderEntry& e : list)
        if (e.reminder.GetObjectId() == id)
            times.insert(e.reminder.GetZeit().GetValue());
    EXPECT_TRUE(times.count(XTime(11, 15, 0).GetValue())) << times.size();
}

TEST(ReminderSmtpTest, SevenRecipientsMakeThreeMailsOnOneConnectionAfterOnePop3Login)
{
    MailServers servers;
    START_MAIL_SERVERS_OR_SKIP(servers);
    ReminderSmtpSettings s;
    s.mailSender = "worker@example.org";
    s.smtpServer = s.pop3Server = "127.0.0.1";
    s.pop3User = "user14";
    s.pop3Password = "secret14";
    s.smtpAuth = true;
    s.pop3Port = servers.pop3;
    s.smtpPort = servers.smtp;
    RecordingPop3Client pop3;
    pop3.SetTrustFile(MailServers::TrustFile());
    RecordingSmtpClient smtp;
    smtp.SetTrustFile(MailServers::TrustFile());
    ReminderSmtpSender sender(s, pop3, smtp);
    std::vector<std::string> to;
    for (int i = 1; i <= 7; ++i)
        to.push_back("user" + std::to_string(20 + i % 3) + "@example.org");   // duplicates on purpose
    ASSERT_EQ(sender.Send("Reminder of 'x' at the 6/3/2026 at 10:00:00 AM", "body\n", to), 1) << smtp.log;
    const auto received = servers.Received();
    // Seven recipients in groups of at most three make mails to 3, 3 and 1.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].to.size(), 3u);
    EXPECT_EQ(received[1].to.size(), 3u);
    EXPECT_EQ(received[2].to.size(), 1u);
    // The peer is the client's end of the connection, so the same value in the first and the last
    // mail shows that the connection was kept.
    EXPECT_EQ(received[0].peer, received[2].peer);   // one connection
    EXPECT_EQ(received[0].auth, "user14");
    // A login per mail would count three here.
    EXPECT_EQ(servers.Pop3Logins("user14"), 1);
    EXPECT_FALSE(smtp.IsConnected());
    // Nobody to send to: no connection at all.
    ASSERT_EQ(sender.Send("s", "b", {}), 1);
    // The count is unchanged, so an empty list is reported as sent without even a POP3 login.
    EXPECT_EQ(servers.Pop3Logins("user14"), 1);
    // A failed POP3 login fails the mail.
    s.pop3Password = "wrong";
    // The password was changed in the settings after the sender had been built, so the expected 0
    // relies on the sender referring to those settings and not to a copy.
    EXPECT_EQ(sender.Send("s", "b", {"user20@example.org"}), 0);
    // Still the three mails from before: the failed login came ahead of any delivery.
    EXPECT_EQ(servers.Received().size(), 3u);
}

}   // namespace
