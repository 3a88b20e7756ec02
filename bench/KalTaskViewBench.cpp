// The full-screen task view's reload of 4 grids with 50 tasks each, the grids filled, beside
// the calendar engine's own GetAufgaben of that day. A Windows program (the view is a window):
// built in the Windows tree as task_view_bench.exe and run under Wine by hand:
//   . scripts/wine-env.sh && wine build/windows/client/views/tests/task_view_bench.exe
// Two days of 4 x 50 tasks with different texts: every reload shows the other day, so every
// cell of every grid is written anew. Both sides alternate for 7 rounds of 20 calls each, on
// the same engine (the calendar window's) with the same days; each prints min / median / max
// per call, and the ratio of the medians (goal: at most 1.5).
#include "KalCommandIds.h"
#include "KalTaskView.h"
#include "KalWindowTestSupport.h"
#include "OmbraAufgabe.h"
#include "SysGrid.h"

#include "BenchFigures.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace kalwintest;

namespace {

class KalTaskViewBench : public KalWindowFixture {};

TEST_F(KalTaskViewBench, ReloadOfFourGridsWith50TasksEachBesideTheEnginesDayList)
{
    const XDatum days[2] = {XDatum(15, 3, 2006), XDatum(16, 3, 2006)};
    std::vector<int32_t> kals = {kalId};
    for (const char* name : {"Annex", "Workshop", "Field"})
        kals.push_back(AddCalendar(*engine, name, "", 1)->GetId());
    for (int d = 0; d < 2; ++d)
        for (size_t k = 0; k < kals.size(); ++k)
            for (int i = 0; i < 50; ++i) {
                OmbraAufgabe t;
                t.SetText(String(
                    ("Task " + std::to_string(i) + " of calendar " + std::to_string(k) + " on day " + std::to_string(d))
                        .c_str()));
                t.SetVon(days[d]);
                t.SetBis(days[d]);
                t.SetPrioritaet(i % 11);
                t.GetIdList().AddId(kals[k]);
                ASSERT_EQ(engine->SaveObject(&t), 0);
            }
    KalPaneFactory panes;
    panes.taskView = [](OmbraKalender* k) -> KalObjectPane* { return new KalTaskView(k); };
    SetKalPaneFactory(panes);
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
    ShowWindow(window->GetHwnd(), SW_MAXIMIZE);
    for (OmbraBenutzer* k = window->GetKalender().GetBenutzer(); k; k = k->GetNext())
        k->SetShow(1);
    // Overdue tasks of other days are left out on both sides: each day lists its own 200.
    window->GetSettings().SetOption("AufShowEndedIfNotErledigt", 0);
    window->SetDatum(days[0]);
    window->ExecuteCommand(IDM_TASKVIEW);
    Pump();
    auto* view = dynamic_cast<KalTaskView*>(window->GetTaskView());
    ASSERT_NE(view, nullptr);
    view->Reload(0, 0);
    ASSERT_EQ(view->GridCount(), 4);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(view->RowsOf(i).Count(), 50);
    OmbraKalender& kalender = window->GetKalender();

    const int rounds = 7, calls = 20;
    BenchFigures reload, engineList;
    size_t listed = 0;
    for (int round = 0; round < rounds; ++round) {
        BenchClock::time_point start = BenchClock::now();
        for (int i = 0; i < calls; ++i) {
            kalender.SetDatum(days[(i + 1) % 2]);
            view->Reload(0, 0);
        }
        reload.Add(BenchSeconds(start) / calls);
        start = BenchClock::now();
        for (int i = 0; i < calls; ++i)
            listed += kalender.GetAufgaben(days[(i + 1) % 2], 0).size();
        engineList.Add(BenchSeconds(start) / calls);
        Pump();
    }
    EXPECT_EQ(listed, size_t(rounds * calls * 200));
    EXPECT_EQ(std::string(view->GridAt(3)->GetTextDirect(1, 1)).rfind("Task ", 0), 0u);
    std::printf("task view reload, 4 x 50 tasks, the other day: min %.3f  median %.3f  max %.3f ms\n",
                reload.Min() * 1e3, reload.Median() * 1e3, reload.Max() * 1e3);
    std::printf("engine GetAufgaben of the same days:          min %.3f  median %.3f  max %.3f ms\n",
                engineList.Min() * 1e3, engineList.Median() * 1e3, engineList.Max() * 1e3);
    std::printf("ratio of the medians: %.2f (goal at most 1.5)\n", reload.Median() / engineList.Median());
}

}   // namespace
