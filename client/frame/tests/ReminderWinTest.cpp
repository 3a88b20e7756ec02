// The reminder thread and its dialog under Wine: a data folder with reminders due a minute ago
// and an older last run, the thread started with a short wait, the dialogs driven by messages
// from the user-interface thread.
#include "KalReminderRules.h"
#include "KalWindowTestSupport.h"
#include "ObjectHookRelay.h"
#include "OmbraTermin.h"
#include "ReminderDesktop.h"
#include "ReminderDialog.h"
#include "ReminderThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace kalwintest;

void ShowProc(XDatum date, long objectId)
{
    KalenderEditExisting(nullptr, date, objectId);
}
int AskProc(long objectId)
{
    return KalenderAskRight(objectId);
}

// The moment that many seconds before now.
void Before(int seconds, XDatum& date, XTime& time)
{
    date.SetLocal();
    time.SetCurrent();
    int64_t ms = int64_t(time.GetValue() - 1) - int64_t(seconds) * 1000;
    while (ms < 0) {
        ms += 86400000;
        date -= 1;
    }
    time.SetValue(int32_t(ms + 1));
    time.CutMS();
}

class ReminderWinTest : public KalWindowFixture {
protected:
    void SetUp() override
    {
        KalWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        Before(60, due, dueTime);
        XDatum old;
        XTime oldTime;
        Before(600, old, oldTime);
        ASSERT_EQ(engine->SetSetting(LastRunName().c_str(), FormatLastRun(old, oldTime).c_str()), 0);
        ObjectHookRelay::Install(Instance(), &ShowProc, &AskProc);
        host = std::make_unique<ReminderDesktop>(Instance(), 5, 20);
        thread = std::make_unique<ReminderThread>(*instance, *host, "Tidora.exe");
    }
    void TearDown() override
    {
        thread.reset();
        ObjectHookRelay::Remove();
        KalWindowFixture::TearDown();
    }
    std::string LastRunName() const { return "LastRun" + std::to_string(kalId); }

    // An appointment of the calendar "Office" with its reminder due a moment ago.
    int32_t Due(const char* text, const char* note = nullptr, int secondsLater = 0, const char* mailTo = nullptr)
    {
        auto a = engine->CreateTermin();
        a->GetIdList() = OmbraBenIdList();
        a->GetIdList().AddId(kalId);
        a->SetText(text);
        a->SetDatum(due);
        a->SetVon(XTime(23, 59));
        if (note)
            a->SetNotiz(note);
        OmbraErinnerung& e = a->GetErinnerung();
        e.SetValid(1);
        e.SetTyp(1);
        e.SetDatum(due);
        XTime at;
        at.SetValue(dueTime.GetValue() + secondsLater * 1000);
        e.SetZeitEntered(at);
        e.SetZeit(at);
        if (mailTo) {
            EXPECT_EQ(e.AddEMail(mailTo), 0);
        }
        EXPECT_EQ(engine->SaveObject(a.get()), 0);
        return a->GetId();
    }
    // Installs the thread and starts it (installed earlier, a calendar window's opening would
    // start it already).
    void Start()
    {
        instance->SetReminderControl(thread.get());
        instance->SetAlarmKal(kalId);
        ASSERT_EQ(instance->StartReminder(), 0);
    }
    // Pumps this thread's messages until the condition holds (at most about 10 s).
    template <class F>
    bool PumpUntil(F done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            Pump();
            Sleep(20);
        }
        return done();
    }
    void PumpFor(int ms)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            Sleep(20);
        }
    }
    static std::vector<HWND> Dialogs()
    {
        std::vector<HWND> found;
        for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32770", "Reminder"));)
            if (IsReminderDialog(w))
                found.push_back(w);
        return found;
    }
    static std::string Text(HWND dialog) { return ItemText(dialog, ReminderDialogIds::kText); }
    OmbraErinnerung Stored(int32_t id)
    {
        OmbraErinnerung e;
        EXPECT_EQ(e.Load(DataBase::GetFileset(30), id), 0);
        return e;
    }

    XDatum due;
    XTime dueTime;
    std::unique_ptr<ReminderDesktop> host;
    std::unique_ptr<ReminderThread> thread;
};

TEST_F(ReminderWinTest, DialogsShowRemindAgainAndShowOnTheInterfaceThread)
{
    int32_t first = Due("Dentist");
    int32_t second = Due("Budget meeting", nullptr, 1);
    KalWindow* window = OpenAsAdmin();   // its ask-right answer gives the texts
    ASSERT_NE(window, nullptr);
    Start();
    ASSERT_TRUE(PumpUntil([] { return Dialogs().size() == 2; }));
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d.%02d.%04d: ", due.GetDay(), due.GetMonth(), due.GetYear());
    std::vector<std::string> texts;
    for (HWND d : Dialogs())
        texts.push_back(Text(d));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts,
              (std::vector<std::string>{std::string(prefix) + "Budget meeting", std::string(prefix) + "Dentist"}));
    for (HWND d : Dialogs()) {
        EXPECT_NE(GetWindowThreadProcessId(d, nullptr), GetCurrentThreadId());
        EXPECT_EQ(GetWindow(d, GW_OWNER), ApplicationManager::mainwin);
        EXPECT_EQ(SendDlgItemMessageA(d, ReminderDialogIds::kDelays, CB_GETCOUNT, 0, 0), 7);
        EXPECT_EQ(SendDlgItemMessageA(d, ReminderDialogIds::kDelays, CB_GETCURSEL, 0, 0), CB_ERR);
    }
    // For a screenshot by hand: TIDORA_REMINDER_HOLD_MS keeps the dialogs up that long.
    if (const char* hold = std::getenv("TIDORA_REMINDER_HOLD_MS"))
        PumpFor(std::atoi(hold));

    auto dialogOf = [&](const char* text) {
        for (HWND d : Dialogs())
            if (Text(d).find(text) != std::string::npos)
                return d;
        return HWND(nullptr);
    };
    // Show, with no calendar window left: the window it opens belongs to this thread and
    // stands on the object's day.
    SendMessageA(window->GetHwnd(), WM_CLOSE, 0, 0);
    Pump();
    ASSERT_EQ(CalendarWindows(), 0);
    LoginScript script;
    script.answers = {{"admin", kPassword}};
    g_script = &script;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &DriveLogin);
    SendMessageA(dialogOf("Dentist"), WM_COMMAND, ReminderDialogIds::kShow, 0);
    bool opened = PumpUntil([&] { return CalendarWindows() == 1; });
    KillTimer(nullptr, timer);
    g_script = nullptr;
    ASSERT_TRUE(opened);
    HWND shown = FindWindowExA(ApplicationManager::mdiwin, nullptr, "QUKalWindow", nullptr);
    EXPECT_EQ(GetWindowThreadProcessId(shown, nullptr), GetCurrentThreadId());
    KalWindow* shownWindow = KalWindow::FromWindow(shown);
    ASSERT_NE(shownWindow, nullptr);
    EXPECT_EQ(shownWindow->GetKalender().GetDatum(), due);   // it stands on the object's day
    EXPECT_EQ(Dialogs().size(), 2u);                         // Show leaves the dialog open

    // A delay chosen, then the cancel id: the new moment is stored.
    OmbraErinnerung before = Stored(second);
    HWND again = dialogOf("Dentist");
    SendDlgItemMessageA(again, ReminderDialogIds::kDelays, CB_SETCURSEL, 0, 0);
    XDatum today;
    XTime now;
    today.SetLocal();
    now.SetCurrent();
    XDatum expectDate, laterDate;
    XTime expectTime, laterTime;
    AddReminderDelay(0, today, now, expectDate, expectTime);
    SendMessageA(again, WM_COMMAND, ReminderDialogIds::kRemindAgain, 0);
    today.SetLocal();
    now.SetCurrent();
    AddReminderDelay(0, today, now, laterDate, laterTime);
    EXPECT_FALSE(IsWindow(again));
    OmbraErinnerung delayed = Stored(first);
    EXPECT_EQ(delayed.GetValid(), 1);
    EXPECT_TRUE((delayed.GetDatum() == expectDate && delayed.GetZeit() == expectTime) ||
                (delayed.GetDatum() == laterDate && delayed.GetZeit() == laterTime));

    // OK closes and leaves the reminder as it was.
    HWND ok = dialogOf("Budget meeting");
    SendMessageA(ok, WM_COMMAND, ReminderDialogIds::kOk, 0);
    EXPECT_FALSE(IsWindow(ok));
    OmbraErinnerung after = Stored(second);
    EXPECT_EQ(after.Differs(before), 0);

    // The stop stores the last run; a stop and a start (the repair command's) run it again.
    instance->StopReminder();
    EXPECT_FALSE(instance->IsReminderRunning());
    XDatum runDate;
    XTime runTime;
    ASSERT_TRUE(ParseLastRun(Setting(LastRunName()), runDate, runTime)) << Setting(LastRunName());
    EXPECT_TRUE(runDate > due || (runDate == due && runTime >= XTime(dueTime.GetHour(), dueTime.GetMinute())));
    ASSERT_EQ(instance->StartReminder(), 0);
    EXPECT_TRUE(instance->IsReminderRunning());
    instance->StopReminder();
    EXPECT_TRUE(Dialogs().empty());
}

// A note script that never ends (scripts allowed here) is ended by the stop, well before the
// script's own time limit (10 s) would end it: within a second on a quiet machine, 3 s allowed
// for a loaded one. The dialog that would follow it never opens, and nothing is left open.
TEST_F(ReminderWinTest, AStopEndsALoopingNoteScript)
{
    // Half a megabyte copied at every step: only the time limit (10 s) would end it.
    Due("Loop", "@t := \"xxxxxxxxxxxxxxxx\"\nwhile len(t) < 400000 do\nt := t + t\nendwhile\n"
                "while 1\ny := t + \"a\"\nendwhile");
    instance->SetReminderScripts(true);
    Start();
    PumpFor(1500);   // the script has long begun
    EXPECT_TRUE(Dialogs().empty());
    auto begin = std::chrono::steady_clock::now();
    instance->StopReminder();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_FALSE(instance->IsReminderRunning());
    Pump();
    EXPECT_TRUE(Dialogs().empty());
}

// With the mail flag set: a reminder with an address that cannot be mailed (no Simple MAPI
// beside this program) shows the failure message alone; a reminder with nobody to mail shows
// nothing.
TEST_F(ReminderWinTest, AMailThatCannotGoShowsTheFailure)
{
    Due("Mailed", nullptr, 0, "someone@example.org");
    Due("Nobody to mail", nullptr, 1);
    instance->SetAlarmMail(1);
    Start();
    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (box = FindWindowA("#32770", "Note")) != nullptr; }));
    std::string text = ItemText(box, 0xFFFF);
    EXPECT_EQ(text, "Couldn't send reminder mail!");
    SendMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(PumpUntil([] { return FindWindowA("#32770", "Note") == nullptr; }));
    ASSERT_TRUE(PumpUntil([] { return Dialogs().size() == 2; }));
    PumpFor(300);
    EXPECT_EQ(FindWindowA("#32770", "Note"), nullptr);   // the second reminder had nobody to mail
    // The thread's end closes the dialogs it left open.
    instance->StopReminder();
    EXPECT_TRUE(Dialogs().empty());
}

// The ask-right question waits a bounded time for the user-interface thread: when that thread
// does not answer in time, the answer is 0 and the engine's own test decides (no login here:
// no rights).
TEST_F(ReminderWinTest, AnAskRightThatTimesOutLeavesTheEngineToDecide)
{
    Due("Private matter");
    KalWindow* window = OpenAsAdmin();   // it would answer yes
    ASSERT_NE(window, nullptr);
    ObjectHookRelay::Install(Instance(), &ShowProc, &AskProc, 200);
    Start();
    Sleep(2000);   // this thread answers nothing meanwhile
    ASSERT_TRUE(PumpUntil([] { return Dialogs().size() == 1; }));
    std::string text = Text(Dialogs()[0]);
    EXPECT_NE(text.find(": No rights for the object!"), std::string::npos) << text;
    instance->StopReminder();
}

}   // namespace
