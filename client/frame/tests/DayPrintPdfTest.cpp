// The day printed end to end: the day view's print command on a logged-in calendar window, its
// options dialog confirmed, onto the PostScript printer of scripts/print-to-pdf.sh, whose page
// text must hold the day's title, the calendar's name, the event and the appointments.
// Skipped outside the script.
#include "KalCommandIds.h"
#include "KalDayView.h"
#include "KalPaneFactory.h"
#include "KalPrintRun.h"
#include "KalWindowTestSupport.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "PrintPdfSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace kalwintest;

namespace {

bool g_optionsSeen = false;

// The print options dialog ("Print") is confirmed as it stands.
VOID CALLBACK ConfirmOptions(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = FindWindowA("QUKalDlg", "Print");
    if (!dialog || !IsWindowVisible(dialog) || g_optionsSeen)
        return;
    g_optionsSeen = true;
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

class DayPrintPdfTest : public KalWindowFixture {};

TEST_F(DayPrintPdfTest, TheDayIsPrintedThroughWinesPostScriptDriver)
{
    const std::string ps =
        printpdf::PreparePrintout("day", {"Thursday, January 14, 2027", "Week 2", "Office", "Quarterly planning",
                                          "Lunch with supplier", "Trade fair"});
    if (ps.empty())
        GTEST_SKIP() << "run through scripts/print-to-pdf.sh";
    KalPaneFactory panes;
    panes.dayView = [](OmbraKalender* k) -> KalDayPane* { return new KalDayView(k); };
    SetKalPaneFactory(panes);
    const XDatum day(14, 1, 2027);
    const struct {
        int from, to;
        const char* text;
    } appointments[] = {{9 * 60, 10 * 60 + 30, "Quarterly planning"}, {12 * 60, 13 * 60, "Lunch with supplier"}};
    for (const auto& entry : appointments) {
        OmbraTermin a;
        a.SetText(entry.text);
        a.SetDatum(day);
        a.SetVon(XTime(entry.from / 60, entry.from % 60));
        a.SetBis(XTime(entry.to / 60, entry.to % 60));
        a.GetIdList().AddId(kalId);
        ASSERT_EQ(engine->SaveObject(&a), 0);
    }
    OmbraEreignis fair;
    fair.SetText("Trade fair");
    fair.SetVon(day);
    fair.SetBis(day);
    fair.GetIdList().AddId(kalId);
    ASSERT_EQ(engine->SaveObject(&fair), 0);
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
    ShowWindow(window->GetHwnd(), SW_MAXIMIZE);
    window->SetDatum(day);
    Pump();
    ASSERT_NE(dynamic_cast<KalDayView*>(window->GetDayView()), nullptr);
    SetFocus(window->GetDayView()->GetWindow());   // the command goes to the focused view
    Pump();
    g_optionsSeen = false;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, &ConfirmOptions);
    KalSetPrintDialogHook(printpdf::ChooseTestPrinter);
    ASSERT_EQ(window->GetDisplayMode(), 0);
    SendMessageA(window->GetHwnd(), WM_COMMAND, MAKEWPARAM(IDM_PRINT, 0), 0);   // as the menu sends it
    KalSetPrintDialogHook(nullptr);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_optionsSeen);
    DestroyWindow(window->GetHwnd());
}

}   // namespace
