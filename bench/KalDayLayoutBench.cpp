// The day view's reload and layout of a busy day beside the engine's own day lists: 4 calendars
// with 50 appointments each (most of them overlapping) and 10 events. One side does what the
// view's reload does (UpdateEreignisse and UpdateTermine under a reading lock), then the band
// rows (KalLayoutBand, the text measured by line count as a device would) and the overlap
// layout of all four columns (KalLayoutColumns over each calendar's shown appointments); the
// other side GetTermine plus GetEreignisse of the day. Each round repeats both 200 times; the
// sides alternate for the rounds (at least 5; BENCH_ROUNDS sets more) and print min / median /
// max; the goal is at most 1.5 times the day lists (median over median).
#include "BenchDataFolder.h"
#include "BenchFigures.h"
#include "DataBase.h"
#include "KalBusyDaysData.h"
#include "KalDayLayout.h"
#include "KalDaySelection.h"
#include "KalPassword.h"
#include "OmbraBenutzer.h"
#include "OmbraKalender.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRepeats = 200;

struct LineMeasure : KalTextMeasure {
    int TextHeight(const std::string& text) override
    {
        int lines = 1;
        for (char c : text)
            lines += c == '\n';
        return 16 * lines;
    }
};

}   // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int rounds = 5;
    if (const char* r = std::getenv("BENCH_ROUNDS"))
        rounds = std::max(5, std::atoi(r));
    {
        BenchDataFolder data("tidora_day_layout_bench");
        const XDatum day(14, 1, 2027);
        auto engine = MakeBusyDays(DataBase::GetFileset(30), day, 1, true);
        if (!engine->Login("admin", "bench"))
            std::abort();
        engine->SetDatum(day);
        std::vector<OmbraBenutzer*> shown;
        for (OmbraBenutzer* c = engine->GetBenutzer(); c; c = c->GetNext()) {
            c->SetShow(1);
            shown.push_back(c);
        }
        KalTerminList termine;
        KalEreignisList ereignisse;
        LineMeasure measure;
        BenchFigures view, lists;
        long boxes = 0, listed = 0;
        for (int round = 0; round < rounds; ++round) {
            auto t = BenchClock::now();
            for (int n = 0; n < kRepeats; ++n) {
                engine->LockTables(1);
                ereignisse = engine->UpdateEreignisse(std::move(ereignisse), 1, 0, 0, XDatum());
                termine = engine->UpdateTermine(std::move(termine), 1, 0, 0, XDatum());
                engine->UnLockTables();
                std::vector<std::pair<int32_t, std::string>> events;
                for (const auto& e : ereignisse)
                    if (engine->IsToShowEreignis(e.get(), 1))
                        events.emplace_back(e->GetId(), e->GetText().GetS());
                KalBand band = KalLayoutBand(events, measure);
                long laid = band.RowCount();
                int x = 50;
                for (OmbraBenutzer* kal : shown) {
                    std::vector<KalMinuteSpan> spans;
                    for (const auto& a : termine)
                        if (engine->IsToShowTermin(a.get(), kal, 1))
                            spans.push_back({KalTimeMinute(a->GetVon()), KalTimeMinute(a->GetBis())});
                    laid += long(KalLayoutColumns(spans, x, 150).size());
                    x += 150;
                }
                boxes = laid;
            }
            view.Add(BenchSeconds(t) / kRepeats);
            t = BenchClock::now();
            for (int n = 0; n < kRepeats; ++n) {
                if (DataBase::beginsubtransaction(1) != 0)
                    std::abort();
                listed = long(engine->GetTermine(day).size()) + long(engine->GetEreignisse(day).size());
                DataBase::endsubtransaction();
            }
            lists.Add(BenchSeconds(t) / kRepeats);
        }
        std::printf("\n%-52s %9s %9s %9s\n", "one busy day, per reload (ms)", "min", "median", "max");
        std::printf("%-52s %9.3f %9.3f %9.3f   (%ld rows and boxes)\n", "reload + LayoutEreignisse + LayoutKal x 4",
                    view.Min() * 1e3, view.Median() * 1e3, view.Max() * 1e3, boxes);
        std::printf("%-52s %9.3f %9.3f %9.3f   (%ld objects)\n", "GetTermine + GetEreignisse", lists.Min() * 1e3,
                    lists.Median() * 1e3, lists.Max() * 1e3, listed);
        std::printf("ratio of the medians: %.2f (goal: at most 1.5)\n%d rounds of %d, alternating\n",
                    view.Median() / lists.Median(), rounds, kRepeats);
    }
    benchmark::Shutdown();
    return 0;
}
