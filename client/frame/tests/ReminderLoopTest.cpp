// The reminder thread's pass on a real engine in a scratch data folder, with a clock set by the
// test and actions that record what they were asked to do.
#include "KalReminderRules.h"
#include "KalTestSupport.h"
#include "ReminderLoop.h"
#include "ReminderNoteScript.h"
#include "OmbraTermin.h"

#include <map>
#include <string>
#include <vector>

namespace {

class FakeClock : public ReminderClock {
public:
    void Now(XDatum& date, XTime& time) override
    {
        date = this->date;
        time = this->time;
    }
    void Set(XDatum d, XTime t)
    {
        date = d;
        time = t;
    }
    XDatum date;
    XTime time;
};

class RecordingActions : public ReminderActions {
public:
    void RunScript(const std::string& text) override { scripts.push_back(text); }
    void ShowDialog(std::unique_ptr<OmbraErinnerung> record) override
    {
        dialogs.push_back(record->GetObjectId());
        dialogDates.push_back(record->GetDatum());
    }
    int SendMail(OmbraKalender&, const OmbraErinnerung& record, const OmbraBenIdList& kals) override
    {
        mails.push_back(record.GetObjectId());
        mailKals.push_back(kals.GetCount() == 1 ? kals[0] : -99);
        return mailResult;
    }
    void ShowMailFailed() override { ++mailFailures; }
    void Wait(const std::atomic<int32_t>&) override { ++waits; }

    std::vector<std::string> scripts;
    std::vector<int32_t> dialogs;
    std::vector<XDatum> dialogDates;
    std::vector<int32_t> mails;
    std::vector<int32_t> mailKals;
    int mailResult = 1;
    int mailFailures = 0;
    int waits = 0;
};

class ReminderLoopTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        k = Engine();
        other = AddCalendar(*k, "Other");
        state.SetAlarmKal(firstKal);
    }

    // An appointment in the calendar with a reminder at that moment; its id.
    int32_t Appointment(XDatum day, XTime at, const char* note = nullptr, int32_t kal = 0)
    {
        auto a = k->CreateTermin();
        a->GetIdList() = OmbraBenIdList();
        a->GetIdList().AddId(kal ? kal : firstKal);
        a->SetText("Meeting");
        a->SetDatum(day);
        a->SetVon(XTime(23, 59));
        a->SetBis(XTime(23, 59));
        if (note)
            a->SetNotiz(note);
        At(*a, day, at);
        EXPECT_EQ(k->SaveObject(a.get()), 0) << TakeErrorText();
        return a->GetId();
    }
    static void At(OmbraObject& o, XDatum day, XTime at)
    {
        OmbraErinnerung& e = o.GetErinnerung();
        e.SetValid(1);
        e.SetTyp(1);
        e.SetDatum(day);
        e.SetZeitEntered(at);
        e.SetZeit(at);
    }

    ReminderLoop Loop() { return ReminderLoop(state, *k, clock, actions); }
    void StoreLastRun(const std::string& value)
    {
        ASSERT_EQ(k->SetSetting(ReminderLoop::LastRunName(firstKal).c_str(), value.c_str()), 0);
    }
    std::string LastRun() { return k->GetSetting(ReminderLoop::LastRunName(firstKal).c_str()).GetS(); }

    std::unique_ptr<OmbraKalender> k;
    int32_t other = 0;
    KalAMInst state{"unused.ini"};
    FakeClock clock;
    RecordingActions actions;
};

const XDatum kDec1 = XDatum(1, 12, 2023);

// Passes whose windows touch take a reminder at 10:00:00 exactly once: not at a now of
// 10:00:00 (the window is open at now), at the next pass, and never again.
TEST_F(ReminderLoopTest, AReminderIsTakenOnceByTouchingWindows)
{
    int32_t id = Appointment(kDec1, XTime(10, 0));
    ReminderLoop loop = Loop();
    struct Step {
        XTime now;
        size_t dialogs;
    } const steps[] = {
        {XTime(9, 59, 30), 0}, {XTime(10, 0), 0}, {XTime(10, 0, 0, 1), 1}, {XTime(10, 1), 1}, {XTime(10, 2), 1},
    };
    clock.Set(kDec1, XTime(9, 59));
    loop.Begin();
    for (const Step& s : steps) {
        clock.Set(kDec1, s.now);
        ASSERT_TRUE(loop.Pass());
        loop.AfterWait();
        EXPECT_EQ(actions.dialogs.size(), s.dialogs) << s.now.GetValue();
    }
    EXPECT_EQ(actions.dialogs, std::vector<int32_t>{id});
    EXPECT_EQ(actions.dialogDates, std::vector<XDatum>{kDec1});
    // Every third pass reads the day's list again: at the start, then after passes 3.
    EXPECT_EQ(loop.GetListReads(), 2);
    loop.End();
    EXPECT_EQ(LastRun(), "011220231002");
}

// A stored last run of 1 December 2023 09:30 read at 10:15 gives the window 09:30 .. 10:15.
TEST_F(ReminderLoopTest, TheStoredLastRunOpensTheWindow)
{
    std::map<int32_t, std::string> names;
    names[Appointment(kDec1, XTime(9, 29, 59))] = "09:29:59";
    names[Appointment(kDec1, XTime(9, 30))] = "09:30";
    names[Appointment(kDec1, XTime(10, 14, 59))] = "10:14:59";
    names[Appointment(kDec1, XTime(10, 15))] = "10:15";
    StoreLastRun("011220230930");
    clock.Set(kDec1, XTime(10, 15));
    ReminderLoop loop = Loop();
    loop.Begin();
    EXPECT_EQ(loop.GetWindowStartTime(), XTime(9, 30));
    ASSERT_TRUE(loop.Pass());
    std::vector<std::string> shown;
    for (int32_t id : actions.dialogs)
        shown.push_back(names[id]);
    EXPECT_EQ(shown, (std::vector<std::string>{"09:30", "10:14:59"}));
}

// The last run keeps minutes only: a reminder in the minute of the last pass, before it, comes
// again after a restart; one after it comes once.
TEST_F(ReminderLoopTest, TheMinuteOfTheLastPassComesAgainAfterARestart)
{
    int32_t early = Appointment(kDec1, XTime(10, 0, 20));
    int32_t late = Appointment(kDec1, XTime(10, 0, 50));
    clock.Set(kDec1, XTime(10, 0));
    {
        ReminderLoop loop = Loop();
        loop.Begin();
        clock.Set(kDec1, XTime(10, 0, 40));
        ASSERT_TRUE(loop.Pass());
        loop.End();
    }
    EXPECT_EQ(LastRun(), "011220231000");
    clock.Set(kDec1, XTime(10, 2));
    ReminderLoop again = Loop();
    again.Begin();
    ASSERT_TRUE(again.Pass());
    EXPECT_EQ(actions.dialogs, (std::vector<int32_t>{early, early, late}));
}

// Three days of rest: the first pass handles the rest of the stored day, both days between and
// today up to now, each day's list read on its own; the stored last run moves to now.
TEST_F(ReminderLoopTest, CatchUpGoesThroughEveryDayFromTheLastRun)
{
    const XDatum first(28, 11, 2023);
    std::vector<int32_t> expected;
    Appointment(first, XTime(21, 0));   // before the last run
    expected.push_back(Appointment(first, XTime(22, 30)));
    expected.push_back(Appointment(first + 1, XTime(0, 0)));
    expected.push_back(Appointment(first + 1, XTime(23, 59, 59)));
    expected.push_back(Appointment(first + 2, XTime(12, 0)));
    expected.push_back(Appointment(kDec1, XTime(8, 0)));
    Appointment(kDec1, XTime(11, 0));   // after now
    StoreLastRun("281120232200");
    clock.Set(kDec1, XTime(9, 0));
    ReminderLoop loop = Loop();
    loop.Begin();
    ASSERT_TRUE(loop.Pass());
    EXPECT_EQ(actions.dialogs, expected);
    EXPECT_EQ(loop.GetListReads(), 4);
    EXPECT_EQ(loop.GetWindowStartDate(), kDec1);
    loop.End();
    EXPECT_EQ(LastRun(), "011220230900");
}

// At midnight a running loop finishes the old day's list up to now, then takes the new day's
// list from 00:00.
TEST_F(ReminderLoopTest, MidnightFinishesTheOldDayAndTakesTheNewOne)
{
    const XDatum next = kDec1 + 1;
    int32_t late = Appointment(kDec1, XTime(23, 59, 30));
    int32_t early = Appointment(next, XTime(0, 0, 10));
    Appointment(next, XTime(0, 2));
    clock.Set(kDec1, XTime(23, 59));
    ReminderLoop loop = Loop();
    loop.Begin();
    ASSERT_TRUE(loop.Pass());
    EXPECT_TRUE(actions.dialogs.empty());
    clock.Set(next, XTime(0, 1));
    ASSERT_TRUE(loop.Pass());
    EXPECT_EQ(actions.dialogs, (std::vector<int32_t>{late, early}));
    EXPECT_EQ(loop.GetWindowStartDate(), next);
}

// A completed object: with the completed flag clear no dialog, no script and no mail; with it
// set, all three. A recurring object's done mark is that of the reminded occurrence.
TEST_F(ReminderLoopTest, CompletedObjectsNeedTheCompletedFlag)
{
    state.SetReminderScripts(true);
    state.SetAlarmMail(1);
    auto task = k->CreateAufgabe();
    task->GetIdList() = OmbraBenIdList();
    task->GetIdList().AddId(firstKal);
    task->SetText("Report");
    task->SetVon(kDec1);
    task->SetBis(kDec1);
    task->SetErledigt(1);
    task->SetNotiz("@x := 1");
    At(*task, kDec1, XTime(10, 0));
    ASSERT_EQ(k->SaveObject(task.get()), 0) << TakeErrorText();

    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        actions = RecordingActions();
        state.SetAlarmErledigt(flag);
        clock.Set(kDec1, XTime(9, 0));
        ReminderLoop loop = Loop();
        loop.Begin();
        clock.Set(kDec1, XTime(10, 1));
        ASSERT_TRUE(loop.Pass());
        EXPECT_EQ(actions.dialogs.size(), size_t(flag));
        EXPECT_EQ(actions.scripts.size(), size_t(flag));
        EXPECT_EQ(actions.mails.size(), size_t(flag));
    }
}

// Note scripts run only with the computer's setting on and only for an object of this
// installation; "@@" replaces the dialog, and a note that does not run keeps its dialog.
TEST_F(ReminderLoopTest, NoteScriptsFollowTheSettingAndTheObjectsOrigin)
{
    struct Case {
        const char* note;
        bool allowed;
        bool imported;
        std::vector<std::string> scripts;
        size_t dialogs;
    } const cases[] = {
        {"@x := 1", true, false, {"x := 1\nquit\n"}, 1},
        {"@@x := 2", true, false, {"x := 2\nquit\n"}, 0},
        {"@@x := 2", false, false, {}, 1},
        {"@x := 1", false, false, {}, 1},
        {"@@x := 2", true, true, {}, 1},
        {"@x := 1", true, true, {}, 1},
        {"plain @note", true, false, {}, 1},
        {"@", true, false, {"\nquit\n"}, 1},
    };
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.note) + (c.allowed ? " allowed" : " off") + (c.imported ? " imported" : ""));
        actions = RecordingActions();
        state.SetReminderScripts(c.allowed);
        auto a = k->CreateTermin();
        a->GetIdList() = OmbraBenIdList();
        a->GetIdList().AddId(firstKal);
        a->SetDatum(kDec1);
        a->SetNotiz(c.note);
        if (c.imported)
            a->SetStatusImport(1);
        At(*a, kDec1, XTime(10, minute));
        ASSERT_EQ(k->SaveObject(a.get()), 0) << TakeErrorText();
        clock.Set(kDec1, XTime(10, minute));
        ReminderLoop loop = Loop();
        loop.Begin();
        clock.Set(kDec1, XTime(10, minute, 30));
        ASSERT_TRUE(loop.Pass());
        EXPECT_EQ(actions.scripts, c.scripts);
        EXPECT_EQ(actions.dialogs.size(), c.dialogs);
        ++minute;
    }
}

// An object with an external reference or one of a linked calendar counts as foreign too.
TEST_F(ReminderLoopTest, ForeignObjectsAreNeverLocal)
{
    OmbraTermin local;
    EXPECT_TRUE(IsLocalObject(local));
    OmbraTermin referenced;
    OmbraObject::ExternalRef ref;
    ref.SetText("P1P42");
    ref.Kind = 2;
    referenced.AddExternalRef(ref);
    EXPECT_FALSE(IsLocalObject(referenced));
    OmbraTermin linked;
    linked.SetId(7, 12);
    EXPECT_FALSE(IsLocalObject(linked));
}

// The mail goes with a calendar list of the watched calendar alone; a failure is shown.
TEST_F(ReminderLoopTest, TheMailGoesToTheWatchedCalendarAndAFailureIsShown)
{
    int32_t id = Appointment(kDec1, XTime(10, 0));
    state.SetAlarmMail(1);
    actions.mailResult = 0;
    clock.Set(kDec1, XTime(9, 0));
    ReminderLoop loop = Loop();
    loop.Begin();
    clock.Set(kDec1, XTime(10, 5));
    ASSERT_TRUE(loop.Pass());
    EXPECT_EQ(actions.mails, std::vector<int32_t>{id});
    EXPECT_EQ(actions.mailKals, std::vector<int32_t>{firstKal});
    EXPECT_EQ(actions.mailFailures, 1);
    EXPECT_EQ(actions.dialogs, std::vector<int32_t>{id});
}

// Watched id -1 runs, reads and shows nothing, and stores no last run; a reminder whose
// calendars lack the watched one is never shown.
TEST_F(ReminderLoopTest, NoCalendarAndOtherCalendarsShowNothing)
{
    Appointment(kDec1, XTime(10, 0), nullptr, other);
    clock.Set(kDec1, XTime(9, 0));
    {
        ReminderLoop loop = Loop();
        loop.Begin();
        clock.Set(kDec1, XTime(11, 0));
        ASSERT_TRUE(loop.Pass());
        loop.End();
    }
    EXPECT_TRUE(actions.dialogs.empty());
    EXPECT_EQ(LastRun(), "011220231100");

    Appointment(kDec1, XTime(12, 0));
    state.SetAlarmKal(-1);
    ReminderLoop loop = Loop();
    loop.Begin();
    clock.Set(kDec1, XTime(13, 0));
    ASSERT_TRUE(loop.Pass());
    loop.End();
    EXPECT_TRUE(actions.dialogs.empty());
    EXPECT_EQ(loop.GetListReads(), 0);
    EXPECT_EQ(k->GetSetting(ReminderLoop::LastRunName(-1).c_str()).GetS(), std::string());
    EXPECT_EQ(LastRun(), "011220231100");
}

// A stored last run that is not exactly twelve digits of a valid date and time counts as
// missing: the window starts now and nothing is caught up.
TEST_F(ReminderLoopTest, ABadLastRunCountsAsMissing)
{
    Appointment(kDec1, XTime(9, 45));
    const char* const bad[] = {
        "0112202309",   "0112202309300", "01122023093x", " 11220230930", "+11220230930", "311120230930",
        "011320230930", "011220232430",  "011220230960", "010119000930", "000120230930", "290220230930",
    };
    for (const char* value : bad) {
        SCOPED_TRACE(value);
        actions = RecordingActions();
        StoreLastRun(value);
        clock.Set(kDec1, XTime(10, 0));
        ReminderLoop loop = Loop();
        loop.Begin();
        EXPECT_EQ(loop.GetWindowStartTime(), XTime(10, 0));
        clock.Set(kDec1, XTime(10, 1));
        ASSERT_TRUE(loop.Pass());
        EXPECT_TRUE(actions.dialogs.empty());
    }
}

// A stop request ends the pass before it begins, and the walk between two reminders; the
// window start stays, so what was not handled comes at the next start.
TEST_F(ReminderLoopTest, AStopRequestEndsTheWalkAndKeepsTheWindow)
{
    Appointment(kDec1, XTime(10, 0));
    Appointment(kDec1, XTime(10, 1));
    class StoppingActions : public RecordingActions {
    public:
        explicit StoppingActions(KalAMInst& s) : state(s) {}
        void ShowDialog(std::unique_ptr<OmbraErinnerung> record) override
        {
            RecordingActions::ShowDialog(std::move(record));
            state.reminderState[KalAMInst::StopRequest] = 1;
        }
        KalAMInst& state;
    } stopping(state);
    clock.Set(kDec1, XTime(9, 0));
    ReminderLoop loop(state, *k, clock, stopping);
    loop.Begin();
    clock.Set(kDec1, XTime(10, 5));
    ASSERT_TRUE(loop.Pass());
    EXPECT_EQ(stopping.dialogs.size(), 1u);
    EXPECT_EQ(loop.GetWindowStartTime(), XTime(9, 0));
    EXPECT_FALSE(loop.Pass());
    loop.End();
    EXPECT_EQ(LastRun(), "011220230900");
}

}   // namespace
