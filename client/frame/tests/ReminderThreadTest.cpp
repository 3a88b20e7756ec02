// The reminder thread itself, started and stopped through the application instance: a stop
// ends a note script that never ends, stores the last run, and a stop and start (as the
// repair command does) runs the thread again.
#include "KalReminderRules.h"
#include "KalTestSupport.h"
#include "ReminderThread.h"

#include <chrono>
#include <thread>

namespace {

// Drives a real ReminderThread with actions that count calls instead of opening dialogs or sending
// mail. TestHost makes the actions object and owns the counters; the actions hold references to
// them, so the counts outlast that object and the test can poll them while the thread works, which
// is why they are atomic. The fixture stores an old last run and saves an appointment with a due
// reminder before the thread starts.
class TestActions : public ReminderActions {
public:
    TestActions(ReminderScriptRunner& scripts, std::atomic<int>& scriptsStarted, std::atomic<int>& dialogs)
        : m_scripts(scripts), m_scriptsStarted(scriptsStarted), m_dialogs(dialogs)
    {
    }
    void RunScript(const std::string& text) override
    {
        // Counted before the script runs, because Run does not come back while the script loops
        // and the test waits for this count.
        ++m_scriptsStarted;
        m_scripts.Run(text);
    }
    void ShowDialog(std::unique_ptr<OmbraErinnerung>) override { ++m_dialogs; }
    int SendMail(OmbraKalender&, const OmbraErinnerung&, const OmbraBenIdList&) override { return 1; }
    void ShowMailFailed() override {}
    void Wait(const std::atomic<int32_t>& stop) override
    {
        // Ten slices of 10 ms, about 100 ms in all. The flag is looked at before each slice, so a
        // stop is noticed within about 10 ms.
        for (int i = 0; i < 10 && !stop; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    ReminderScriptRunner& m_scripts;
    std::atomic<int>& m_scriptsStarted;
    std::atomic<int>& m_dialogs;
};

class TestHost : public ReminderHost {
public:
    std::unique_ptr<ReminderActions> MakeActions(ReminderScriptRunner& scripts) override
    {
        // The second test reads this as the number of times the thread has begun: 2 after the stop
        // and start, 3 after the calendar change.
        ++runs;
        return std::make_unique<TestActions>(scripts, scriptsStarted, dialogs);
    }
    std::atomic<int> runs{0};
    std::atomic<int> scriptsStarted{0};
    std::atomic<int> dialogs{0};
};

class ReminderThreadTest : public KalFixture {
protected:
    void SetUp() override
    {
        KalFixture::SetUp();
        k = Engine();
        yesterday.SetLocal();
        yesterday -= 1;
        ASSERT_EQ(k->SetSetting(("LastRun" + std::to_string(firstKal)).c_str(),
                                FormatLastRun(yesterday, XTime(0, 0)).c_str()),
                  0);
    }
    void Remind(const char* note)
    {
        auto a = k->CreateTermin();
        // A fresh list, so that firstKal is the one id in it.
        a->GetIdList() = OmbraBenIdList();
        a->GetIdList().AddId(firstKal);
        a->SetDatum(yesterday);
        if (note)
            a->SetNotiz(note);
        OmbraErinnerung& e = a->GetErinnerung();
        e.SetValid(1);
        e.SetTyp(1);
        e.SetDatum(yesterday);
        // Noon yesterday lies after the last run that SetUp stored (midnight yesterday) and is
        // past at any hour the test runs, so the reminder is due in the first pass.
        e.SetZeitEntered(XTime(12, 0));
        e.SetZeit(XTime(12, 0));
        ASSERT_EQ(k->SaveObject(a.get()), 0) << TakeErrorText();
    }
    template <class F>
    static bool WaitFor(F done)
    {
        // Up to 500 sleeps of 10 ms, about 5 s. The condition is asked once more after the loop,
        // so a change during the last sleep still counts.
        for (int i = 0; i < 500 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }

    std::unique_ptr<OmbraKalender> k;
    XDatum yesterday;
};

// A script that copies half a megabyte at every step: only the time limit (10 s) would end it.
constexpr const char* kLongScript =
    "@@t := \"xxxxxxxxxxxxxxxx\"\nwhile len(t) < 400000 do\nt := t + t\nendwhile\nwhile 1\ny := t + \"a\"\nendwhile";

TEST_F(ReminderThreadTest, AStopEndsANoteScriptThatNeverEnds)
{
    // The script's 16 characters double 15 times to 524288, the first length not below 400000;
    // then the loop with the constant condition begins.
    Remind(kLongScript);
    TestHost host;
    KalAMInst instance("unused.ini");
    instance.SetReminderScripts(true);
    // Declared after the instance and the host it is built from, so it is destroyed before them.
    ReminderThread thread(instance, host, "Tidora.exe");
    instance.SetReminderControl(&thread);
    instance.SetAlarmKal(firstKal);
    ASSERT_EQ(instance.StartReminder(), 0);
    EXPECT_TRUE(instance.IsReminderRunning());
    // Without this wait the stop could come before the script begins and would prove nothing.
    ASSERT_TRUE(WaitFor([&] { return host.scriptsStarted == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));   // well inside the script
    auto before = std::chrono::steady_clock::now();
    instance.StopReminder();
    auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_FALSE(instance.IsReminderRunning());
    EXPECT_EQ(host.dialogs, 0);
    // The last run moved to the moment of the stopped pass's window: today.
    XDatum date;
    XTime time;
    ASSERT_TRUE(ParseLastRun(k->GetSetting(("LastRun" + std::to_string(firstKal)).c_str()).GetS(), date, time));
    // Read after the stop, so a midnight passing during the test cannot make the stored date later
    // than today.
    XDatum today;
    today.SetLocal();
    EXPECT_GE(date, yesterday);
    EXPECT_LE(date, today);
}

TEST_F(ReminderThreadTest, StopAndStartRunTheThreadAgain)
{
    Remind(nullptr);
    TestHost host;
    KalAMInst instance("unused.ini");
    ReminderThread thread(instance, host, "Tidora.exe");
    instance.SetReminderControl(&thread);
    instance.SetAlarmKal(firstKal);
    ASSERT_EQ(instance.StartReminder(), 0);
    ASSERT_TRUE(WaitFor([&] { return host.dialogs == 1; }));
    // What the repair command does around its work.
    instance.StopReminder();
    EXPECT_FALSE(instance.IsReminderRunning());
    std::string stored = k->GetSetting(("LastRun" + std::to_string(firstKal)).c_str()).GetS();
    XDatum date;
    XTime time;
    ASSERT_TRUE(ParseLastRun(stored, date, time)) << stored;
    ASSERT_EQ(instance.StartReminder(), 0);
    EXPECT_TRUE(instance.IsReminderRunning());
    ASSERT_TRUE(WaitFor([&] { return host.runs == 2; }));
    // Another calendar restarts the running thread; the reminder was handled once.
    instance.SetAlarmKal(-1);
    EXPECT_TRUE(instance.IsReminderRunning());
    EXPECT_TRUE(WaitFor([&] { return host.runs == 3; }));
    instance.StopReminder();
    // Read after the stop, when no run can still add to the count.
    EXPECT_EQ(host.dialogs, 1);
}

}   // namespace
