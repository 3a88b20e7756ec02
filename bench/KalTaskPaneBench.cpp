// The task pane's reload of a day with 200 tasks, the grid filled, beside the calendar
// engine's own GetAufgaben of that day. A Windows program (the pane is a window): built in the
// Windows tree as task_pane_bench.exe and run under Wine by hand:
//   . scripts/wine-env.sh && wine build/windows/client/frame/tests/task_pane_bench.exe
// Two days of 200 tasks each with different texts: every reload shows the other day, so every
// cell of the grid is written anew. Both sides alternate for 7 rounds of 20 calls each, on the
// same engine (the calendar window's) with the same days; each prints min / median / max per
// call, and the ratio of the medians (goal: at most 1.5).
#include "KalTaskPane.h"
#include "KalWindowTestSupport.h"
#include "OmbraAufgabe.h"
#include "SysGrid.h"

#include "BenchFigures.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace kalwintest;

namespace {

class KalTaskPaneBench : public KalWindowFixture {};

TEST_F(KalTaskPaneBench, ReloadOfADayWith200TasksBesideTheEnginesDayList)
{
    const XDatum days[2] = {XDatum(15, 3, 2006), XDatum(16, 3, 2006)};
    const XDatum day = days[0];
    BenchClock::time_point setUp = BenchClock::now();
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < 200; ++i) {
            OmbraAufgabe t;
            t.SetText(String(("Task number " + std::to_string(i) + " of day " + std::to_string(d)).c_str()));
            t.SetVon(days[d]);
            t.SetBis(days[d]);
            t.SetPrioritaet(i % 11);
            t.GetIdList().AddId(kalId);
            ASSERT_EQ(engine->SaveObject(&t), 0);
        }
    KalPaneFactory panes;
    panes.taskPane = [](OmbraKalender* k) -> KalObjectPane* { return new KalTaskPane(k); };
    SetKalPaneFactory(panes);
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
    ShowWindow(window->GetHwnd(), SW_MAXIMIZE);
    window->SetDatum(day);
    Pump();
    auto* pane = dynamic_cast<KalTaskPane*>(window->GetTaskPane());
    ASSERT_NE(pane, nullptr);
    std::printf("stored and opened in %.1f s\n", BenchSeconds(setUp));
    setUp = BenchClock::now();
    // Overdue tasks of other days are left out on both sides: each day lists its own 200.
    KalTaskPaneOptions options = pane->Options();
    options.showOverdue = 0;
    pane->SetOptions(options);
    pane->Reload(0, 0);
    std::printf("first reload %.1f ms\n", BenchSeconds(setUp) * 1e3);
    std::fflush(stdout);
    ASSERT_EQ(pane->Rows().Count(), 200);
    OmbraKalender& kalender = window->GetKalender();

    const int rounds = 7, calls = 20;
    BenchFigures reload, engineList;
    size_t listed = 0;
    for (int round = 0; round < rounds; ++round) {
        BenchClock::time_point start = BenchClock::now();
        for (int i = 0; i < calls; ++i) {
            kalender.SetDatum(days[(i + 1) % 2]);
            pane->Reload(0, 0);
        }
        reload.Add(BenchSeconds(start) / calls);
        start = BenchClock::now();
        for (int i = 0; i < calls; ++i)
            listed += kalender.GetAufgaben(days[(i + 1) % 2], 0).size();
        engineList.Add(BenchSeconds(start) / calls);
        Pump();
    }
    EXPECT_EQ(listed, size_t(rounds * calls * 200));
    EXPECT_EQ(std::string(pane->Grid()->GetTextDirect(1, 1)).rfind("Task number", 0), 0u);
    std::printf("task pane reload, 200 tasks, the other day:  min %.3f  median %.3f  max %.3f ms\n", reload.Min() * 1e3,
                reload.Median() * 1e3, reload.Max() * 1e3);
    std::printf("engine GetAufgaben of the same days:        min %.3f  median %.3f  max %.3f ms\n",
                engineList.Min() * 1e3, engineList.Median() * 1e3, engineList.Max() * 1e3);
    std::printf("ratio of the medians: %.2f (goal at most 1.5)\n", reload.Median() / engineList.Median());
}

}   // namespace
