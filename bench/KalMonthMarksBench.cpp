// The month navigator's marks of 12 months from a cold cache (KalMonthMarks, mark modes 1 and
// 2), beside the engine's own day lists of the same 365 days (GetTermine plus GetEreignisse for
// every day). Calendar data: four calendars, each with 50 appointments and 5 events a day, 10%
// of them recurring (weekly appointments, monthly events of one to three days). The sides
// alternate for the rounds (at least 5; BENCH_ROUNDS sets more) and print min / median / max;
// the goal is marks at most 1.0 times the day lists (median over median).
#include "BenchDataFolder.h"
#include "BenchFigures.h"
#include "DataBase.h"
#include "FileManager.h"
#include "KalBenchCalendars.h"
#include "KalMonthMarks.h"
#include "KalPassword.h"
#include "OmbraBenutzer.h"
#include "OmbraEreignisW.h"
#include "OmbraKalender.h"
#include "OmbraTerminW.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The 365 days fill 2026, which is no leap year, so the day lists span the same days as the twelve
// months of marks. With the two counts below that makes 365 x 4 x 55 = 80,300 stored objects.
constexpr int kDays = 365;
constexpr int kAppointmentsPerDay = 50;
constexpr int kEventsPerDay = 5;

// Stores the data through the engine, one transaction a day. The counter n runs on through
// appointments and events, so every tenth object stored is recurring, whichever kind it is: of a
// day's 220 objects that makes 22, namely 20 appointments and 2 events. kal receives the four
// calendar ids from MakeKalBenchCalendars. A failed save aborts, since figures from partial data
// would mean nothing.
std::unique_ptr<OmbraKalender> MakeData(FileSet* fs, XDatum first, int32_t kal[4])
{
    auto engine = MakeKalBenchCalendars(fs, kal);
    long n = 0;
    for (int day = 0; day < kDays; ++day) {
        if (DataBase::beginsubtransaction(0) != 0)
            std::abort();
        const XDatum date = first + day;
        for (int c = 0; c < 4; ++c) {
            for (int i = 0; i < kAppointmentsPerDay; ++i, ++n) {
                std::unique_ptr<OmbraTermin> a;
                if (n % 10 == 0) {
                    auto w = std::make_unique<OmbraTerminW>();
                    w->SetTypW(0);
                    w->SetParamW(0, 7);
                    w->SetBeginW(date);
                    w->SetEndW(date + 7 * 8);   // eight weeks
                    a = std::move(w);
                } else {
                    a = std::make_unique<OmbraTermin>();
                    a->SetDatum(date);
                }
                a->SetText("appointment");
                // Hour slots run from 8-9 (i = 0) to 17-18 (i = 9). Fifty appointments share ten
                // slots, so five start together in each slot of a calendar's day, not counting
                // series that began in earlier weeks.
                a->SetVon(XTime(8 + i % 10, 0));
                a->SetBis(XTime(9 + i % 10, 0));
                a->GetIdList().AddId(kal[c]);
                if (engine->SaveObject(a.get()) != 0)
                    std::abort();
            }
            for (int i = 0; i < kEventsPerDay; ++i, ++n) {
                std::unique_ptr<OmbraEreignis> e;
                if (n % 10 == 0) {
                    auto w = std::make_unique<OmbraEreignisW>();
                    w->SetTypW(0);
                    w->SetParamW(0, 30);
                    w->SetBeginW(date);
                    w->SetEndW(date + 30 * 3);
                    // A recurring event keeps a length in days in its end field, not a date, hence
                    // the raw day value. Length 1 matches a plain event that ends on its start
                    // day; a plain event with i = 2 ends at date + 2 and so covers three days.
                    XDatum length;
                    length.SetValue(uint32_t(1 + i % 3));
                    w->SetBis(length);
                    e = std::move(w);
                } else {
                    e = std::make_unique<OmbraEreignis>();
                    e->SetVon(date);
                    e->SetBis(date + i % 3);
                }
                e->SetText("event");
                e->GetIdList().AddId(kal[c]);
                if (engine->SaveObject(e.get()) != 0)
                    std::abort();
            }
        }
        DataBase::endsubtransaction();
    }
    return engine;
}

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // atoi yields 0 for text that is no number, and the maximum lifts that to 5. BENCH_ROUNDS=3
    // therefore still runs 5 rounds, and 12 runs 12.
    int rounds = 5;
    if (const char* r = std::getenv("BENCH_ROUNDS"))
        rounds = std::max(5, std::atoi(r));
    {
        // Declared ahead of the engine so that the engine is destroyed first, while the folder
        // object still exists. The enclosing block ends both before benchmark::Shutdown.
        BenchDataFolder data("tidora_marks_bench");
        const XDatum first(1, 1, 2026);
        auto start = BenchClock::now();
        int32_t kal[4];
        std::unique_ptr<OmbraKalender> engine = MakeData(DataBase::GetFileset(30), first, kal);
        if (!engine->Login("admin", "bench"))
            std::abort();
        // Mode 1 marks the current calendar, so one has to be chosen here. Mode 2 marks the shown
        // ones, three of the four because kal[3] is hidden.
        engine->SetAktBenutzer(kal[1]);
        for (OmbraBenutzer* c = engine->GetBenutzer(); c; c = c->GetNext())
            c->SetShow(c->GetId() != kal[3]);
        std::printf("calendar data of %d days x 4 calendars x %d objects made in %.1f s\n", kDays,
                    kAppointmentsPerDay + kEventsPerDay, BenchSeconds(start));

        BenchFigures marks[2], lists;
        long marked[2] = {0, 0}, listed = 0;
        for (int round = 0; round < rounds; ++round) {
            for (int mode = 1; mode <= 2; ++mode) {
                auto t = BenchClock::now();
                // A new object for each mode and round gives the cold cache; one kept across
                // rounds could answer from entries already filled. Its construction and EndPaint
                // count towards the measured time.
                KalMonthMarks m(*engine);
                m.SetOptions({mode, 1, 1});
                long count = 0;
                for (int month = 1; month <= 12; ++month) {
                    const int e = m.GetMarkEntry(month, 2026);
                    // Adds the set bits of both masks, so a day with an appointment and an event
                    // counts twice, and a year can reach 2 x 365 = 730.
                    count +=
                        __builtin_popcount(m.Cache().TerminMask(e)) + __builtin_popcount(m.Cache().EreignisMask(e));
                }
                m.EndPaint();
                marks[mode - 1].Add(BenchSeconds(t));
                marked[mode - 1] = count;
            }
            auto t = BenchClock::now();
            long count = 0;
            // One transaction spans all 730 list calls, opened with 1 where the storing loop
            // passes 0, so its cost is paid once and not per day.
            if (DataBase::beginsubtransaction(1) != 0)
                std::abort();
            for (int day = 0; day < kDays; ++day) {
                count += long(engine->GetTermine(first + day).size());
                count += long(engine->GetEreignisse(first + day).size());
            }
            DataBase::endsubtransaction();
            lists.Add(BenchSeconds(t));
            listed = count;
        }
        std::printf("\n%-48s %9s %9s %9s\n", "12 months of marks, cold cache (s)", "min", "median", "max");
        for (int mode = 1; mode <= 2; ++mode)
            std::printf("%-48s %9.3f %9.3f %9.3f   (%ld days marked)\n",
                        mode == 1 ? "marks, mode 1 (current calendar)" : "marks, mode 2 (shown calendars)",
                        marks[mode - 1].Min(), marks[mode - 1].Median(), marks[mode - 1].Max(), marked[mode - 1]);
        std::printf("%-48s %9.3f %9.3f %9.3f   (%ld objects listed)\n", "GetTermine + GetEreignisse, 365 days",
                    lists.Min(), lists.Median(), lists.Max(), listed);
        // A ratio below 1.0 means the marks are faster: medians of 0.040 s and 0.050 s print 0.80.
        for (int mode = 1; mode <= 2; ++mode)
            std::printf("ratio of the medians, mode %d: %.2f (goal: at most 1.0)\n", mode,
                        marks[mode - 1].Median() / lists.Median());
        std::printf("%d rounds, alternating\n", rounds);
    }
    benchmark::Shutdown();
    return 0;
}
