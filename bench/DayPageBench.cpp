// The browser's day page per render beside the engine's day lists it draws from: three
// calendars with working times, twenty appointments (several overlapping), ten tasks and six
// events. One side runs the day page's generators as a template would (month navigator, task
// and event lists, the appointment grid of the three calendars); the other side only reads the
// same day lists (GetTermine, GetEreignisse, GetAufgaben). Each round repeats both 200 times;
// the sides alternate for the rounds (at least 5; BENCH_ROUNDS sets more) and print min /
// median / max in milliseconds per render, with the page's size.
#include "BenchDataFolder.h"
#include "BenchFigures.h"
#include "DayPageBenchData.h"
#include "DataBase.h"
#include "DayPage.h"
#include "KalPassword.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"
#include "WebSessionState.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRepeats = 200;

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int rounds = 5;
    if (const char* r = std::getenv("BENCH_ROUNDS"))
        rounds = std::max(5, std::atoi(r));
    {
        BenchDataFolder data("tidora_day_page_bench");
        KalPassword::SetIterations(1000);
        FileSet* fs = DataBase::GetFileset(30);
        int32_t first = 0;
        if (OmbraKalender::CreateDatabase(fs, "admin", "bench", "Main", nullptr, &first) != 0)
            std::abort();
        auto engine = std::make_unique<OmbraKalender>(fs);
        const XDatum day(14, 1, 2027);
        WebSessionState state;
        state.ShowCals = MakeBenchDay(*engine, first, day);
        state.ActCal = first;
        state.CurrentDate = day;
        state.Login = std::make_unique<SessionLogin>(fs, "admin", "bench");
        if (!state.Login->IsValid())
            std::abort();
        engine->SetAktLogin(state.Login.get());

        BenchFigures page, lists;
        size_t bytes = 0;
        long listed = 0;
        for (int round = 0; round < rounds; ++round) {
            auto t = BenchClock::now();
            for (int n = 0; n < kRepeats; ++n) {
                std::string out;
                WriteMonthNavigator(*engine, state, "", day, out);
                WriteTaskList(*engine, state, "#day.xtm#", out);
                WriteEventList(*engine, state, "#day.xtm#", out);
                WriteAppointmentGrid(*engine, state, "#day.xtm#", out);
                bytes = out.size();
            }
            page.Add(BenchSeconds(t) / kRepeats);
            t = BenchClock::now();
            for (int n = 0; n < kRepeats; ++n) {
                if (DataBase::beginsubtransaction(1) != 0)
                    std::abort();
                engine->SetDatum(day);
                listed = long(engine->GetTermine(day).size()) + long(engine->GetEreignisse(day).size()) +
                         long(engine->GetAufgaben(1).size());
                DataBase::endsubtransaction();
            }
            lists.Add(BenchSeconds(t) / kRepeats);
        }
        std::printf("\n%-52s %9s %9s %9s\n", "the day page, per render (ms)", "min", "median", "max");
        std::printf("%-52s %9.3f %9.3f %9.3f   (%zu bytes)\n", "Calendar + Tasks + Events + Appointments (3 cals)",
                    page.Min() * 1e3, page.Median() * 1e3, page.Max() * 1e3, bytes);
        std::printf("%-52s %9.3f %9.3f %9.3f   (%ld objects)\n", "GetTermine + GetEreignisse + GetAufgaben",
                    lists.Min() * 1e3, lists.Median() * 1e3, lists.Max() * 1e3, listed);
        std::printf("ratio of the medians: %.2f\n%d rounds of %d, alternating\n", page.Median() / lists.Median(),
                    rounds, kRepeats);
    }
    benchmark::Shutdown();
    return 0;
}
