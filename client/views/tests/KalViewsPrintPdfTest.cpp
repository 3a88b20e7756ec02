// The end-to-end print of the task view's list and of the week: each printed through the print
// run onto Wine's PostScript driver into a file of its own (scripts/print-to-pdf.sh turns each
// into a PDF and PNGs and checks the texts named in its .expect file). Without TIDORA_PRINT_PS
// the tests are skipped.
#include "DesktopTest_win32.h"
#include "KalCommandIds.h"
#include "KalDaySelection.h"
#include "KalPrintRun.h"
#include "KalTaskView.h"
#include "KalWeekPrint.h"
#include "KalWeekView.h"
#include "KalWindowTestSupport.h"
#include "OmbraAufgabe.h"
#include "OmbraEreignis.h"
#include "OmbraTermin.h"
#include "PrintPdfSupport.h"
#include "SysGrid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace kalwintest;
using namespace printpdf;

namespace {

// The appointments and events below give their days as offsets from this Monday: 1 is Tuesday 14
// March, 3 is Thursday 16 March.
const XDatum kMonday(13, 3, 2006);

class KalViewsPrintPdfTest : public KalWindowFixture {
protected:
    // Installs the printer onto <folder of TIDORA_PRINT_PS>/<name>.ps and writes the texts
    // the page must hold; false (skipped) outside the print script.
    bool Printer(const std::string& name, const std::vector<std::string>& expected)
    {
        const char* ps = getenv("TIDORA_PRINT_PS");
        const char* ppd = getenv("TIDORA_PRINT_PPD");
        // An empty variable counts like a missing one, and the caller turns false into a skip
        // before it has changed anything.
        if (!ps || !*ps || !ppd || !*ppd)
            return false;
        const std::string folder = std::filesystem::path(ps).parent_path().string();
        // The port is the output file itself, so the driver writes the PostScript there. Each test
        // passes another name and so does not overwrite the print of the one before.
        g_port = folder + "/" + name + ".ps";
        file = g_port;
        std::ofstream out(WindowsPath(folder + "/" + name + ".expect"));
        for (const std::string& text : expected)
            out << text << "\n";
        // EXPECT rather than ASSERT, because an ASSERT can only return from a void function. A
        // failed installation marks the test as failed but lets it run on.
        EXPECT_TRUE(InstallPrinter(ppd, g_port)) << GetLastError();
        return true;
    }
    void ExpectPrinted()
    {
        std::error_code ec;
        EXPECT_GT(std::filesystem::file_size(WindowsPath(file), ec), 1000u) << file;
    }
    std::string file;
};

TEST_F(KalViewsPrintPdfTest, TheTaskViewPrintsTheCurrentGridsCalendar)
{
    if (!Printer("taskview", {"Aufgaben am Wednesday 15 March 2006", "Sort the mail", "Old report"}))
        GTEST_SKIP() << "run through scripts/print-to-pdf.sh";
    const XDatum day(15, 3, 2006);
    // The id is kept, not the pointer, as later saves may replace the calendar objects.
    const int32_t annex = AddCalendar(*engine, "Annex", "", 1)->GetId();
    // The days are added to 15 March for both start and end, so the invoice with -2 lies on 13
    // March and is still not done. It is not among the texts named in the .expect file.
    const struct {
        const char* text;
        int done, priority, days;
    } tasks[] = {{"Sort the mail", 0, 3, 0}, {"Old report", 1, 0, 0}, {"Overdue invoice", 0, 0, -2}};
    for (const auto& e : tasks) {
        OmbraAufgabe t;
        t.SetText(String(e.text));
        t.SetVon(day + e.days);
        t.SetBis(day + e.days);
        t.SetErledigt(e.done);
        t.SetPrioritaet(e.priority);
        t.GetIdList().AddId(annex);
        ASSERT_EQ(engine->SaveObject(&t), 0);
    }
    KalPaneFactory panes;
    // Set before the window is opened, so that the pane behind IDM_TASKVIEW is a real KalTaskView;
    // the dynamic_cast further down checks this.
    panes.taskView = [](OmbraKalender* k) -> KalObjectPane* { return new KalTaskView(k); };
    SetKalPaneFactory(panes);
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    // Stops the periodic refresh, so that a tick handled by Pump cannot reload the view between
    // the preparation and the print.
    KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
    // Comes before the Reload, so that the view is filled with every calendar switched on.
    for (OmbraBenutzer* k = window->GetKalender().GetBenutzer(); k; k = k->GetNext())
        k->SetShow(1);
    window->SetDatum(day);
    window->ExecuteCommand(IDM_TASKVIEW);
    auto* view = dynamic_cast<KalTaskView*>(window->GetTaskView());
    ASSERT_NE(view, nullptr);
    view->Reload(0, 0);
    // The print goes by the current grid, which follows the focus. Pump lets the messages of the
    // change arrive, and the assertion makes sure of grid 1 before anything is printed.
    SetFocus(view->GridAt(1)->hwnd);
    Pump();
    ASSERT_EQ(view->CurrentGrid(), 1);

    // The hook picks the printer in place of the print dialog, which nobody could answer here. It
    // is global, so it is taken out again straight after the print.
    KalSetPrintDialogHook(ChooseTestPrinter);
    view->Print();
    KalSetPrintDialogHook(nullptr);
    Pump();
    ExpectPrinted();
}

// Answers the week print's own dialog from a timer, because the printing call does not return
// while the dialog waits. The message loop that runs meanwhile dispatches the ticks; a tick that
// finds no visible dialog does nothing and the next one tries again.
VOID CALLBACK PressOk(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = FindWindowA("QUKalDlg", "Print the week-display");
    if (dialog && IsWindowVisible(dialog) && !GetPropA(dialog, "answered")) {
        // The mark on the window keeps later ticks from pressing OK a second time while the dialog
        // is still open. It belongs to that one window, so the dialog of another test starts
        // unmarked.
        SetPropA(dialog, "answered", reinterpret_cast<HANDLE>(1));
        // Posted, not sent, so the callback returns first and the dialog takes the command from
        // its own message loop.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
}

TEST_F(KalViewsPrintPdfTest, TheWeekPrintsWithItsBoxesAndEvents)
{
    if (!Printer("week", {"13.03. Monday", "19.03. Sunday", "Budget", "Site visit", "Trade fair"}))
        GTEST_SKIP() << "run through scripts/print-to-pdf.sh";
    ASSERT_EQ(engine->Login("admin", kPassword), 1);
    const int32_t annex = AddCalendar(*engine, "Annex", "", 1)->GetId();
    for (int32_t id : {kalId, annex}) {
        OmbraBenutzer* k = engine->GetBenutzer(id);   // a save may make the list anew
        k->SetFarbe(id == annex ? 0xFFE0C0 : 0xC0FFC0);
        for (int day = 0; day < 7; ++day)
            k->SetArbeitszeit(XDatum(1, 1, 2020), XDatum(31, 12, 2030), day, KalMinuteTime(480), KalMinuteTime(720),
                              KalMinuteTime(780), KalMinuteTime(1020));
        ASSERT_EQ(engine->SaveBenutzer(k), 0);
    }
    for (OmbraBenutzer* k = engine->GetBenutzer(); k; k = k->GetNext())
        k->SetShow(1);
    // Times are minutes since midnight: 540 to 615 is 09:00 to 10:15. On Tuesday the stand-up,
    // 09:30 to 10:00, falls inside the budget review of the same calendar, so the print has
    // overlapping boxes to lay out.
    const struct {
        const char* text;
        int day, from, to;
        int32_t kal;
    } boxes[] = {{"Budget review", 1, 540, 615, kalId},
                 {"Site visit", 3, 780, 900, annex},
                 {"Stand-up", 1, 570, 600, kalId},
                 {"Planning", 0, 600, 720, annex}};
    for (const auto& b : boxes) {
        OmbraTermin a;
        a.SetText(b.text);
        a.SetDatum(kMonday + b.day);
        a.SetVon(KalMinuteTime(b.from));
        a.SetBis(KalMinuteTime(b.to));
        a.GetIdList().AddId(b.kal);
        ASSERT_EQ(engine->SaveObject(&a), 0);
    }
    // All three events fall on Wednesday 15 March in one calendar; the .expect file names only the
    // first.
    for (const char* text : {"Trade fair", "Inventory", "Away day"}) {
        OmbraEreignis e;
        e.SetText(text);
        e.SetVon(kMonday + 2);
        e.SetBis(kMonday + 2);
        e.GetIdList().AddId(kalId);
        ASSERT_EQ(engine->SaveObject(&e), 0);
    }
    // These arrays own the lists while the source only points into them, so they have to live
    // until KalPrintWeek has returned. Index 0 is Monday.
    std::array<KalTerminList, 7> termine;
    std::array<KalEreignisList, 7> events;
    KalWeekPrintSource source;
    source.kalender = engine.get();
    source.date = kMonday + 2;
    for (int day = 0; day < 7; ++day) {
        termine[size_t(day)] = engine->GetTermine(kMonday + day);
        events[size_t(day)] = engine->GetEreignisse(kMonday + day);
        source.termine[size_t(day)] = &termine[size_t(day)];
        source.events[size_t(day)] = &events[size_t(day)];
    }
    KalWeekPrintOptions options;
    options.oneLine = 1;
    options.useColours = 1;
    options.landscape = 1;
    KalSetPrintDialogHook(ChooseTestPrinter);
    // Has to run before the print starts, as the call below comes back only after the dialog was
    // answered. Without a window the timer gets a new id, and KillTimer needs that returned value.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &PressOk);
    EXPECT_EQ(KalPrintWeek(nullptr, Instance(), options, source), 1);
    KillTimer(nullptr, timer);
    KalSetPrintDialogHook(nullptr);
    Pump();
    ExpectPrinted();
}

TEST_F(KalViewsPrintPdfTest, TheWeekViewsF10PrintsTheShownWeek)
{
    if (!Printer("weekview", {"13.03. Monday", "14.03. Tuesday", "Board", "Follow-up", "Site visit"}))
        GTEST_SKIP() << "run through scripts/print-to-pdf.sh";
    ASSERT_EQ(engine->Login("admin", kPassword), 1);
    const int32_t annex = AddCalendar(*engine, "Annex", "", 1)->GetId();
    // The board meeting, 09:00 to 10:00, and the follow-up, 09:30 to 11:00, overlap on Tuesday;
    // the site visit stands alone on Thursday.
    const struct {
        const char* text;
        int day, from, to;
        int32_t kal;
    } boxes[] = {
        {"Board meeting", 1, 540, 600, kalId}, {"Follow-up", 1, 570, 660, kalId}, {"Site visit", 3, 780, 900, annex}};
    for (const auto& b : boxes) {
        OmbraTermin a;
        a.SetText(b.text);
        a.SetDatum(kMonday + b.day);
        a.SetVon(KalMinuteTime(b.from));
        a.SetBis(KalMinuteTime(b.to));
        a.GetIdList().AddId(b.kal);
        ASSERT_EQ(engine->SaveObject(&a), 0);
    }
    KalPaneFactory panes;
    panes.weekView = [](OmbraKalender* k) -> KalDayPane* { return new KalWeekView(k); };
    SetKalPaneFactory(panes);
    // Connects the view's print key with the real week print. Like the dialog hook it is global
    // and is reset after the print.
    SetKalWeekPrinter(&KalPrintWeekView);
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
    for (OmbraBenutzer* k = window->GetKalender().GetBenutzer(); k; k = k->GetNext())
        k->SetShow(1);
    // The key carries no options, so they are stored in the window's settings before it is sent,
    // where the test above fills a KalWeekPrintOptions itself.
    window->GetSettings().SetOption("WochPrintOneRow", 1);
    window->GetSettings().SetOption("WochPrintQuerformat", 1);
    window->GetSettings().SetOption("WochPrintUseColors", 1);
    // Tuesday 14 March; the shown and printed week still runs from Monday 13 March.
    window->SetDatum(kMonday + 1);
    window->ExecuteCommand(IDM_WEEKVIEW);
    auto* view = dynamic_cast<KalWeekView*>(window->GetWeekView());
    ASSERT_NE(view, nullptr);
    view->Reload(0, 0);
    Pump();

    KalSetPrintDialogHook(ChooseTestPrinter);
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &PressOk);
    // Windows reports F10 as a system key, hence WM_SYSKEYDOWN. SendMessageA returns only when the
    // view has handled the key, print included, so the timer and the hooks can be removed right
    // after it.
    SendMessageA(view->GetWindow(), WM_SYSKEYDOWN, VK_F10, 0);
    KillTimer(nullptr, timer);
    KalSetPrintDialogHook(nullptr);
    SetKalWeekPrinter(nullptr);
    Pump();
    ExpectPrinted();
}

}   // namespace
