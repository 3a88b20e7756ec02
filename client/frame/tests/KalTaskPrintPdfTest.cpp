// The end-to-end print: the task pane prints through the print run onto a real printer of
// Wine's PostScript driver whose port is a file (scripts/print-to-pdf.sh sets the file and
// turns it into a PDF and PNG afterwards). Without TIDORA_PRINT_PS the test is skipped.
#include "DesktopTest_win32.h"
#include "PrintPdfSupport.h"
#include "KalPrintRun.h"
#include "KalTaskPane.h"
#include "KalWindowTestSupport.h"
#include "OmbraAufgabe.h"
#include "PrintPdfSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace kalwintest;
using desktop::WindowsPath;
using namespace printpdf;

namespace {

class KalTaskPrintPdfTest : public KalWindowFixture {};

TEST_F(KalTaskPrintPdfTest, TheTaskListIsPrintedThroughWinesPostScriptDriver)
{
    const char* ps = getenv("TIDORA_PRINT_PS");
    const char* ppd = getenv("TIDORA_PRINT_PPD");
    if (!ps || !*ps || !ppd || !*ppd)
        GTEST_SKIP() << "run through scripts/print-to-pdf.sh";
    ASSERT_TRUE(InstallPrinter(ppd, ps)) << GetLastError();

    const XDatum day(15, 3, 2006);
    struct Entry {
        const char* text;
        int days;   // the due day, days after the shown date
        int done, priority, typ;
    };
    const Entry entries[] = {
        {"Prepare agenda", 0, 0, 2, 1},
        {"Sign contract", 0, 1, 0, 0},
        {"Overdue invoice", -3, 0, 0, 3},
        {"Order parts\r\nfrom the usual supplier", 0, 0, 7, 2},
    };
    for (const Entry& e : entries) {
        OmbraAufgabe t;
        t.SetText(String(e.text));
        t.SetVon(day + e.days);
        t.SetBis(day + e.days);
        t.SetErledigt(e.done);
        t.SetPrioritaet(e.priority);
        t.SetTyp(e.typ);
        t.GetIdList().AddId(kalId);
        ASSERT_EQ(engine->SaveObject(&t), 0);
    }
    KalPaneFactory panes;
    panes.taskPane = [](OmbraKalender* k) -> KalObjectPane* { return new KalTaskPane(k); };
    SetKalPaneFactory(panes);
    KalWindow* window = OpenAsAdmin();
    ASSERT_NE(window, nullptr);
    KillTimer(window->GetHwnd(), KalWindow::kRefreshTimer);
    window->SetDatum(day);
    auto* pane = dynamic_cast<KalTaskPane*>(window->GetTaskPane());
    ASSERT_NE(pane, nullptr);
    pane->Reload(0, 0);
    ASSERT_EQ(pane->Rows().Count(), 4);

    KalSetPrintDialogHook(ChooseTestPrinter);
    pane->Print();
    KalSetPrintDialogHook(nullptr);
    Pump();
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(WindowsPath(ps), ec), 1000u) << ps;
}

}   // namespace
