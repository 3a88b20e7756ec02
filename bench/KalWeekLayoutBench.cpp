// The week view's reload and layout of a busy week beside the engine's own day lists of the
// same seven days: 4 calendars with 50 appointments a day each (most of them overlapping) and
// 10 events a day. One side does what the view does for the whole week (KalWeekModel::
// ReloadDays: UpdateEreignisse and UpdateTermine of each day under one reading lock) and then
// lays out all 28 day-and-calendar columns (KalWeekModel::LayoutDay, each column a new key so
// nothing is taken from the cache); the other side GetTermine plus GetEreignisse of the seven
// days. Each round repeats both 20 times; the sides alternate for the rounds (at least 5;
// BENCH_ROUNDS sets more) and print min / median / max; the goal is at most 1.5 times the day
// lists (median over median).
#include "BenchDataFolder.h"
#include "BenchFigures.h"
#include "DataBase.h"
#include "KalBusyDaysData.h"
#include "KalDaySelection.h"
#include "KalPassword.h"
#include "KalWeekModel.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRepeats = 20;

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int rounds = 5;
    if (const char* r = std::getenv("BENCH_ROUNDS"))
        rounds = std::max(5, std::atoi(r));
    {
        BenchDataFolder data("tidora_week_layout_bench");
        const XDatum monday(11, 1, 2027);
        auto engine = MakeBusyDays(DataBase::GetFileset(30), monday, 7, false);
        if (!engine->Login("admin", "bench"))
            std::abort();
        engine->SetDatum(monday + 2);
        std::vector<OmbraBenutzer*> shown;
        for (OmbraBenutzer* c = engine->GetBenutzer(); c; c = c->GetNext()) {
            c->SetShow(1);
            shown.push_back(c);
        }
        KalWeekModel model(engine.get());
        model.geometry.width = 1920;
        model.geometry.height = 1080;
        BenchFigures view, lists;
        long boxes = 0, listed = 0;
        for (int round = 0; round < rounds; ++round) {
            auto t = BenchClock::now();
            for (int n = 0; n < kRepeats; ++n) {
                model.ReloadDays(XDatum(), true, 0, 0);
                long laid = 0;
                for (int d = 0; d < 7; ++d) {
                    int x = model.geometry.DayLeft(d);
                    for (OmbraBenutzer* kal : shown) {
                        laid += long(model.LayoutDay(d, kal, x, model.geometry.kalWidth).size());
                        x += model.geometry.kalWidth;
                    }
                }
                boxes = laid;
            }
            view.Add(BenchSeconds(t) / kRepeats);
            t = BenchClock::now();
            for (int n = 0; n < kRepeats; ++n) {
                if (DataBase::beginsubtransaction(1) != 0)
                    std::abort();
                long count = 0;
                for (int d = 0; d < 7; ++d)
                    count +=
                        long(engine->GetTermine(monday + d).size()) + long(engine->GetEreignisse(monday + d).size());
                listed = count;
                DataBase::endsubtransaction();
            }
            lists.Add(BenchSeconds(t) / kRepeats);
        }
        std::printf("\n%-52s %9s %9s %9s\n", "one busy week, per reload (ms)", "min", "median", "max");
        std::printf("%-52s %9.3f %9.3f %9.3f   (%ld boxes)\n", "ReloadDays (week) + LayoutDay x 28", view.Min() * 1e3,
                    view.Median() * 1e3, view.Max() * 1e3, boxes);
        std::printf("%-52s %9.3f %9.3f %9.3f   (%ld objects)\n", "GetTermine + GetEreignisse x 7 days",
                    lists.Min() * 1e3, lists.Median() * 1e3, lists.Max() * 1e3, listed);
        std::printf("ratio of the medians: %.2f (goal: at most 1.5)\n%d rounds of %d, alternating\n",
                    view.Median() / lists.Median(), rounds, kRepeats);
    }
    benchmark::Shutdown();
    return 0;
}
