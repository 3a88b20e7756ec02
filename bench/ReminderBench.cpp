// The client's reminder thread against the engine's own reminder queries, on one calendar data
// folder: 4 calendars with 50 reminders a day each (single appointments, their reminders
// spread over the day) for the 30 days before "now" and "now"'s day itself.
//   catch-up  a client that rested 30 days: the thread's start (last run read, first day's
//             list) and its first pass, which walks every day up to now and handles the
//             reminders of the watched calendar (about 1,500) with counting sinks for the
//             dialog, the script and the mail (mail switched on, so each one is also copied
//             for the mail); beside GetErinnerungen over the same window for that calendar,
//             which reads the same day lists and loads the same objects (with a login).
//             Goal: at most 1.5 times.
//   reload    a pass with the reload request set (every third pass reads the day's list again;
//             nothing is due), beside GetErinnerungByDay of that day. Goal: at most 1.5 times.
// Both sides alternate in every round (TIDORA_BENCH_ROUNDS, default 7); min / median / max.
#include "BenchFigures.h"
#include "DataBase.h"
#include "FileManager.h"
#include "FileSet.h"
#include "KalAMInst.h"
#include "KalObjectDb.h"
#include "KalPassword.h"
#include "KalReminderRules.h"
#include "MemVerwalt.h"
#include "OmbraKalender.h"
#include "OmbraTermin.h"
#include "ReminderLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCalendars = 4;
constexpr int kPerDay = 50;
constexpr int kRestDays = 30;

class FixedClock : public ReminderClock {
public:
    void Now(XDatum& date, XTime& time) override
    {
        date = this->date;
        time = this->time;
    }
    XDatum date;
    XTime time;
};

class CountingActions : public ReminderActions {
public:
    void RunScript(const std::string&) override { ++scripts; }
    void ShowDialog(std::unique_ptr<OmbraErinnerung>) override { ++dialogs; }
    int SendMail(OmbraKalender&, const OmbraErinnerung&, const OmbraBenIdList&) override
    {
        ++mails;
        return 1;
    }
    void ShowMailFailed() override {}
    void Wait(const std::atomic<int32_t>&) override {}
    long scripts = 0, dialogs = 0, mails = 0;
};

template <class F>
double Time(F f)
{
    auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Print(const char* name, const BenchFigures& f)
{
    std::printf("  %-44s min %9.2f  median %9.2f  max %9.2f ms\n", name, f.Min(), f.Median(), f.Max());
}

}   // namespace

int main()
{
    const int rounds =
        std::max(5, std::getenv("TIDORA_BENCH_ROUNDS") ? std::atoi(std::getenv("TIDORA_BENCH_ROUNDS")) : 7);
    std::string folder =
        (std::filesystem::temp_directory_path() / ("tidora_reminder_bench_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    int rc = 0;
    {
        FileManager fm;
        MemVerwalt mv(2000000, 4000000, 8000000);
        DataBase db;
        FileManager::enterpfad(0, folder.c_str());
        FileManager::enterpfad(1, folder.c_str());
        if (DataBase::InitTM(1, 1) != 0)
            return 2;
        FileSet* fs = DataBase::GetFileset(30);
        KalPassword::SetIterations(1000);
        int32_t kal[kCalendars];
        if (OmbraKalender::CreateDatabase(fs, "admin", "bench", "Main", nullptr, &kal[0]) != 0)
            return 2;
        OmbraKalender reference(fs);
        for (int i = 1; i < kCalendars; ++i) {
            OmbraBenutzer c;
            c.SetId(reference.GetNextId(1));
            c.SetText(("Calendar " + std::to_string(i)).c_str());
            if (reference.SaveBenutzer(&c) != 0)
                return 2;
            kal[i] = c.GetId();
        }
        const XDatum today(15, 3, 2024);
        const XDatum first = today - kRestDays;
        const XTime now(12, 0);
        int32_t id = 1000;
        for (XDatum day = first; day <= today; day += 1) {
            if (DataBase::beginsubtransaction(0) != 0)
                return 2;
            for (int c = 0; c < kCalendars; ++c) {
                for (int n = 0; n < kPerDay; ++n) {
                    OmbraTermin a;
                    a.SetId(id++, 0);
                    a.GetIdList().AddId(kal[c]);
                    a.SetText("appointment");
                    a.SetDatum(day);
                    XTime at(7 + n * 14 / kPerDay, (n * 17 + c * 5) % 60);
                    a.SetVon(at);
                    a.SetBis(XTime(21, 0));
                    OmbraErinnerung& e = a.GetErinnerung();
                    e.SetValid(1);
                    e.SetTyp(1);
                    e.SetDatum(day);
                    e.SetZeitEntered(at);
                    e.SetZeit(at);
                    if (KalObjectDb::Write(fs, a) != 0)
                        return 2;
                }
            }
            if (DataBase::endsubtransaction() != 0)
                return 2;
        }
        if (reference.Login("admin", "bench") != 1)
            return 2;

        KalAMInst state("unused.ini");
        state.SetAlarmKal(kal[0]);
        state.SetAlarmMail(1);
        OmbraKalender threadEngine(fs);
        FixedClock clock;
        clock.date = today;
        clock.time = now;
        const std::string lastRun = ReminderLoop::LastRunName(kal[0]);

        BenchFigures catchUp, queries, reload, byDay;
        long handled = 0, listed = 0, dayListed = 0;
        for (int r = 0; r < rounds; ++r) {
            auto runLoop = [&] {
                threadEngine.SetSetting(lastRun.c_str(), FormatLastRun(first, XTime(0, 0)).c_str());
                CountingActions actions;
                catchUp.Add(Time([&] {
                    ReminderLoop loop(state, threadEngine, clock, actions);
                    loop.Begin();
                    loop.Pass();
                }));
                handled = actions.dialogs;
            };
            auto runQuery = [&] {
                KalReminderList list;
                queries.Add(Time([&] { reference.GetErinnerungen(first, XTime(0, 0), today, now, list, kal[0]); }));
                listed = long(list.size());
            };
            if (r % 2) {
                runQuery();
                runLoop();
            } else {
                runLoop();
                runQuery();
            }
        }
        {
            threadEngine.SetSetting(lastRun.c_str(), "");
            CountingActions actions;
            ReminderLoop loop(state, threadEngine, clock, actions);
            loop.Begin();
            for (int r = 0; r < rounds * 3; ++r) {
                auto runReload = [&] {
                    state.reminderState[KalAMInst::ReloadRequest] = 1;
                    reload.Add(Time([&] { loop.Pass(); }));
                };
                auto runDay = [&] {
                    KalReminderList list;
                    byDay.Add(Time([&] { threadEngine.GetErinnerungByDay(today, list); }));
                    dayListed = long(list.size());
                };
                if (r % 2) {
                    runDay();
                    runReload();
                } else {
                    runReload();
                    runDay();
                }
            }
            if (actions.dialogs != 0)
                rc = 1;
        }
        if (handled != listed)
            rc = 1;

        std::printf(
            "\nReminders: %d calendars x %d a day, %d days of rest; watched calendar: %ld handled, %ld listed\n",
            kCalendars, kPerDay, kRestDays, handled, listed);
        Print("catch-up (thread start and first pass)", catchUp);
        Print("GetErinnerungen over the same window", queries);
        std::printf("  catch-up / GetErinnerungen, medians (goal <= 1.5): %.2f\n", catchUp.Median() / queries.Median());
        Print("pass with the day's list read again", reload);
        Print("GetErinnerungByDay of that day", byDay);
        std::printf("  reload / GetErinnerungByDay, medians (goal <= 1.5): %.2f   (%ld reminders that day)\n",
                    reload.Median() / byDay.Median(), dayListed);
    }
    std::filesystem::remove_all(folder);
    return rc;
}
